// The community records read from an API answer and written back for the UI: each case gives the
// answer and either the exact reply or the reader's exact text (without its position).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/content/modpacks.hpp"
#include "api/content/news.hpp"
#include "api/content/servers.hpp"
#include "core/json/json.hpp"

namespace qm::test {
namespace {

// "ok " and the compact reply, or "error " and the reader's message with its position.
template <class T>
std::string read_and_write(std::string_view answer) {
  // A record that reads is written straight back, so one expected text covers both directions:
  // defaults filled in, unknown keys dropped and the order of the written keys.
  auto read = json::read<T>(answer);
  return read ? "ok " + json::to_json(*read) : "error " + read.error().to_string();
}

struct Case {
  std::string name;
  // Hides the record type behind one signature, so one table can mix servers, lists and rcon
  // answers.
  std::function<std::string(std::string_view)> run;
  std::string answer;
  std::string expected;  // "ok <reply>", or "error <text>" followed by the position
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide those after it; the case's
// name tells which row failed.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string got = c.run(c.answer);
    // A reply must match to the last byte, because key order and omitted keys are part of what is
    // tested.
    if (c.expected.starts_with("ok ")) {
      EXPECT_EQ(got, c.expected) << c.name;
    } else {
      // Appending " at line " pins the end of the message as well as its start: "expected u16"
      // would not pass for a longer type name. The position itself stays free.
      EXPECT_TRUE(got.starts_with(c.expected + " at line ")) << c.name << ": " << got;
    }
  }
}

// These are pointers to instantiations of read_and_write, which is why they can be put in a table
// row and also called directly.
const auto server = read_and_write<api::GameServer>;
const auto servers = read_and_write<std::vector<api::GameServer>>;
const auto rcon = read_and_write<api::RconAnswer>;
const auto modpack = read_and_write<api::Modpack>;
const auto modpack_list = read_and_write<std::vector<api::Modpack>>;
const auto version = read_and_write<api::ModpackVersion>;
const auto loader = read_and_write<api::ModpackLoader>;
const auto news = read_and_write<api::NewsItem>;
const auto news_list = read_and_write<std::vector<api::NewsItem>>;

// An open fragment with no braces and a trailing comma, so a case can put its own keys right after
// it.
const std::string head = R"("slug":"main","name":"Main","address":"play.example.net",)";
const std::string pinned = R"("modpack":{"slug":"skyblock","version":null})";
// Joined from the strings above when the program starts. Strings in one file are initialised from
// top to bottom, so head and pinned must stay above it.
const std::string minimal_server = "{" + head + R"("port":25565,)" + pinned + "}";
// Has all twelve keys in the order they are written. Only slug, name, address, port and modpack
// come from minimal_server; the other seven are defaults or nulls.
const std::string minimal_reply =
    R"({"slug":"main","name":"Main","description":"","image_url":null,"tags":[],"featured":false,)"
    R"("address":"play.example.net","port":25565,"modpack":{"slug":"skyblock","version":null},)"
    R"("minecraft_version":null,"loader":null,"status":null})";
// Cuts minimal_reply just before "port" and resumes at "modpack", so only the port pair is
// replaced. With "1" the middle reads "address":"play.example.net","port":1,"modpack":{ and so on.
// It relies on port standing directly before modpack in the reply.
std::string reply_with_port(std::string_view port) {
  const std::string before = minimal_reply.substr(0, minimal_reply.find(R"("port")"));
  return before + R"("port":)" + std::string(port) + "," + minimal_reply.substr(minimal_reply.find(R"("modpack")"));
}
std::string with_port(std::string_view port) { return "{" + head + R"("port":)" + std::string(port) + "," + pinned + "}"; }
// Takes raw JSON too, null included. The port here is 1, so a successful read has to be compared
// with reply_with_port("1").
std::string with_status(std::string_view status) {
  return "{" + head + R"("port":1,)" + pinned + R"(,"status":)" + std::string(status) + "}";
}

// In the object form a default stands in only for an absent key: leaving out description or tags
// is fine, but null there is a type error. Keys that may be null, such as image_url and status,
// can be absent or null alike. Numbers are checked by kind first and range second: 25565.0 is
// refused as floating point although it is whole, and 2.5e4 is reported as 25000.0, while 70000
// and -1 are integers outside u16. Players is signed, so -1 passes, but 3000000000 exceeds the i32
// limit of 2147483647.
TEST(GameServerRecords, ReadByTheirTablesAndWrittenWithEveryKey) {
  // In the array form values are taken by position, and the length in an error is the zero-based
  // index of the first missing value that has no default, not the number of values given. So
  // ["s","n"] reports 3: description at index 2 falls back to its default, and image_url at index
  // 3 cannot. Eleven values report 11, the index of status, although an object may leave status
  // out. A thirteenth value is found only after the record is complete, hence "trailing
  // characters" instead of a length error. A bad element fails the whole list; there is no partial
  // result.
  check({
      {"defaults for description, tags and featured", server, minimal_server, "ok " + minimal_reply},
      {"a region field is ignored and not written", server,
       "{" + head + R"("region":{"eu":[1]},"port":25565,)" + pinned + "}", "ok " + minimal_reply},
      {"every field", server,
       R"({"slug":"main","name":"Main","description":"d","image_url":"https://i/x.png","tags":["pvp","eu"],)"
       R"("featured":true,"address":"play.example.net","port":25565,"modpack":{"slug":"sky","version":"2.1.0"},)"
       R"("minecraft_version":"1.21.1","loader":{"kind":"fabric"},)"
       R"("status":{"online":true,"players":-1,"max_players":100,"updated_at":"2026-12-15T10:00:00Z"}})",
       R"(ok {"slug":"main","name":"Main","description":"d","image_url":"https://i/x.png","tags":["pvp","eu"],)"
       R"("featured":true,"address":"play.example.net","port":25565,"modpack":{"slug":"sky","version":"2.1.0"},)"
       R"("minecraft_version":"1.21.1","loader":{"kind":"fabric"},)"
       R"("status":{"online":true,"players":-1,"max_players":100,"version":null,"updated_at":"2026-12-15T10:00:00Z"}})"},
      {"status null", server, with_status("null"), "ok " + reply_with_port("1")},
      {"the array form of all twelve", server,
       R"(["main","Main","","",[],false,"play.example.net",25565,["skyblock",null],null,null,null])",
       R"(ok {"slug":"main","name":"Main","description":"","image_url":"","tags":[],"featured":false,)"
       R"("address":"play.example.net","port":25565,"modpack":{"slug":"skyblock","version":null},)"
       R"("minecraft_version":null,"loader":null,"status":null})"},
      {"modpack missing", server, "{" + head + R"("port":1})", "error missing field `modpack`"},
      {"modpack null", server, "{" + head + R"("port":1,"modpack":null})",
       "error invalid type: null, expected struct PinnedModpack"},
      {"pinned modpack without its slug", server, "{" + head + R"("port":1,"modpack":{"version":"1"}})",
       "error missing field `slug`"},
      {"port 70000", server, with_port("70000"), "error invalid value: integer `70000`, expected u16"},
      {"port -1", server, with_port("-1"), "error invalid value: integer `-1`, expected u16"},
      {"port 25565.0", server, with_port("25565.0"), "error invalid type: floating point `25565.0`, expected u16"},
      {"port 2.5e4", server, with_port("2.5e4"), "error invalid type: floating point `25000.0`, expected u16"},
      {"players beyond 32 bits", server,
       with_status(R"({"online":true,"players":3000000000,"max_players":1,"updated_at":"u"})"),
       "error invalid value: integer `3000000000`, expected i32"},
      {"status without updated_at", server, with_status(R"({"online":false,"players":0,"max_players":1})"),
       "error missing field `updated_at`"},
      {"a key twice", server, "{" + head + R"("name":"again","port":1,)" + pinned + "}",
       "error duplicate field `name`"},
      {"description null", server, "{" + head + R"("description":null,"port":1,)" + pinned + "}",
       "error invalid type: null, expected a string"},
      {"tags null", server, "{" + head + R"("tags":null,"port":1,)" + pinned + "}",
       "error invalid type: null, expected a sequence"},
      {"two values", server, R"(["s","n"])", "error invalid length 3, expected struct GameServer with 12 elements"},
      {"eleven values", server, R"(["s","n","",null,[],false,"a",1,["p",null],null,null])",
       "error invalid length 11, expected struct GameServer with 12 elements"},
      {"a pinned modpack of one value", server, R"(["s","n","",null,[],false,"a",1,["p"],null,null,null])",
       "error invalid length 1, expected struct PinnedModpack with 2 elements"},
      {"a status of four values", server, R"(["s","n","",null,[],false,"a",1,["p",null],null,null,[true,1,2,null]])",
       "error invalid length 4, expected struct ServerStatus with 5 elements"},
      {"thirteen values", server, R"(["s","n","",null,[],false,"a",1,["p",null],null,null,null,1])",
       "error trailing characters"},
      {"a text", server, R"("main")", R"(error invalid type: string "main", expected struct GameServer)"},
      {"an empty list", servers, "[]", "ok []"},
      {"a list keeps its order", servers,
       "[" + with_port("2") + "," + with_port("1") + "]",
       "ok [" + reply_with_port("2") + "," + reply_with_port("1") + "]"},
      {"one bad server fails the list", servers, "[" + minimal_server + "," + with_port("-1") + "]",
       "error invalid value: integer `-1`, expected u16"},
      {"a list that is an object", servers, minimal_server, "error invalid type: map, expected a sequence"},
      {"rcon in any key order", rcon, R"({"response":"§aThere are 0 players","command":"list","x":1})",
       R"(ok {"command":"list","response":"§aThere are 0 players"})"},
      {"rcon without response", rcon, R"({"command":"list"})", "error missing field `response`"},
      {"rcon of one value", rcon, R"(["list"])", "error invalid length 1, expected struct RconAnswer with 2 elements"},
      {"rcon null", rcon, "null", "error invalid type: null, expected struct RconAnswer"},
  });
}

// Its keys are already in written order and none is left to a default, so the same text serves as
// input and as expected reply.
const std::string fabric_version =
    R"({"version":"2.1.0","minecraft_version":"1.21.1","loader":{"kind":"fabric","version":"0.16.9"},)"
    R"("changelog":"c","published_at":"2026-12-01T00:00:00Z"})";

// The two empty fields are written differently: latest appears as null, while versions is left out
// when it holds nothing. A loader drops its version when that is null or absent. The loader's kind
// is carried through as plain text, so neoForge keeps its capital letter. An error in a nested
// version or in one list element fails the whole read, with the inner message unchanged.
TEST(ModpackRecords, ReadByTheirTablesAndWrittenWithTheirOwnOmissions) {
  // Arrays follow the same index rule as the server records. Six values are enough because
  // versions, the seventh, has a default; five fail with length 5 because latest sits at index 5
  // and has none. A loader's version may be missing even from an array, so ["quilt"] reads, while
  // [] stops at index 0, the kind. A repeated key is refused even when both values are well
  // formed, as with the two loaders; the later one does not win.
  check({
      {"only slug and name", modpack, R"({"slug":"s","name":"n"})",
       R"(ok {"slug":"s","name":"n","description":"","image_url":null,"listed":true,"latest":null})"},
      {"latest and versions", modpack,
       R"({"versions":[)" + fabric_version + R"(],"latest":)" + fabric_version +
           R"(,"listed":false,"image_url":"i","description":"d","name":"n","slug":"s","downloads":5})",
       R"(ok {"slug":"s","name":"n","description":"d","image_url":"i","listed":false,"latest":)" + fabric_version +
           R"(,"versions":[)" + fabric_version + "]}"},
      {"listed null", modpack, R"({"slug":"s","name":"n","listed":null})",
       "error invalid type: null, expected a boolean"},
      {"versions null", modpack, R"({"slug":"s","name":"n","versions":null})",
       "error invalid type: null, expected a sequence"},
      {"six values up to latest", modpack, R"(["s","n","d",null,false,null])",
       R"(ok {"slug":"s","name":"n","description":"d","image_url":null,"listed":false,"latest":null})"},
      {"three values", modpack, R"(["s","n","d"])", "error invalid length 3, expected struct Modpack with 7 elements"},
      {"five values", modpack, R"(["s","n","d",null,true])",
       "error invalid length 5, expected struct Modpack with 7 elements"},
      {"eight values", modpack, R"(["s","n","d",null,true,null,[],1])", "error trailing characters"},
      {"one bad version fails the modpack", modpack,
       R"({"slug":"s","name":"n","versions":[{"version":"1","minecraft_version":"1.21","loader":{"kind":"fabric"}}]})",
       "error missing field `published_at`"},
      {"one bad modpack fails the list", modpack_list, R"([{"slug":"s","name":"n"},{"slug":"t"}])",
       "error missing field `name`"},
      {"a modpack that is a number", modpack, "5", "error invalid type: integer `5`, expected struct Modpack"},
      {"a version without changelog", version,
       R"({"version":"1","minecraft_version":"1.21","loader":{"kind":"vanilla"},"published_at":"p"})",
       R"(ok {"version":"1","minecraft_version":"1.21","loader":{"kind":"vanilla"},"changelog":"","published_at":"p"})"},
      {"a version of four values", version, R"(["1","1.21",["vanilla"],""])",
       "error invalid length 4, expected struct ModpackVersion with 5 elements"},
      {"a version without loader", version, R"({"version":"1","minecraft_version":"1.21","published_at":"p"})",
       "error missing field `loader`"},
      {"neoForge stays as it is", loader, R"({"kind":"neoForge","version":"21.1.77"})",
       R"(ok {"kind":"neoForge","version":"21.1.77"})"},
      {"a loader without version", loader, R"({"kind":"vanilla","version":null})", R"(ok {"kind":"vanilla"})"},
      {"a loader of one value", loader, R"(["quilt"])", R"(ok {"kind":"quilt"})"},
      {"an empty loader array", loader, "[]", "error invalid length 0, expected struct ModpackLoader with 2 elements"},
      {"a loader without kind", loader, R"({"version":"1"})", "error missing field `kind`"},
      {"a loader twice", version,
       R"({"version":"1","minecraft_version":"1.21","loader":{"kind":"a"},"loader":{"kind":"b"},"published_at":"p"})",
       "error duplicate field `loader`"},
  });
}

// Lower case with hyphens, the form in which an id is written back whatever form it was read in.
const std::string id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
// The shortest reply: status and updated_at are missing from it, while image_url stays as null. It
// is also valid input, and the list case at the end of the test uses it that way.
const std::string seven_keys = R"({"id":")" + id +
                               R"(","title":"T","body":"B","image_url":null,"published_at":"p","pinned":false,"comment_count":0})";

