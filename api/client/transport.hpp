#pragma once
// Sending one API request: the URL under "/api/v1", the headers, and fail-over across the base
// addresses. What the reply means is decided by the caller (request.hpp).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/client.hpp"
#include "api/client/error.hpp"

namespace qm::api {

inline constexpr std::string_view api_prefix = "/api/v1";

enum class Method : std::uint8_t { get, post, put, del, head };

std::string_view method_name(Method method);

struct Outgoing {
  Method method = Method::get;
  std::string path;  // after the prefix, query included, values already filled in
  std::optional<std::string> body;
  std::string content_type;  // sent with a body
};

// An answer of some base address, whatever its status.
struct Reply {
  std::uint16_t status = 0;
  std::string body;
  // After the head had arrived: the body broke off, ran out of time or passed the document cap.
  std::optional<net::HttpError> body_failure;
};

// Adds the header after checking that its value holds only visible ASCII and tab; otherwise the
// request cannot be built. The error never repeats the value.
std::expected<void, net::HttpError> add_checked_header(net::Request& request, std::string name,
                                                       std::string value);
std::expected<void, net::HttpError> add_reauth_header(net::Request& request, std::string token);

// With a bearer token the request carries "Authorization" and, while one is valid, the
// re-authentication token. Starts at the active base address; a refused connection (and, for GET
// and HEAD, a time-out) logs WARN "server unreachable" and moves on to the next, each at most once.
// The address that answers becomes the active one. Each attempt ends after the client's request
// time limit, as a time-out; an answer's body is held up to the HTTP client's document cap.
ApiResult<Reply> send_api_request(ApiClient& client, const Outgoing& outgoing,
                                  const std::optional<std::string>& bearer);

}  // namespace qm::api
