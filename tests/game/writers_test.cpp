// The pretty text of the version-document pieces of a stored loader profile, and that it reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/writers.hpp"
#include "core/loaders/loader_profile.hpp"
#include "tests/support/game_documents.hpp"

namespace {

using namespace qm::core;
using qm::test::read_or_fail;

// The callback gets a fresh writer, so indentation starts at the left margin however deep the
// piece sits in a real profile.
template <class Fill>
std::string pretty(Fill&& fill) {
  qm::json::Writer writer(qm::json::Style::pretty);
  fill(writer);
  return writer.take();
}

std::string library_text(const Library& library) {
  return pretty([&](qm::json::Writer& w) { serialize_library(w, library); });
}

// Written, read back, written again: the same record and the same text.
void expect_library_round_trip(const std::string& text) {
  // Equal text shows that reading loses nothing the writer put out. It cannot show a member the
  // writer left out, so a test that needs this also compares the records.
  const auto again = read_or_fail<Library>(text);
  EXPECT_EQ(library_text(again), text);
}

TEST(LibraryWriter, LoaderStyleLibraryGetsNullDownloadsAndOnlyItsOwnLoaderKeys) {
  // The input names its members in another order than the expected text, so the order comes from
  // the writer. Missing downloads, natives and extract become null and missing rules an empty
  // list, while url and sha1 appear because the library has them.
  const auto library = read_or_fail<Library>(
      R"({"sha1": "0123abc", "url": "https://maven.fabricmc.net/", "name": "net.fabricmc:sponge-mixin:0.12.5"})");
  const std::string text = library_text(library);
  EXPECT_EQ(text, R"({
  "name": "net.fabricmc:sponge-mixin:0.12.5",
  "downloads": {
    "artifact": null,
    "classifiers": null
  },
  "rules": [],
  "natives": null,
  "extract": null,
  "url": "https://maven.fabricmc.net/",
  "sha1": "0123abc"
})");
  expect_library_round_trip(text);

  // With a size alone, the url and sha1 keys are left out instead of being written as null.
  const auto sized = read_or_fail<Library>(R"({"name": "a:b:1", "size": 42})");
  EXPECT_EQ(library_text(sized), R"({
  "name": "a:b:1",
  "downloads": {
    "artifact": null,
    "classifiers": null
  },
  "rules": [],
  "natives": null,
  "extract": null,
  "size": 42
})");
}

TEST(LibraryWriter, NativesLibraryWritesMapsInKeyOrderAndEveryRuleMember) {
  // Windows stands before linux and z before a in the input, and both pairs come out sorted. The
  // quoted entry reads as a quote, a word, a backslash and the control character U+0001, which
  // must be escaped again on the way out.
  const auto library = read_or_fail<Library>(R"({
    "name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4",
    "natives": {"windows": "natives-windows-${arch}", "linux": "natives-linux"},
    "extract": {"exclude": ["META-INF/", "\"quoted\\\u0001"]},
    "rules": [{"action": "allow"}, {"action": "disallow", "os": {"arch": "x86"}, "features": {"z": true, "a": false}}],
    "downloads": {"classifiers": {"natives-windows": {"path": "w.jar", "sha1": "11", "size": 1, "url": "https://l/w.jar"},
                                  "natives-linux": {"sha1": "22", "size": 2, "url": ""}}}
  })");
  const std::string text = library_text(library);
  EXPECT_EQ(text, R"({
  "name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4",
  "downloads": {
    "artifact": null,
    "classifiers": {
      "natives-linux": {
        "path": null,
        "sha1": "22",
        "size": 2,
        "url": ""
      },
      "natives-windows": {
        "path": "w.jar",
        "sha1": "11",
        "size": 1,
        "url": "https://l/w.jar"
      }
    }
  },
  "rules": [
    {
      "action": "allow",
      "os": null,
      "features": null
    },
    {
      "action": "disallow",
      "os": {
        "name": null,
        "arch": "x86"
      },
      "features": {
        "a": false,
        "z": true
      }
    }
  ],
  "natives": {
    "linux": "natives-linux",
    "windows": "natives-windows-${arch}"
  },
  "extract": {
    "exclude": [
      "META-INF/",
      "\"quoted\\\u0001"
    ]
  }
})");
  expect_library_round_trip(text);
  // The text comparison would pass if the writer dropped a member, since both texts would lack it.
  // Comparing with the record first read closes that gap.
  EXPECT_EQ(read_or_fail<Library>(text), library);
}

TEST(ArtifactWriter, PathlessArtifactWritesNullAndReadsBackWithoutPath) {
  // A missing path becomes null, whereas an empty url stays an empty string. The two must not be
  // mixed up when the text is read back.
  const Artifact artifact{std::nullopt, "ab", 7, ""};
  const std::string text = pretty([&](qm::json::Writer& w) { serialize_artifact(w, artifact); });
  EXPECT_EQ(text, "{\n  \"path\": null,\n  \"sha1\": \"ab\",\n  \"size\": 7,\n  \"url\": \"\"\n}");
  EXPECT_EQ(read_or_fail<Artifact>(text), artifact);
}

