// Held values: number classes, key order, equality, and records converted from a held value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"
#include "tests/json/records.hpp"

namespace qm::json::testing {
namespace {

// Returns null after recording a failed read, since GoogleTest's ASSERT macros cannot be used in a
// function that returns a value.
Value held(std::string_view text, KeyOrder order = KeyOrder::sorted) {
  auto value = read_value(text, order);
  EXPECT_TRUE(value) << failure(value);
  return value ? *value : Value();
}

TEST(HeldValue, NumbersKeepTheClassTheTextGivesThem) {
  // The array is copied out, because `held` returns a temporary that is gone after this statement.
  // Whole numbers are held unsigned, or signed when negative. Those outside 64 bits, here 2^64 and
  // one below the lowest signed value, become doubles, as do `-0`, `1.0` and `1e2`.
  const Array items = *held(
                           "[0, 18446744073709551615, -1, -9223372036854775808, -0, 1.0, 1e2, "
                           "18446744073709551616, -9223372036854775809]")
                           .get<Array>();
  EXPECT_EQ(items[0], Value(std::uint64_t{0}));
  EXPECT_EQ(items[1], Value(UINT64_MAX));
  EXPECT_EQ(items[2], Value(std::int64_t{-1}));
  EXPECT_EQ(items[3], Value(INT64_MIN));
  for (std::size_t i = 4; i < items.size(); ++i) EXPECT_NE(items[i].get<double>(), nullptr) << i;
  // An integer could not keep the sign of `-0`, which is why it is held as a double.
  EXPECT_TRUE(std::signbit(*items[4].get<double>()));
  EXPECT_NE(Value(1), Value(1.0));
}

// Keys compare byte by byte: `Z` is 0x5A, `z` is 0x7A and `é` starts with 0xC3 in UTF-8, which
// gives the order written. The shorter `a` comes before `aa`.
TEST(HeldValue, ObjectsAreSortedByKeyBytesAndTheLastRepeatWins) {
  const Value value = held(R"({"b": 1, "a": {"z": 1, "Z": 2, "é": 3}, "b": [2], "aa": null})");
  EXPECT_EQ(to_text(value), R"({"a":{"Z":2,"z":1,"é":3},"aa":null,"b":[2]})");
  const auto& object = *value.get<Object>();
  EXPECT_EQ(*object.find("b"), Value(Array{Value(2)}));
  EXPECT_EQ(object.find("c"), nullptr);
}

// Both `b` members are kept, and `find` returns the later one. `sorted` then merges them, leaving
// the same value as a sorted read of the last members.
TEST(HeldValue, DocumentOrderKeepsEveryMemberAsWritten) {
  const Value value = held(R"({"b": 1, "a": 2, "b": 3})", KeyOrder::document);
  EXPECT_EQ(to_text(value), R"({"b":1,"a":2,"b":3})");
  EXPECT_EQ(*value.get<Object>()->find("b"), Value(3));
  EXPECT_EQ(sorted(value), held(R"({"a": 2, "b": 3})"));
}

// An `Object` sorts unless told otherwise, and inserting `product` again replaces `p` with `q`.
TEST(HeldValue, BuiltObjectsFollowTheirOrder) {
  Object body;
  body.insert("product", Value("p"));
  body.insert("currency", Value("gems"));
  body.insert("product", Value("q"));
  EXPECT_EQ(to_text(Value(body)), R"({"currency":"gems","product":"q"})");
}

// The held object has already merged its repeats, so they raise no duplicate error as they would
// from text: `jar` is `b` and `json` is `/w.json`.
TEST(FromHeldValue, RepeatsCountOnceAndKeysAreVisitedInSortedOrder) {
  const Value profile =
      held(R"({"processors": [{"jar": "a", "jar": "b"}], "json": "/v.json", "json": "/w.json"})");
  auto read = read_from<InstallProfile>(profile);
  ASSERT_TRUE(read) << failure(read);
  EXPECT_EQ(read->json, "/w.json");
  EXPECT_EQ(read->processors.at(0).jar, "b");

  // "data" sorts before "processors", so its fault is the one reported; no position is known.
  EXPECT_EQ(failure(read_from<InstallProfile>(held(R"({"processors": null, "data": null})"))),
            "invalid type: null, expected a map");
  EXPECT_EQ(failure(read_from<InstallProfile>(held(R"({"data": {"MAPPINGS": {"server": 1}}})"))),
            "missing field `client`");
  EXPECT_EQ(failure(read_from<InstallProfile>(held(R"({"processors": [{"jar": "a", "sides": [1]}]})"))),
            "invalid type: integer `1`, expected a string");
}

// `args` has a default, which serves absence and not null; `json` and `sides` are optional and
// take null as none.
TEST(FromHeldValue, NullIsAbsentOnlyWhereTheRecordSaysSo) {
  auto profile =
      read_from<InstallProfile>(held(R"({"json": null, "processors": [{"jar": "a", "sides": null}]})"));
  ASSERT_TRUE(profile) << failure(profile);
  EXPECT_FALSE(profile->json);
  EXPECT_FALSE(profile->processors.at(0).sides);
  EXPECT_EQ(failure(read_from<Processor>(held(R"({"jar": "a", "args": null})"))),
            "invalid type: null, expected a sequence");
}

// Two values leave index 2, `sides`, unfilled. A fourth value is reported as a length of 4, where
// the same array read from text would give trailing characters.
TEST(FromHeldValue, ArrayFormAndItsLengthRules) {
  auto processor = read_from<Processor>(held(R"(["j", ["--x"], null])"));
  ASSERT_TRUE(processor) << failure(processor);
  EXPECT_EQ(processor->args, (std::vector<std::string>{"--x"}));
  EXPECT_EQ(failure(read_from<Processor>(held(R"(["j", ["--x"]])"))),
            "invalid length 2, expected struct Processor with 3 elements");
  EXPECT_EQ(failure(read_from<Processor>(held(R"(["j", [], null, 4])"))),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(failure(read_from<AdjustResult>(held("[]"))),
            "invalid length 0, expected struct AdjustResult with 2 elements");
  EXPECT_EQ(failure(read_from<GrantResult>(held("\"x\""))),
            "invalid type: string \"x\", expected struct GrantResult");
}

// An integer outside the target's range is an invalid value, while a fraction offered to an
// integer is an invalid type.
TEST(FromHeldValue, IntegersKeepTheirRangeChecks) {
  EXPECT_EQ(failure(read_from<std::int64_t>(Value(UINT64_MAX))),
            "invalid value: integer `18446744073709551615`, expected i64");
  EXPECT_EQ(failure(read_from<std::uint16_t>(Value(-1))), "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(failure(read_from<std::uint64_t>(Value(1.5))),
            "invalid type: floating point `1.5`, expected u64");
  // `rfind` from position 0 tests the prefix alone, leaving the rest of the message open.
  EXPECT_EQ(failure(read_from<Uuid>(Value("nope"))).rfind("UUID parsing failed: ", 0), 0u);
}

}  // namespace
}  // namespace qm::json::testing
