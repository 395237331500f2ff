// The command line of every real version document, alone or under its loader, on Windows and Linux.
#include <gtest/gtest.h>

#include <set>

#include "core/paths.hpp"
#include "tests/launch/launch_fixtures.hpp"
#include "tests/support/path_texts.hpp"

namespace qm::test {
namespace {

// One document to test. The name becomes part of a GoogleTest name, so it may hold just letters,
// digits and underscores and must be unique.
struct RealCase {
  std::string_view name;
  std::string_view game;
  std::string_view loader;  // empty: vanilla
  bool quick_play;          // the document has the quick-play argument
};

constexpr RealCase real_cases[] = {
    {"v1_12_2", "1.12.2", "", false},
    {"v1_16_5", "1.16.5", "", false},
    {"v1_20_1", "1.20.1", "", true},
    {"v1_20_4", "1.20.4", "", true},
    {"v1_21_1", "1.21.1", "", true},
    {"forge_1_20_1", "1.20.1", "forge/1.20.1-47.4.10.version.json", true},
    {"neoforge_1_21_1", "1.21.1", "neoforge/21.1.248.version.json", true},
    {"fabric_1_20_4", "1.20.4", "fabric/fabric-loader-0.15.6-1.20.4.profile.json", true},
    {"fabric_1_20_1", "1.20.1", "fabric/fabric-loader-0.14.21-1.20.1.installed.json", true},
};

// Without a loader the game's document is used as it is; otherwise the loader's main class,
// arguments, libraries and logging are merged over it.
core::VersionDetails merged(const RealCase& c) {
  auto game = game_version(c.game);
  if (c.loader.empty()) return game;
  return core::merge_loader_layer(std::move(game), loader_layer(c.loader));
}

struct Param {
  RealCase real;
  platform::Platform platform;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Param.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Param& param, std::ostream* out) {
  *out << param.real.name << " on " << param.platform.os;
}

// Pairs each document with both platforms: 9 documents give 18 parameters.
std::vector<Param> params() {
  std::vector<Param> out;
  for (const auto& real : real_cases) {
    for (const auto& platform : {platform::windows_x86_64(), platform::linux_x86_64()})
      out.push_back({real, platform});
  }
  return out;
}

class RealDocument : public ::testing::TestWithParam<Param> {
 protected:
  const RealCase& real() const { return GetParam().real; }
  const platform::Platform& target() const { return GetParam().platform; }
  bool windows() const { return target().os == "windows"; }

