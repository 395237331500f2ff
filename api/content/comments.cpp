/*
 * Builds the paths and JSON bodies of the comment requests and hands them to the typed request
 * functions. Writes and staff calls go through request_authed and so need a session. Reading a
 * post's comments is the exception: it tries the session first when a refresh token is stored and
 * can fall back to an anonymous request.
 */
#include "api/content/comments.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/client/body.hpp"
#include "api/client/path_text.hpp"
#include "api/client/request.hpp"
#include "core/text/utf8.hpp"

namespace qm::api {

namespace {

json::Value comment_body(std::string_view text) {
  json::Object body;
  body.insert("body", std::string(text));
  return json::Value(std::move(body));
}

}  // namespace

ApiResult<CommentPage> news_comments(ApiClient& client, const json::Uuid& news_id, std::uint32_t limit,
                                     std::uint32_t offset) {
  // A limit of 0 is sent as 1 and 500 as 100; the offset goes out as given.
  const std::string path = fmt::format("/news/{}/comments?limit={}&offset={}", news_id.to_string(),
                                       std::clamp<std::uint32_t>(limit, 1, 100), offset);
  if (client.token_store().load_refresh_token()) {
    auto page = request_authed<CommentPage>(client, Method::get, path, std::nullopt);
    // Only the not-signed-in error falls through to the anonymous request. Other failures, such as
    // a network error, are returned, since asking again without a token would hide them.
    if (page || !page.error().is_not_signed_in()) return page;
  }
  return request_json<CommentPage>(client, Method::get, path, std::nullopt, std::nullopt);
}

ApiResult<Comment> post_comment(ApiClient& client, const json::Uuid& news_id, std::string_view body) {
  return request_authed<Comment>(client, Method::post, fmt::format("/news/{}/comments", news_id.to_string()),
                                 comment_body(body));
}

ApiResult<Comment> edit_comment(ApiClient& client, const json::Uuid& id, std::string_view body) {
  return request_authed<Comment>(client, Method::put, "/news/comments/" + id.to_string(), comment_body(body));
}

ApiResult<void> delete_comment(ApiClient& client, const json::Uuid& id) {
  // json::Unit accepts the null that decode_reply substitutes for a 204 answer, and discard then
  // drops it.
  return discard(request_authed<json::Unit>(client, Method::del, "/news/comments/" + id.to_string(), std::nullopt));
}

ApiResult<std::vector<StaffComment>> staff_comments(ApiClient& client, const CommentFilter& filter,
                                                    std::uint32_t limit, std::uint32_t offset) {
  std::string path =
      fmt::format("/admin/comments?limit={}&offset={}", std::clamp<std::uint32_t>(limit, 1, 200), offset);
  // Encoding keeps a "&" or "=" in the search text from starting another parameter: " a&b " is
  // sent as "&q=a%26b".
  if (auto q = text::trim_whitespace(filter.q); !q.empty()) path += "&q=" + encode_query_value(q);
  if (filter.news_id) path += "&news_id=" + filter.news_id->to_string();
  // Three cases: unset adds no parameter, whereas false is sent explicitly and asks for
  // hidden=false.
  if (filter.hidden) path += *filter.hidden ? "&hidden=true" : "&hidden=false";
  return request_authed<std::vector<StaffComment>>(client, Method::get, path, std::nullopt);
}

ApiResult<StaffComment> staff_set_comment_hidden(ApiClient& client, const json::Uuid& id, bool hidden,
                                                 const std::optional<std::string>& reason) {
  json::Object body;
  body.insert("hidden", hidden);
  // The key is inserted even without a reason, with null as its value.
  body.insert("reason", or_null(reason));
  return request_authed<StaffComment>(client, Method::put, fmt::format("/admin/comments/{}/hidden", id.to_string()),
                                      json::Value(std::move(body)));
}

ApiResult<void> staff_delete_comment(ApiClient& client, const json::Uuid& id) {
  return discard(request_authed<json::Unit>(client, Method::del, "/admin/comments/" + id.to_string(), std::nullopt));
}

}  // namespace qm::api
