// A loader's profile laid over its game version.
#include "core/install/merge.hpp"

#include <gtest/gtest.h>

#include "core/paths.hpp"
#include "tests/launch/launch_fixtures.hpp"

namespace qm::test {
namespace {

// Keeps the order of the list, so comparing names also checks which side comes first.
std::vector<std::string> names(const std::vector<core::Library>& libraries) {
  std::vector<std::string> out;
  for (const auto& library : libraries) out.push_back(library.name);
  return out;
}

TEST(Merge, LoaderLibrariesComeFirstAndReplaceTheGamesOfTheSameKey) {
  // The fixture takes the JVM arguments first and the game arguments second, the reverse of
  // core::Arguments below.
  auto game = made_version({std::string("-game-jvm")}, {std::string("--game")});
  // Both asm entries give way to the loader's 9.6, because the version is not part of the key. The
  // plain lwjgl gives way as well, but the natives-linux one stays since its classifier makes it a
  // different key. Three loader libraries and two of the game's remain.
  game.libraries = {plain_library("org.ow2.asm:asm:9.1"), plain_library("com.google:guava:31"),
                    plain_library("org.lwjgl:lwjgl:3.3.1"),
                    plain_library("org.lwjgl:lwjgl:3.3.1:natives-linux"),
                    plain_library("org.ow2.asm:asm:9.0")};
  const auto merged = core::merge_loader_layer(
      game, {"Knot",
             core::Arguments{{std::string("--loader")}, {std::string("-loader-jvm")}},
             {plain_library("net.fabricmc:loader:1"), plain_library("org.ow2.asm:asm:9.6"),
              plain_library("org.lwjgl:lwjgl:3.3.3")},
             std::nullopt});
  EXPECT_EQ(names(merged.libraries),
            (std::vector<std::string>{"net.fabricmc:loader:1", "org.ow2.asm:asm:9.6", "org.lwjgl:lwjgl:3.3.3",
                                      "com.google:guava:31", "org.lwjgl:lwjgl:3.3.1:natives-linux"}));
  EXPECT_EQ(merged.main_class, "Knot");
  // Arguments are joined and not replaced, with the game's before the loader's in both lists.
  // Libraries go the other way round, loader first.
  EXPECT_EQ(merged.arguments, (core::Arguments{{std::string("--game"), std::string("--loader")},
                                               {std::string("-game-jvm"), std::string("-loader-jvm")}}));
  // Everything else is the game's.
  EXPECT_EQ(merged.id, game.id);
  EXPECT_EQ(merged.asset_index, game.asset_index);
  EXPECT_EQ(merged.downloads, game.downloads);
}

TEST(Merge, ArgumentsOfOnlyOneSideAreKept) {
  const core::Arguments loader_arguments{{std::string("--loader")}, {}};
  auto legacy = made_version({}, {});
  // An older document has one argument string and no lists. The loader's lists are then taken as
  // they are, and the string survives beside them.
  legacy.arguments.reset();
  legacy.minecraft_arguments = "--username ${auth_player_name}";
  const auto over_legacy = core::merge_loader_layer(legacy, {"Knot", loader_arguments, {}, std::nullopt});
  EXPECT_EQ(over_legacy.arguments, loader_arguments);
  EXPECT_EQ(over_legacy.minecraft_arguments, legacy.minecraft_arguments);

  const auto game = made_version({std::string("-jvm")}, {});
  // A loader without arguments leaves the game's untouched.
  EXPECT_EQ(core::merge_loader_layer(game, {"Knot", std::nullopt, {}, std::nullopt}).arguments, game.arguments);
}

TEST(Merge, TheGamesLoggingStaysUnlessTheLoaderNamesAClientConfiguration) {
  const auto game = game_version("1.12.2");
  const core::Logging own{core::ClientLogging{"-Dlog.own=${path}", {"own.xml", "ab", 1, "https://h/own.xml"}, "log4j2-xml"}};
  // An empty block from the loader counts like no block at all. Only a named client configuration
  // takes the place of the game's.
  const struct {
    const char* name;
    std::optional<core::Logging> loader;
    std::optional<core::Logging> merged;
  } cases[] = {
      {"the loader has none", std::nullopt, game.logging},
      {"the loader's block is empty", core::Logging{}, game.logging},
      {"the loader has its own", own, own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::merge_loader_layer(game, {"Knot", std::nullopt, {}, c.loader}).logging, c.merged);
  }
  // If the game had no logging, the first two cases would compare nothing with nothing, so its
  // presence is checked here.
  ASSERT_TRUE(game.logging);
  // Forge's real version document carries an empty block.
  auto forge = loader_layer("forge/1.20.1-47.4.10.version.json");
  // Makes sure the block is present but empty; an absent one would not test the case meant here.
  EXPECT_EQ(forge.logging, core::Logging{});
  EXPECT_EQ(core::merge_loader_layer(game_version("1.20.1"), std::move(forge)).logging, game_version("1.20.1").logging);
}

TEST(Merge, NeoForgeOverItsGameKeepsEachLibraryKeyOnce) {
  const auto game = game_version("1.21.1");
  auto loader = loader_layer("neoforge/21.1.248.version.json");
  // Counted before the layer is moved into the merge, after which its library list can no longer
  // be relied on.
  const auto loader_count = loader.libraries.size();
  const auto merged = core::merge_loader_layer(game, std::move(loader));
  EXPECT_EQ(merged.libraries.front().name, "net.neoforged.fancymodloader:earlydisplay:4.0.43");
  // NeoForge lists eleven libraries the game lists too, by the same key.
  EXPECT_EQ(merged.libraries.size(), loader_count + game.libraries.size() - 11);
  EXPECT_EQ(std::ranges::count(names(merged.libraries), "com.google.code.gson:gson:2.10.1"), 1);
  EXPECT_EQ(merged.main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");
  // The ten extra game arguments are the loader's, added to those of the game.
  EXPECT_EQ(merged.arguments->game.size(), game.arguments->game.size() + 10);
}

}  // namespace
}  // namespace qm::test
