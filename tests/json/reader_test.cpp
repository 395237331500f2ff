// Faults of the JSON text, their positions, strings and the depth budget.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"
#include "tests/json/records.hpp"

namespace qm::json::testing {
namespace {

// Fixes which faults the reader finds in JSON text, where it places them, how it decodes strings
// and how deep containers may nest. Most tests pass text to read_value or read and compare the
// complete message. To reach the code that skips values, they read a GrantResult with a key it
// does not know, such as x, beside or without its accounts. Skipping keeps the syntax rules but
// spends no depth budget and accepts bytes that are not valid UTF-8.
struct SyntaxCase {
  std::string text;
  std::string message;

  friend void PrintTo(const SyntaxCase& c, std::ostream* out) { *out << c.message; }
};

class SyntaxFault : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxFault, IsReportedWithItsPosition) {
  EXPECT_EQ(failure(read_value(GetParam().text)), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxFault,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{" \n ", "EOF while parsing a value at line 2 column 1"},
        SyntaxCase{"<html>", "expected value at line 1 column 1"},
        SyntaxCase{"[", "EOF while parsing a list at line 1 column 1"},
        SyntaxCase{"{", "EOF while parsing an object at line 1 column 1"},
        SyntaxCase{"[1,", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"[\n1,\n]", "trailing comma at line 3 column 1"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"nulL", "expected ident at line 1 column 4"},
        SyntaxCase{"[true, fals]", "expected ident at line 1 column 12"},
        SyntaxCase{"\"a\tb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        SyntaxCase{"01", "invalid number at line 1 column 2"},
        SyntaxCase{"-x", "invalid number at line 1 column 2"},
        SyntaxCase{"1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1.e5", "invalid number at line 1 column 3"},
        SyntaxCase{"1e+", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"-1.5e999999999999", "number out of range at line 1 column 17"},
        SyntaxCase{"\"\\x\"", "invalid escape at line 1 column 3"},
        SyntaxCase{"\"\\u12g4\"", "invalid escape at line 1 column 7"},
        SyntaxCase{"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        SyntaxCase{"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        SyntaxCase{"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{"[] a", "trailing characters at line 1 column 4"},
        SyntaxCase{"{}\n\n}", "trailing characters at line 3 column 1"}));

// -2e-324 is less than half the smallest double above zero in magnitude, so it rounds to zero and
// keeps its sign, which only signbit can show. Numbers too large are faults instead.
TEST(Reader, TinyNumbersRoundToZeroInsteadOfFailing) {
  auto value = read_value("[1e-400, -2e-324]");
  ASSERT_TRUE(value) << failure(value);
  const auto& items = *value->get<Array>();
  EXPECT_EQ(*items[0].get<double>(), 0.0);
  EXPECT_TRUE(std::signbit(*items[1].get<double>()));
}

TEST(Reader, DecodesEscapesAndKeepsOtherTextAsWritten) {
  auto text = read<std::string>(R"("a\"b\\c\/d\b\f\n\r\t \u00e9 \ud83d\ude00 é")");
  ASSERT_TRUE(text) << failure(text);
  EXPECT_EQ(*text, "a\"b\\c/d\b\f\n\r\t \xc3\xa9 \xf0\x9f\x98\x80 \xc3\xa9");
}

TEST(Reader, StringWithoutEscapesIsAViewIntoTheText) {
  const std::string body = R"("plain text")";
  Reader reader(body);
  ASSERT_EQ(reader.peek(), '"');
  auto text = reader.string();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "plain text");
  // Equal addresses prove that nothing was copied: the view starts one byte into body, past the
  // opening quote. It is therefore usable only as long as body lives.
  EXPECT_EQ(text->data(), body.data() + 1);
}

// Strings are scanned many bytes at a time: each byte that ends a plain run must be found at any
// offset, in a string that is read and in one that is skipped.
struct RunEndCase {
  // Bytes exactly as they stand in the JSON text, so an escape is still undecoded here.
  std::string inserted;
  std::string read;     // the value read, or the fault
  std::string skipped;  // the fault of the skipped string, or "" when it passes
  // Zero marks a case that reads without fault. Otherwise it is the column with nothing before the
  // insertion: the quote is column 1, so a bad byte gives 2.
  std::size_t column;   // of the fault, past the bytes before the insertion
  friend void PrintTo(const RunEndCase& c, std::ostream* out) { *out << c.read; }
};

class StringRunEnd : public ::testing::TestWithParam<RunEndCase> {};

TEST_P(StringRunEnd, IsFoundAtEveryOffset) {
  const RunEndCase& c = GetParam();
  for (std::size_t before = 0; before <= 40; ++before) {
    const std::string head(before, 'a');
    // Head and tail together are always 40 bytes, so only the offset of the insertion changes, not
    // the length of the string.
    const std::string tail(40 - before, 'b');
    const std::string string = "\"" + head + c.inserted + tail + "\"";
    SCOPED_TRACE(before);
    const std::string at = " at line 1 column " + std::to_string(before + c.column);
    auto text = read<std::string>(string);
    if (c.column == 0) {
      EXPECT_EQ(text.value_or("<failed>"), head + c.read + tail);
    } else {
      EXPECT_EQ(failure(text), c.read + at);
    }
    // The accounts member lets the record succeed when the string is skipped without fault. The
    // prefix {"x": is five bytes long, which is the 5 added to the column below.
    auto skipped = read<GrantResult>("{\"x\":" + string + ", \"accounts\": 1}");
    if (c.skipped.empty()) {
      EXPECT_TRUE(skipped) << failure(skipped);
    } else {
      EXPECT_EQ(failure(skipped), c.skipped + " at line 1 column " + std::to_string(before + c.column + 5));
    }
  }
}

const std::string control_fault = "control character (\\u0000-\\u001F) found while parsing a string";

// Bytes that are not valid UTF-8 fail only when the string is read, whereas control characters and
// unknown escapes fail in both paths. \x1f is the last control character refused, and \x7f passes.
// In \xc3( the first byte opens a two-byte character, so the fault is at the bracket, column 3.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StringRunEnd,
    ::testing::Values(RunEndCase{"\\n", "\n", "", 0}, RunEndCase{"\\\"", "\"", "", 0},
                      RunEndCase{"\x7f", "\x7f", "", 0}, RunEndCase{"\xc3\xa9", "\xc3\xa9", "", 0},
                      RunEndCase{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "", 0},
                      RunEndCase{"\x01", control_fault, control_fault, 2},
                      RunEndCase{"\x1f", control_fault, control_fault, 2},
                      RunEndCase{"\xff", "invalid unicode code point", "", 2},
                      RunEndCase{"\xc3(", "invalid unicode code point", "", 3},
                      RunEndCase{"\\q", "invalid escape", "invalid escape", 3}));

// Columns follow from the bytes before the end: a bracket and a quote make length + 2. In the
// record, substr drops the bracket and the six bytes of {"x": come first, which with the quote
// makes length + 7.
TEST(Reader, AStringCutShortEndsTheTextAtAnyOffset) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string open = "[\"" + std::string(length, 'a');
    EXPECT_EQ(failure(read<std::vector<std::string>>(open)),
              "EOF while parsing a string at line 1 column " + std::to_string(length + 2));
    EXPECT_EQ(failure(read<GrantResult>("{\"x\": " + open.substr(1))),
              "EOF while parsing a string at line 1 column " + std::to_string(length + 7));
  }
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The 128th open container is the one refused. Each object prefix is five bytes, so its brace
// stands at 127 * 5 + 1 = 636. The objects need no closing braces, as the fault comes first.
TEST(Reader, DepthBudgetAllows127OpenContainers) {
  EXPECT_TRUE(read_value(nested_arrays(127)));
  EXPECT_EQ(failure(read_value(nested_arrays(128))), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(failure(read_value(objects)), "recursion limit exceeded at line 1 column 636");
}

// The list and the record use two levels, so 125 arrays in details reach exactly 127 and one more
// exceeds the budget. A budget started afresh for the held value would let both through.
TEST(Reader, DepthBudgetIsSharedByTheListTheRecordAndItsHeldValue) {
  const auto entry = [](int depth) {
    return "[{\"id\": 1, \"action\": \"a\", \"created_at\": \"t\", \"details\": " + nested_arrays(depth) +
           "}]";
  };
  EXPECT_TRUE(read<std::vector<AuditEntry>>(entry(125)));
  auto too_deep = read<std::vector<AuditEntry>>(entry(126));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().text(), "recursion limit exceeded");
}

// A skipper that recursed once per container could exhaust the stack at 100000 levels.
TEST(Reader, SkippedValuesSpendNoBudgetAndNeedNoStack) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += i % 2 ? "{\"k\": " : "[";
  deep += "0";
  // Closers run from the innermost container outwards, so the index counts down to pair each with
  // its opener.
  for (int i = 100000 - 1; i >= 0; --i) deep += i % 2 ? "}" : "]";
  auto result = read<GrantResult>("{\"skipped\": " + deep + ", \"accounts\": 3}");
  ASSERT_TRUE(result) << failure(result);
  // Reading accounts correctly shows that the skip stopped exactly at the end of the nested value.
  EXPECT_EQ(result->accounts, 3);

  auto unclosed = read<GrantResult>("{\"skipped\": " + std::string(100000, '['));
  EXPECT_EQ(unclosed.error().text(), "EOF while parsing a list");
}

TEST(Reader, SkippedValuesStillHaveToBeWellFormed) {
  EXPECT_EQ(failure(read<GrantResult>(R"({"x": [1 2], "accounts": 1})")),
            "expected `,` or `]` at line 1 column 10");
  EXPECT_EQ(failure(read<GrantResult>(R"({"x": {"a" 1}})")), "expected `:` at line 1 column 12");
  // The text is split because a raw literal would keep \x01 as four characters; the ordinary
  // literal between puts in the real control byte.
  EXPECT_EQ(failure(read<GrantResult>(R"({"x": "a)"
                                      "\x01"
                                      R"("})")),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9");
  EXPECT_EQ(failure(read<GrantResult>(R"({"x": [1,]})")), "trailing comma at line 1 column 10");
  EXPECT_EQ(failure(read<GrantResult>(R"({"x": 01})")), "invalid number at line 1 column 8");
}

}  // namespace
}  // namespace qm::json::testing
