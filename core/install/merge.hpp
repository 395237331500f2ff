#pragma once
// A loader's version profile laid over the game version it inherits from, so the rest of the
// launch sees one document.
#include <optional>
#include <string>
#include <vector>

#include "core/game/arguments.hpp"
#include "core/game/library.hpp"
#include "core/game/version.hpp"

namespace qm::core {

// What a Fabric, Quilt, Forge or NeoForge profile changes about how the game starts.
struct LoaderLayer {
  std::string main_class;
  std::optional<Arguments> arguments;
  std::vector<Library> libraries;
  std::optional<Logging> logging;
};

// The loader's libraries first, in order, then the game's whose `library_key` no loader library
// has; the loader's game and JVM arguments after the game's; the loader's main class; the
// loader's logging block only when it names a client configuration (Forge's is empty). Id, jar,
// asset index and Java stay the game's: the game jar on the classpath keeps its own name, which
// Forge's module ignore list expects to see as "${version_name}.jar".
VersionDetails merge_loader_layer(VersionDetails game, LoaderLayer loader);

}  // namespace qm::core
