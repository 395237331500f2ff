// The game maker's real documents: every one reads, the natives libraries chosen by their rules,
// and libraries, arguments and logging blocks written, read and written again give the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/assets/assets.hpp"
#include "core/game/version.hpp"
#include "core/game/writers.hpp"
#include "platform/system.hpp"
#include "tests/support/game_documents.hpp"

namespace {

using namespace qm::core;

// Stored JSON documents are parsed into VersionDetails or AssetIndex and compared with facts fixed
// for each file. Version tests start from real_document, which records a non-fatal failure when
// parsing fails and hands back an empty VersionDetails, so the caller's own checks still run. The
// natives tests reduce the libraries to a set of names with allowed_natives and compare it per
// platform. The round trip runs once per document: a text helper writes one part, the reader reads
// it back, and both the value and a second writing must match.
VersionDetails real_document(std::string_view name) {
  const auto details = parse_version_details(qm::test::mojang_document(name));
  // The streamed text is evaluated only when the check fails, so error() is not called on a parsed
  // document.
  EXPECT_TRUE(details) << name << ": " << details.error().to_string();
  return details ? *details : VersionDetails{};
}

TEST(RealVersionDocuments, EveryDocumentReads) {
  struct Expected {
    const char* file;
    const char* asset_index;
    std::optional<std::uint32_t> java;
    bool has_arguments;
    bool has_argument_line;
  };
  // Exactly one of the two flags is true in each row: 1.12.2 has the single argument line, the
  // later documents have argument lists.
  const Expected documents[] = {
      {"1.12.2.json", "1.12", 8, false, true},  {"1.16.5.json", "1.16", 8, true, false},
      {"1.20.1.json", "5", 17, true, false},    {"1.20.4.json", "12", 17, true, false},
      {"1.21.1.json", "17", 21, true, false},
  };
  for (const Expected& e : documents) {
    const VersionDetails details = real_document(e.file);
    // The id has to match the file name, so "1.20.1" plus ".json" gives "1.20.1.json".
    EXPECT_EQ(details.id + ".json", e.file);
    EXPECT_EQ(details.type, VersionType::release) << e.file;
    EXPECT_EQ(details.main_class, "net.minecraft.client.main.Main") << e.file;
    EXPECT_EQ(details.asset_index.id, e.asset_index) << e.file;
    // Guards the dereference on the next line. A failure here ends the whole test, so the
    // documents after it are not checked.
    ASSERT_TRUE(details.java_version) << e.file;
    EXPECT_EQ(details.java_version->major_version, e.java) << e.file;
    EXPECT_EQ(details.arguments.has_value(), e.has_arguments) << e.file;
    EXPECT_EQ(details.minecraft_arguments.has_value(), e.has_argument_line) << e.file;
    EXPECT_FALSE(details.libraries.empty()) << e.file;
    EXPECT_TRUE(details.downloads.client.url.starts_with("https://")) << e.file;
  }
}

// Each names the real configuration file kept beside the documents, by its SHA-1 and size.
TEST(RealVersionDocuments, EveryDocumentNamesItsClientLoggingConfiguration) {
  for (const auto name : qm::test::real_version_documents) {
    SCOPED_TRACE(name);
    const VersionDetails details = real_document(name);
    ASSERT_TRUE(details.logging && details.logging->client);
    const ClientLogging& client = *details.logging->client;
    // Reading leaves the ${path} placeholder as it is; nothing is substituted at this stage.
    EXPECT_EQ(client.argument, "-Dlog4j.configurationFile=${path}");
    EXPECT_EQ(client.type, "log4j2-xml");
    EXPECT_EQ(client.file.id, "client-1.12.xml");
    EXPECT_TRUE(client.file.url.ends_with("/client-1.12.xml")) << client.file.url;
    // The stored file is found by the id from the document and must be kept byte for byte:
    // converting its line endings would break both the digest and the size check.
    const std::string bytes = qm::test::mojang_document("log_configs/" + client.file.id);
    EXPECT_EQ(client.file.sha1, qm::test::sha1_hex(bytes));
    EXPECT_EQ(client.file.size, bytes.size());
  }
}

TEST(RealVersionDocuments, ConditionalArgumentsOfTheModernDocumentRead) {
  const VersionDetails details = real_document("1.20.1.json");
  ASSERT_TRUE(details.arguments);
  const auto& game = details.arguments->game;
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(game.front(), Argument(std::string("--username")));
  // get_if gives null for a plain string argument, and the size test comes before rules[0], so the
  // order of these conditions matters. contains looks for the feature's key and ignores whether it
  // is true or false.
  const auto quick_play = std::ranges::find_if(game, [](const Argument& a) {
    const auto* c = std::get_if<ConditionalArgument>(&a);
    return c && c->rules.size() == 1 && c->rules[0].features && c->rules[0].features->contains("is_quick_play_multiplayer");
  });
  ASSERT_NE(quick_play, game.end());
  // A value written as an array stays a list with its order kept: the flag first, then its
  // placeholder.
  EXPECT_EQ(std::get<ConditionalArgument>(*quick_play).value,
            OneOrMany(std::vector<std::string>{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}));
}

TEST(RealAssetIndexes, EveryIndexReads) {
  struct Expected {
    const char* file;
    std::size_t objects;
    bool is_virtual;
  };
  // The object counts are those of the stored files. The legacy index is the one row marked
  // virtual, so both values of the flag are covered.
  for (const Expected& e : {Expected{"assets-index-1.12.json", 1305, false}, Expected{"assets-index-5.json", 3583, false},
                            Expected{"assets-index-legacy.json", 1120, true}}) {
    const auto index = qm::test::read_or_fail<AssetIndex>(qm::test::mojang_document(e.file));
    EXPECT_EQ(index.objects.size(), e.objects) << e.file;
    EXPECT_EQ(index.is_virtual, e.is_virtual) << e.file;
  }
}

// Recognises natives in two forms: a library with a natives map, as in the old document, or a name
// containing ":natives-", as in the modern one. Collecting into a set drops repeated names and
// makes the comparison independent of document order.
std::set<std::string> allowed_natives(const VersionDetails& details, const qm::platform::Platform& platform) {
  std::set<std::string> names;
  for (const Library& library : details.libraries) {
    const bool natives = library.natives || library.name.find(":natives-") != std::string::npos;
    if (natives && rules_allow(library.rules, platform)) names.insert(library.name);
  }
  return names;
}

// Builds seven names per suffix, for example "org.lwjgl:lwjgl-glfw:3.3.1:natives-linux".
std::set<std::string> lwjgl_natives(std::string_view suffix) {
  std::set<std::string> names;
  for (const char* module : {"lwjgl", "lwjgl-glfw", "lwjgl-jemalloc", "lwjgl-openal", "lwjgl-opengl", "lwjgl-stb",
                             "lwjgl-tinyfd"}) {
    names.insert(std::string("org.lwjgl:") + module + ":3.3.1:" + std::string(suffix));
  }
  return names;
}

TEST(RealVersionDocuments, RulesChooseTheNativesOfTheModernDocument) {
  const VersionDetails details = real_document("1.20.1.json");
  // Three suffixes with seven modules each make 21 names. The x86 and arm64 natives are expected
  // on an x86_64 platform too, so the rules here choose by system and leave the architecture open.
  std::set<std::string> windows;
  for (const char* suffix : {"natives-windows", "natives-windows-x86", "natives-windows-arm64"}) {
    windows.merge(lwjgl_natives(suffix));
  }
  EXPECT_EQ(allowed_natives(details, qm::platform::windows_x86_64()), windows);
  EXPECT_EQ(allowed_natives(details, qm::platform::linux_x86_64()), lwjgl_natives("natives-linux"));
}

TEST(RealVersionDocuments, RulesChooseTheNativesOfTheOldDocument) {
  const VersionDetails details = real_document("1.12.2.json");
  // lwjgl 2.9.2 is for osx only, 2.9.4 for everything but osx; java-objc-bridge only for osx.
  const std::set<std::string> expected{"org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209",
                                       "net.java.jinput:jinput-platform:2.0.5", "com.mojang:text2speech:1.10.3"};
  EXPECT_EQ(allowed_natives(details, qm::platform::windows_x86_64()), expected);
  EXPECT_EQ(allowed_natives(details, qm::platform::linux_x86_64()), expected);
  // Built by hand as system name, architecture and no enabled features. Compared with the other
  // two systems, lwjgl-platform changes version and java-objc-bridge is added.
  EXPECT_EQ(allowed_natives(details, {"osx", "x86_64", {}}),
            (std::set<std::string>{"org.lwjgl.lwjgl:lwjgl-platform:2.9.2-nightly-20140822",
                                   "net.java.jinput:jinput-platform:2.0.5", "com.mojang:text2speech:1.10.3",
                                   "ca.weblite:java-objc-bridge:1.0.0"}));

  const auto platform = std::ranges::find(details.libraries, std::string("org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209"),
                                          &Library::name);
  ASSERT_NE(platform, details.libraries.end());
  ASSERT_TRUE(platform->natives && platform->downloads.classifiers);
  // The natives map turns a system name into a classifier key, and that key must exist among the
  // downloads or the library would have no file for the system. at() throws if the system is
  // missing from the map, which also fails the test.
  EXPECT_TRUE(platform->downloads.classifiers->contains(platform->natives->at("windows")));
  EXPECT_TRUE(platform->downloads.classifiers->contains(platform->natives->at("linux")));
}

// serialize_library writes a single element, so the array is opened and closed here; the result
// can then be read back as a vector of Library.
std::string libraries_text(const std::vector<Library>& libraries) {
  qm::json::Writer writer(qm::json::Style::pretty);
  writer.begin_array();
  for (const Library& library : libraries) serialize_library(writer, library);
  writer.end_array();
  return writer.take();
}

// Takes the optional itself, so a document without arguments is written too and has to read back
// as absent.
std::string arguments_text(const std::optional<Arguments>& arguments) {
  qm::json::Writer writer(qm::json::Style::pretty);
  serialize_arguments(writer, arguments);
  return writer.take();
}

std::string logging_text(const Logging& logging) {
  qm::json::Writer writer(qm::json::Style::pretty);
  serialize_logging(writer, logging);
  return writer.take();
}

class RealDocumentRoundTrip : public testing::TestWithParam<std::string_view> {};

// Comparing values shows that writing lost nothing the types' equality can see; comparing texts
// shows that a second writing is stable. The text is compared with the writer's own output, not
// with the stored document, whose layout may differ.
TEST_P(RealDocumentRoundTrip, LibrariesArgumentsAndLoggingWriteReadWriteToTheSameText) {
  const VersionDetails details = real_document(GetParam());

  const std::string libraries = libraries_text(details.libraries);
  const auto libraries_again = qm::test::read_or_fail<std::vector<Library>>(libraries);
  EXPECT_EQ(libraries_again, details.libraries);
  EXPECT_EQ(libraries_text(libraries_again), libraries);

  const std::string arguments = arguments_text(details.arguments);
  const auto arguments_again = qm::test::read_or_fail<std::optional<Arguments>>(arguments);
  EXPECT_EQ(arguments_again, details.arguments);
  EXPECT_EQ(arguments_text(arguments_again), arguments);

  // The logging writer takes a plain Logging, so the block has to be present before it is
  // dereferenced.
  ASSERT_TRUE(details.logging);
  const std::string logging = logging_text(*details.logging);
  const auto logging_again = qm::test::read_or_fail<Logging>(logging);
  EXPECT_EQ(logging_again, details.logging);
  EXPECT_EQ(logging_text(logging_again), logging);
}

INSTANTIATE_TEST_SUITE_P(Documents, RealDocumentRoundTrip, testing::ValuesIn(qm::test::real_version_documents),
                         [](const auto& info) {
                           // Cuts the five characters of ".json" and replaces the dots, because
                           // gtest allows just letters, digits and underscores in these names:
                           // "1.20.1.json" becomes "v1_20_1". A parameter shorter than five
                           // characters would make the length wrap around.
                           std::string name(info.param.substr(0, info.param.size() - 5));
                           std::ranges::replace(name, '.', '_');
                           return "v" + name;
                         });

}  // namespace