// An id is parsed rather than copied: capitals, braces, 32 bare digits and the urn:uuid: prefix
// all come back as the one hyphenated lower-case text. An absent or null status or updated_at is
// left out of the reply, whereas an absent image_url is written as null.
TEST(NewsRecords, ReadByTheirTableAndWrittenWithoutAbsentStatusAndUpdateTime) {
  // Five values suffice in an array, since everything after published_at has a fallback; four fail
  // with length 4, the index of published_at, and three with length 3, the index of image_url.
  // When several required keys are missing, the error names the first in record order, so a post
  // without title and body reports title. The comment count is a signed integer: -1 is accepted,
  // but 1.0 is refused as floating point.
  check({
      {"only the required keys", news, R"({"id":")" + id + R"(","title":"T","body":"B","published_at":"p"})",
       "ok " + seven_keys},
      {"status and updated_at null", news,
       R"({"id":")" + id + R"(","title":"T","body":"B","published_at":"p","status":null,"updated_at":null,"image_url":null})",
       "ok " + seven_keys},
      {"every key", news,
       R"({"comment_count":-1,"updated_at":"u","status":"draft","pinned":true,"published_at":"p","image_url":"i",)"
       R"("body":"B","title":"T","id":")" + id + R"(","likes":3})",
       R"(ok {"id":")" + id +
           R"(","title":"T","body":"B","image_url":"i","published_at":"p","pinned":true,"status":"draft","updated_at":"u","comment_count":-1})"},
      {"an id in capitals", news, R"({"id":"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B","title":"T","body":"B","published_at":"p"})",
       "ok " + seven_keys},
      {"an id in braces", news, R"({"id":"{5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b}","title":"T","body":"B","published_at":"p"})",
       "ok " + seven_keys},
      {"an id of 32 digits", news, R"({"id":"5a0c4b3e1f2d4e5f8a9b0c1d2e3f4a5b","title":"T","body":"B","published_at":"p"})",
       "ok " + seven_keys},
      {"an id as a URN", news,
       R"({"id":"urn:uuid:5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","title":"T","body":"B","published_at":"p"})",
       "ok " + seven_keys},
      {"five values", news, "[\"" + id + R"(","T","B",null,"p"])", "ok " + seven_keys},
      {"nine values", news, "[\"" + id + R"(","T","B",null,"p",true,null,"u",7])",
       R"(ok {"id":")" + id + R"(","title":"T","body":"B","image_url":null,"published_at":"p","pinned":true,"updated_at":"u","comment_count":7})"},
      {"four values", news, "[\"" + id + R"(","T","B",null])", "error invalid length 4, expected struct NewsItem with 9 elements"},
      {"three values", news, "[\"" + id + R"(","T","B"])", "error invalid length 3, expected struct NewsItem with 9 elements"},
      {"ten values", news, "[\"" + id + R"(","T","B",null,"p",true,null,"u",7,1])", "error trailing characters"},
      {"comment_count 1.0", news, R"({"id":")" + id + R"(","title":"T","body":"B","published_at":"p","comment_count":1.0})",
       "error invalid type: floating point `1.0`, expected i64"},
      {"pinned null", news, R"({"id":")" + id + R"(","title":"T","body":"B","published_at":"p","pinned":null})",
       "error invalid type: null, expected a boolean"},
      {"without published_at", news, R"({"id":")" + id + R"(","title":"T","body":"B"})", "error missing field `published_at`"},
      {"without title and body", news, R"({"id":")" + id + R"(","published_at":"p"})", "error missing field `title`"},
      {"a list of posts", news_list, "[]", "ok []"},
  });
  // Kept out of the table because check wants " at line " directly after the expected text, and
  // here the parser's own reason follows the colon.
  const std::string bad_id = news(R"({"id":"not-a-uuid","title":"T","body":"B","published_at":"p"})");
  EXPECT_TRUE(bad_id.starts_with("error UUID parsing failed: ")) << bad_id;
  // The first element is valid, so the failure comes from the second one and shows that one bad id
  // fails the whole list.
  const std::string bad_in_list = news_list("[" + seven_keys + R"(,{"id":"x","title":"T","body":"B","published_at":"p"}])");
  EXPECT_TRUE(bad_in_list.starts_with("error UUID parsing failed: ")) << bad_in_list;
}

