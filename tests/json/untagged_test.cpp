// Untagged variants, through argument lists shaped like a version document's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"
#include "tests/json/records.hpp"

namespace qm::json::testing {
namespace {

// Takes both parts by value and moves them in, so expected arguments can be built from
// temporaries.
ConditionalArgument conditional(std::vector<Rule> rules, OneOrMany value) {
  return ConditionalArgument{std::move(rules), std::move(value)};
}

// An object fails as a string and is then tried as a `ConditionalArgument`, whose `value` is
// decided the same way. `note` is skipped, and an empty `value` list is a vector without elements,
// not a missing value.
TEST(Untagged, EachElementIsTriedAsEveryAlternativeInOrder) {
  auto arguments = read<Arguments>(R"({"game": [
      "--username", "${auth_player_name}",
      {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
      {"rules": [], "value": ["--width", "${resolution_width}"], "note": "dropped"},
      {"rules": [{"action": "disallow"}], "value": []}
    ]})");
  ASSERT_TRUE(arguments) << failure(arguments);
  EXPECT_TRUE(arguments->jvm.empty());
  const std::vector<Argument> expected{
      Argument("--username"),
      Argument("${auth_player_name}"),
      Argument(conditional({Rule{RuleAction::allow, std::map<std::string, bool>{{"is_demo_user", true}}}},
                           OneOrMany("--demo"))),
      Argument(conditional({}, OneOrMany(std::vector<std::string>{"--width", "${resolution_width}"}))),
      Argument(
          conditional({Rule{RuleAction::disallow, std::nullopt}}, OneOrMany(std::vector<std::string>{}))),
  };
  // Sizes must agree before the loop, which indexes `game` by the expected length.
  ASSERT_EQ(arguments->game.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(arguments->game[i], expected[i]) << i;
}

// The outer list is the record's array form, with `rules` first and `value` second.
TEST(Untagged, TheArrayFormOfAConditionalReads) {
  auto argument = read<Argument>(R"([[{"action": "allow"}], "--x"])");
  ASSERT_TRUE(argument) << failure(argument);
  EXPECT_EQ(*argument, Argument(conditional({Rule{RuleAction::allow, std::nullopt}}, OneOrMany("--x"))));
}

TEST(Untagged, NoMatchingAlternativeNamesTheEnumNotTheInnerCause) {
  // The elements fail for different reasons, among them absent `rules`, a `value` of the wrong
  // type, an unknown action and a repeated key. The inner reason is lost each time, even when it
  // comes from the nested `OneOrMany`.
  for (const char* element :
       {R"({"value": "x"})", R"({"rules": [], "value": 5})", R"({"rules": [], "value": ["a", 5]})", "5",
        "null", R"({"rules": [{"action": "sometimes"}], "value": "x"})",
        R"({"rules": [], "rules": [], "value": "x"})"}) {
    auto arguments = read<Arguments>(std::string(R"({"game": [)") + element + "]}");
    ASSERT_FALSE(arguments) << element;
    EXPECT_EQ(arguments.error().text(), "data did not match any variant of untagged enum Argument")
        << element;
  }
}

// The 5 is at column 11, but the error is placed at the `]` in column 12; with no list around it,
// the column is that of the 5 itself.
TEST(Untagged, FailureIsPlacedWhereTheEnclosingListEnds) {
  EXPECT_EQ(failure(read<Arguments>(R"({"game": [5]})")),
            "data did not match any variant of untagged enum Argument at line 1 column 12");
  EXPECT_EQ(failure(read<Argument>("5")),
            "data did not match any variant of untagged enum Argument at line 1 column 1");
}

// Malformed JSON keeps its own message, so the `}` at column 22 is named and not the variant.
TEST(Untagged, SyntaxErrorsInsideAnElementAreReportedAsSuch) {
  EXPECT_EQ(failure(read<Arguments>(R"({"game": [{"rules": [}]})")), "expected value at line 1 column 22");
}

// With `std::optional` around the record, null is a successful read of none: the result is true
// and the optional inside it is empty.
TEST(Untagged, ListsAreStillRequiredWhereTheRecordSaysSo) {
  EXPECT_EQ(failure(read<Arguments>(R"({"game": null})")),
            "invalid type: null, expected a sequence at line 1 column 13");
  auto empty = read<std::optional<Arguments>>("null");
  ASSERT_TRUE(empty) << failure(empty);
  EXPECT_FALSE(*empty);
}

// No tag is written, so reading back has to find the same alternatives from the shape of each
// value alone.
TEST(Untagged, WrittenAsTheAlternativeItHolds) {
  const Arguments arguments{
      {Argument("-a"), Argument(conditional({Rule{RuleAction::allow, std::nullopt}}, OneOrMany("b")))},
      {Argument(conditional({}, OneOrMany(std::vector<std::string>{"c", "d"})))}};
  const std::string text = to_json(arguments);
  EXPECT_EQ(text, R"({"game":["-a",{"rules":[{"action":"allow","features":null}],"value":"b"}],)"
                  R"("jvm":[{"rules":[],"value":["c","d"]}]})");
  auto back = read<Arguments>(text);
  ASSERT_TRUE(back) << failure(back);
  EXPECT_EQ(*back, arguments);
}

}  // namespace
}  // namespace qm::json::testing
