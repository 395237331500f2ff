/*
 * Checks the cutting of output into lines at two levels. The first tests feed text pieces straight
 * to LineSplitter; the others run the test child and collect what stream_lines reports from its
 * two pipes. A line loses its "\n" or "\r\n", and a last line without an end is handed over once
 * the input is finished.
 */
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process/line_splitter.hpp"
#include "platform/process/process.hpp"
#include "tests/platform/child_process.hpp"

namespace qm::platform {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> split(const std::vector<std::string>& pieces) {
  std::vector<std::string> lines;
  // The sink gets a view, so the line is copied before it is kept.
  const LineSplitter::Sink sink = [&](std::string_view line) { lines.emplace_back(line); };
  LineSplitter splitter;
  for (const auto& piece : pieces) splitter.feed(piece, sink);
  splitter.finish(sink);
  return lines;
}

TEST(LineSplitter, CutsLinesAcrossPieces) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\nb\r\n"}, {"a", "b"}},
      {{"a\r", "\nb"}, {"a", "b"}},
      {{"ab", "", "cd", "\nef"}, {"abcd", "ef"}},
      {{"\n\n"}, {"", ""}},
      {{"a\rb\n"}, {"a\rb"}},
      {{"last"}, {"last"}},
      {{""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.pieces), c.lines) << ::testing::PrintToString(c.pieces);
  }
}

TEST(LineSplitter, HandsEachPiecesLinesOverTogether) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::vector<std::string>> batches;
  } cases[] = {
      {{"a\nb\nc"}, {{"a", "b"}}},
      {{"a", "b\nc\n", "d"}, {{"ab", "c"}}},
      {{"a\r", "\nb\r\n", "\n"}, {{"a", "b"}, {""}}},
      {{"par", "t", "ial\n"}, {{"partial"}}},
      {{"x\n", "", "y"}, {{"x"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> batches;
    LineSplitter splitter;
    for (const auto& piece : c.pieces) {
      splitter.feed_batch(piece, [&](std::span<const std::string_view> lines) {
        batches.emplace_back(lines.begin(), lines.end());
      });
    }
    EXPECT_EQ(batches, c.batches) << ::testing::PrintToString(c.pieces);
  }
}

using Lines = std::vector<std::pair<OutputStream, std::string>>;

// A failed start and a failure while reading come back through the same error type, so callers
// check once.
std::expected<ExitStatus, ProcessError> stream(const Command& command, Lines& lines) {
  auto child = start_process(command);
  if (!child) return std::unexpected(child.error());
  return child->stream_lines([&](OutputStream s, std::string_view line) {
    lines.emplace_back(s, std::string(line));
  });
}

// Picks the lines of one stream in their order of arrival, because how the two streams interleave
// is not fixed.
std::vector<std::string> of(const Lines& lines, OutputStream which) {
  std::vector<std::string> texts;
  for (const auto& [s, line] : lines) {
    if (s == which) texts.push_back(line);
  }
  return texts;
}

TEST(StreamLines, EachStreamsLinesComeInOrderWithTheLastUnendedOne) {
  Lines lines;
  const auto status = stream(test::child_command({"lines"}), lines);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_TRUE(status->success());
  EXPECT_THAT(of(lines, OutputStream::out), ElementsAre("first", "", "second", "last without end"));
  EXPECT_THAT(of(lines, OutputStream::err), ElementsAre("one", "two"));
}

TEST(StreamLines, ManyLinesOnBothStreamsKeepTheirOrder) {
  // This makes about 189,000 bytes on each stream, more than a Linux pipe holds by default, so the
  // parent has to keep emptying both pipes while the child writes.
  constexpr int count = 20000;
  Lines lines;
  const auto status = stream(test::child_command({"numbered", std::to_string(count)}), lines);
  ASSERT_TRUE(status) << status.error().text();
  const auto out = of(lines, OutputStream::out);
  const auto err = of(lines, OutputStream::err);
  // The sizes are asserted first, since the loop below indexes up to count.
  ASSERT_EQ(out.size(), count);
  ASSERT_EQ(err.size(), count);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(out[i], "out " + std::to_string(i));
    ASSERT_EQ(err[i], "err " + std::to_string(i));
  }
}

// The child writes nothing in this mode, so the exit code must arrive even though no line ever
// does.
TEST(StreamLines, ExitOfTheChildComesBack) {
  Lines lines;
  const auto status = stream(test::child_command({"exit", "7"}), lines);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 7);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace qm::platform