  // Reads and merges the documents anew on each call, so a test can change or move its inputs
  // without affecting another call.
  core::CommandLineInputs inputs(std::optional<core::QuickPlayServer> server = std::nullopt) const {
    auto in = inputs_for(merged(real()), target());
    in.server = std::move(server);
    return in;
  }
};

TEST_P(RealDocument, EveryPlaceholderIsFilledAndTheJvmPartComesBeforeTheMainClass) {
  // Runs once without a server and once with one, since a server brings further arguments with
  // placeholders of their own.
  for (const auto& server : {std::optional<core::QuickPlayServer>(),
                             std::optional<core::QuickPlayServer>({"mc.example.org", 25570})}) {
    const auto in = inputs(server);
    const auto line = command_line_or_fail(in);
    EXPECT_EQ(line.program, in.paths.java);
    for (const auto& arg : line.args) EXPECT_FALSE(arg.contains("${")) << arg;

    const auto main = std::ranges::find(line.args, in.version.main_class);
    // Has to hold before the next line, which steps back from this position.
    ASSERT_NE(main, line.args.end());
    // The 4096 MB of the inputs, placed as the last JVM argument, directly before the main class.
    EXPECT_EQ(*(main - 1), "-Xmx4096M");
    // The search ends at the main class, so getting main back means that "-cp" was not found
    // before it.
    EXPECT_TRUE(std::find(line.args.begin(), main, "-cp") != main);
    EXPECT_TRUE(std::find(main, line.args.end(), "--username") != line.args.end());
  }
}

// Every real document, and every loader over it, keeps the game's logging configuration.
TEST_P(RealDocument, TheLoggingConfigurationComesOnceAmongTheJvmArguments) {
  const auto in = inputs();
  const auto line = command_line_or_fail(in);
  const auto main = std::ranges::find(line.args, in.version.main_class);
  const auto logging = std::ranges::find(line.args, "-Dlog4j.configurationFile=" + native_text("/q/data/assets/log_configs/client-1.12.xml"));
  ASSERT_NE(logging, line.args.end());
  // Java passes whatever follows the main class to the game, so a system property placed there
  // would have no effect.
  EXPECT_LT(logging, main);
  // The loader layer carries a logging field as well, so a merge could bring the setting in twice.
  EXPECT_EQ(std::ranges::count_if(line.args, [](const std::string& a) { return a.starts_with("-Dlog4j"); }), 1);
}

TEST_P(RealDocument, PassesTheOfflinePlayerAndTheFolders) {
  const auto line = command_line_or_fail(inputs());
  // Merging a loader keeps the game's id, so the version argument and the natives folder below
  // name the game also when a loader is on top.
  const auto& id = std::string(real().game);
  EXPECT_EQ(value_after(line.args, "--username"), "Steve");
  // The id given in the inputs, written without hyphens. It is not the one that
  // offline_player_uuid gives for "Steve", which shows that the command line passes on what it
  // gets and does not derive the id from the name.
  EXPECT_EQ(value_after(line.args, "--uuid"), "b50ad385829d3141a2167e7d7539ba7f");
  EXPECT_EQ(value_after(line.args, "--accessToken"), "0");
  EXPECT_EQ(value_after(line.args, "--userType"), "legacy");
  EXPECT_EQ(value_after(line.args, "--version"), id);
  EXPECT_EQ(value_after(line.args, "--versionType"), "release");
  EXPECT_EQ(value_after(line.args, "--gameDir"), native_text("/q/data/instances/one/minecraft"));
  EXPECT_EQ(value_after(line.args, "--assetsDir"), native_text("/q/data/assets"));
  EXPECT_TRUE(holds(line.args, "-Djava.library.path=" + native_text("/q/data/versions/" + id + "/natives")));
  EXPECT_TRUE(holds(line.args, "-Dminecraft.launcher.brand=Quillmarsh"));
  // Demo and a custom window size are never asked for.
  EXPECT_FALSE(holds(line.args, "--demo"));
  EXPECT_FALSE(holds(line.args, "--width"));
}

// The documents tie this argument to an os rule, so it shows that rules are judged by the target
// platform and not by the machine running the test.
TEST_P(RealDocument, TheHeapDumpNameOnlyOnWindows) {
  const auto line = command_line_or_fail(inputs());
  const bool heap_dump = std::ranges::any_of(line.args, [](const std::string& arg) {
    return arg.starts_with("-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance");
  });
  EXPECT_EQ(heap_dump, windows());
}

TEST_P(RealDocument, ClasspathHoldsEachJarOnceWithTheGameJarLast) {
  const auto in = inputs();
  const auto line = command_line_or_fail(in);
  const auto classpath = value_after(line.args, "-cp");
  ASSERT_TRUE(classpath);
  // Java splits the classpath at ";" on Windows and at ":" elsewhere; the target platform decides
  // here.
  const auto entries = split(*classpath, windows() ? ";" : ":");
  ASSERT_GT(entries.size(), 10u);
  const std::string id(real().game);
  EXPECT_EQ(entries.back(), native_text("/q/data/versions/" + id + "/" + id + ".jar"));
  std::set<std::string> distinct;
  // Leaves out the last entry, the game jar, which lies under versions and not under libraries.
  // Writing i + 1 on the left avoids subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_TRUE(entries[i].starts_with(native_text("/q/data/libraries/"))) << entries[i];
    EXPECT_TRUE(entries[i].ends_with(".jar")) << entries[i];
    // insert reports false for an entry already in the set, as when the game and the loader both
    // bring the same jar.
    EXPECT_TRUE(distinct.insert(entries[i]).second) << "twice: " << entries[i];
    // A library of the other system never reaches the classpath.
    EXPECT_FALSE(entries[i].contains(windows() ? "natives-linux" : "natives-windows")) << entries[i];
    // Classifier-only natives are unpacked, not put on the classpath.
    EXPECT_FALSE(entries[i].contains("jinput-platform")) << entries[i];
  }
}

TEST_P(RealDocument, JoinsAServerOnlyWhenOneIsGiven) {
  const auto without = command_line_or_fail(inputs());
  EXPECT_FALSE(holds(without.args, "--quickPlayMultiplayer"));
  EXPECT_FALSE(holds(without.args, "--server"));

  const auto with = command_line_or_fail(inputs(core::QuickPlayServer{"mc.example.org", 25570}));
  // Documents with the quick-play argument take the server as one "host:port" text, older ones as
  // separate "--server" and "--port". The first kind must not get "--server" as well, or the
  // server would be named twice.
  if (real().quick_play) {
    EXPECT_EQ(value_after(with.args, "--quickPlayMultiplayer"), "mc.example.org:25570");
    EXPECT_FALSE(holds(with.args, "--server"));
  } else {
    EXPECT_EQ(value_after(with.args, "--server"), "mc.example.org");
    EXPECT_EQ(value_after(with.args, "--port"), "25570");
  }
  // The other quick-play modes are never started, so their arguments stay out.
  EXPECT_FALSE(holds(with.args, "--quickPlaySingleplayer"));
  EXPECT_FALSE(holds(with.args, "--quickPlayRealms"));
  EXPECT_FALSE(holds(with.args, "--quickPlayPath"));
}

// Each test runs once per parameter, under a name such as "v1_12_2_windows". The os is part of it
// because the document's name alone would appear twice, and GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Documents, RealDocument, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.real.name) + "_" + info.param.platform.os;
                         });

