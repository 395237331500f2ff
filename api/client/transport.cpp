/*
 * Sends one API request to the base addresses in turn until one answers or a failure forbids going
 * on. For each address send_api_request has build_request assemble the URL and checked headers,
 * then receive runs the transfer. An error from receive means that no response head arrived, and
 * try_next_base decides whether the next address may be tried. Once a head has arrived the reply
 * is final, even if its body fails, and its address becomes the active one.
 */
#include "api/client/transport.hpp"

#include <algorithm>

#include "core/log/log.hpp"

namespace qm::api {

namespace {

// Line breaks fail the test, so a value cannot start another header line. Bytes from 0x80 up fail
// too, and an empty value passes.
bool fits_header(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u <= 0x7e);
  });
}

std::expected<net::Request, net::HttpError> build_request(const ApiClient& client, const std::string& base,
                                                          const Outgoing& outgoing,
                                                          const std::optional<std::string>& bearer,
                                                          const std::optional<std::string>& reauth) {
  net::Request request;
  request.method = std::string(method_name(outgoing.method));
  request.url = base + std::string(api_prefix) + outgoing.path;
  request.timeout = client.request_time_limit();
  if (outgoing.body) {
    // Copied, not moved, because the same outgoing request may be built again for the next
    // address.
    request.body = outgoing.body;
    if (auto ok = add_checked_header(request, "Content-Type", outgoing.content_type); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (bearer) {
    if (auto ok = add_checked_header(request, "Authorization", "Bearer " + *bearer); !ok) {
      return std::unexpected(ok.error());
    }
    // Nested under the bearer check, so a re-authentication token never travels without an access
    // token.
    if (reauth) {
      if (auto ok = add_reauth_header(request, *reauth); !ok) return std::unexpected(ok.error());
    }
  }
  return request;
}

// Only a failure to reach the address at all is a reason to try another one; a time-out may have
// reached the server, so only requests that change nothing are sent again.
bool try_next_base(const net::HttpError& failure, Method method) {
  // A connection that was never made cannot have delivered the request, so even a POST may be
  // repeated elsewhere.
  if (failure.is_connect()) return true;
  return failure.is_timeout() && (method == Method::get || method == Method::head);
}

ApiResult<Reply> receive(const net::HttpClient& http, const net::Request& request) {
  Reply reply;
  bool answered = false;
  auto done = http.gather(request, reply.body, [&](const net::ResponseHead& head) {
    // Separates a failure before the head, which becomes an error, from one after it, which is
    // kept in body_failure beside the status. The latter counts as an answer and so prevents a
    // second send.
    answered = true;
    reply.status = static_cast<std::uint16_t>(head.status);
    return true;
  });
  if (done) return reply;
  if (!answered) return std::unexpected(ApiError::network(std::move(done.error())));
  reply.body_failure = std::move(done.error());
  return reply;
}

}  // namespace

std::string_view method_name(Method method) {
  switch (method) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::del: return "DELETE";
    case Method::head: return "HEAD";
  }
  // Reached only by a value outside the enumerators.
  return "GET";
}

std::expected<void, net::HttpError> add_checked_header(net::Request& request, std::string name,
                                                       std::string value) {
  if (!fits_header(value)) {
    return std::unexpected(net::HttpError{net::HttpErrorKind::request, request.url, std::nullopt,
                                          "the value of header " + name +
                                              " holds a character other than visible ASCII or tab"});
  }
  request.headers.push_back({std::move(name), std::move(value)});
  return {};
}

std::expected<void, net::HttpError> add_reauth_header(net::Request& request, std::string token) {
  return add_checked_header(request, "X-Reauth-Token", std::move(token));
}

ApiResult<Reply> send_api_request(ApiClient& client, const Outgoing& outgoing,
                                  const std::optional<std::string>& bearer) {
  // Read once before the loop, so each address is sent the same token.
  const std::optional<std::string> reauth = bearer ? get_reauth_token(client) : std::nullopt;
  const auto& bases = client.base_urls();
  const std::size_t start = client.start_index();
  std::optional<net::HttpError> last_failure;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    const std::size_t index = (start + i) % bases.size();
    auto request = build_request(client, bases[index], outgoing, bearer, reauth);
    // A header value that does not fit would fail for every address alike, so the loop ends here.
    if (!request) return std::unexpected(ApiError::network(std::move(request.error())));
    auto reply = receive(client.http(), *request);
    if (reply) {
      set_active_base(client, index);
      return reply;
    }
    // receive produces only network errors, which is what makes this dereference valid.
    const net::HttpError& failure = reply.error().as_network()->failure;
    if (!try_next_base(failure, outgoing.method)) return reply;
    log::warn(log_target, "server unreachable", {{"server", bases[index]}, {"error", failure.to_string()}});
    // Copied because failure refers into reply, which is gone when this iteration ends.
    last_failure = failure;
  }
  return std::unexpected(ApiError::network(std::move(*last_failure)));
}

}  // namespace qm::api
