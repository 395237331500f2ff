// The writer: escaping, number forms, and the pretty layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"

namespace qm::json::testing {
namespace {

using namespace std::string_view_literals;

TEST(Writer, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  Writer writer;
  // The sv suffix takes the length from the literal, so the embedded NUL is part of the text, and
  // the "!" behind it shows that writing goes on past a NUL.
  writer.string("q\" b\\ / é \x7f \b\f\n\r\t \x01\x1f\0!"sv);
  EXPECT_EQ(writer.text(), R"("q\" b\\ / é )"
                           "\x7f"
                           R"( \b\f\n\r\t \u0001\u001f\u0000!")");
}

TEST(Writer, EscapesACharacterAtAnyPlaceOfALongText) {
  const struct {
    char c;
    std::string_view escaped;
  } specials[] = {{'"', R"(\")"}, {'\\', R"(\\)"}, {'\n', R"(\n)"}, {'\x01', R"(\u0001)"}, {'\x1f', R"(\u001f)"}};
  for (const auto& [c, escaped] : specials) {
    // With the special character at index 3 the result must be three "a", the escape and 16 more
    // "a" between the quotes. Indexes 0 and 19 cover an escape with no plain text before or after
    // it.
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text(20, 'a');
      text[at] = c;
      Writer writer;
      writer.string(text);
      EXPECT_EQ(writer.text(), '"' + std::string(at, 'a') + std::string(escaped) + std::string(19 - at, 'a') + '"')
          << escaped << " at " << at;
    }
  }
}

TEST(Writer, StartsWithRoomFor128Bytes) {
  const Writer writer;
  // At least, because std::string may allocate more than it is asked for.
  EXPECT_GE(writer.text().capacity(), Writer::initial_capacity);
}

struct FloatCase {
  double value;
  std::string text;
};

TEST(Writer, FloatsUseTheShortestRoundTripForm) {
  // A whole number written out gets ".0", which keeps it a float in the text. The exponent form
  // takes over between 1e15 and 1e16 at the large end and between 0.00001 and 0.000001 at the
  // small end.
  for (const FloatCase& c :
       std::initializer_list<FloatCase>{{1.0, "1.0"},
                                        {1e20, "1e20"},
                                        {1.5e-7, "1.5e-7"},
                                        {0.1, "0.1"},
                                        {-0.0, "-0.0"},
                                        {0.0, "0.0"},
                                        {123.456, "123.456"},
                                        {1e15, "1000000000000000.0"},
                                        {1e16, "1e16"},
                                        {1.25e16, "1.25e16"},
                                        {0.0001, "0.0001"},
                                        {0.00001, "0.00001"},
                                        {0.000001, "1e-6"},
                                        {5e-324, "5e-324"},
                                        {1.7976931348623157e308, "1.7976931348623157e308"},
                                        {std::nan(""), "null"},
                                        {std::numeric_limits<double>::infinity(), "null"}}) {
    Writer writer;
    writer.number(c.value);
    EXPECT_EQ(writer.text(), c.text);
    // JSON has no NaN or infinity, so these become null and have no number to read back. Since
    // -0.0 == 0.0, the sign of zero is guarded by the text comparison above, not by the round
    // trip.
    if (std::isfinite(c.value)) {
      auto back = read<double>(writer.text());
      ASSERT_TRUE(back) << failure(back);
      EXPECT_EQ(*back, c.value) << c.text;
    }
  }
}

TEST(Writer, PrettyFormHasTwoSpaceIndentAndNoFinalLineBreak) {
  auto value = read_value(R"({"b": [1, [], {}, [true]], "a": {"k": "v"}, "c": null})");
  ASSERT_TRUE(value) << failure(value);
  // The keys come out in name order although the input has "b" first. Empty arrays and objects
  // stay on one line, while a nested array with a single item is still broken up.
  EXPECT_EQ(to_text(*value, Style::pretty),
            "{\n"
            "  \"a\": {\n"
            "    \"k\": \"v\"\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    [],\n"
            "    {},\n"
            "    [\n"
            "      true\n"
            "    ]\n"
            "  ],\n"
            "  \"c\": null\n"
            "}");
  EXPECT_EQ(to_text(*value), R"({"a":{"k":"v"},"b":[1,[],{},[true]],"c":null})");
  EXPECT_EQ(to_text(Value(Array{}), Style::pretty), "[]");
  EXPECT_EQ(to_text(Value(Object{}), Style::pretty), "{}");
}

}  // namespace
}  // namespace qm::json::testing
