// get_settings and save_settings through the dispatcher: the defaults, what a save writes, and
// every refusal with its exact text, en dashes included, leaving the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/desktop/state_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::desktop::Refusal;
using qm::test::read_file;
using qm::test::StateFixture;

// The tests prepare or damage settings.json in a fixture's data directory, send a command, and
// compare the reply mostly as exact text, so key order and spacing count. Saves go through one
// helper that wraps the settings in the argument object, and the outcome is read back with
// get_settings or straight from disk. The kind of answer matters as much as its text: Ok holding
// "null" is a finished save, CommandError is a failure of the command itself, and Refusal means
// its arguments could not be read. Every test creates its own fixture, so no file carries over
// from one test to another.
constexpr const char* defaults_reply =
    R"({"nickname":"","memoryMb":4096,"concurrency":8,"lastVersion":null,"proxyMode":"system","proxyUrl":""})";

// The settings text is pasted in unescaped, so it must be a complete JSON value: {"memoryMb":2048}
// goes out as {"settings":{"memoryMb":2048}}. This also lets a test send lists, repeated keys and
// wrong types.
Answer save(StateFixture& fixture, const std::string& settings) {
  return fixture.call("save_settings", R"({"settings":)" + settings + "}");
}

TEST(GetSettings, WithoutAFileAnswersTheDefaults) {
  StateFixture fixture;
  // Removing a path that does not exist is no error, so this works whether or not the fixture has
  // already put a file there.
  fs::remove(fixture.data_dir() / "settings.json");
  EXPECT_EQ(fixture.call("get_settings", "{}"), Answer(Ok{defaults_reply}));
  // Reading must not write the defaults to disk as a side effect.
  EXPECT_FALSE(fs::exists(fixture.data_dir() / "settings.json"));
}

TEST(GetSettings, ABrokenFileIsCorruptAndAnUnreadableOneDisk) {
  StateFixture fixture;
  // The text ends right after the colon, so the parser runs out of input where it needs a value.
  qm::test::write_file(fixture.data_dir() / "settings.json", R"({"memoryMb":)");
  const auto corrupt = fixture.call("get_settings", "{}");
  ASSERT_TRUE(std::holds_alternative<CommandError>(corrupt));
  EXPECT_EQ(std::get<CommandError>(corrupt).code, "corrupt");
  EXPECT_TRUE(std::get<CommandError>(corrupt).message.starts_with("invalid JSON: ")) << std::get<CommandError>(corrupt).message;

  // The broken file has to go first, because create_directory fails on a path that a regular file
  // holds.
  fs::remove(fixture.data_dir() / "settings.json");
  // A directory under the file's name exists but cannot be read as a file. That gives an I/O
  // failure without relying on permissions, which an administrator's account could bypass.
  fs::create_directory(fixture.data_dir() / "settings.json");
  const auto disk = fixture.call("get_settings", "{}");
  ASSERT_TRUE(std::holds_alternative<CommandError>(disk));
  EXPECT_EQ(std::get<CommandError>(disk).code, "disk");
  EXPECT_TRUE(std::get<CommandError>(disk).message.starts_with("I/O error at ")) << std::get<CommandError>(disk).message;
}

TEST(GetSettings, ALeadingByteOrderMarkIsSkipped) {
  StateFixture fixture;
  // EF BB BF is U+FEFF in UTF-8. The literal cannot be a raw string, which would keep the escapes
  // as plain text; the brace that follows is no hex digit, so it ends the last escape.
  qm::test::write_file(fixture.data_dir() / "settings.json", "\xEF\xBB\xBF{\"nickname\": \"Alex\"}");
  EXPECT_EQ(fixture.call("get_settings", "{}"),
            Answer(Ok{R"({"nickname":"Alex","memoryMb":4096,"concurrency":8,"lastVersion":null,)"
                      R"("proxyMode":"system","proxyUrl":""})"}));
}

