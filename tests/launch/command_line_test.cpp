// The command line built from made documents: its exact shape, the checks of its inputs, the
// classpath and the values of the placeholders.
#include "core/launch/command_line/command_line.hpp"

#include <gtest/gtest.h>

#include "tests/launch/launch_fixtures.hpp"
#include "tests/support/path_texts.hpp"

namespace qm::test {
namespace {

// Turns a made version into the older form of document, which has one line of game arguments
// instead of the two lists. The lists are reset, not just emptied, so that the version counts as
// having none.
core::VersionDetails line_version(std::string line) {
  auto version = made_version({}, {});
  version.arguments.reset();
  version.minecraft_arguments = std::move(line);
  return version;
}

const std::string legacy_line =
    "--username ${auth_player_name} --uuid ${auth_uuid} --gameDir ${game_directory}";

TEST(LegacyDocument, GetsTheJvmArgumentsALauncherAddsItself) {
  auto in = inputs_for(line_version(legacy_line), platform::linux_x86_64());
  in.memory_mb = 2048;
  // The whole list is compared, so order counts: the JVM options added for a document without
  // lists, the heap limit, the main class, then the words of the line with their values. The
  // memory of 2048 becomes "-Xmx2048M".
  EXPECT_EQ(command_line_or_fail(in).args,
            (std::vector<std::string>{
                "-Djava.library.path=" + native_text("/q/data/versions/1.99/natives"), "-Dminecraft.launcher.brand=Quillmarsh",
                "-Dminecraft.launcher.version=0.1.0", "-cp", native_text("/q/data/versions/1.99/1.99.jar"), "-Xmx2048M",
                "net.minecraft.client.main.Main", "--username", "Steve", "--uuid",
                "b50ad385829d3141a2167e7d7539ba7f", "--gameDir", native_text("/q/data/instances/one/minecraft")}));

  const auto windows =
      command_line_or_fail(inputs_for(line_version(legacy_line), platform::windows_x86_64()));
  // On Windows the heap dump option goes in front, which moves the library path from index 0 to
  // index 1.
  EXPECT_EQ(windows.args.front(),
            "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump");
  EXPECT_EQ(windows.args[1], "-Djava.library.path=" + native_text("/q/data/versions/1.99/natives"));

  // The 32-bit architecture alone brings in the stack size option; the feature set is empty.
  const auto x86 = command_line_or_fail(inputs_for(line_version(legacy_line), {"windows", "x86", {}}));
  EXPECT_TRUE(holds(x86.args, "-Xss1M"));

  // With neither lists nor a line, the document still gets the launcher's own JVM arguments, so
  // the game jar reaches the classpath.
  auto without_lists = made_version({}, {});
  without_lists.arguments.reset();
  EXPECT_EQ(
      value_after(command_line_or_fail(inputs_for(without_lists, platform::linux_x86_64())).args, "-cp"),
      native_text("/q/data/versions/1.99/1.99.jar"));
}

TEST(LegacyDocument, ALoaderProfileAddsToTheLineAndToTheLaunchersJvmArguments) {
  // The loader's main class replaces the game's. Its arguments come from lists while the game's
  // come from a line, so the merged version has to carry both forms at once.
  const auto merged = core::merge_loader_layer(
      line_version(legacy_line),
      {"net.fabricmc.loader.impl.launch.knot.KnotClient",
       core::Arguments{{std::string("--loaderArg")},
                       {std::string("-DFabricMcEmu= net.minecraft.client.main.Main ")}},
       {},
       std::nullopt});
  const auto args = command_line_or_fail(inputs_for(merged, platform::linux_x86_64())).args;
  const auto main = std::ranges::find(args, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // Stops here if the class is absent, because the iterator arithmetic below needs a real position
  // with three arguments before it.
  ASSERT_NE(main, args.end());
  // The loader's JVM argument lands after the classpath and before the heap limit. Its inner
  // blanks survive because an argument from a list is not split at white space as the line is.
  EXPECT_EQ(std::vector<std::string>(main - 3, main + 1),
            (std::vector<std::string>{native_text("/q/data/versions/1.99/1.99.jar"),
                                      "-DFabricMcEmu= net.minecraft.client.main.Main ", "-Xmx4096M",
                                      "net.fabricmc.loader.impl.launch.knot.KnotClient"}));
  EXPECT_EQ(args.back(), "--loaderArg");
  EXPECT_EQ(value_after(args, "--username"), "Steve");
}

TEST(CommandLine, RefusesBadInputsWithTheirError) {
  // These inputs are valid as they stand. Each case spoils one thing in a copy, so the error can
  // be put down to that change alone.
  const auto base = inputs_for(made_version({}, {std::string("--version"), std::string("${version_name}")}),
                               platform::linux_x86_64());
  const struct {
    std::string_view name;
    // A plain function pointer is enough because the lambdas below capture nothing; a case that
    // captured something would not convert.
    void (*change)(core::CommandLineInputs&);
    std::string message;
  } cases[] = {
      {"too little memory", [](core::CommandLineInputs& in) { in.memory_mb = 1023; },
       "invalid setting: memory must be 1024\u201332768 MiB"},
      {"too much memory", [](core::CommandLineInputs& in) { in.memory_mb = 32769; },
       "invalid setting: memory must be 1024\u201332768 MiB"},
      {"server without host",
       [](core::CommandLineInputs& in) {
         in.server = core::QuickPlayServer{"", 25565};
       },
       "invalid setting: the server to join has no host"},
      {"no main class", [](core::CommandLineInputs& in) { in.version.main_class.clear(); },
       "could not start the game: version 1.99 names no main class"},
      {"version id leaving the folder", [](core::CommandLineInputs& in) { in.version.id = "../1.99"; },
       "unknown Minecraft version: ../1.99"},
      {"separator in a path", [](core::CommandLineInputs& in) { in.paths.data_dir = "/q/da:ta"; },
       "could not start the game: classpath: path segment contains separator `:`"},
  };
  for (const auto& c : cases) {
    auto in = base;
    c.change(in);
    const auto line = core::build_command_line(in);
    // Must be an assertion that stops the test: error() may not be called on an expected that
    // holds a value.
    ASSERT_FALSE(line) << c.name;
    EXPECT_EQ(line.error().message(), c.message) << c.name;
  }
  // The two ends of the allowed range are accepted, next to 1023 and 32769, which are refused
  // above.
  for (const std::uint32_t memory : {1024u, 32768u}) {
    auto in = base;
    in.memory_mb = memory;
    EXPECT_TRUE(holds(command_line_or_fail(in).args, "-Xmx" + std::to_string(memory) + "M"));
  }
}

// The id serves as the file name of the configuration below the assets folder, as the expected
// path in the next test shows. The remaining values just fill the fields.
core::Logging client_logging(std::string argument, std::string id) {
  return core::Logging{core::ClientLogging{std::move(argument), {std::move(id), "ab", 1, "https://h/c.xml"}, "log4j2-xml"}};
}

TEST(CommandLine, TheLoggingArgumentFollowsTheDocumentsJvmArgumentsAndPrecedesTheHeapLimit) {
  const struct {
    std::string_view name;
    std::optional<core::Logging> logging;
    std::vector<std::string> before_main;  // the arguments after "-Dfrom.document", up to the main class
  } cases[] = {
      {"a client configuration",
       client_logging("-Dlog4j.configurationFile=${path}", "client-1.12.xml"),
       {"-Dlog4j.configurationFile=" + native_text("/q/data/assets/log_configs/client-1.12.xml"), "-Xmx4096M"}},
      {"no logging block", std::nullopt, {"-Xmx4096M"}},
      {"an empty block, as Forge writes it", core::Logging{}, {"-Xmx4096M"}},
      {"a placeholder the start cannot fill", client_logging("-Dlog=${path}${realm}", "c.xml"), {"-Xmx4096M"}},
  };
  // In the last case "${path}" could be filled but "${realm}" could not, and the whole argument
  // goes, so no half-filled option reaches the JVM. An absent block and an empty one both add
  // nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The one JVM argument of the document serves as a marker: what stands between it and the main
    // class was added by the launcher.
    auto version = made_version({std::string("-Dfrom.document")}, {});
    version.logging = c.logging;
    const auto args = command_line_or_fail(inputs_for(version, platform::linux_x86_64())).args;
    const auto first = std::ranges::find(args, "-Dfrom.document");
    const auto main = std::ranges::find(args, version.main_class);
    // If the marker were absent, find would give end() and this check would stop the test before
    // first + 1 steps past it.
    ASSERT_LT(first, main);
    EXPECT_EQ(std::vector<std::string>(first + 1, main), c.before_main);
  }
}

TEST(CommandLine, ALoggingIdThatIsNoPlainNameIsRefused) {
  // The id is joined to a folder to name a file. The first two would lead elsewhere, ".." names
  // the parent and an empty id names the folder itself.
  for (const std::string id : {"../client.xml", "a/b.xml", "..", ""}) {
    SCOPED_TRACE(id);
    auto version = made_version({}, {});
    version.logging = client_logging("-Dlog4j.configurationFile=${path}", id);
    const auto line = core::build_command_line(inputs_for(version, platform::linux_x86_64()));
    ASSERT_FALSE(line);
    // get gives a null pointer when the error is of another kind, so the kind is checked before
    // its code is read, and the message then tells which error came instead.
    const auto* io = line.error().get<core::err::Io>();
    ASSERT_NE(io, nullptr) << line.error().message();
    EXPECT_EQ(io->error, std::errc::invalid_argument);
  }
}

TEST(CommandLine, ClasspathTakesAllowedJarsOncePerPathWithTheGameJarLast) {
  // "-cp" and "${classpath}" are the document's whole JVM list, which puts the joined classpath at
  // index 1 of the result.
  auto version = made_version({std::string("-cp"), std::string("${classpath}")}, {});
  auto with_artifact = plain_library("org.ow2.asm:asm:9.6");
  // The path given by the artifact wins over the one that would follow from the coordinate, so the
  // jar is expected at custom/asm.jar and not below org/ow2/asm.
  with_artifact.downloads.artifact = core::Artifact{"custom/asm.jar", "00", 1, "https://x/asm.jar"};
  auto other_os = plain_library("org.lwjgl:lwjgl:3.3.1:natives-windows");
  other_os.rules = {core::Rule{core::RuleAction::allow, core::OsRule{"windows", std::nullopt}, std::nullopt}};
  // It has native classifiers but no artifact, so there is no code jar to put on the classpath.
  auto natives_only = plain_library("net.java.jinput:jinput-platform:2.0.5");
  natives_only.natives = std::map<std::string, std::string>{{"linux", "natives-linux"}};
  natives_only.downloads.classifiers = std::map<std::string, core::Artifact>{{"natives-linux", {}}};
  auto with_natives_and_code = plain_library("com.mojang:text2speech:1.10.3");
  with_natives_and_code.natives = std::map<std::string, std::string>{{"linux", "natives-linux"}};
  // An artifact marks this library as having code besides its natives. Without a path of its own,
  // its place is worked out from the coordinate.
  with_natives_and_code.downloads.artifact = core::Artifact{std::nullopt, "00", 1, "https://x/t.jar"};
  // On Linux seven entries shrink to three: the Windows library, the one with natives alone, the
  // text that is no coordinate and the repeated loader drop out. The bad coordinate is passed over
  // without failing the build, and the repeated jar keeps its first place.
  version.libraries = {plain_library("net.fabricmc:fabric-loader:0.15.6"),
                       with_artifact,
                       other_os,
                       natives_only,
                       with_natives_and_code,
                       plain_library("not a coordinate"),
                       plain_library("net.fabricmc:fabric-loader:0.15.6")};
  const auto line = command_line_or_fail(inputs_for(version, platform::linux_x86_64()));
  EXPECT_EQ(split(line.args.at(1), ":"),
            (std::vector<std::string>{
                native_text("/q/data/libraries/net/fabricmc/fabric-loader/0.15.6/fabric-loader-0.15.6.jar"),
                native_text("/q/data/libraries/custom/asm.jar"),
                native_text("/q/data/libraries/com/mojang/text2speech/1.10.3/text2speech-1.10.3.jar"),
                native_text("/q/data/versions/1.99/1.99.jar")}));

  const auto windows = command_line_or_fail(inputs_for(version, platform::windows_x86_64()));
  // The rule now lets the Windows library in, which makes four libraries and the game jar. The
  // entries are joined with ";" here, the Windows separator.
  EXPECT_EQ(split(windows.args.at(1), ";").size(), 5u);
}

TEST(CommandLine, FillsTheStandardPlaceholders) {
  // Identity and token values are those of an offline player. The separator is ";" because this
  // test builds for Windows, and the last row puts two placeholders into one argument.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"${auth_player_name}", "Steve"},
      {"${auth_uuid}", "b50ad385829d3141a2167e7d7539ba7f"},
      {"${auth_access_token}", "0"},
      {"${auth_session}", "0"},
      {"${auth_xuid}", "0"},
      {"${clientid}", "0"},
      {"${user_type}", "legacy"},
      {"${user_properties}", "{}"},
      {"${version_name}", "1.99"},
      {"${version_type}", "old_beta"},
      {"${game_directory}", native_text("/q/data/instances/one/minecraft")},
      {"${assets_root}", native_text("/q/data/assets")},
      {"${game_assets}", native_text("/q/data/assets/virtual/99")},
      {"${assets_index_name}", "99"},
      {"${natives_directory}", native_text("/q/data/versions/1.99/natives")},
      {"${library_directory}", native_text("/q/data/libraries")},
      {"${classpath_separator}", ";"},
      {"${launcher_name}", "Quillmarsh"},
      {"${launcher_version}", "0.1.0"},
      {"${resolution_width}x${resolution_height}", "854x480"},
  };
  std::vector<core::Argument> game;
  for (const auto& [placeholder, value] : expected) game.emplace_back("x=" + placeholder);
  auto version = made_version({}, game);
  version.type = core::VersionType::old_beta;
  const auto args = command_line_or_fail(inputs_for(version, platform::windows_x86_64())).args;
  // The two extra arguments are the heap limit and the main class, as the document has no JVM
  // arguments. A placeholder without a value would drop its argument, so the size is checked
  // before the rows are matched by index.
  ASSERT_EQ(args.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(args[i + 2], "x=" + expected[i].second);
}

TEST(CommandLine, TheStartDecidesTheFeaturesWhateverThePlatformValueHolds) {
  auto version = made_version(
      {}, {when_feature("is_demo_user", std::string("--demo")),
           when_feature("has_custom_resolution", std::vector<std::string>{"--width", "${resolution_width}"}),
           when_feature("is_quick_play_multiplayer",
                        std::vector<std::string>{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"})});
  // The platform claims all three features, yet none of their arguments may appear: with no server
  // in the inputs there is nothing to join, and the other two are not taken from the platform
  // value.
  platform::Platform asking{
      "linux", "x86_64", {"is_demo_user", "has_custom_resolution", "is_quick_play_multiplayer"}};
  EXPECT_EQ(command_line_or_fail(inputs_for(version, asking)).args,
            (std::vector<std::string>{"-Xmx4096M", "net.minecraft.client.main.Main"}));

  auto with_server = inputs_for(version, asking);
  // Setting a server turns on that one feature. The IPv6 host is put in brackets so that the colon
  // before the port cannot be taken for part of the address; demo mode and window size stay out.
  with_server.server = core::QuickPlayServer{"2001:db8::7", 25565};
  EXPECT_EQ(command_line_or_fail(with_server).args,
            (std::vector<std::string>{"-Xmx4096M", "net.minecraft.client.main.Main", "--quickPlayMultiplayer",
                                      "[2001:db8::7]:25565"}));
}

}  // namespace
}  // namespace qm::test
