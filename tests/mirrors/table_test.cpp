/*
 * Checks the steps behind mirror failover without any network: text is parsed into a table of
 * prefixes and hosts, a URL is turned into an ordered list of candidates, and a host is marked
 * active. The active index of an entry is the shared state: marking a host changes it, and the
 * next list starts there. A candidate under a rule carries its entry and host index, the same pair
 * that marking takes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/mirrors.hpp"
#include "qm/build_settings.hpp"
#include "tests/support/log_capture.hpp"

namespace core = qm::core;
using core::MirrorCandidate;
using core::MirrorHost;

namespace {

using Hosts = std::vector<std::string>;

// Also checks what holds for a newly built table: the prefix is the first host and the active
// index is 0. It therefore does not fit a table in which another host has been marked.
std::vector<Hosts> hosts_of(const core::MirrorTable& table) {
  std::vector<Hosts> all;
  for (const auto& entry : table.entries()) {
    EXPECT_EQ(entry.prefix, entry.hosts.front());
    EXPECT_EQ(entry.active.load(), 0u);
    all.push_back(entry.hosts);
  }
  return all;
}

struct ParseCase {
  std::string text;
  std::vector<Hosts> entries;
};

TEST(MirrorTable, ParsesRulesAndDropsMalformedOnes) {
  // An alternate equal to the prefix is dropped, but the same alternate given twice stays twice.
  // Bad alternates are skipped one by one, and the rule is dropped only when none is left. The
  // scheme must be http or https in small letters, and a rule without an equals sign is ignored
  // while its neighbours are kept.
  const ParseCase cases[] = {
      {"", {}},
      {";;", {}},
      {"https://a/=https://b/", {{"https://a/", "https://b/"}}},
      {"https://a/=https://b/|https://a/", {{"https://a/", "https://b/"}}},
      {"https://a/=https://b/|https://b/", {{"https://a/", "https://b/", "https://b/"}}},
      {"https://a/=ftp://b/", {}},
      {"https://a/=", {}},
      {"https://a/=https://a/", {}},
      {"https://a b/=https://b/", {}},
      {"HTTPS://a/=https://b/", {}},
      {"a/=https://b/", {}},
      {"https://a/ https://b/", {}},
      {"https://a/=ftp://x/|https://b c/|http://b/", {{"https://a/", "http://b/"}}},
      {"  https://a/ \t=  https://b/ |\nhttps://c/  ;", {{"https://a/", "https://b/", "https://c/"}}},
      // Only the first "=" splits: the rest belongs to the alternate.
      {"https://a/=https://b/?x=1", {{"https://a/", "https://b/?x=1"}}},
      // Unicode white space: trimmed at the ends (U+00A0, U+3000), refused inside (U+2003).
      {"\u00a0https://a/\u3000=https://b/\u00a0", {{"https://a/", "https://b/"}}},
      {"https://a\u2003x/=https://b/", {}},
      {"https://a/=https://b\u2003/", {}},
      {"junk;https://a/=https://b/;http://c/=http://d/|http://e/",
       {{"https://a/", "https://b/"}, {"http://c/", "http://d/", "http://e/"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hosts_of(core::build_mirror_table(c.text)), c.entries) << c.text;
  }
}

TEST(MirrorTable, GlobalTableIsBuiltOnceFromTheBuildText) {
  std::vector<const core::MirrorTable*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the vector keeps its size, so no lock is needed. The
  // slots are read only after the threads are joined.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &core::global_mirror_table(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(hosts_of(*seen[0]), hosts_of(core::build_mirror_table(qm::build::download_mirrors)));
}

TEST(Candidates, UrlWithoutRuleIsItsOwnOnlyCandidate) {
  const auto table = core::build_mirror_table("https://a/=https://b/");
  const auto empty = core::build_mirror_table("");
  for (const auto* table_in_use : {&table, &empty}) {
    // There is no host index, because the candidate belongs to no entry that could be marked.
    EXPECT_EQ(core::candidates(*table_in_use, "https://other/x.json"),
              (std::vector<MirrorCandidate>{{"https://other/x.json", std::nullopt}}));
  }
}

TEST(Candidates, StartAtTheActiveHostAndRotate) {
  const auto table = core::build_mirror_table("https://p/=https://m1/|https://m2/");
  // With host 2 active the order is 2, 0, 1: it wraps round, so the hosts before the active one
  // are still tried.
  table.entries()[0].active.store(2);
  const std::vector<MirrorCandidate> expected = {
      {"https://m2/r/x.jar", MirrorHost{0, 2}},
      {"https://p/r/x.jar", MirrorHost{0, 0}},
      {"https://m1/r/x.jar", MirrorHost{0, 1}},
  };
  EXPECT_EQ(core::candidates(table, "https://p/r/x.jar"), expected);
}

TEST(Candidates, UrlEqualToThePrefixHasAnEmptyRest) {
  const auto table = core::build_mirror_table("https://p/v=https://m/w");
  const std::vector<MirrorCandidate> expected = {{"https://p/v", MirrorHost{0, 0}},
                                                 {"https://m/w", MirrorHost{0, 1}}};
  EXPECT_EQ(core::candidates(table, "https://p/v"), expected);
}

TEST(Candidates, OnlyTheFirstMatchingRuleApplies) {
  const auto table =
      core::build_mirror_table("https://p/=https://m1/;https://p/deep/=https://m2/");
  // Both rules match, and the first is used although the second has the longer prefix, so the rest
  // is deep/x.
  const std::vector<MirrorCandidate> expected = {{"https://p/deep/x", MirrorHost{0, 0}},
                                                 {"https://m1/deep/x", MirrorHost{0, 1}}};
  EXPECT_EQ(core::candidates(table, "https://p/deep/x"), expected);
  // A later rule serves what the earlier ones do not cover, under its own entry index.
  const auto reversed =
      core::build_mirror_table("https://p/deep/=https://m2/;https://p/=https://m1/");
  EXPECT_EQ(core::candidates(reversed, "https://p/other")[1],
            (MirrorCandidate{"https://m1/other", MirrorHost{1, 1}}));
  EXPECT_EQ(core::candidates(reversed, "https://p/deep/x")[1],
            (MirrorCandidate{"https://m2/x", MirrorHost{0, 1}}));
}

TEST(MarkMirrorHost, WarnsOnlyWhenTheHostChanges) {
  const auto table = core::build_mirror_table("https://p/=https://m1/|https://m2/");
  qm::test::LogCapture capture;
  // Host 0 is active from the start, so this changes nothing. Below, the first call with 2
  // switches and warns, and the second finds it active already.
  core::mark_mirror_host(table, 0, 0);
  EXPECT_TRUE(capture.events().empty());
  core::mark_mirror_host(table, 0, 2);
  core::mark_mirror_host(table, 0, 2);
  const auto warnings = capture.with_message("switched download host", qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::mirrors");
  EXPECT_EQ(warnings[0].field("host"), "https://m2/");
  EXPECT_EQ(table.entries()[0].active.load(), 2u);
  EXPECT_EQ(core::candidates(table, "https://p/x").front().url, "https://m2/x");
}

TEST(MarkMirrorHost, IgnoresIndexesOutsideTheTable) {
  const auto table = core::build_mirror_table("https://p/=https://m1/");
  qm::test::LogCapture capture;
  core::mark_mirror_host(table, 1, 1);
  // The entry has two hosts, 0 and 1, so 2 is one past the end.
  core::mark_mirror_host(table, 0, 2);
  core::mark_mirror_host(core::build_mirror_table(""), 0, 1);
  EXPECT_TRUE(capture.events().empty());
  EXPECT_EQ(table.entries()[0].active.load(), 0u);
}

}  // namespace
