/*
 * Forwards the staff calls on news posts and modpacks to the API client held in AppState, and
 * lists them as dispatcher commands. A call enters through its table entry, which reads the
 * arguments and runs the function of the same name; from_api then turns the API result into a
 * CommandResult. Calls that carry a modpack slug check it first and return an error in place of a
 * request. Nothing is stored here, so the commands need no particular order among themselves.
 */
#include "desktop/commands/staff/content.hpp"

#include <fmt/format.h>

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

namespace {

using json::Uuid;

// The rules are spelled out for the user and have to stay in step with what
// api::modpack_slug_fits_path accepts. The slug is quoted in the text so that an empty one still
// shows, as "". Raw literals keep the many quotes readable, and the space that ends the first
// literal separates the two halves.
CommandError unusable_modpack_slug(std::string_view slug) {
  return launcher_error(
      fmt::format(R"(the modpack slug "{}" cannot name a modpack: it must be non-empty, not "." or "..", and use )"
                  R"(only A-Z, a-z, 0-9, "+", "-", "." and "_")",
                  slug));
}

}  // namespace

// Both numbers are passed on as received; the page-size limits are left to the API call.
CommandResult<std::vector<api::NewsItem>> staff_news(const AppState& state, std::uint32_t limit, std::uint32_t offset) {
  return from_api(api::staff_news(*state.api, limit, offset));
}

CommandResult<api::NewsItem> staff_create_news(const AppState& state, const api::NewNews& news) {
  return from_api(api::staff_create_news(*state.api, news));
}

// Takes the same NewNews input as creation, with the id choosing the post to change.
CommandResult<api::NewsItem> staff_update_news(const AppState& state, const Uuid& id, const api::NewNews& news) {
  return from_api(api::staff_update_news(*state.api, id, news));
}

// Success carries no value, so the page receives JSON null.
CommandResult<void> staff_delete_news(const AppState& state, const Uuid& id) {
  return from_api(api::staff_delete_news(*state.api, id));
}

CommandResult<std::vector<api::Modpack>> staff_modpacks(const AppState& state) {
  return from_api(api::staff_modpacks(*state.api));
}

CommandResult<api::Modpack> staff_save_modpack(const AppState& state, const std::optional<std::string>& slug,
                                               const api::ModpackInput& input) {
  // Only a slug that is present is checked. An empty string counts as present, so it is refused
  // here and does not fall through to creating a modpack; "a/b" is refused for its slash.
  if (slug && !api::modpack_slug_fits_path(*slug)) return std::unexpected(unusable_modpack_slug(*slug));
  // The optional is handed on whole, since its presence is what tells an edit from a creation.
  return from_api(api::staff_save_modpack(*state.api, slug, input));
}

CommandResult<api::ModpackVersion> staff_publish_version(const AppState& state, std::string_view slug,
                                                         const api::NewModpackVersion& version) {
  // Publishing needs an existing modpack to name, so the slug is not optional and the check is
  // unconditional.
  if (!api::modpack_slug_fits_path(slug)) return std::unexpected(unusable_modpack_slug(slug));
  return from_api(api::staff_publish_version(*state.api, slug, version));
}

// Structured inputs such as NewNews are read whole from one key, so a malformed field is refused
// under that key before the function runs.
std::vector<Command> staff_content_commands(const std::shared_ptr<AppState>& state) {
  return {
      command(
          "staff_news", Runs::on_pool,
          [state](const CommandEnv&, std::uint32_t limit, std::uint32_t offset) {
            return staff_news(*state, limit, offset);
          },
          arg<std::uint32_t>("limit"), arg<std::uint32_t>("offset")),
      command(
          "staff_create_news", Runs::on_pool,
          [state](const CommandEnv&, const api::NewNews& news) { return staff_create_news(*state, news); },
          arg<api::NewNews>("news")),
      command(
          "staff_update_news", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& id, const api::NewNews& news) {
            return staff_update_news(*state, id, news);
          },
          arg<Uuid>("id"), arg<api::NewNews>("news")),
      command(
          "staff_delete_news", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& id) { return staff_delete_news(*state, id); }, arg<Uuid>("id")),
      command("staff_modpacks", Runs::on_pool, [state](const CommandEnv&) { return staff_modpacks(*state); }),
      command(
          "staff_save_modpack", Runs::on_pool,
          [state](const CommandEnv&, const std::optional<std::string>& slug, const api::ModpackInput& input) {
            // A missing or null "slug" arrives as std::nullopt and therefore means creation.
            return staff_save_modpack(*state, slug, input);
          },
          optional_arg<std::string>("slug"), arg<api::ModpackInput>("input")),
      command(
          "staff_publish_version", Runs::on_pool,
          [state](const CommandEnv&, const std::string& slug, const api::NewModpackVersion& version) {
            // The function takes a view of this string, which the dispatcher's argument reading
            // keeps alive until the call returns.
            return staff_publish_version(*state, slug, version);
          },
          arg<std::string>("slug"), arg<api::NewModpackVersion>("version")),
  };
}

}  // namespace qm::desktop
