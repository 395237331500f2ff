#pragma once
// Comments under news posts: readers' pages and writes, and the staff moderation requests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/account/account.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// A comment as readers see it.
struct Comment {
  json::Uuid id;
  json::Uuid news_id;
  std::optional<std::string> author_nickname;
  Role author_role = Role::player;
  std::string body;
  std::string created_at;
  std::optional<std::string> edited_at;
  bool mine = false;
};
constexpr auto describe(json::Tag<Comment>) {
  return json::record<Comment>(
      "Comment", json::required("id", &Comment::id), json::required("news_id", &Comment::news_id),
      json::optional("author_nickname", &Comment::author_nickname), json::defaulted("author_role", &Comment::author_role),
      json::required("body", &Comment::body), json::required("created_at", &Comment::created_at),
      json::optional("edited_at", &Comment::edited_at), json::defaulted("mine", &Comment::mine));
}

// One page of a post's comments, with the post's comment count over all pages.
struct CommentPage {
  std::int64_t total = 0;
  std::vector<Comment> comments;
};
constexpr auto describe(json::Tag<CommentPage>) {
  return json::record<CommentPage>("CommentPage", json::required("total", &CommentPage::total),
                                   json::required("comments", &CommentPage::comments));
}

// A comment as moderators see it.
struct StaffComment {
  json::Uuid id;
  json::Uuid news_id;
  std::string news_title;
  json::Uuid author_id;
  std::optional<std::string> author_nickname;
  std::string body;
  std::string created_at;
  std::optional<std::string> edited_at;
  bool hidden = false;
  std::optional<std::string> hidden_at;
  std::optional<std::string> hidden_reason;
  std::optional<std::string> hidden_by_nickname;
};
constexpr auto describe(json::Tag<StaffComment>) {
  return json::record<StaffComment>(
      "StaffComment", json::required("id", &StaffComment::id), json::required("news_id", &StaffComment::news_id),
      json::required("news_title", &StaffComment::news_title), json::required("author_id", &StaffComment::author_id),
      json::optional("author_nickname", &StaffComment::author_nickname), json::required("body", &StaffComment::body),
      json::required("created_at", &StaffComment::created_at), json::optional("edited_at", &StaffComment::edited_at),
      json::required("hidden", &StaffComment::hidden), json::optional("hidden_at", &StaffComment::hidden_at),
      json::optional("hidden_reason", &StaffComment::hidden_reason),
      json::optional("hidden_by_nickname", &StaffComment::hidden_by_nickname));
}

// The search of staff_comments; only the parts that are set reach the query.
struct CommentFilter {
  std::string q;  // trimmed; left out when nothing remains
  std::optional<json::Uuid> news_id;
  std::optional<bool> hidden;
};
// Read from the `filter` argument: "q" may be absent but never null.
constexpr auto describe(json::Tag<CommentFilter>) {
  return json::record<CommentFilter>("CommentFilter", json::defaulted("q", &CommentFilter::q),
                                     json::optional("news_id", &CommentFilter::news_id),
                                     json::optional("hidden", &CommentFilter::hidden));
}

// GET "/news/{news_id}/comments?limit={limit}&offset={offset}", `limit` kept within 1 to 100: as the
// signed-in player while a refresh token is stored, and without a token when there turns out to
// be no session.
ApiResult<CommentPage> news_comments(ApiClient& client, const json::Uuid& news_id, std::uint32_t limit,
                                     std::uint32_t offset);
// POST "/news/{news_id}/comments" with {"body"} unchanged.
ApiResult<Comment> post_comment(ApiClient& client, const json::Uuid& news_id, std::string_view body);
// PUT "/news/comments/{id}" with {"body"} unchanged.
ApiResult<Comment> edit_comment(ApiClient& client, const json::Uuid& id, std::string_view body);
// DELETE "/news/comments/{id}".
ApiResult<void> delete_comment(ApiClient& client, const json::Uuid& id);

// GET "/admin/comments?limit={limit}&offset={offset}[&q=][&news_id=][&hidden=]", `limit` kept within
// 1 to 200.
ApiResult<std::vector<StaffComment>> staff_comments(ApiClient& client, const CommentFilter& filter,
                                                    std::uint32_t limit, std::uint32_t offset);
// PUT "/admin/comments/{id}/hidden" with {"hidden", "reason" (null when none)}.
ApiResult<StaffComment> staff_set_comment_hidden(ApiClient& client, const json::Uuid& id, bool hidden,
                                                 const std::optional<std::string>& reason);
// DELETE "/admin/comments/{id}".
ApiResult<void> staff_delete_comment(ApiClient& client, const json::Uuid& id);

}  // namespace qm::api
