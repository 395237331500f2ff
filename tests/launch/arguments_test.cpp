// Placeholders, rule selection and what is left out when a placeholder has no value.
#include <gtest/gtest.h>

#include "core/launch/command_line/arguments.hpp"
#include "tests/launch/launch_fixtures.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

using core::ArgumentGroup;

// "empty" has a value of no characters, which is not the same as a name that was never set: the
// first fills to nothing, the second makes the fill fail.
core::PlaceholderValues values() {
  core::PlaceholderValues v;
  v.set("a", "A");
  v.set("b", "B");
  v.set("path", "/x/${b}/y");  // a value is never filled again
  v.set("empty", "");
  return v;
}

TEST(Placeholders, FillsKnownNamesAndRefusesTheRest) {
  const struct {
    std::string_view text;
    // nullopt means that the whole text is refused. One unknown name is enough, as in
    // "${a}${missing}", and so is an unclosed "${" or an empty name, while a "$" or "{" that does
    // not begin "${" is plain text.
    std::optional<std::string> filled;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"${a}", "A"},
      {"-D${a}=${b}:${a}", "-DA=B:A"},
      {"${path}", "/x/${b}/y"},
      {"${empty}", ""},
      {"$a {a} $", "$a {a} $"},
      {"${missing}", std::nullopt},
      {"${a}${missing}", std::nullopt},
      {"${a", std::nullopt},
      {"x${}", std::nullopt},
  };
  const auto v = values();
  for (const auto& c : cases) EXPECT_EQ(v.fill(c.text), c.filled) << c.text;
}

TEST(Arguments, LeavesOutWhatCannotBeFilledWithTheOptionItBelongsTo) {
  LogCapture log;
  // The flag is true for a group that came from a conditional argument and stands or falls as a
  // unit. Groups flagged false are single words, so an option and its value are neighbours there
  // and have to be matched up while filling.
  const std::vector<ArgumentGroup> groups = {
      {{"--keep", "${a}"}, true}, {{"--quick", "${missing}"}, true},  // the whole group goes
      {{"--name"}, false},        {{"${missing}"}, false},            // goes with "--name"
      {{"-Dkeep=1"}, false},      {{"${missing}"}, false},  // "-Dkeep=1" takes no value, so it stays
      {{"-cp"}, false},           {{"${b}"}, false},
      {{"--last"}, false},
  };
  EXPECT_EQ(core::fill_arguments(groups, values()),
            (std::vector<std::string>{"--keep", "A", "-Dkeep=1", "-cp", "B", "--last"}));
  const auto events = log.with_message("argument left out: a placeholder has no value", log::Level::warn);
  std::vector<std::string> left_out;
  // An event without the field becomes "?", so it fails the comparison below instead of going
  // unnoticed.
  for (const auto& event : events) left_out.push_back(event.field("argument").value_or("?"));
  // The "--quick" group logs one event, naming the word that could not be filled. For "--name"
  // there are two: first the value, then the option dropped because of it. The last event is the
  // word after "-Dkeep=1".
  EXPECT_EQ(left_out, (std::vector<std::string>{"${missing}", "${missing}", "--name", "${missing}"}));
}

TEST(Arguments, SelectsByOsArchAndFeatures) {
  const std::vector<core::Argument> list = {
      std::string("always"),
      core::ConditionalArgument{
          {core::Rule{core::RuleAction::allow, core::OsRule{"windows", std::nullopt}, std::nullopt}},
          std::string("windows-only")},
      core::ConditionalArgument{
          {core::Rule{core::RuleAction::allow, core::OsRule{std::nullopt, "x86"}, std::nullopt}},
          std::string("-Xss1M")},
      when_feature("is_quick_play_multiplayer",
                   std::vector<std::string>{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}),
      when_feature("is_demo_user", std::string("--demo")),
      core::ConditionalArgument{{}, std::vector<std::string>{}},  // allowed, adds nothing
  };
  // The empty feature set and the other system leave just the unconditional word. The last entry
  // has no rules and so is allowed, but its empty value list must not produce an empty group.
  EXPECT_EQ(core::select_arguments(list, platform::linux_x86_64()),
            (std::vector<ArgumentGroup>{{{"always"}, false}}));

  // The platform matches the system rule, the architecture rule and one feature; "--demo" stays
  // out because its feature is not in the set. Selection leaves "${quickPlayMultiplayer}" as it
  // is, since filling is a later step.
  platform::Platform quick_windows_x86{"windows", "x86", {"is_quick_play_multiplayer"}};
  EXPECT_EQ(core::select_arguments(list, quick_windows_x86),
            (std::vector<ArgumentGroup>{{{"always"}, false},
                                        {{"windows-only"}, true},
                                        {{"-Xss1M"}, true},
                                        {{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}, true}}));
}

TEST(Arguments, SplitsAnArgumentLineAtWhiteSpaceBeforeFilling) {
  // Each word becomes a group of its own with the flag false, and runs of blanks, tabs and line
  // breaks at either end or in between yield no empty words.
  EXPECT_EQ(core::split_argument_line("  --username ${auth_player_name}\t--gameDir  ${game_directory} \n"),
            (std::vector<ArgumentGroup>{{{"--username"}, false},
                                        {{"${auth_player_name}"}, false},
                                        {{"--gameDir"}, false},
                                        {{"${game_directory}"}, false}}));
  EXPECT_TRUE(core::split_argument_line(" \t ").empty());

  // The order of the two steps matters: were the line filled first, the blank in "/my games/one"
  // would cut the folder into two arguments.
  core::PlaceholderValues v;
  v.set("game_directory", "/my games/one");
  EXPECT_EQ(core::fill_arguments(core::split_argument_line("--gameDir ${game_directory}"), v),
            (std::vector<std::string>{"--gameDir", "/my games/one"}));
}

}  // namespace
}  // namespace qm::test
