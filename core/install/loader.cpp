/*
 * Sorts a loader into one of two families and merges the matching profile over the game's
 * document. Each kind function answers nullopt for a loader outside its family, and the merge
 * function built on it then returns the document unchanged. Both merges can therefore be called
 * for any loader, and at most one takes effect. They end in with_loader_profile, which keeps the
 * layering in one place.
 */
#include "core/install/loader.hpp"

#include <string>
#include <utility>
#include <variant>

#include "core/install/merge.hpp"
#include "core/loaders/profiles.hpp"

namespace qm::core {

std::optional<MetaLoader> profile_loader(const Loader& loader) {
  if (std::holds_alternative<loader::Fabric>(loader)) return MetaLoader::fabric;
  if (std::holds_alternative<loader::Quilt>(loader)) return MetaLoader::quilt;
  return std::nullopt;
}

std::optional<MavenLoader> installer_loader(const Loader& loader) {
  if (std::holds_alternative<loader::Forge>(loader)) return MavenLoader::forge;
  if (std::holds_alternative<loader::NeoForge>(loader)) return MavenLoader::neoforge;
  return std::nullopt;
}

VersionDetails with_loader_profile(VersionDetails game, LoaderProfile profile) {
  // The profile is taken apart by move: these four members form the layer, and anything else it
  // holds is dropped.
  return merge_loader_layer(std::move(game), LoaderLayer{std::move(profile.main_class), std::move(profile.arguments),
                                                         std::move(profile.libraries), std::move(profile.logging)});
}

std::expected<VersionDetails, CoreError> merge_profile_loader(const net::HttpClient& client,
                                                              const LoaderServices& services,
                                                              const std::filesystem::path& data_dir,
                                                              VersionDetails game, const Loader& loader) {
  const auto kind = profile_loader(loader);
  if (!kind) return game;
  // The id is read while the document is still intact; the document is moved only once the profile
  // is in hand.
  auto profile = install_loader_profile(client, services, data_dir, game.id, loader_version(loader), *kind);
  if (!profile) return std::unexpected(std::move(profile).error());
  return with_loader_profile(std::move(game), std::move(*profile));
}

std::expected<VersionDetails, CoreError> merge_installer_loader(const net::HttpClient& client,
                                                                const LoaderServices& services, ForgeInstall install,
                                                                VersionDetails game, const Loader& loader,
                                                                InstallReporter& reporter) {
  const auto kind = installer_loader(loader);
  if (!kind) return game;
  // These assignments overwrite whatever the caller put there, so the installer and the merge
  // cannot disagree about the versions.
  install.game_version = game.id;
  install.loader = *kind;
  install.loader_version = std::string(loader_version(loader));
  auto profile = install_forge(client, services, install, reporter);
  if (!profile) return std::unexpected(std::move(profile).error());
  return with_loader_profile(std::move(game), std::move(*profile));
}

}  // namespace qm::core