// Forge and NeoForge load the game from their own patched jar and must be told to skip the
// vanilla one: their ignore list names "${version_name}.jar", which has to be the game jar's file.
TEST(RealLoaders, TheModuleIgnoreListNamesTheGameJarOnTheClasspath) {
  // The game version is listed beside the loader document because it is needed three times: to
  // load the game's document, to check the ignore list and to check "--fml.mcVersion".
  for (const auto& [game, loader] : {std::pair{"1.20.1", "forge/1.20.1-47.4.10.version.json"},
                                     std::pair{"1.21.1", "neoforge/21.1.248.version.json"}}) {
    for (const auto& target : {platform::windows_x86_64(), platform::linux_x86_64()}) {
      const auto line = command_line_or_fail(
          inputs_for(core::merge_loader_layer(game_version(game), loader_layer(loader)), target));
      const auto ignore = std::ranges::find_if(
          line.args, [](const std::string& a) { return a.starts_with("-DignoreList="); });
      ASSERT_NE(ignore, line.args.end());
      // The comma makes sure that the jar is a whole entry of the list, as in ",1.20.1.jar", and
      // not the tail of a longer file name.
      EXPECT_TRUE(ignore->ends_with("," + std::string(game) + ".jar")) << *ignore;
      EXPECT_EQ(value_after(line.args, "--fml.mcVersion"), game);

      // The module path is joined with the platform's separator and lies below the libraries, each
      // entry the libraries folder and then the document's own "/"-separated rest.
      const auto module_path = value_after(line.args, "-p");
      ASSERT_TRUE(module_path);
      // Splitting at the target's separator also checks the joining: with the wrong one the whole
      // path would stay a single entry or break in the wrong places.
      for (const auto& entry : split(*module_path, target.os == "windows" ? ";" : ":")) {
        EXPECT_TRUE(entry.starts_with(native_text("/q/data/libraries") + "/")) << entry;
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
