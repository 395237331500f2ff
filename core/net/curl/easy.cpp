/*
 * Turns one Request into a libcurl handle ready to perform. make_easy checks the method, headers,
 * URL and proxy, builds the header list, and only then creates the handle and sets its options
 * through Options. Each failure on the way becomes an HttpError of kind request. The header list
 * and the connection cache travel with the handle's deleter, so they live as long as the handle.
 */
#include "core/net/curl/easy.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/net/headers.hpp"
#include "core/net/url.hpp"

namespace qm::net {

namespace {

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl keeps pointers into these for the handle's whole life.
struct Attachments {
  // Holds the share open: libcurl will not free a share that a handle is still using.
  std::shared_ptr<ConnectionCache> cache;
  HeaderList headers;
};

bool has_header(const Request& request, std::string_view name) {
  return std::ranges::any_of(request.headers, [&](const Header& h) { return same_name(h.name, name); });
}

// "Name: value"; libcurl reads "Name:" as "remove this header", so an empty value is "Name;".
std::string header_line(const Header& header) {
  if (header.value.empty()) return header.name + ";";
  return header.name + ": " + header.value;
}

std::expected<HeaderList, std::string> header_list(const Request& request) {
  std::vector<std::string> lines;
  for (const auto& h : request.headers) lines.push_back(header_line(h));
  if (request.body || request.method == "POST") {
    // libcurl would add a form content type to every POST, even one without a body, and
    // "Expect: 100-continue" to large ones.
    lines.emplace_back("Expect:");
    if (!has_header(request, "Content-Type")) lines.emplace_back("Content-Type:");
  }
  HeaderList list;
  for (const auto& line : lines) {
    // libcurl copies the text and returns the head of the list, or null with the old list
    // untouched. Ownership is given up only after success, so a failure still frees what was
    // built; without the release, reset would free the very list that `grown` points to.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return std::unexpected("out of memory");
    (void)list.release();
    list.reset(grown);
  }
  // Stays null when there was no line to add; make_easy then leaves CURLOPT_HTTPHEADER unset.
  return list;
}

// Remembers the first option libcurl refuses, so the set-up reads as a plain list.
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}
  template <class T>
  void set(CURLoption option, T value) {
    // After a refusal the remaining options are skipped, so failed() has to be read before the
    // handle is used.
    if (failed_ == CURLE_OK) failed_ = curl_easy_setopt(handle_, option, value);
  }
  CURLcode failed() const { return failed_; }

 private:
  CURL* handle_;
  CURLcode failed_ = CURLE_OK;
};

void set_method_and_body(Options& o, const Request& request) {
  if (request.method == "HEAD") {
    o.set(CURLOPT_NOBODY, 1L);
  } else if (request.body) {
    // The size must be set before the body: CURLOPT_COPYPOSTFIELDS copies at once, and without a
    // size it would stop at the first NUL byte.
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    o.set(CURLOPT_COPYPOSTFIELDS, request.body->c_str());
    // Setting a body makes libcurl send a POST; this changes only the method's name, so a PUT
    // keeps its body.
    if (request.method != "POST") o.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "POST") {
    // An empty copy still selects POST, with a length of 0 and nothing read from elsewhere.
    o.set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
    o.set(CURLOPT_COPYPOSTFIELDS, "");
  } else if (request.method != "GET") {
    o.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

std::expected<void, std::string> check_request(const Request& request) {
  if (!is_token(request.method)) return std::unexpected("the method is not a valid HTTP token");
  for (const auto& h : request.headers) {
    if (auto ok = check_header(h); !ok) return ok;
  }
  return {};
}

}  // namespace

std::expected<HttpClient::Easy, HttpError> make_easy(const Request& request, const EasySetup& setup,
                                                     Redirects redirects) {
  auto fail = [&](std::string cause) {
    return std::unexpected(HttpError{HttpErrorKind::request, request.url, std::nullopt, std::move(cause)});
  };
  if (auto ok = check_request(request); !ok) return fail(ok.error());
  auto url = parse_url(request.url);
  if (!url) return fail("invalid URL: " + url.error());
  if (url->scheme != "http" && url->scheme != "https") return fail("URL scheme is not http or https");
  auto proxy = setup.proxy.for_scheme(url->scheme);
  if (!proxy) return fail(proxy.error());
  auto headers = header_list(request);
  if (!headers) return fail(headers.error());

  ensure_curl_ready();
  auto attachments = std::make_shared<Attachments>(Attachments{setup.cache, std::move(*headers)});
  CURL* raw = curl_easy_init();
  if (!raw) return fail("libcurl could not create a transfer handle");
  // From here the handle has an owner, so a failure further down also cleans it up.
  HttpClient::Easy easy(raw, HttpClient::EasyDeleter{attachments});

  Options o(raw);
  o.set(CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for time-outs, which would not suit transfers running on
  // several threads.
  o.set(CURLOPT_NOSIGNAL, 1L);
  o.set(CURLOPT_PROTOCOLS_STR, "http,https");
  o.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (setup.cache && setup.cache->handle()) o.set(CURLOPT_SHARE, setup.cache->handle());
  if (!setup.options.user_agent.empty()) o.set(CURLOPT_USERAGENT, setup.options.user_agent.c_str());
  o.set(CURLOPT_ACCEPT_ENCODING, "gzip");
  o.set(CURLOPT_SSL_VERIFYPEER, 1L);
  o.set(CURLOPT_SSL_VERIFYHOST, 2L);
  o.set(CURLOPT_FOLLOWLOCATION, redirects == Redirects::followed_by_curl ? 1L : 0L);
  o.set(CURLOPT_MAXREDIRS, 10L);
  // An empty string means no proxy at all. Leaving the option unset would let libcurl take one
  // from the environment variables, and the same goes for the exceptions below.
  o.set(CURLOPT_PROXY, proxy->proxy.c_str());
  o.set(CURLOPT_NOPROXY, proxy->no_proxy.c_str());
  // A proxy's reply to CONNECT stays out of the header callback, which would otherwise take it for
  // the head of the server's answer.
  o.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (attachments->headers) o.set(CURLOPT_HTTPHEADER, attachments->headers.get());
  // libcurl reads 0 as "no time-out" (or its own default); the shortest real one is a millisecond.
  if (request.timeout) o.set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(request.timeout->count())));
  const StallBounds& stall = setup.options.stall;
  o.set(CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(stall.connect.count())));
  // Under a byte a second for the whole span is receiving nothing.
  o.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  o.set(CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(stall.silence.count())));
  set_method_and_body(o, request);
  if (o.failed() != CURLE_OK) {
    return fail(fmt::format("libcurl refused an option: {}", curl_easy_strerror(o.failed())));
  }
  return easy;
}

void HttpClient::EasyDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

}  // namespace qm::net
