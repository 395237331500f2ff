/*
 * Sends requests with one block of options, proxy route and connection cache, which copies of a
 * client share through a pointer. send relies on gather, which wraps the caller's string in a
 * size-limited sink and hands it to run_transfer; stream gives run_transfer the caller's own sink.
 * prepare starts no transfer and just returns a configured handle.
 */
#include "core/net/http.hpp"

#include <algorithm>

#include "core/net/curl/connection_cache.hpp"
#include "core/net/curl/easy.hpp"
#include "core/net/headers.hpp"
#include "core/net/proxy.hpp"
#include "core/net/curl/transfer.hpp"

namespace qm::net {

struct HttpClient::Shared {
  explicit Shared(ClientOptions o)
      : options(std::move(o)), proxy(options.proxy), cache(std::make_shared<ConnectionCache>()) {}

  EasySetup setup() const { return {options, proxy, cache}; }

  // Must stay declared before proxy: members are initialised in declaration order, and proxy is
  // built from this member because the constructor's argument has been moved from by then.
  ClientOptions options;
  ProxyRoute proxy;
  std::shared_ptr<ConnectionCache> cache;
};

HttpClient::HttpClient() : HttpClient(ClientOptions{}) {}

HttpClient::HttpClient(ClientOptions options)
    : shared_(std::make_shared<Shared>(std::move(options))) {}

const ClientOptions& HttpClient::options() const { return shared_->options; }

std::expected<Response, HttpError> HttpClient::send(const Request& request) const {
  Response response;
  auto head = gather(request, response.body);
  if (!head) return std::unexpected(std::move(head.error()));
  // Assigns the base part alone, so the body gather has already filled is kept.
  static_cast<ResponseHead&>(response) = std::move(*head);
  return response;
}

std::expected<ResponseHead, HttpError> HttpClient::gather(
    const Request& request, std::string& body, const std::function<bool(const ResponseHead&)>& on_head) const {
  const std::size_t cap = shared_->options.document_cap;
  std::string answered_by;
  std::optional<std::string> over_cap;  // the address whose body went past the cap
  BodySink capped{[&](const ResponseHead& head) {
                   answered_by = head.url;
                   return !on_head || on_head(head);
                 },
                 [&](std::span<const char> chunk) {
                   // Checked per decoded chunk, so a small compressed body cannot fill memory.
                   if (chunk.size() > cap - std::min(cap, body.size())) {
                     // The chunk is compared with the room left, so no sum can overflow: with a
                     // cap of 100 and 90 bytes held, 10 more fit and 11 stop the transfer. Text
                     // already in body counts too.
                     over_cap = answered_by;
                     return false;
                   }
                   body.append(chunk.data(), chunk.size());
                   return true;
                 }};
  auto head = run_transfer(request, shared_->setup(), capped);
  // Tested before head is returned, because stopping the sink also makes run_transfer fail, and
  // that error would not mention the cap.
  if (over_cap) return std::unexpected(body_too_large(std::move(*over_cap), cap));
  return head;
}

std::expected<ResponseHead, HttpError> HttpClient::stream(const Request& request,
                                                          const BodySink& sink) const {
  return run_transfer(request, shared_->setup(), sink);
}

std::expected<HttpClient::Easy, HttpError> HttpClient::prepare(const Request& request) const {
  // libcurl follows these redirects itself and would carry such headers to any host.
  bool carries_credentials = std::ranges::any_of(
      request.headers, [](const Header& h) { return is_host_bound(h.name); });
  if (carries_credentials) {
    return std::unexpected(HttpError{HttpErrorKind::request, request.url, std::nullopt,
                                     "a prepared transfer cannot carry credentials; use send or stream"});
  }
  return make_easy(request, shared_->setup(), Redirects::followed_by_curl);
}

}  // namespace qm::net
