/*
 * Folds a loader profile into the game's version details, one helper per field. Both arguments
 * arrive by value and are consumed by moves, and the game's value is returned, so a field not
 * assigned in merge_loader_layer passes through as it came.
 */
#include "core/install/merge.hpp"

#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "core/paths.hpp"

namespace qm::core {

namespace {

std::vector<Library> merge_libraries(std::vector<Library> game, std::vector<Library> loader) {
  std::set<std::string> replaced;
  // The keys are copied out before the loader's vector is moved into the result.
  for (const Library& library : loader) replaced.insert(library_key(library.name));
  std::vector<Library> merged = std::move(loader);
  // Only the loader's keys are in the set, so two game libraries sharing a key both stay unless
  // the loader has it too.
  for (Library& library : game) {
    if (!replaced.contains(library_key(library.name))) merged.push_back(std::move(library));
  }
  return merged;
}

void append(std::vector<Argument>& to, std::vector<Argument> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::optional<Arguments> merge_arguments(std::optional<Arguments> game, std::optional<Arguments> loader) {
  if (!loader) return game;
  if (!game) return loader;
  append(game->game, std::move(loader->game));
  append(game->jvm, std::move(loader->jvm));
  return game;
}

std::optional<Logging> merge_logging(std::optional<Logging> game, std::optional<Logging> loader) {
  return loader && loader->client ? loader : game;
}

}  // namespace

VersionDetails merge_loader_layer(VersionDetails game, LoaderLayer loader) {
  game.libraries = merge_libraries(std::move(game.libraries), std::move(loader.libraries));
  game.arguments = merge_arguments(std::move(game.arguments), std::move(loader.arguments));
  game.main_class = std::move(loader.main_class);
  game.logging = merge_logging(std::move(game.logging), std::move(loader.logging));
  return game;
}

}  // namespace qm::core
