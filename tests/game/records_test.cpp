// How version documents, libraries, rules and argument lists read: what is required, what null
// means for each key, and which messages a bad document gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "core/game/arguments.hpp"
#include "core/game/library.hpp"
#include "core/game/rules.hpp"
#include "core/game/version.hpp"
#include "tests/support/game_documents.hpp"

namespace {

using namespace qm::core;
using qm::test::read_error;
using qm::test::read_or_fail;
using testing::StartsWith;

// Feeds small JSON texts to the readers and checks either the resulting record or the start of the
// error message. Version documents are built from these required members: document appends further
// ones and document_with swaps one text for another, so a test states just what differs.
// Libraries, rules and argument lists are read directly with read_or_fail, or with read_error
// where a failure is expected. Whole records are often compared with a default or nearly default
// one, which also proves that no other member was set.
constexpr std::string_view minimal_members =
    R"("id": "x", "type": "release", "mainClass": "net.Main",
       "downloads": {"client": {"sha1": "aa", "size": 1, "url": "https://h/c.jar"}},
       "assetIndex": {"id": "5", "sha1": "bb", "size": 2, "totalSize": 3, "url": "https://h/5.json"},
       "assets": "5")";

// The extra text is one or more members without a leading comma. It lands after the required
// members, so repeating one of them there makes the second occurrence the duplicate.
std::string document(std::string_view extra = "") {
  std::string text = "{" + std::string(minimal_members);
  if (!extra.empty()) text += ", " + std::string(extra);
  return text + "}";
}

// The minimal document with one of its texts replaced.
std::string document_with(std::string_view from, std::string_view to) {
  std::string text = document();
  // Finds the first occurrence only, so the text has to be specific: "client" with its quotes
  // occurs once, while "id" occurs twice and would hit the document's own id. If nothing is found,
  // the check below records the text and replace then throws, which ends the test.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(VersionDocument, MinimalDocumentReadsWithNothingOptional) {
  const auto details = parse_version_details(document());
  ASSERT_TRUE(details) << details.error().to_string();
  EXPECT_EQ(details->id, "x");
  EXPECT_EQ(details->main_class, "net.Main");
  EXPECT_EQ(details->downloads.client.url, "https://h/c.jar");
  EXPECT_EQ(details->downloads.server, std::nullopt);
  // The asset index has size 2 and totalSize 3, so mixing up the two members would show here.
  EXPECT_EQ(details->asset_index.total_size, 3u);
  EXPECT_EQ(details->java_version, std::nullopt);
  EXPECT_TRUE(details->libraries.empty());
  EXPECT_EQ(details->arguments, std::nullopt);
  EXPECT_EQ(details->minecraft_arguments, std::nullopt);
  EXPECT_EQ(details->logging, std::nullopt);
}

TEST(VersionDocument, ALoggingBlockReadsWithOrWithoutItsClient) {
  // An empty block is present and equals a default Logging, which is different from the absent
  // block of the minimal document.
  const auto forge_style = parse_version_details(document(R"("logging": {})"));
  ASSERT_TRUE(forge_style) << forge_style.error().to_string();
  EXPECT_EQ(forge_style->logging, Logging{});

  // The members come as argument, type, file, while the record below is initialised as argument,
  // file, type, so they have to be matched by key and not by position.
  const auto with_client = parse_version_details(document(
      R"("logging": {"client": {"argument": "-Dlog=${path}", "type": "log4j2-xml",
         "file": {"id": "c.xml", "sha1": "cc", "size": 4, "url": "https://h/c.xml"}}})"));
  ASSERT_TRUE(with_client) << with_client.error().to_string();
  ASSERT_TRUE(with_client->logging && with_client->logging->client);
  EXPECT_EQ(*with_client->logging->client,
            (ClientLogging{"-Dlog=${path}", LogConfigFile{"c.xml", "cc", 4, "https://h/c.xml"}, "log4j2-xml"}));

  // client may be left out, but once it is there its own members are required.
  EXPECT_THAT(read_error<VersionDetails>(document(R"("logging": {"client": {"argument": "-D", "type": "t"}})")),
              StartsWith("missing field `file`"));
}

