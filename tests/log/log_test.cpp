/*
 * Checks how directive text decides which log records pass, how the environment supplies that text
 * and the colour setting, and what reaches a capture. A filter is parsed first and then asked with
 * a level and a target; from_env joins the reading, the parsing and the fallback to info. A
 * capture receives records only while it lives, so it has to exist before the calls it should see.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/log/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/scoped_env.hpp"

using qm::log::Filter;
using qm::log::Level;

namespace {

struct FilterCase {
  const char* directives;
  Level level;
  const char* target;
  bool enabled;
};

TEST(LogFilter, DirectivesDecideByMostSpecificTarget) {
  // A bare level is the default for all targets, a bare target lets everything of its own through,
  // and a target with neither match nor default is off. The longer target wins: with qm_core=error
  // and qm_core::mirrors=trace, a trace of the mirrors passes while a warning of the download does
  // not. Of two rules for x the later one counts, so x=info,x=error stops a warning.
  const FilterCase cases[] = {
      {"info", Level::info, "qm_core::download", true},
      {"info", Level::debug, "qm_core::download", false},
      {"warn", Level::error, "x", true},
      {"qm_core=debug", Level::debug, "qm_core::download", true},
      {"qm_core=debug", Level::info, "qm_api_client", false},
      {"info,qm_core::download=off", Level::error, "qm_core::download", false},
      {"info,qm_core::download=off", Level::info, "qm_core::mirrors", true},
      {"qm_core=error,qm_core::mirrors=trace", Level::trace, "qm_core::mirrors", true},
      {"qm_core=error,qm_core::mirrors=trace", Level::warn, "qm_core::download", false},
      {"qm_core", Level::trace, "qm_core::settings", true},
      {"DEBUG", Level::debug, "anything", true},
      {"info, qm_core=trace", Level::trace, "qm_core", true},
      {"x=info,x=error", Level::warn, "x", false},
      {"", Level::error, "qm_core", false},
  };
  for (const auto& c : cases) {
    auto filter = Filter::parse(c.directives);
    ASSERT_TRUE(filter) << c.directives;
    EXPECT_EQ(filter->enabled(c.level, c.target), c.enabled) << c.directives << " / " << c.target;
  }
}

TEST(LogFilter, UnparsableDirectivesAreRefused) {
  for (const char* bad : {"qm_core=loud", "=info", "info,what ever", "qm[span]=info", "a=b=c"}) {
    EXPECT_FALSE(Filter::parse(bad)) << bad;
  }
}

TEST(LogFilter, EnvironmentFallsBackToInfo) {
  const char* var = "QM_TEST_LOG_FILTER";
  // The variable is read anew on each call, so the changes below take effect at once.
  auto check = [&](Level level, bool expected) {
    EXPECT_EQ(Filter::from_env(var).enabled(level, "qm_core::download"), expected);
  };
  qm::test::ScopedEnv env;
  env.unset(var);
  check(Level::info, true);
  check(Level::debug, false);
  env.set(var, "qm_core=nonsense");
  check(Level::info, true);
  check(Level::debug, false);
  env.set(var, "\xff\xfe");
  check(Level::info, true);
  // An empty filter turns everything off; where the variable cannot be empty it is unset instead.
  env.set(var, "");
  // Error is the level to ask for: it passes under the info fallback and fails only when
  // everything is off.
  check(Level::error, !qm::test::empty_values_kept);
  env.set(var, "debug");
  check(Level::debug, true);
}

TEST(LogColour, OffOnlyForNonEmptyNoColor) {
  qm::test::ScopedEnv env;
  env.unset("NO_COLOR");
  EXPECT_TRUE(qm::log::colour_from_env());
  env.set("NO_COLOR", "");
  EXPECT_TRUE(qm::log::colour_from_env());
  env.set("NO_COLOR", "1");
  EXPECT_FALSE(qm::log::colour_from_env());
}

TEST(LogEvents, CaptureSeesFieldsAndHonoursItsFilter) {
  qm::test::LogCapture all;
  // Both captures are offered the same two events and each applies its own filter, so the debug
  // event reaches only the first.
  qm::test::LogCapture warnings(*Filter::parse("warn"));
  qm::log::warn("qm_core::download", "download failed", {{"attempt", 2}, {"url", "http://x/a"}});
  qm::log::debug("qm_core::download", "starting");

  ASSERT_EQ(all.events().size(), 2u);
  auto failed = warnings.with_message("download failed", Level::warn);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].target, "qm_core::download");
  EXPECT_EQ(failed[0].field("attempt"), "2");
  EXPECT_EQ(failed[0].field("url"), "http://x/a");
  EXPECT_FALSE(failed[0].field("missing"));
  EXPECT_TRUE(warnings.with_message("starting").empty());
}

TEST(LogEvents, RemovedCaptureStopsReceiving) {
  // The optional lets the test destroy the capture while it goes on.
  std::optional<qm::test::LogCapture> capture(std::in_place);
  EXPECT_TRUE(qm::log::enabled(Level::trace, "x"));
  capture.reset();
  qm::log::info("x", "after");  // must not touch the destroyed sink
  SUCCEED();
}

TEST(LogFormat, MessageThenFields) {
  qm::log::Field fields[] = {{"server", "https://a"}, {"error", "refused"}};
  qm::log::Record r{Level::warn, "qm_api_client", "server unreachable", fields};
  EXPECT_EQ(qm::log::format_message(r), "server unreachable server=https://a error=refused");
}

}  // namespace
