/*
 * Checks the text handling around installer processors without starting any of them. A table of
 * named variables is built from fixed launcher values plus the installer's data entries, and
 * arguments are then resolved against that table. The paths are fixed strings under /data, so the
 * expected results follow from the inputs alone. The last two tests cover pure text helpers:
 * finding the main class in a manifest and condensing stderr output.
 */
#include <gtest/gtest.h>

#include "core/forge/processor_variables.hpp"
#include "core/forge/processor_text.hpp"
#include "tests/support/path_texts.hpp"

namespace {

using namespace qm::core;
using qm::test::native_text;
namespace fs = std::filesystem;

const fs::path data_dir = "/data";
const fs::path work_dir = "/data/versions/forge-x/installer";
const fs::path installer = "/data/libraries/net/forge/installer.jar";

// Returns an empty table after a failure, so a later at() throws instead of an error being
// dereferenced as a value. The error text is streamed only when the expectation fails, which keeps
// error() from being called on a success.
ProcessorVariables variables_of(std::map<std::string, SidedValue> data) {
  auto variables = processor_variables(data_dir, data, "1.20.1", installer, work_dir);
  EXPECT_TRUE(variables) << variables.error().message();
  return variables ? *variables : ProcessorVariables{};
}

TEST(ProcessorVariables, HoldTheFixedSixBeforeTheData) {
  const auto variables = variables_of({});
  const ProcessorVariables expected{
      {"SIDE", "client"},
      {"MINECRAFT_JAR", native_text("/data/versions/1.20.1/1.20.1.jar")},
      {"MINECRAFT_VERSION", "1.20.1"},
      {"ROOT", native_text("/data")},
      {"INSTALLER", qm::core::path_text(installer)},
      {"LIBRARY_DIR", native_text("/data/libraries")},
  };
  EXPECT_EQ(variables, expected);

  // Data entries override the fixed ones of the same name, and they go through the usual
  // conversion first: 'server' loses its quotes, while elsewhere is already plain text.
  const auto replaced = variables_of({{"SIDE", {"'server'"}}, {"ROOT", {"elsewhere"}}});
  EXPECT_EQ(replaced.at("SIDE"), "server");
  EXPECT_EQ(replaced.at("ROOT"), "elsewhere");

  const std::map<std::string, SidedValue> none;
  // The version becomes part of the MINECRAFT_JAR path, so one that steps to a parent folder is
  // refused as an unknown version.
  const auto bad = processor_variables(data_dir, none, "../1.20.1", installer, work_dir);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().is<err::UnknownVersion>());
}

TEST(ProcessorVariables, ConvertEachKindOfDataValue) {
  // The first character picks the conversion. Quotes are stripped only as a pair, so a lone '
  // stays. A leading slash means a file below work_dir: /data/client.lzma becomes
  // work_dir/data/client.lzma. A bracketed coordinate becomes a library path, with @txt replacing
  // the jar extension, and a malformed one becomes empty.
  const std::pair<const char*, std::string> cases[] = {
      {"", ""},
      {"'de86b035'", "de86b035"},
      {"''", ""},
      {"'", "'"},
      {"'open", "'open"},
      {"/data/client.lzma", qm::core::path_text(work_dir / "data/client.lzma")},
      {"[net.minecraft:client:1.20.1-20230612.114412:srg]",
       native_text("/data/libraries/net/minecraft/client/1.20.1-20230612.114412/client-1.20.1-20230612.114412-srg.jar")},
      {"[de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt]",
       native_text("/data/libraries/de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1-mappings.txt")},
      {"[only:two]", ""},
      {"[", "["},
      {"plain {ROOT}", "plain {ROOT}"},
  };
  for (const auto& [value, expected] : cases) {
    const auto variables = variables_of({{"V", {value}}});
    EXPECT_EQ(variables.at("V"), expected) << value;
  }
}

// Substitution is a single pass: {LOOP} yields the text {SIDE}, which is not expanded again.
// Unknown names, other letter case and unclosed braces stay as written. A malformed coordinate
// also stays, unlike in a data value, where it turns empty.
TEST(ResolveArgument, ReplacesKnownVariablesAndCoordinatesOnly) {
  const auto variables = variables_of({{"LOOP", {"{SIDE}"}}, {"SLIM", {"[net.minecraft:client:1:slim]"}}});
  const std::pair<const char*, std::string> cases[] = {
      {"{MINECRAFT_VERSION}", "1.20.1"},
      {"--input={MINECRAFT_JAR}!", "--input=" + native_text("/data/versions/1.20.1/1.20.1.jar") + "!"},
      {"{UNKNOWN}", "{UNKNOWN}"},
      {"{side}", "{side}"},
      {"a{SIDE", "a{SIDE"},
      {"{SIDE}{SIDE", "client{SIDE"},
      {"}{SIDE}{", "}client{"},
      {"no braces", "no braces"},
      {"{LOOP}", "{SIDE}"},
      {"{SLIM}", native_text("/data/libraries/net/minecraft/client/1/client-1-slim.jar")},
      {"[net.minecraftforge:forge:1.20.1-47.2.0:client]",
       native_text("/data/libraries/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar")},
      {"[only:two]", "[only:two]"},
      {"[{SIDE}]", "[client]"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(resolve_argument(text, variables, data_dir), expected) << text;
  }
}

TEST(ManifestMainClass, TakesTheFirstExactLineTrimmed) {
  // The key must start the line in exactly this case. A continuation line is not joined, so a.Long
  // followed by " Name" gives a.Long.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class:   net.x.Main  \r\n", "net.x.Main"},
      {"Main-Class: a.First\nMain-Class: a.Second\n", "a.First"},
      {"Main-Class: a.Long\n Name\n", "a.Long"},
      {"Main-Class:b.Tight", "b.Tight"},
      {"main-class: a.Lower\n", std::nullopt},
      {" Main-Class: a.Indented\n", std::nullopt},
      {"Manifest-Version: 1.0\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [manifest, expected] : cases) {
    EXPECT_EQ(manifest_main_class(manifest), expected) << manifest;
  }
}

TEST(StderrTail, JoinsTheLastFiveLinesInOrder) {
  // Seven lines keep e3 to e7. The final newline adds no empty sixth entry, whereas a blank line
  // in the middle counts as a line.
  EXPECT_EQ(stderr_tail("e1\ne2\ne3\ne4\ne5\ne6\ne7\n"), "e3 | e4 | e5 | e6 | e7");
  EXPECT_EQ(stderr_tail("only\r\nthree\r\nlines"), "only | three | lines");
  EXPECT_EQ(stderr_tail("a\n\nb\n"), "a |  | b");
  EXPECT_EQ(stderr_tail(""), "");
  // The byte FF is not valid UTF-8 and is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(stderr_tail("bad \xFF byte\n"), "bad \xEF\xBF\xBD byte");
}

}  // namespace