TEST(VersionDocument, NullMeansAbsentOnlyWhereTheKeyIsOptional) {
  // These three keys read null as absent, and so does logging below; libraries does not, as the
  // bad documents further down show. The unknown key is skipped together with its nested content.
  const auto details = parse_version_details(
      document(R"("javaVersion": null, "arguments": null, "minecraftArguments": null, "unknown": [1, {"a": null}])"));
  ASSERT_TRUE(details) << details.error().to_string();
  EXPECT_EQ(details->java_version, std::nullopt);
  EXPECT_EQ(details->arguments, std::nullopt);
  EXPECT_EQ(details->minecraft_arguments, std::nullopt);
  EXPECT_EQ(parse_version_details(document(R"("logging": null)"))->logging, std::nullopt);

  const auto old_alpha = parse_version_details(document_with(R"("release")", R"("old_alpha")"));
  ASSERT_TRUE(old_alpha) << old_alpha.error().to_string();
  EXPECT_EQ(old_alpha->type, VersionType::old_alpha);

  // Whitespace after the document is accepted, whereas a second value there is an error.
  EXPECT_TRUE(parse_version_details(document() + " \n\t\r "));
}

// One failing input per row. The label serves in failure output and also becomes the test's name,
// so two rows must not end up with the same one.
struct BadDocument {
  const char* what;
  std::string text;
  const char* message;  // the reader's text, before its position
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadDocument; without it a parameter would be printed as raw bytes.
void PrintTo(const BadDocument& c, std::ostream* out) { *out << c.what; }

class BadVersionDocument : public testing::TestWithParam<BadDocument> {};

TEST_P(BadVersionDocument, FailsAsAWholeWithTheReadersMessage) {
  const auto details = parse_version_details(GetParam().text);
  ASSERT_FALSE(details) << GetParam().what;
  EXPECT_THAT(details.error().to_string(), StartsWith(GetParam().message)) << GetParam().what;
  // The error has to know where in the text it arose, even for empty input and for a missing
  // field, which has no text of its own to point at.
  EXPECT_TRUE(details.error().positioned()) << GetParam().what;
}

// Messages separate a wrong type from a wrong value: -1 is an integer out of range, so "invalid
// value", while 1.5 is no integer, so "invalid type". 4294967296 is one above the largest u32.
// Renaming client to server leaves a readable server download, and renaming assets leaves an
// unknown key that is skipped, so both fail on what is now missing. A bad library is not dropped:
// it fails the entire document.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadVersionDocument,
    testing::Values(
        BadDocument{"libraries null", document(R"("libraries": null)"), "invalid type: null, expected a sequence"},
        BadDocument{"java version without major", document(R"("javaVersion": {"component": "jre-legacy"})"),
                    "missing field `majorVersion`"},
        BadDocument{"downloads without client", document_with(R"("client")", R"("server")"),
                    "missing field `client`"},
        BadDocument{"negative total size", document_with(R"("totalSize": 3)", R"("totalSize": -1)"),
                    "invalid value: integer `-1`, expected u64"},
        BadDocument{"fractional total size", document_with(R"("totalSize": 3)", R"("totalSize": 1.5)"),
                    "invalid type: floating point `1.5`, expected u64"},
        BadDocument{"type in capitals", document_with(R"("release")", R"("RELEASE")"),
                    "unknown variant `RELEASE`, expected one of `release`, `snapshot`, `old_beta`, `old_alpha`"},
        BadDocument{"type null", document_with(R"("release")", "null"), "expected value"},
        BadDocument{"id repeated", document(R"("id": "y")"), "duplicate field `id`"},
        BadDocument{"assets missing", document_with(R"("assets": "5")", R"("other": "5")"),
                    "missing field `assets`"},
        BadDocument{"major version above u32", document(R"("javaVersion": {"component": "c", "majorVersion": 4294967296})"),
                    "invalid value: integer `4294967296`, expected u32"},
        BadDocument{"a second value after the document", document() + " {}", "trailing characters"},
        BadDocument{"empty input", "", "EOF while parsing a value"},
        BadDocument{"array form too short", R"(["x", "release"])",
                    "invalid length 2, expected struct VersionDetails with 11 elements"},
        BadDocument{"a bad library fails the document", document(R"("libraries": [{"name": "a:b:1", "rules": null}])"),
                    "invalid type: null, expected a sequence"}),
    [](const auto& info) { return qm::test::test_name(info.param.what); });

// The expected record with everything but the name at its default; comparing with it shows that no
// other member was touched.
Library named(std::string name) {
  Library library;
  library.name = std::move(name);
  return library;
}

TEST(LibraryRecord, NameAloneIsComplete) {
  const auto library = read_or_fail<Library>(R"({"name": "a:b:1"})");
  EXPECT_EQ(library, named("a:b:1"));
}