TEST(SignedManifestRecord, KeepsTheManifestTextAsItCame) {
  // The manifest arrives as a JSON string, so the \" and \n inside the raw literal are JSON
  // escapes for the reader to decode. The extra created_at key is ignored.
  const auto read = json::read<api::SignedManifest>(
      R"({"created_at":"c","key_id":"0123456789abcdef","signature":"c2ln","manifest":" {\"b\":1,\n\"a\":2} "})");
  ASSERT_TRUE(read);
  // The outer spaces, the newline and b standing before a must all survive. Parsing the manifest
  // as an object and writing it again would lose the spacing.
  EXPECT_EQ(read->manifest, " {\"b\":1,\n\"a\":2} ");
  EXPECT_EQ(read->signature, "c2ln");
  EXPECT_EQ(read->key_id, "0123456789abcdef");

  // An unexpected success becomes "<read>", which starts like none of the expected messages, so
  // the case fails and the output shows why.
  const auto failure = [](std::string_view text) {
    auto result = json::read<api::SignedManifest>(text);
    return result ? std::string("<read>") : result.error().to_string();
  };
  struct Refused {
    std::string answer;
    std::string text;
  };
  // All three fields are required and none has a default, so two values report length 2, the index
  // of key_id. The manifest must be a string: an object in its place is refused, not turned into
  // text.
  for (const Refused& c : std::vector<Refused>{
           {R"({"manifest":"m","signature":"s"})", "missing field `key_id`"},
           {R"({"signature":"s","key_id":"k"})", "missing field `manifest`"},
           {R"({"manifest":"m","signature":null,"key_id":"k"})", "invalid type: null, expected a string"},
           {R"({"manifest":"m","manifest":"m","signature":"s","key_id":"k"})", "duplicate field `manifest`"},
           {R"(["m","s"])", "invalid length 2, expected struct SignedManifest with 3 elements"},
           {R"(["m","s","k","x"])", "trailing characters"},
           {R"({"manifest":{},"signature":"s","key_id":"k"})", "invalid type: map, expected a string"},
       }) {
    // The same prefix rule as in check: the whole message is fixed, its position is not.
    EXPECT_TRUE(failure(c.answer).starts_with(c.text + " at line ")) << c.answer << ": " << failure(c.answer);
  }
  // Confirms the array order behind the length error above: manifest, signature, key_id.
  EXPECT_TRUE(json::read<api::SignedManifest>(R"(["m","s","k"])"));
  // No text is parsed here, so the error carries no position and can be compared whole.
  EXPECT_EQ(json::read_null<api::SignedManifest>().error().to_string(),
            "invalid type: null, expected struct SignedManifest");
}

}  // namespace
}  // namespace qm::test
