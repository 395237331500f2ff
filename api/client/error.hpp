#pragma once
// The API client's one failure value, and how an error reply of the community API becomes one.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/json.hpp"
#include "core/net/http.hpp"

namespace qm::api {

class ApiError {
 public:
  // No session to use: no refresh token stored, or the server refused it.
  struct NotSignedIn {};
  // The HTTP client's failure: no connection, a request that could not be built, a body that broke off.
  struct Network {
    net::HttpError failure;
  };
  // An answer of the server: its own code, or "http" / "decode" made by the client.
  struct Api {
    std::string code;
    std::string message;
    std::uint16_t status = 0;
  };

  static ApiError not_signed_in() { return ApiError(NotSignedIn{}); }
  static ApiError network(net::HttpError failure) { return ApiError(Network{std::move(failure)}); }
  static ApiError api(std::uint16_t status, std::string code, std::string message) {
    return ApiError(Api{std::move(code), std::move(message), status});
  }

  bool is_not_signed_in() const { return std::holds_alternative<NotSignedIn>(value_); }
  const Network* as_network() const { return std::get_if<Network>(&value_); }
  const Api* as_api() const { return std::get_if<Api>(&value_); }
  // Status 401 with the code "unauthorized": the access token was refused and a refresh may help.
  bool is_unauthorized() const;

 private:
  using Value = std::variant<NotSignedIn, Network, Api>;
  explicit ApiError(Value value) : value_(std::move(value)) {}
  Value value_;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

// "not signed in", "cannot reach the Quillmarsh server: {failure}", or the Api message unchanged.
std::string format_api_error(const ApiError& error);

ApiError make_api_error(std::uint16_t status, std::string_view code, std::string_view message);

// The body of an error reply: {"error": {"code": ..., "message": ...}}.
struct ErrorInner {
  std::string code;
  std::string message;
};
struct ErrorBody {
  ErrorInner error;
};
constexpr auto describe(json::Tag<ErrorInner>) {
  return json::record<ErrorInner>("ErrorInner", json::required("code", &ErrorInner::code),
                                  json::required("message", &ErrorInner::message));
}
constexpr auto describe(json::Tag<ErrorBody>) {
  return json::record<ErrorBody>("ErrorBody", json::required("error", &ErrorBody::error));
}

// The server's code and message, or nothing when the body is not exactly one error body.
std::optional<ErrorInner> parse_error_body(std::string_view body);

// The error of a reply outside 200 to 299: the server's own, else code "http" with
// "HTTP {status} {reason}".
ApiError error_from_reply(std::uint16_t status, std::string_view body);

// A success reply whose body is not the expected result: code "decode" with the reader's text
// and, where it has one, its position.
ApiError decode_error(const json::Error& error, std::uint16_t status);

}  // namespace qm::api