TEST(LibraryRecord, OptionalKeysReadNullAsAbsent) {
  // Null is accepted for these five keys and gives the same record as leaving them out. downloads
  // and rules are not among them and reject null below.
  const auto library = read_or_fail<Library>(
      R"({"name": "a:b:1", "natives": null, "extract": null, "url": null, "sha1": null, "size": null})");
  EXPECT_EQ(library, named("a:b:1"));
}

TEST(LibraryRecord, MapsKeepByteOrderAndTheLaterRepeatedKey) {
  // windows is written before linux and z before a, yet the maps start with linux and a, so they
  // are ordered by key and not by document order. linux appears twice: the size stays 2 and the
  // later text wins, unlike a repeated record field, which is an error. The artifact's missing
  // path reads as absent, and ${arch} is kept for later substitution.
  const auto library = read_or_fail<Library>(
      R"({"name": "a:b:1", "natives": {"windows": "natives-windows-${arch}", "linux": "x", "linux": "natives-linux"},
          "downloads": {"artifact": {"sha1": "AB", "size": 3, "url": ""},
                        "classifiers": {"z": {"sha1": "1", "size": 1, "url": "u"}, "a": {"path": "p", "sha1": "2", "size": 2, "url": "v"}}},
          "extract": {"exclude": ["META-INF/"]}})");
  ASSERT_TRUE(library.natives);
  ASSERT_EQ(library.natives->size(), 2u);
  EXPECT_EQ(library.natives->begin()->first, "linux");
  EXPECT_EQ(library.natives->at("linux"), "natives-linux");
  EXPECT_EQ(library.natives->at("windows"), "natives-windows-${arch}");
  ASSERT_TRUE(library.downloads.artifact);
  EXPECT_EQ(library.downloads.artifact->path, std::nullopt);
  EXPECT_EQ(library.downloads.artifact->sha1, "AB");
  EXPECT_EQ(library.downloads.artifact->url, "");
  ASSERT_TRUE(library.downloads.classifiers);
  EXPECT_EQ(library.downloads.classifiers->begin()->first, "a");
  ASSERT_TRUE(library.extract);
  EXPECT_EQ(library.extract->exclude, std::vector<std::string>{"META-INF/"});
}

