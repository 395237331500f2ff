#pragma once
// The staff content commands: news posts listed, written and deleted, and modpacks listed, saved
// and given new versions; thin signed-in clients that keep nothing between calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/content/modpacks.hpp"
#include "api/staff/news.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// The page size is kept within 1 to 100.
CommandResult<std::vector<api::NewsItem>> staff_news(const AppState& state, std::uint32_t limit, std::uint32_t offset);
CommandResult<api::NewsItem> staff_create_news(const AppState& state, const api::NewNews& news);
CommandResult<api::NewsItem> staff_update_news(const AppState& state, const json::Uuid& id, const api::NewNews& news);
CommandResult<void> staff_delete_news(const AppState& state, const json::Uuid& id);

CommandResult<std::vector<api::Modpack>> staff_modpacks(const AppState& state);
// No slug creates the modpack; a slug edits that modpack. A slug that would not reach the path
// unchanged (empty, a dot segment, or with a character the filter drops) is refused before
// anything is sent, here and when publishing.
CommandResult<api::Modpack> staff_save_modpack(const AppState& state, const std::optional<std::string>& slug,
                                               const api::ModpackInput& input);
CommandResult<api::ModpackVersion> staff_publish_version(const AppState& state, std::string_view slug,
                                                         const api::NewModpackVersion& version);

// The seven commands above, all on the worker pool.
std::vector<Command> staff_content_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
