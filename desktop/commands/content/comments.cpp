/*
 * Exposes news posts, their comments and the staff moderation calls as page commands. A command's
 * arguments are read by key and handed to its lambda, which calls the function of the same name;
 * that function passes the shared client in state.api to the api layer and turns the outcome into
 * a CommandResult through from_api. No state is kept between calls, and limits, offsets and texts
 * travel on exactly as the page gave them.
 */
#include "desktop/commands/content/comments.hpp"

#include <utility>

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

namespace {

using json::Uuid;

}  // namespace

// There is no clamping or default here: limit 20 with offset 40 reaches the api call as 20 and 40,
// and so does a limit of 0.
CommandResult<std::vector<api::NewsItem>> news(const AppState& state, std::uint32_t limit, std::uint32_t offset) {
  return from_api(api::news(*state.api, limit, offset));
}

CommandResult<api::CommentPage> news_comments(const AppState& state, const Uuid& news_id, std::uint32_t limit,
                                              std::uint32_t offset) {
  return from_api(api::news_comments(*state.api, news_id, limit, offset));
}

// body is a view of the string that the command's lambda received, so it is valid only for the
// length of this call and must not be stored.
CommandResult<api::Comment> post_comment(const AppState& state, const Uuid& news_id, std::string_view body) {
  return from_api(api::post_comment(*state.api, news_id, body));
}

CommandResult<api::Comment> edit_comment(const AppState& state, const Uuid& id, std::string_view body) {
  return from_api(api::edit_comment(*state.api, id, body));
}

CommandResult<void> delete_comment(const AppState& state, const Uuid& id) {
  return from_api(api::delete_comment(*state.api, id));
}

CommandResult<std::vector<api::StaffComment>> staff_comments(const AppState& state, const api::CommentFilter& filter,
                                                             std::uint32_t limit, std::uint32_t offset) {
  return from_api(api::staff_comments(*state.api, filter, limit, offset));
}

// hidden is the state to set, not a toggle, so one function serves both hiding and showing. The
// reason is forwarded in either case, including when it is absent.
CommandResult<api::StaffComment> staff_set_comment_hidden(const AppState& state, const Uuid& id, bool hidden,
                                                          const std::optional<std::string>& reason) {
  return from_api(api::staff_set_comment_hidden(*state.api, id, hidden, reason));
}

CommandResult<void> staff_delete_comment(const AppState& state, const Uuid& id) {
  return from_api(api::staff_delete_comment(*state.api, id));
}

// Every lambda copies the shared_ptr, which keeps the AppState alive for as long as a command from
// this table exists. The arg entries match the lambda's parameters by position, while their
// strings are the page's keys, such as "newsId" for news_id. Swapping "limit" and "offset" would
// still compile, since both are std::uint32_t, and would silently change the page that is fetched.
std::vector<Command> comment_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("news", Runs::on_pool,
              [state](const CommandEnv&, std::uint32_t limit, std::uint32_t offset) {
                return news(*state, limit, offset);
              },
              arg<std::uint32_t>("limit"), arg<std::uint32_t>("offset")),
      command("news_comments", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& news_id, std::uint32_t limit, std::uint32_t offset) {
                return news_comments(*state, news_id, limit, offset);
              },
              arg<Uuid>("newsId"), arg<std::uint32_t>("limit"), arg<std::uint32_t>("offset")),
      command("post_comment", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& news_id, const std::string& body) {
                return post_comment(*state, news_id, body);
              },
              arg<Uuid>("newsId"), arg<std::string>("body")),
      command("edit_comment", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id, const std::string& body) {
                return edit_comment(*state, id, body);
              },
              arg<Uuid>("id"), arg<std::string>("body")),
      command("delete_comment", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id) { return delete_comment(*state, id); }, arg<Uuid>("id")),
      command("staff_comments", Runs::on_pool,
              [state](const CommandEnv&, const api::CommentFilter& filter, std::uint32_t limit,
                      std::uint32_t offset) { return staff_comments(*state, filter, limit, offset); },
              arg<api::CommentFilter>("filter"), arg<std::uint32_t>("limit"), arg<std::uint32_t>("offset")),
      command("staff_set_comment_hidden", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id, bool hidden, const std::optional<std::string>& reason) {
                return staff_set_comment_hidden(*state, id, hidden, reason);
              },
              arg<Uuid>("id"), arg<bool>("hidden"), optional_arg<std::string>("reason")),
      command("staff_delete_comment", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id) { return staff_delete_comment(*state, id); },
              arg<Uuid>("id")),
  };
}

}  // namespace qm::desktop
