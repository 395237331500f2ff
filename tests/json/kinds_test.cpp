// Field kinds: integer widths, floats and how found values are named, UUIDs, enumerations, maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"
#include "tests/json/records.hpp"

namespace qm::json::testing {
namespace {

// Checks how JSON text and held values turn into typed C++ values, and the exact message given
// when a kind refuses its input. Text goes through read, whose messages end in a line and column;
// held values go through read_from, whose messages carry no position. Tables feed the
// parameterised tests, while loops build inputs of growing length. Most checks compare whole
// messages, so a change of wording, number format or column shows up here.
struct KindCase {
  std::string text;
  std::string message;
  friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.text << " -> " << c.message; }
};

class SignedInteger : public ::testing::TestWithParam<KindCase> {};

// An input that was wrongly accepted also fails here, because failure then returns its marker
// instead of a message.
TEST_P(SignedInteger, RefusesWhatIsNotAnInteger) {
  EXPECT_EQ(failure(read<std::int64_t>(GetParam().text)), GetParam().message);
}

// The fault depends on how the number was first classed. 9223372036854775808 is one above
// INT64_MAX but fits an unsigned 64-bit integer, so it is an integer with an invalid value.
// 18446744073709551616 fits neither 64-bit type, so it is reported as a floating point of the
// wrong type, as is -0. A column counts the bytes consumed: the string "5" ends at column 3 with
// its quotes, while a sequence or map is refused before its bracket, giving 0 for [1] and 2 after
// two spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, SignedInteger,
    ::testing::Values(
        KindCase{"9223372036854775808",
                 "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        KindCase{"1.0", "invalid type: floating point `1.0`, expected i64 at line 1 column 3"},
        KindCase{"5.0", "invalid type: floating point `5.0`, expected i64 at line 1 column 3"},
        KindCase{"-0", "invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
        KindCase{"1e20",
                 "invalid type: floating point `100000000000000000000.0`, expected i64 at line 1 column 4"},
        KindCase{"1.5e-7", "invalid type: floating point `0.00000015`, expected i64 at line 1 column 6"},
        KindCase{"18446744073709551616",
                 "invalid type: floating point `18446744073709552000.0`, expected i64 at line 1 column 20"},
        KindCase{"-9223372036854775809",
                 "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 20"},
        KindCase{"\"5\"", "invalid type: string \"5\", expected i64 at line 1 column 3"},
        KindCase{"true", "invalid type: boolean `true`, expected i64 at line 1 column 4"},
        KindCase{"[1]", "invalid type: sequence, expected i64 at line 1 column 0"},
        KindCase{"  {}", "invalid type: map, expected i64 at line 1 column 2"},
        KindCase{"x", "expected value at line 1 column 1"}));

TEST(IntegerKinds, AcceptTheirWholeRange) {
  EXPECT_EQ(read<std::int64_t>("9223372036854775807"), INT64_MAX);
  // The magnitude of INT64_MIN is one more than INT64_MAX, so reading the digits as a signed
  // number and negating afterwards would not hold it.
  EXPECT_EQ(read<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read<std::uint16_t>("65535"), 65535);
  EXPECT_EQ(read<std::uint8_t>("0"), 0);
}

// These integers lie outside the range, most by exactly one: 65536 for u16, 4294967296 for u32,
// -2147483649 for i32. They are invalid values, whereas 2.5 is an invalid type because it is no
// integer at all.
TEST(IntegerKinds, NamesTheirWidthWhenOutOfRange) {
  EXPECT_EQ(failure(read<std::uint16_t>("65536")),
            "invalid value: integer `65536`, expected u16 at line 1 column 5");
  EXPECT_EQ(failure(read<std::uint16_t>("-1")),
            "invalid value: integer `-1`, expected u16 at line 1 column 2");
  EXPECT_EQ(failure(read<std::uint64_t>("-5")),
            "invalid value: integer `-5`, expected u64 at line 1 column 2");
  EXPECT_EQ(failure(read<std::uint64_t>("2.5")),
            "invalid type: floating point `2.5`, expected u64 at line 1 column 3");
  EXPECT_EQ(failure(read<std::uint32_t>("4294967296")),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(failure(read<std::uint8_t>("256")),
            "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(failure(read<std::int32_t>("-2147483649")),
            "invalid value: integer `-2147483649`, expected i32 at line 1 column 11");
}

// Every length of digits, with text after them so that several are taken at once where they can be.
TEST(IntegerKinds, ReadEveryLengthOfDigitsAndTheNumberThatEndsThem) {
  // Twenty digits is the longest an unsigned 64-bit integer can have, and this number is below
  // UINT64_MAX, so std::stoull holds each prefix.
  const std::string digits = "12345678901234567890";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    const std::string number = digits.substr(0, length);
    const std::uint64_t value = std::stoull(number);
    SCOPED_TRACE(number);
    // The short and widely spaced numbers behind the long one show that reading resumes at the
    // right byte after the digits.
    EXPECT_EQ(read<std::vector<std::uint64_t>>("[" + number + ", 0,    7]"),
              (std::vector<std::uint64_t>{value, 0, 7}));
    // The same digits now end at a point, and then at a bracket behind a minus sign, so the
    // integer part must carry over into a double without loss beyond normal rounding.
    EXPECT_EQ(read<std::vector<double>>("[" + number + ".5, -" + number + "]"),
              (std::vector<double>{std::stod(number + ".5"), -static_cast<double>(value)}));
    EXPECT_EQ(read<std::vector<double>>("[" + number + "e1, 1]"),
              (std::vector<double>{std::stod(number + "e1"), 1.0}));
    if (length <= 15) {  // exact as a double
      // The exponent makes it a floating point even though the value is whole. For length 1 the
      // text is [1e1, 1], shown as 10.0, and the fault is at column 4: the bracket, one digit and
      // the two bytes of e1.
      EXPECT_EQ(failure(read<std::vector<std::uint64_t>>("[" + number + "e1, 1]")),
                "invalid type: floating point `" + number + "0.0`, expected u64 at line 1 column " +
                    std::to_string(length + 3));
    }
    // Eighteen digits always fit a signed 64-bit integer, so the casts and the negation stay in
    // range; the twenty-digit number would not fit.
    if (length < 19) {
      EXPECT_EQ(read<std::vector<std::int64_t>>("[-" + number + ", " + number + "]"),
                (std::vector<std::int64_t>{-static_cast<std::int64_t>(value), static_cast<std::int64_t>(value)}));
    }
    // A digit after a leading zero is refused at that digit, which is column 3 behind the bracket
    // and the zero, however many digits follow.
    EXPECT_EQ(failure(read<std::vector<std::uint64_t>>("[0" + number + ", 1]")), "invalid number at line 1 column 3");
    // The number itself is complete, so the fault belongs to the list and points at the x: for
    // length 1 that is column 3.
    EXPECT_EQ(failure(read<std::vector<std::uint64_t>>("[" + number + "x, 1]")),
              "expected `,` or `]` at line 1 column " + std::to_string(length + 2));
  }
}

// The same limits as for single values, but inside lists, so that a number is followed by more
// text and columns include the opening bracket. The full ranges of i8 and i64 pass, and one step
// beyond them is refused.
TEST(IntegerKinds, RefuseWhatTheirWidthDoesNotHoldAmongOtherValues) {
  EXPECT_EQ(read<std::vector<std::int8_t>>("[-128, 127, 0, -1]"), (std::vector<std::int8_t>{-128, 127, 0, -1}));
  EXPECT_EQ(failure(read<std::vector<std::int8_t>>("[-129, 0, 0, 0]")),
            "invalid value: integer `-129`, expected i8 at line 1 column 5");
  EXPECT_EQ(failure(read<std::vector<std::int8_t>>("[128, 0, 0, 0]")),
            "invalid value: integer `128`, expected i8 at line 1 column 4");
  EXPECT_EQ(failure(read<std::vector<std::uint8_t>>("[-0, 0, 0, 0]")),
            "invalid type: floating point `-0.0`, expected u8 at line 1 column 3");
  EXPECT_EQ(read<std::vector<std::int64_t>>("[-9223372036854775808, 9223372036854775807, 1]"),
            (std::vector<std::int64_t>{INT64_MIN, INT64_MAX, 1}));
  EXPECT_EQ(failure(read<std::vector<std::int64_t>>("[-9223372036854775809, 1]")),
            "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 21");
  // The first number has nineteen digits, yet is above INT64_MAX, so digit count alone cannot
  // decide whether a value fits.
  EXPECT_EQ(read<std::vector<std::uint64_t>>("[9999999999999999999, 18446744073709551615, 1]"),
            (std::vector<std::uint64_t>{9999999999999999999u, UINT64_MAX, 1}));
  EXPECT_EQ(read<std::vector<double>>("[-0, 1]")->front(), 0.0);
  // Negative zero compares equal to 0.0, so the check above cannot see a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(read<std::vector<double>>("[-0, 1]")->front()));
}

// Covers a negative integer, an unsigned integer above INT64_MAX and a fraction. UINT64_MAX has no
// exact double, so both the text and the literal round to the same neighbour.
TEST(FloatKind, TakesEveryNumberClass) {
  EXPECT_EQ(read<double>("-12"), -12.0);
  EXPECT_EQ(read<double>("18446744073709551615"), 18446744073709551615.0);
  EXPECT_EQ(read<double>("2.5e-3"), 0.0025);
  EXPECT_EQ(failure(read<double>("null")), "invalid type: null, expected f64 at line 1 column 4");
}

TEST(FoundString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(failure(read<bool>(R"("a\"b\\c\td\u001be\u0000f\u007f é")")),
            "invalid type: string \"a\\\"b\\\\c\\td\\u{1b}e\\0f\\u{7f} é\", expected a boolean at line 1 "
            "column 35");
}

struct CutCase {
  std::string value;
  std::string shown;  // what the message quotes
  friend void PrintTo(const CutCase& c, std::ostream* out) { *out << c.shown; }
};

class QuotedString : public ::testing::TestWithParam<CutCase> {};

// found_string is called directly, so the expected text has no position and no expected kind.
TEST_P(QuotedString, IsCutToItsFirstBytesAtACodePointBoundary) {
  EXPECT_EQ(found_string(GetParam().value), "string \"" + GetParam().shown + "\"");
}

// Two bytes short of the 64-byte limit, so the characters appended in the table decide what
// happens at the cut.
const std::string a62(62, 'a');

// Exactly 64 bytes are shown whole; 65 are cut and marked with an ellipsis. A character that
// straddles the limit is dropped entirely: 62 bytes plus the three of € make 65, so the cut falls
// back to 62. The tabs show that the limit counts bytes before escaping, since 64 of them appear
// as 128 characters.
INSTANTIATE_TEST_SUITE_P(
    Values, QuotedString,
    ::testing::Values(CutCase{a62 + "bb", a62 + "bb"}, CutCase{a62 + "bbc", a62 + "bb…"},
                      CutCase{a62 + "é", a62 + "é"}, CutCase{a62 + "aé", a62 + "a…"},
                      CutCase{a62 + "€b", a62 + "…"}, CutCase{a62.substr(2) + "😀b", a62.substr(2) + "😀…"},
                      CutCase{std::string(65, '\t'), [] {
                                std::string tabs;
                                for (int i = 0; i < 64; ++i) tabs += "\\t";
                                return tabs + "…";
                              }()}));

// Each route that quotes a string must shorten it: a wrong type and an unknown variant, from text
// and from a held value. The column still covers the whole string, 104857600 bytes plus two
// quotes.
TEST(QuotedText, AHugeValueGivesAShortMessage) {
  const std::string huge(100 * 1024 * 1024, 'x');
  const std::string head(quoted_text_bytes, 'x');
  EXPECT_EQ(failure(read<std::uint64_t>("\"" + huge + "\"")),
            "invalid type: string \"" + head + "…\", expected u64 at line 1 column 104857602");
  EXPECT_EQ(failure(read<ProxyMode>("\"" + huge + "\"")),
            "unknown variant `" + head + "…`, expected one of `system`, `off`, `manual` at line 1 column 104857602");
  EXPECT_EQ(failure(read_from<GrantResult>(Value(huge))),
            "invalid type: string \"" + head + "…\", expected struct GrantResult");
  EXPECT_EQ(failure(read_from<Lone>(Value(huge))), "unknown variant `" + head + "…`, expected `only`");
}

// Hyphenated, plain, braced and URN forms are accepted in the cases listed, and upper case is too.
// Whatever the input form, the result is written in lower case with hyphens.
TEST(UuidKind, AcceptsEveryStandardForm) {
  const std::string canonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  for (const char* form :
       {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8"}) {
    auto uuid = read<Uuid>(std::string("\"") + form + "\"");
    ASSERT_TRUE(uuid) << form << ": " << failure(uuid);
    EXPECT_EQ(uuid->to_string(), canonical) << form;
    EXPECT_EQ(to_json(*uuid), "\"" + canonical + "\"");
  }
}

// Braces and the URN prefix are refused here around the form without hyphens, although that form
// is accepted on its own.
TEST(UuidKind, RefusesOtherTextsWithTheParsersReason) {
  for (const char* text :
       {"", "67e55044-10b1-426f-9247-bb680e5fe0c", "67e55044x10b1-426f-9247-bb680e5fe0c8",
        "{67e5504410b1426f9247bb680e5fe0c8}", "(67e55044-10b1-426f-9247-bb680e5fe0c8)",
        "uri:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0cg",
        "urn:uuid:67e5504410b1426f9247bb680e5fe0c8"}) {
    auto uuid = read<Uuid>(std::string("\"") + text + "\"");
    ASSERT_FALSE(uuid) << text;
    EXPECT_TRUE(uuid.error().text().starts_with("UUID parsing failed: ")) << uuid.error().text();
    // The fault is placed at the end of the string, not at the bad character: the length plus two
    // quotes, so the empty text gives column 2.
    EXPECT_EQ(uuid.error().position()->column, std::string(text).size() + 2) << text;
  }
  EXPECT_EQ(failure(read<Uuid>("5")),
            "invalid type: integer `5`, expected a formatted UUID string at line 1 column 1");
}

// The object form carries null as its payload, and writing uses the plain string.
TEST(EnumKind, ReadsTheNameOrAOneKeyObject) {
  EXPECT_EQ(read<ProxyMode>(R"("manual")"), ProxyMode::manual);
  EXPECT_EQ(read<ProxyMode>(R"( { "off" : null } )"), ProxyMode::off);
  EXPECT_EQ(to_json(ProxyMode::system), R"("system")");
}

// Names are matched with their case. The wording follows the number of variants: a bare name for
// one, "or" between two, "one of" before three. In the object form the fault comes right after the
// key, at column 8, before its value is read.
TEST(EnumKind, UnknownNamesListTheVariants) {
  EXPECT_EQ(failure(read<ProxyMode>(R"("Manual")")),
            "unknown variant `Manual`, expected one of `system`, `off`, `manual` at line 1 column 8");
  EXPECT_EQ(failure(read<RuleAction>(R"({"maybe": null})")),
            "unknown variant `maybe`, expected `allow` or `disallow` at line 1 column 8");
  EXPECT_EQ(failure(read<Lone>(R"("other")")), "unknown variant `other`, expected `only` at line 1 column 7");
}

TEST(EnumKind, OtherValuesAreNoVariant) {
  EXPECT_EQ(failure(read<ProxyMode>("5")), "expected value at line 1 column 1");
  EXPECT_EQ(failure(read<ProxyMode>("null")), "expected value at line 1 column 1");
  EXPECT_EQ(failure(read<ProxyMode>(R"({"off": 1})")),
            "invalid type: integer `1`, expected unit at line 1 column 9");
  // A second key is refused once the first value has been read; column 12 is the last byte of
  // null.
  EXPECT_EQ(failure(read<ProxyMode>(R"({"off": null, "on": null})")), "expected value at line 1 column 12");
}

// A held value has no text to point into, and its faults are worded differently from those of the
// same mistakes in text.
TEST(EnumKind, FromAHeldValue) {
  EXPECT_EQ(read_from<ProxyMode>(Value("off")), ProxyMode::off);
  EXPECT_EQ(failure(read_from<ProxyMode>(Value(5))), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(failure(read_from<ProxyMode>(*read_value(R"({"off": null, "system": null})"))),
            "invalid value: map, expected map with a single key");
}

// The repeated z ends up false without an error. Output follows the sorted order of std::map, so a
// comes first although z was read first.
TEST(MapKind, LaterRepeatWinsAndKeysAreWrittenInOrder) {
  auto features = read<std::map<std::string, bool>>(R"({"z": true, "a": false, "z": false})");
  ASSERT_TRUE(features) << failure(features);
  EXPECT_EQ(*features, (std::map<std::string, bool>{{"a", false}, {"z", false}}));
  EXPECT_EQ(to_json(*features), R"({"a":false,"z":false})");
  EXPECT_EQ(failure(read<std::map<std::string, bool>>("[]")),
            "invalid type: sequence, expected a map at line 1 column 0");
  EXPECT_EQ(failure(read<std::map<std::string, bool>>(R"({"a": 1})")),
            "invalid type: integer `1`, expected a boolean at line 1 column 7");
}

TEST(OptionalKind, NullIsNoneAndAnythingElseIsTheKind) {
  auto none = read<std::optional<std::int64_t>>("null");
  ASSERT_TRUE(none) << failure(none);
  EXPECT_FALSE(none->has_value());
  auto four = read<std::optional<std::int64_t>>("4");
  ASSERT_TRUE(four) << failure(four);
  // The first star opens the result, the second the optional.
  EXPECT_EQ(**four, 4);
  // The message names the inner kind and does not mention that null would be accepted too.
  EXPECT_EQ(failure(read<std::optional<std::int64_t>>("\"4\"")),
            "invalid type: string \"4\", expected i64 at line 1 column 3");
}

}  // namespace
}  // namespace qm::json::testing
