/*
 * Pins the exact JSON text of game events and of the game's exit. Install, start and log events
 * are written straight from their values, while an exit is first serialized by a step that can
 * fail, and its text becomes the data of the exited event. The two differ in how they treat bad
 * text: malformed bytes in a log line are replaced, but a crash report path that is not valid
 * Unicode is an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events.hpp"
#include "platform/utf8_path.hpp"
#include "tests/support/path_texts.hpp"

namespace {

using namespace qm::core;

TEST(GameEventJson, WritesTheStagesWithoutCounters) {
  EXPECT_EQ(game_event_json(game_event::Install{stage::Metadata{}}),
            R"({"event":"install","data":{"stage":"metadata"}})");
  EXPECT_EQ(game_event_json(game_event::Install{stage::Natives{}}),
            R"({"event":"install","data":{"stage":"natives"}})");
  EXPECT_EQ(game_event_json(game_event::Install{stage::Done{}}), R"({"event":"install","data":{"stage":"done"}})");
}

TEST(GameEventJson, WritesStartedWithoutDataAndLogLinesByStream) {
  // An event with nothing to tell leaves the "data" key out instead of writing null or an empty
  // object.
  EXPECT_EQ(game_event_json(game_event::Started{}), R"({"event":"started"})");
  EXPECT_EQ(game_event_json(game_event::Log{{LogStream::out, "[main/INFO]: Setting user: Steve"}}),
            R"({"event":"log","data":{"stream":"stdout","line":"[main/INFO]: Setting user: Steve"}})");
  EXPECT_EQ(game_event_json(game_event::Log{{LogStream::err, "Exception in \"main\"\tat C:\\x"}}),
            R"({"event":"log","data":{"stream":"stderr","line":"Exception in \"main\"\tat C:\\x"}})");
}

TEST(GameEventJson, LogLinesWithMalformedUtf8StayValidJson) {
  // The byte e9 announces a longer sequence but a space follows, so it becomes one U+FFFD and the
  // space survives. The pair d0 96 is a valid U+0416 and is kept. The cut-off f0 9f gives two
  // replacements, one for each byte.
  EXPECT_EQ(game_event_json(game_event::Log{{LogStream::out, "caf\xe9 \xd0\x96 \xf0\x9f"}}),
            "{\"event\":\"log\",\"data\":{\"stream\":\"stdout\",\"line\":\"caf\uFFFD \u0416 \uFFFD\uFFFD\"}}");
}

// Long lines, so that malformed bytes and escapes fall on either side of the writer's 8-byte steps.
TEST(GameEventJson, LogLinesAreRepairedAndQuotedWhereverTheirOddBytesFall) {
  // This prefix is 33 bytes long. With "1234567" after it the quote stands at offset 40, a
  // multiple of 8; the backslash case puts its escape at 41 and the escape character case at 42.
  const std::string plain = "[12:00:00] [Render thread/INFO]: ";
  // Replacement goes byte by byte: the overlong c0 80 gives two marks, the surrogate ed a0 80
  // three, and f4 90 80 80, just above U+10FFFF, four. The highest valid character, f4 8f bf bf,
  // passes unchanged. Of the control bytes, 1f is escaped, but 7f is written as it is because JSON
  // does not require an escape for it.
  const struct {
    std::string line;
    std::string written;
  } cases[] = {
      {plain + "Caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xae", plain + "Caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xae"},
      {plain + "\xc3", plain + "\uFFFD"},
      {"\xc3" + plain, "\uFFFD" + plain},
      {plain + "\xc0\x80 overlong", plain + "\uFFFD\uFFFD overlong"},
      {plain + "\xed\xa0\x80 surrogate", plain + "\uFFFD\uFFFD\uFFFD surrogate"},
      {plain + "\xf4\x8f\xbf\xbf last \xf4\x90\x80\x80 beyond", plain + "\xf4\x8f\xbf\xbf last \uFFFD\uFFFD\uFFFD\uFFFD beyond"},
      {plain + "\xff\xfe" + plain, plain + "\uFFFD\uFFFD" + plain},
      {plain + "1234567\"", plain + "1234567\\\""},
      {plain + "12345678\\", plain + "12345678\\\\"},
      {plain + "123456789\x1b[0m", plain + "123456789\\u001b[0m"},
      {"\t" + plain + "\x7f\x1f", "\\t" + plain + "\x7f\\u001f"},
  };
  for (const auto& c : cases) {
    const auto expected = R"({"event":"log","data":{"stream":"stderr","line":")" + c.written + "\"}}";
    // The direct log writer and the general event writer must agree byte for byte, so both are
    // held to one expected text.
    EXPECT_EQ(log_event_json(LogStream::err, c.line), expected) << c.line;
    EXPECT_EQ(game_event_json(game_event::Log{{LogStream::err, c.line}}), expected) << c.line;
  }
}

// Both keys are present even when their values are unknown, with null in place of a missing code
// or report. Codes are signed, so a negative one keeps its minus sign.
TEST(GameExitJson, WritesCodeAndCrashReportOrNull) {
  const struct {
    GameExit exit;
    std::string json;
  } cases[] = {
      {GameExit{0, std::nullopt}, R"({"code":0,"crashReport":null})"},
      {GameExit{std::nullopt, std::nullopt}, R"({"code":null,"crashReport":null})"},
      {GameExit{-1073741819, std::nullopt}, R"({"code":-1073741819,"crashReport":null})"},
      {GameExit{1, "/data/instances/a/minecraft/crash-reports/crash-2024-01-01_10.00.00-client.txt"},
       R"({"code":1,"crashReport":"/data/instances/a/minecraft/crash-reports/crash-2024-01-01_10.00.00-client.txt"})"},
      {GameExit{255, qm::platform::utf8_path("/d/Сборка/crash \"1\".txt")},
       R"({"code":255,"crashReport":"/d/Сборка/crash \"1\".txt"})"},
  };
  for (const auto& c : cases) {
    auto written = serialize_game_exit(c.exit);
    ASSERT_TRUE(written) << c.json;
    EXPECT_EQ(*written, c.json);
    auto event = exited_event(c.exit);
    ASSERT_TRUE(event);
    // The serialized exit is embedded as the event's data without being changed or quoted a second
    // time.
    EXPECT_EQ(game_event_json(*event), R"({"event":"exited","data":)" + c.json + "}");
  }
}

TEST(GameExitJson, ACrashReportPathThatIsNotUtf8CannotBeWritten) {
  // Refused on Windows too: a lone surrogate written as U+FFFD would name another file.
  const GameExit exit{1, qm::test::path_without_text("/data/crash-", ".txt")};
  auto written = serialize_game_exit(exit);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().to_string(), "path contains invalid UTF-8 characters");
  // The event builder passes on the serializer's error, so a bad path never yields an exited event
  // with the report silently dropped.
  auto event = exited_event(exit);
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error().to_string(), "path contains invalid UTF-8 characters");
}

}  // namespace