// Whatever blocks the settings path is moved to settings.json.bad instead of being deleted, be it
// broken text or a directory. Each pass builds a new fixture, so the .bad entry of the first pass
// cannot satisfy the second.
TEST(SaveSettings, OverAFileThatDoesNotReadKeepsItAsBadAndWrites) {
  for (const bool folder : {false, true}) {
    StateFixture fixture;
    const auto file = fixture.data_dir() / "settings.json";
    fs::remove(file);
    if (folder) {
      fs::create_directory(file);
    } else {
      qm::test::write_file(file, R"({"memoryMb":)");
    }
    // Confirms that the setup really is unreadable; otherwise the save below would be an ordinary
    // overwrite and prove nothing about the .bad copy.
    ASSERT_TRUE(std::holds_alternative<CommandError>(fixture.call("get_settings", "{}")));
    EXPECT_EQ(save(fixture, R"({"nickname":"Alex"})"), Answer(Ok{"null"})) << folder;
    if (folder) {
      EXPECT_TRUE(fs::is_directory(fixture.data_dir() / "settings.json.bad"));
    } else {
      EXPECT_EQ(read_file(fixture.data_dir() / "settings.json.bad"), R"({"memoryMb":)");
    }
    EXPECT_EQ(fixture.call("get_settings", "{}"),
              Answer(Ok{R"({"nickname":"Alex","memoryMb":4096,"concurrency":8,"lastVersion":null,)"
                        R"("proxyMode":"system","proxyUrl":""})"}))
        << folder;
  }
}

TEST(SaveSettings, MissingKeysTakeTheirDefaultsAndAreWrittenSo) {
  StateFixture fixture;
  EXPECT_EQ(save(fixture, R"({"memoryMb":2048})"), Answer(Ok{"null"}));
  // The file is indented by two spaces and has no final newline, whereas replies are compact. Five
  // keys were not sent, yet all six are on disk.
  EXPECT_EQ(read_file(fixture.data_dir() / "settings.json"),
            "{\n  \"nickname\": \"\",\n  \"memoryMb\": 2048,\n  \"concurrency\": 8,\n  \"lastVersion\": null,\n"
            "  \"proxyMode\": \"system\",\n  \"proxyUrl\": \"\"\n}");
  // No partial file may stay behind beside the finished one.
  EXPECT_FALSE(fs::exists(fixture.data_dir() / "settings.json.part"));
  EXPECT_EQ(fixture.call("get_settings", "{}"),
            Answer(Ok{R"({"nickname":"","memoryMb":2048,"concurrency":8,"lastVersion":null,)"
                      R"("proxyMode":"system","proxyUrl":""})"}));
}

