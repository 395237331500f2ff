// rules_allow: the last matching rule decides, an empty list allows, no match disallows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/game/rules.hpp"
#include "platform/system.hpp"
#include "tests/support/game_documents.hpp"

namespace {

using namespace qm::core;
using qm::platform::Platform;

// Each case pairs a rule list in JSON with a platform and the expected answer; the test reads the
// text into rules and passes them to rules_allow. Platforms come from this helper, which assumes
// x86_64 and no enabled features unless a case says otherwise. Rule lists used by more than one
// case are named constants, so the same list can be tried on different platforms.
Platform on(std::string os, std::string arch = "x86_64", std::set<std::string> features = {}) {
  return Platform{std::move(os), std::move(arch), std::move(features)};
}

// The rules are kept as text and parsed in the test body, so a list that does not read fails the
// case that uses it.
struct Case {
  const char* what;
  const char* rules;
  Platform platform;
  bool allowed;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class RulesAllow : public testing::TestWithParam<Case> {};

TEST_P(RulesAllow, DecidesByTheLastMatchingRule) {
  const auto rules = qm::test::read_or_fail<std::vector<Rule>>(GetParam().rules);
  EXPECT_EQ(rules_allow(rules, GetParam().platform), GetParam().allowed) << GetParam().what;
}

// On osx both rules match and the later disallow wins; on windows just the first matches, so the
// answer is true.
constexpr const char* allow_then_disallow_osx = R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}])";
constexpr const char* disallow_then_allow_windows =
    R"([{"action": "disallow"}, {"action": "allow", "os": {"name": "windows"}}])";
// The closing disallow has no condition and so matches on windows as well, overriding the allow
// before it: the answer is false on both systems tried.
constexpr const char* allow_windows_then_disallow =
    R"([{"action": "allow", "os": {"name": "windows"}}, {"action": "disallow"}])";
constexpr const char* quick_play = R"([{"action": "allow", "features": {"is_quick_play_multiplayer": true}}])";
// A feature set to false matches when the platform does not have it enabled, so this list allows a
// plain platform and refuses one with quick play on.
constexpr const char* not_quick_play = R"([{"action": "allow", "features": {"is_quick_play_multiplayer": false}}])";

// Names and architectures are compared whole and case-sensitively: x86 does not match x86_64, nor
// Windows windows. A rule with just a version pattern applies on linux too, since the pattern is
// not read. With two features wanted and one enabled the rule does not match. In the last case a
// disallow for osx is tried on linux: it does not match, yet the answer is still false, because a
// list that is not empty needs a matching allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesAllow,
    testing::Values(
        Case{"no rules", "[]", on("windows"), true},
        Case{"only osx allowed, on windows", R"([{"action": "allow", "os": {"name": "osx"}}])", on("windows"), false},
        Case{"allow, disallow osx: windows", allow_then_disallow_osx, on("windows"), true},
        Case{"allow, disallow osx: osx", allow_then_disallow_osx, on("osx"), false},
        Case{"disallow, allow windows: windows", disallow_then_allow_windows, on("windows"), true},
        Case{"disallow, allow windows: linux", disallow_then_allow_windows, on("linux"), false},
        Case{"allow windows, disallow: windows", allow_windows_then_disallow, on("windows"), false},
        Case{"allow windows, disallow: linux", allow_windows_then_disallow, on("linux"), false},
        Case{"arch x86 on x86_64", R"([{"action": "allow", "os": {"arch": "x86"}}])", on("windows"), false},
        Case{"arch x86 on x86", R"([{"action": "allow", "os": {"arch": "x86"}}])", on("windows", "x86"), true},
        Case{"name and arch both needed", R"([{"action": "allow", "os": {"name": "linux", "arch": "arm64"}}])",
             on("linux"), false},
        Case{"os name in capitals", R"([{"action": "allow", "os": {"name": "Windows"}}])", on("windows"), false},
        Case{"only a version pattern", R"([{"action": "allow", "os": {"version": "^10\\."}}])", on("linux"), true},
        Case{"feature wanted and enabled", quick_play, on("windows", "x86_64", {"is_quick_play_multiplayer"}), true},
        Case{"feature wanted, not enabled", quick_play, on("windows"), false},
        Case{"feature refused, not enabled", not_quick_play, on("windows"), true},
        Case{"feature refused and enabled", not_quick_play, on("windows", "x86_64", {"is_quick_play_multiplayer"}),
             false},
        Case{"every feature entry must hold",
             R"([{"action": "allow", "features": {"has_custom_resolution": true, "is_demo_user": true}}])",
             on("windows", "x86_64", {"has_custom_resolution"}), false},
        Case{"empty feature map", R"([{"action": "disallow", "features": {}}])", on("windows"), false},
        Case{"no match at all", R"([{"action": "disallow", "os": {"name": "osx"}}])", on("linux"), false}),
    [](const auto& info) { return qm::test::test_name(info.param.what); });

}  // namespace
