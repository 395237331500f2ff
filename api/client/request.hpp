#pragma once
// The typed request: one generic operation for every result type T (a record, a list of records,
// or json::Unit for no result), and its signed-in form with one session refresh.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/session/session.hpp"
#include "api/client/transport.hpp"
#include "core/json/json.hpp"

namespace qm::api {

inline bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// 204 is read as JSON null without a body (only json::Unit accepts it); another success has its
// whole body read as one value of T with only white space after it.
template <class T>
ApiResult<T> decoded(json::Result<T> result, std::uint16_t status) {
  if (!result) return std::unexpected(decode_error(result.error(), status));
  return std::move(*result);
}

// 204 is read as JSON null without a body (only json::Unit accepts it); another success has its
// whole body read as one value of T with only white space after it.
template <class T>
ApiResult<T> decode_reply(Reply reply) {
  if (!is_success(reply.status)) {
    // An error body that broke off counts as an empty one.
    return std::unexpected(error_from_reply(reply.status, reply.body_failure ? std::string_view() : reply.body));
  }
  if (reply.status == 204) return decoded(json::read_null<T>(), reply.status);
  if (reply.body_failure) return std::unexpected(ApiError::network(std::move(*reply.body_failure)));
  return decoded(json::read<T>(reply.body), reply.status);
}

// A JSON body goes out compact, its object keys in ascending byte order.
Outgoing json_outgoing(Method method, std::string path, const std::optional<json::Value>& body);

template <class T>
ApiResult<T> request_json(ApiClient& client, Method method, std::string path,
                          const std::optional<json::Value>& body, const std::optional<std::string>& token) {
  auto reply = send_api_request(client, json_outgoing(method, std::move(path), body), token);
  if (!reply) return std::unexpected(std::move(reply).error());
  return decode_reply<T>(std::move(*reply));
}

// `send` makes one attempt with an access token. A 401 "unauthorized" answer to the first attempt
// refreshes the session once and repeats; the repeat's result is final.
template <class Send>
auto with_session(ApiClient& client, Send&& send) -> std::invoke_result_t<Send&, const std::string&> {
  auto token = get_access_token(client);
  if (!token) return std::unexpected(std::move(token).error());
  auto first = send(*token);
  if (first || !first.error().is_unauthorized()) return first;
  auto fresh = refresh_session(client, *token);
  if (!fresh) return std::unexpected(std::move(fresh).error());
  return send(*fresh);
}

template <class T>
ApiResult<T> request_authed(ApiClient& client, Method method, const std::string& path,
                            const std::optional<json::Value>& body) {
  return with_session(client, [&](const std::string& token) {
    return request_json<T>(client, method, path, body, token);
  });
}

// For the endpoints that answer with nothing.
inline ApiResult<void> discard(ApiResult<json::Unit> result) {
  if (!result) return std::unexpected(std::move(result).error());
  return {};
}

}  // namespace qm::api