// One fixture serves all the cases, so each save replaces the last one whole. The third case names
// no memory and must read back 4096, not the 32768 that the second case stored.
TEST(SaveSettings, AcceptsTheLimitsAnEmptyNicknameAndUncheckedAddressesOutsideManualMode) {
  StateFixture fixture;
  // Each pair is the settings text sent and the exact get_settings reply expected afterwards. The
  // first two cases sit on the limits themselves: 1024 and 32768 for memory, 1 and 32 for
  // concurrency.
  const std::pair<const char*, const char*> accepted[] = {
      {R"({"nickname":"Steve_1","memoryMb":1024,"concurrency":1,"lastVersion":"1.20.1"})",
       R"({"nickname":"Steve_1","memoryMb":1024,"concurrency":1,"lastVersion":"1.20.1","proxyMode":"system","proxyUrl":""})"},
      {R"({"nickname":"","memoryMb":32768,"concurrency":32})",
       R"({"nickname":"","memoryMb":32768,"concurrency":32,"lastVersion":null,"proxyMode":"system","proxyUrl":""})"},
      {R"({"proxyMode":"system","proxyUrl":"ftp://not a proxy"})",
       R"({"nickname":"","memoryMb":4096,"concurrency":8,"lastVersion":null,"proxyMode":"system","proxyUrl":"ftp://not a proxy"})"},
      {R"({"proxyMode":"off","proxyUrl":"???"})",
       R"({"nickname":"","memoryMb":4096,"concurrency":8,"lastVersion":null,"proxyMode":"off","proxyUrl":"???"})"},
      // Checked trimmed, stored as typed.
      {R"({"proxyMode":"manual","proxyUrl":" SOCKS5H://127.0.0.1:1080 "})",
       R"({"nickname":"","memoryMb":4096,"concurrency":8,"lastVersion":null,"proxyMode":"manual","proxyUrl":" SOCKS5H://127.0.0.1:1080 "})"},
      // The list form, in key order; missing trailing values take their defaults.
      {R"(["Alex",2048])",
       R"({"nickname":"Alex","memoryMb":2048,"concurrency":8,"lastVersion":null,"proxyMode":"system","proxyUrl":""})"},
  };
  for (const auto& [settings, stored] : accepted) {
    EXPECT_EQ(save(fixture, settings), Answer(Ok{"null"})) << settings;
    EXPECT_EQ(fixture.call("get_settings", "{}"), Answer(Ok{stored})) << settings;
  }
}

TEST(SaveSettings, RefusesOutOfLimitValuesWithTheirTextsAndLeavesTheFileAsItWas) {
  StateFixture fixture;
  // These values differ from the defaults, so a refused save that wrote defaults would show up as
  // a changed file.
  ASSERT_EQ(save(fixture, R"({"nickname":"Steve","memoryMb":6000})"), Answer(Ok{"null"}));
  const std::string before = read_file(fixture.data_dir() / "settings.json");

  const std::string memory = "invalid setting: memory must be 1024\u201332768 MiB";
  const std::string parallel = "invalid setting: parallel downloads must be 1\u201332";
  const std::string proxy =
      "invalid setting: proxy must look like http://127.0.0.1:7890 or socks5://127.0.0.1:1080";
  const std::pair<const char*, std::string> refused[] = {
      {R"({"memoryMb":1023})", memory},
      {R"({"memoryMb":32769})", memory},
      {R"({"concurrency":0})", parallel},
      {R"({"concurrency":33})", parallel},
      {R"({"nickname":"ab"})", "invalid nickname: length must be 3\u201316, got 2"},
      {R"({"nickname":"Seventeen_chars_x"})", "invalid nickname: length must be 3\u201316, got 17"},
      {R"({"nickname":"J\u00f6rg"})", "invalid nickname: character '\u00f6' is not allowed"},
      {R"({"nickname":"two words"})", "invalid nickname: character ' ' is not allowed"},
      // The nickname is checked before the memory.
      {R"({"nickname":"x","memoryMb":1})", "invalid nickname: length must be 3\u201316, got 1"},
      {R"({"proxyMode":"manual","proxyUrl":"ftp://127.0.0.1:21"})", proxy},
      {R"({"proxyMode":"manual","proxyUrl":"http://"})", proxy},
      {R"({"proxyMode":"manual","proxyUrl":""})", proxy},
  };
  for (const auto& [settings, message] : refused) {
    EXPECT_EQ(save(fixture, settings), Answer(CommandError{"core", message})) << settings;
    EXPECT_EQ(read_file(fixture.data_dir() / "settings.json"), before) << settings;
  }
}

// These failures arise while the arguments are read, so they come back as Refusal rather than as a
// CommandError with code "core".
TEST(SaveSettings, ArgumentsOfTheWrongShapeAreRefusedBeforeTheCommandRuns) {
  StateFixture fixture;
  const std::string before = read_file(fixture.data_dir() / "settings.json");
  EXPECT_EQ(fixture.call("save_settings", "{}"),
            Answer(Refusal{"invalid args `settings` for command `save_settings`: "
                           "command save_settings missing required key settings"}));
  // In turn: text where a number belongs, a proxy mode with the wrong capital, and a list of seven
  // values for a record of six keys.
  const char* misshapen[] = {
      R"({"memoryMb":"lots"})",
      R"({"proxyMode":"Manual"})",
      R"(["a",2048,8,null,"system","",7])",
  };
  for (const char* settings : misshapen) {
    const auto answer = save(fixture, settings);
    ASSERT_TRUE(std::holds_alternative<Refusal>(answer)) << settings;
    EXPECT_TRUE(std::get<Refusal>(answer).text.starts_with("invalid args `settings` for command `save_settings`: "))
        << std::get<Refusal>(answer).text;
  }
  // Both values are within the limits, so the repetition alone causes the refusal; neither the
  // first nor the last value wins.
  EXPECT_EQ(save(fixture, R"({"memoryMb":2048,"memoryMb":3000})"),
            Answer(Refusal{"invalid args `settings` for command `save_settings`: duplicate field `memoryMb`"}));
  // One comparison at the end covers every call above, since any write among them would still be
  // visible here.
  EXPECT_EQ(read_file(fixture.data_dir() / "settings.json"), before);
}

}  // namespace
