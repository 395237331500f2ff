/*
 * Builds the client's errors from server replies and words them for the user. An error reply keeps
 * the server's code and message when its body parses, and otherwise gets a generic one made from
 * the status.
 */
#include "api/client/error.hpp"

#include <fmt/format.h>

namespace qm::api {

bool ApiError::is_unauthorized() const {
  const Api* api = as_api();
  // Both parts must match: a 401 with another code, or with an unreadable body and so the code
  // "http", does not count.
  return api && api->status == 401 && api->code == "unauthorized";
}

std::string format_api_error(const ApiError& error) {
  if (error.is_not_signed_in()) return "not signed in";
  if (const auto* network = error.as_network()) {
    return fmt::format("cannot reach the Quillmarsh server: {}", network->failure.to_string());
  }
  // The two other kinds have returned above, so as_api() is not null here; a new kind of error
  // needs its own branch before this line.
  return error.as_api()->message;
}

ApiError make_api_error(std::uint16_t status, std::string_view code, std::string_view message) {
  return ApiError::api(status, std::string(code), std::string(message));
}

std::optional<ErrorInner> parse_error_body(std::string_view body) {
  auto parsed = json::read<ErrorBody>(body);
  if (!parsed) return std::nullopt;
  return std::move(parsed->error);
}

ApiError error_from_reply(std::uint16_t status, std::string_view body) {
  if (auto inner = parse_error_body(body)) return make_api_error(status, inner->code, inner->message);
  // A proxy's HTML page with status 502 ends up here, and its text is not shown to the user.
  return ApiError::api(status, "http", "HTTP " + net::status_text(status));
}

ApiError decode_error(const json::Error& error, std::uint16_t status) {
  return ApiError::api(status, "decode", error.to_string());
}

}  // namespace qm::api