TEST(LibraryRecord, BadLibrariesGiveTheReadersMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // downloads and rules may be left out, but null is rejected when they are written. An artifact
  // may lack its path, yet sha1, size and url are required, and each is removed in turn here.
  const Case cases[] = {
      {R"({"name": "a:b:1", "downloads": null})", "invalid type: null, expected struct LibraryDownloads"},
      {R"({"name": "a:b:1", "rules": null})", "invalid type: null, expected a sequence"},
      {R"({"url": "https://m/"})", "missing field `name`"},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"sha1": "a", "size": 1}}})", "missing field `url`"},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1, "url": "u"}}})", "missing field `sha1`"},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"sha1": "a", "url": "u"}}})", "missing field `size`"},
      {R"({"name": "a:b:1", "size": -5})", "invalid value: integer `-5`, expected u64"},
      {R"({"name": "a:b:1", "size": 2.5})", "invalid type: floating point `2.5`, expected u64"},
      {R"({"name": "a:b:1", "extract": {"exclude": null}})", "invalid type: null, expected a sequence"},
      {R"({"name": "a:b:1", "natives": {"linux": 3}})", "invalid type: integer `3`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_THAT(read_error<Library>(c.text), StartsWith(c.message)) << c.text;
}

TEST(RuleRecord, ActionReadsFromTextOrUnitObjectAndOsSkipsOtherKeys) {
  // An action can be plain text or an object with a null value. The first rule takes the object
  // form and has neither os nor features.
  const auto rules = read_or_fail<std::vector<Rule>>(
      R"([{"action": {"disallow": null}}, {"action": "allow", "os": {"name": "osx", "version": "^10\\."}},
          {"action": "allow", "os": null, "features": {"b": true, "a": false}}])");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (Rule{RuleAction::disallow, std::nullopt, std::nullopt}));
  // The version pattern is skipped and leaves no trace in the record, so it can play no part when
  // the rule is later matched.
  EXPECT_EQ(rules[1].os, (OsRule{.name = "osx", .arch = std::nullopt}));
  EXPECT_EQ(rules[2].os, std::nullopt);
  ASSERT_TRUE(rules[2].features);
  // Features are ordered by key: b is written first, but a comes out first.
  EXPECT_EQ(rules[2].features->begin()->first, "a");
}

TEST(RuleRecord, MalformedRulesFailTheDocument) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Action names are case-sensitive, so "Allow" is as unknown as "deny". A feature's value has to
  // be a boolean; 1 is not taken for true.
  const Case cases[] = {
      {R"([{"action": "Allow"}])", "unknown variant `Allow`, expected `allow` or `disallow`"},
      {R"([{"action": "deny"}])", "unknown variant `deny`, expected `allow` or `disallow`"},
      {R"([{"os": {"name": "linux"}}])", "missing field `action`"},
      {R"([{"action": 1}])", "expected value"},
      {R"([{"action": "allow", "features": {"a": 1}}])", "invalid type: integer `1`, expected a boolean"},
      {R"([{"action": "allow", "os": "linux"}])", "invalid type: string \"linux\", expected struct OsRule"},
  };
  for (const Case& c : cases) EXPECT_THAT(read_error<std::vector<Rule>>(c.text), StartsWith(c.message)) << c.text;
}

TEST(ArgumentLists, ElementsReadAsPlainOrConditionalInOrder) {
  // Covers both plain and conditional elements, the latter with a list, a single text and an empty
  // list as value. The unknown key extra does not stop an element from matching.
  const auto arguments = read_or_fail<Arguments>(
      R"({"game": ["--username", "${auth_player_name}",
                   {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
                    "value": ["--width", "${resolution_width}"], "extra": 1},
                   {"rules": [], "value": "--demo"},
                   {"rules": [], "value": []}]})");
  ASSERT_EQ(arguments.game.size(), 5u);
  EXPECT_EQ(arguments.game[0], Argument(std::string("--username")));
  EXPECT_EQ(arguments.game[1], Argument(std::string("${auth_player_name}")));
  // std::get throws if the element was read as a plain string, so the shape is checked along with
  // the content.
  const auto& resolution = std::get<ConditionalArgument>(arguments.game[2]);
  EXPECT_EQ(resolution.rules.size(), 1u);
  EXPECT_EQ(resolution.value, OneOrMany(std::vector<std::string>{"--width", "${resolution_width}"}));
  // A single text stays a single text and is not turned into a list of one; the empty array below
  // stays a list.
  EXPECT_EQ(std::get<ConditionalArgument>(arguments.game[3]).value, OneOrMany(std::string("--demo")));
  EXPECT_EQ(std::get<ConditionalArgument>(arguments.game[4]).value, OneOrMany(std::vector<std::string>{}));
  // A missing list reads as empty, but null in its place is an error.
  EXPECT_TRUE(arguments.jvm.empty());

  EXPECT_EQ(read_or_fail<Arguments>("{}"), Arguments{});
  EXPECT_THAT(read_error<Arguments>(R"({"game": null})"), StartsWith("invalid type: null, expected a sequence"));
}

TEST(ArgumentLists, AnElementOfNeitherShapeGivesTheVariantMessageOnly) {
  // Valid JSON that fits neither shape: rules missing, a value that is no text or list of texts,
  // an unknown action, null rules, and two elements that are neither text nor object.
  const char* const elements[] = {
      R"({"value": "--x"})",
      R"({"rules": [], "value": 5})",
      R"({"rules": [], "value": ["--x", 5]})",
      R"({"rules": [{"action": "maybe"}], "value": "--x"})",
      R"({"rules": null, "value": "--x"})",
      "7",
      "null",
  };
  for (const char* element : elements) {
    const std::string text = std::string(R"({"jvm": ["-Xss1M", )") + element + "]}";
    const std::string message = read_error<Arguments>(text);
    EXPECT_THAT(message, StartsWith("data did not match any variant of untagged enum Argument at line 1 column "))
        << element;
    // The value has two shapes of its own; a failure inside it must be reported for the whole
    // argument and not for that inner choice.
    EXPECT_THAT(message, testing::Not(testing::HasSubstr("OneOrMany"))) << element;
  }
}

TEST(ArgumentLists, SyntaxErrorInsideAnElementIsReportedAsSuch) {
  // The comma before the closing brace breaks the JSON itself, so the error must come through as a
  // syntax error and not be replaced by the variant message of the test above.
  EXPECT_THAT(read_error<Arguments>(R"({"game": [{"rules": [], "value": "--x",}]})"),
              StartsWith("trailing comma"));
}

}  // namespace
