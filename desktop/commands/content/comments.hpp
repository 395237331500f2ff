#pragma once
// News posts and the readers' comments under them, and the staff's moderation of those comments.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/content/comments.hpp"
#include "api/content/news.hpp"
#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// Anonymous even while signed in.
CommandResult<std::vector<api::NewsItem>> news(const AppState& state, std::uint32_t limit, std::uint32_t offset);
// As the signed-in player while a refresh token is stored; anonymous only when that turns out to
// be no session at all.
CommandResult<api::CommentPage> news_comments(const AppState& state, const json::Uuid& news_id, std::uint32_t limit,
                                              std::uint32_t offset);
// The writes are signed in and never fall back to an anonymous request.
CommandResult<api::Comment> post_comment(const AppState& state, const json::Uuid& news_id, std::string_view body);
CommandResult<api::Comment> edit_comment(const AppState& state, const json::Uuid& id, std::string_view body);
CommandResult<void> delete_comment(const AppState& state, const json::Uuid& id);

CommandResult<std::vector<api::StaffComment>> staff_comments(const AppState& state, const api::CommentFilter& filter,
                                                             std::uint32_t limit, std::uint32_t offset);
CommandResult<api::StaffComment> staff_set_comment_hidden(const AppState& state, const json::Uuid& id, bool hidden,
                                                          const std::optional<std::string>& reason);
CommandResult<void> staff_delete_comment(const AppState& state, const json::Uuid& id);

// news, news_comments, post_comment, edit_comment, delete_comment, staff_comments,
// staff_set_comment_hidden, staff_delete_comment; all on the worker pool.
std::vector<Command> comment_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