TEST(RulesWriter, WritesTheRulesKeyAndAnEmptyListOnOneLine) {
  const std::string text = pretty([](qm::json::Writer& w) {
    // serialize_rules writes a key with its list, so it needs an open object around it. Two calls
    // put both layouts in one text; the repeated key does no harm because this text is not read
    // back.
    w.begin_object();
    serialize_rules(w, {});
    // An empty feature map is present and gives {}, while an absent one gives null, as the arch
    // does here.
    serialize_rules(w, {Rule{.action = RuleAction::allow, .os = OsRule{"osx", std::nullopt}, .features = std::map<std::string, bool>{}}});
    w.end_object();
  });
  EXPECT_EQ(text, R"({
  "rules": [],
  "rules": [
    {
      "action": "allow",
      "os": {
        "name": "osx",
        "arch": null
      },
      "features": {}
    }
  ]
})");
}

TEST(LoggingWriter, WritesTheClientInFieldOrderAndAnEmptyBlockAsItself) {
  // The input has type before argument and url before id, so the expected text shows the writer's
  // own order.
  const auto logging = read_or_fail<Logging>(R"({"client": {"type": "log4j2-xml", "argument": "-Dx=${path}",
      "file": {"url": "https://h/c.xml", "size": 9, "sha1": "ab", "id": "c.xml"}}})");
  const std::string text = pretty([&](qm::json::Writer& w) { serialize_logging(w, logging); });
  EXPECT_EQ(text, R"({
  "client": {
    "argument": "-Dx=${path}",
    "file": {
      "id": "c.xml",
      "sha1": "ab",
      "size": 9,
      "url": "https://h/c.xml"
    },
    "type": "log4j2-xml"
  }
})");
  EXPECT_EQ(read_or_fail<Logging>(text), logging);
  // A block without a client is written as {} and not as a null client, which keeps an empty block
  // apart from an absent one.
  EXPECT_EQ(pretty([](qm::json::Writer& w) { serialize_logging(w, Logging{}); }), "{}");
}

TEST(LoaderProfileWriter, ASavedProfileKeepsItsLoggingBlockAndGainsNoneWithoutOne) {
  // The last member is the logging block, absent here. The search below covers the whole text, so
  // no other value in this profile may contain that word.
  LoaderProfile profile{"fabric-loader-1-1.12.2", "1.12.2", "Knot", std::nullopt, {}, std::nullopt};
  const std::string plain = loader_profile_json(profile);
  EXPECT_FALSE(plain.contains("logging")) << plain;
  EXPECT_EQ(read_or_fail<LoaderProfile>(plain), profile);

  profile.logging = Logging{ClientLogging{"-Dx=${path}", {"c.xml", "ab", 9, "https://h/c.xml"}, "log4j2-xml"}};
  const std::string with_logging = loader_profile_json(profile);
  EXPECT_EQ(read_or_fail<LoaderProfile>(with_logging), profile);
  // Writing the record that was read back must give the same text, so saving a profile again does
  // not change it.
  EXPECT_EQ(loader_profile_json(read_or_fail<LoaderProfile>(with_logging)), with_logging);
}

TEST(ArgumentsWriter, NoArgumentsIsNullAndEmptyListsStayPresent) {
  // Absent arguments and two empty lists are different states: the first becomes null, the second
  // an object with both keys.
  EXPECT_EQ(pretty([](qm::json::Writer& w) { serialize_arguments(w, std::nullopt); }), "null");
  EXPECT_EQ(pretty([](qm::json::Writer& w) { serialize_arguments(w, Arguments{}); }),
            "{\n  \"game\": [],\n  \"jvm\": []\n}");
}

TEST(ArgumentsWriter, ConditionalArgumentsKeepTheirValueShape) {
  // A value given as a list of one stays a list and a single string stays a string. An empty rule
  // list does not turn its entry into a plain string. The unknown note member is dropped, and the
  // missing game list is written as empty.
  const auto arguments = read_or_fail<Arguments>(R"({
    "jvm": [{"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"], "note": 1},
            "-cp", {"rules": [], "value": "${classpath}"}]})");
  const std::string text = pretty([&](qm::json::Writer& w) { serialize_arguments(w, arguments); });
  EXPECT_EQ(text, R"({
  "game": [],
  "jvm": [
    {
      "rules": [
        {
          "action": "allow",
          "os": {
            "name": "osx",
            "arch": null
          },
          "features": null
        }
      ],
      "value": [
        "-XstartOnFirstThread"
      ]
    },
    "-cp",
    {
      "rules": [],
      "value": "${classpath}"
    }
  ]
})");
  EXPECT_EQ(read_or_fail<Arguments>(text), arguments);

  const std::string game_only = pretty([&](qm::json::Writer& w) {
    w.begin_object();
    // Like the rules, a single list brings its own key and needs the caller to open the object.
    serialize_argument_list(w, "game", {Argument(std::string("--demo"))});
    w.end_object();
  });
  EXPECT_EQ(game_only, "{\n  \"game\": [\n    \"--demo\"\n  ]\n}");
}

}  // namespace
