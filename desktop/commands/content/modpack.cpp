/*
 * Installs modpacks from signed manifests and, for a community server, goes on to start the game
 * and join it. Both entry points take the session guard, fetch and verify a manifest, check that
 * it is the one asked for, settle on an instance and install the files into it. play_server adds
 * the launch gate, a sign-in check and the server's record before that, and the launch after it.
 * Any failing step returns its error at once, so later steps can rely on the earlier ones having
 * succeeded.
 */
#include "desktop/commands/content/modpack.hpp"

#include <utility>

#include "api/content/modpacks.hpp"
#include "api/content/servers.hpp"
#include "core/modpack/install.hpp"
#include "core/modpack/manifest/keys.hpp"
#include "core/modpack/local_instance.hpp"
#include "core/modpack/modpack_instance.hpp"
#include "core/modpack/manifest/verify.hpp"
#include "core/settings.hpp"
#include "desktop/commands/game/game.hpp"
#include "desktop/commands/game/launch.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"
#include "desktop/state/session.hpp"

namespace qm::desktop {

namespace {

namespace fs = std::filesystem;

// Stands in for the version in the manifest request when the page names none.
constexpr std::string_view latest_version = "latest";
constexpr std::string_view different_modpack = "the server sent a different modpack";
constexpr std::string_view not_signed_for_server = "this modpack is not signed for the server";
constexpr std::string_view no_published_version = "this server has no published version yet";

// The first string is a code and the second is the readable message, unlike the other refusals
// here, which are built from a message alone.
CommandError sign_in_required() { return CommandError{"sign_in_required", "sign in to play on our server"}; }

void send_stage(core::EventChannel& channel, core::InstallProgress progress) {
  core::send_game_event(channel, core::game_event::Install{std::move(progress)});
}

// Callers get a manifest only after its signature has been checked against the pinned keys, so no
// field of an unverified one is ever used. The signature does not show that it is the manifest
// that was asked for; each caller compares that itself.
CommandResult<core::Manifest> fetch_verified_manifest(AppState& state, std::string_view slug,
                                                      std::string_view version) {
  auto signed_manifest = from_api(api::fetch_signed_manifest(*state.api, slug, version));
  if (!signed_manifest) return std::unexpected(std::move(signed_manifest).error());
  return from_core(core::verify_manifest(signed_manifest->manifest, signed_manifest->signature,
                                         signed_manifest->key_id, core::pinned_manifest_keys()));
}

// The instance must exist already, because it is addressed by its id. Settings are loaded for each
// install, so a changed concurrency applies from the next one.
CommandResult<core::Instance> install_files(AppState& state, const fs::path& data_dir, const std::string& instance_id,
                                            const core::Manifest& manifest, core::EventChannel& channel) {
  auto settings = from_core(core::load_settings(data_dir));
  if (!settings) return std::unexpected(std::move(settings).error());
  return from_core(
      core::install_modpack_files(state.http, data_dir, instance_id, manifest, settings->concurrency, channel));
}

// The instance that holds the modpack already, else a new one named after the server.
CommandResult<std::string> server_instance(const fs::path& data_dir, const api::GameServer& server,
                                           const core::Manifest& manifest) {
  // The result has two layers: an error means the search itself failed and stops here, while an
  // empty optional is a normal answer that leads to creating an instance. Treating both as "not
  // found" could create a second instance after a failed search.
  auto found = from_core(core::find_modpack_instance(data_dir, manifest.modpack));
  if (!found) return std::unexpected(std::move(found).error());
  if (*found) return (*found)->id;
  auto created = from_core(
      core::create_modpack_instance(data_dir, core::modpack_instance_name(server.name, server.slug), manifest));
  if (!created) return std::unexpected(std::move(created).error());
  return created->id;
}

// The server's record names the modpack version; the signed manifest names where to connect.
CommandResult<core::QuickPlayServer> join_target(const core::Manifest& manifest, const api::PinnedModpack& pin,
                                                 std::string_view slug) {
  // pin.version is dereferenced without a check, so the caller must have made sure that it is set;
  // play_server does. Slug and version must both match: if the record pins version 5 and a validly
  // signed manifest says 4, the join is refused.
  if (manifest.modpack != pin.slug || manifest.version != *pin.version) {
    return std::unexpected(launcher_error(different_modpack));
  }
  // Here slug is the server's, not the modpack's. A manifest with no server entry, or one signed
  // for another server, gives no address to join.
  if (!manifest.server || manifest.server->slug != slug) return std::unexpected(launcher_error(not_signed_for_server));
  return core::QuickPlayServer{manifest.server->address, manifest.server->port};
}

}  // namespace

CommandResult<core::Instance> install_modpack(AppState& state, const ModpackInstall& request,
                                              core::EventChannel& channel) {
  // The guard lives in this local until the function returns. Without a named variable it would be
  // released before the install starts.
  auto guard = GameSessionGuard::take(state);
  if (!guard) return std::unexpected(std::move(guard).error());
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  send_stage(channel, core::stage::Metadata{});

  // The view points into the request or at the constant, both of which outlive its use. An absent
  // version and "" both give "latest"; any other text is used unchanged.
  const std::string_view version =
      request.version && !request.version->empty() ? std::string_view(*request.version) : latest_version;
  auto manifest = fetch_verified_manifest(state, request.slug, version);
  if (!manifest) return std::unexpected(std::move(manifest).error());
  // Compared before an instance is created or a file installed, so a mismatch leaves the data
  // directory untouched by those steps.
  if (manifest->modpack != request.slug) return std::unexpected(launcher_error(different_modpack));

  std::string instance_id;
  // A given id is used without comparing that instance with the manifest, and request.name is then
  // ignored.
  if (request.instance_id) {
    instance_id = *request.instance_id;
  } else {
    auto created = from_core(core::create_modpack_instance(*data_dir, request.name, *manifest));
    if (!created) return std::unexpected(std::move(created).error());
    instance_id = created->id;
  }
  auto installed = install_files(state, *data_dir, instance_id, *manifest, channel);
  if (!installed) return installed;
  // Sent only once install_files has succeeded, since the page takes it as the end of the install.
  send_stage(channel, core::stage::Done{});
  return installed;
}

CommandResult<core::GameExit> play_server(AppState& state, std::string_view slug, core::EventChannel& channel) {
  auto guard = GameSessionGuard::take(state);
  if (!guard) return std::unexpected(std::move(guard).error());
  // The gate and the sign-in check come before the first stage event and the first content
  // request, so a launcher that is too old or a signed-out player is refused before any install
  // work.
  if (auto gate = check_launcher_not_too_old(state); !gate) return std::unexpected(std::move(gate).error());
  // Only that a sign-in is stored matters here; the join ticket asked at the start uses the session.
  if (!state.api->token_store().load_refresh_token()) return std::unexpected(sign_in_required());
  send_stage(channel, core::stage::Metadata{});

  auto server = from_api(api::server(*state.api, slug));
  if (!server) return std::unexpected(std::move(server).error());
  // This check must stay ahead of the two dereferences of the version, one in the next call and
  // one inside join_target.
  if (!server->modpack.version) return std::unexpected(launcher_error(no_published_version));
  auto manifest = fetch_verified_manifest(state, server->modpack.slug, *server->modpack.version);
  if (!manifest) return std::unexpected(std::move(manifest).error());
  // The join target is settled before anything is installed, so a manifest that does not fit the
  // server costs no download of files.
  auto target = join_target(*manifest, server->modpack, slug);
  if (!target) return std::unexpected(std::move(target).error());

  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  auto instance_id = server_instance(*data_dir, *server, *manifest);
  if (!instance_id) return std::unexpected(std::move(instance_id).error());
  // Runs on every join, also for an instance that was found rather than created, so that its files
  // follow the manifest just verified.
  if (auto installed = install_files(state, *data_dir, *instance_id, *manifest, channel); !installed) {
    return std::unexpected(std::move(installed).error());
  }
  // Read back after the install, so the launch uses the loader, version and memory limit stored
  // with the instance.
  auto request = load_instance_for_command(*data_dir, *instance_id);
  if (!request) return std::unexpected(std::move(request).error());
  // Launches directly because run_game_session would try to take the guard that is already held
  // here. data_dir is moved from in this call and must not be used after it.
  auto exit = core::launch_game(launch_context(state, std::move(*data_dir)), channel, *request, *target);
  if (!exit) return std::unexpected(command_error_from_launch(std::move(exit).error()));
  return *exit;
}

// install_modpack replies with the instance through the general command helper; play_server goes
// through play_command, so its reply has the same form as those of the other play commands.
std::vector<Command> modpack_commands(const std::shared_ptr<AppState>& state) {
  return {
      command(
          "install_modpack", Runs::on_pool,
          [state](const CommandEnv&, const std::string& slug, const std::optional<std::string>& version,
                  const std::optional<std::string>& instance_id, const std::string& name,
                  core::EventChannel& channel) {
            return install_modpack(*state, ModpackInstall{slug, version, instance_id, name}, channel);
          },
          arg<std::string>("slug"), optional_arg<std::string>("version"), optional_arg<std::string>("instanceId"),
          arg<std::string>("name"), events_arg()),
      play_command("play_server", "slug",
                   [state](const std::string& slug, core::EventChannel& channel) {
                     return play_server(*state, slug, channel);
                   }),
  };
}

}  // namespace qm::desktop
