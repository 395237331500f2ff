// The Forge metadata and NeoForge list taken apart without a network: prefixes, the numeric
// order of Forge versions and the entries that are dropped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/forge/maven_versions.hpp"

namespace {

using namespace qm::core;
using testing::ElementsAre;

// Feeds literal metadata and version lists to the version functions and compares what is kept, in
// which order. Forge entries are cut out of the XML, stripped of the game version and sorted by
// the numbers that forge_version_numbers reads. NeoForge first derives a prefix from the game
// version, then filters the published list by it and reverses what is left. This helper drops the
// stable flag where only text and order matter.
std::vector<std::string> texts(const std::vector<LoaderVersion>& versions) {
  std::vector<std::string> out;
  for (const auto& version : versions) out.push_back(version.version);
  return out;
}

TEST(ForgeVersionNumbers, ComponentsReadAsUnsignedDecimalOrZero) {
  // The largest value that fits is kept as it is; one more overflows and counts as 0 instead of
  // wrapping or failing, while the components after it are still read.
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* version;
    std::vector<std::uint64_t> numbers;
  } cases[] = {
      {"47.2.0", {47, 2, 0}},
      {"47.02", {47, 2}},
      {"+5.1", {5, 1}},
      {"1..2", {1, 0, 2}},
      {"", {0}},
      {"47.", {47, 0}},
      {"18446744073709551615", {max}},
      {"18446744073709551616.1", {0, 1}},
      {"++1.-1.+.1a. 1", {0, 0, 0, 0, 0}},
      {"１.2", {0, 2}},  // a full-width digit is no ASCII digit
  };
  for (const auto& c : cases) EXPECT_EQ(forge_version_numbers(c.version), c.numbers) << c.version;
}

TEST(ForgeMetadata, SortsNumericallyLongerFirstAndKeepsTiesInDocumentOrder) {
  // 47.10 beats 47.2 because 10 > 2, although text order says otherwise. 47.2.0 precedes its own
  // start 47.2, and x reads as {0} and comes last. 47.2 and 47.02 both read as {47, 2}, so only
  // their order here decides.
  const std::string xml =
      "<version>1.20.1-47.2</version><version>1.20.1-47.02</version><version>1.20.1-47.2.0</version>"
      "<version>1.20.1-9.9</version><version>1.20.1-x</version><version>1.20.1-47.10</version>";
  const auto versions = forge_versions_from_metadata(xml, "1.20.1");
  EXPECT_THAT(texts(versions), ElementsAre("47.10", "47.2.0", "47.2", "47.02", "9.9", "x"));
  for (const auto& version : versions) EXPECT_TRUE(version.stable) << version.version;
}

TEST(ForgeMetadata, EntriesAreCutAtTheirTagsAndMatchedByTheWholePrefix) {
  const struct {
    const char* name;
    const char* xml;
    std::vector<std::string> versions;
  } cases[] = {
      {"text before the first tag is no entry", "1.20.1-1.0<version>1.20.1-2.0</version>", {"2.0"}},
      {"a bare prefix gives an empty version", "<version>1.20.1-</version>", {""}},
      {"a further hyphen drops the entry", "<version>1.20.1-47.1.0-1.20.1</version>", {}},
      {"an unclosed entry runs to the next tag", "<version>1.20.1-3.0\n<version>1.20.1-2.0</version>", {"3.0\n", "2.0"}},
      {"another game version with the same start", "<version>1.20.10-1.0</version><version>1.20-1.0</version>", {}},
      {"no entries at all", "<metadata></metadata>", {}},
  };
  // The hyphen belongs to the prefix, which keeps 1.20.10 out of 1.20.1. Only a tag ends an entry,
  // so the line break stays in "3.0\n".
  for (const auto& c : cases) EXPECT_EQ(texts(forge_versions_from_metadata(c.xml, "1.20.1")), c.versions) << c.name;
}

TEST(NeoForgePrefix, ReleaseShapesGiveAPrefixOthersNone) {
  // A first component of exactly 1 is dropped and a missing patch becomes 0: 1.21 gives 21.0. and
  // 1.21.1 gives 21.1., while 26.1 keeps its 26 and gives 26.1.0. Unlike in Forge versions, a plus
  // sign is refused.
  const struct {
    const char* game_version;
    std::optional<std::string> prefix;
  } cases[] = {
      {"1.21", "21.0."},       {"1.21.1", "21.1."},   {"1.20.4", "20.4."},  {"26.1", "26.1.0."},
      {"26.1.2", "26.1.2."},   {"10.1", "10.1.0."},   {"1.21.1.2", {}},     {"24w14a", {}},
      {"1.21-pre1", {}},       {"1.", {}},            {"1", {}},            {"26", {}},
      {"26.1.2.3", {}},        {"1..1", {}},          {"1.21.", {}},        {"", {}},
      {"1.2a", {}},            {".1.2", {}},          {"26.1.+2", {}},      {"1.٢", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(neoforge_version_prefix(c.game_version), c.prefix) << c.game_version;
}

TEST(NeoForgeList, KeepsThePrefixsVersionsLastPublishedFirst) {
  // The prefix is compared as text from the first character, so 21.00.1 and 121.0.1 both fall out.
  const std::vector<std::string> published = {"21.0.1-beta", "21.0.2", "21.1.0", "21.0.10", "21.00.1", "121.0.1"};
  EXPECT_THAT(neoforge_versions_with_prefix(published, "21.0."),
              ElementsAre(LoaderVersion{"21.0.10", true}, LoaderVersion{"21.0.2", true},
                          LoaderVersion{"21.0.1-beta", false}));
  EXPECT_TRUE(neoforge_versions_with_prefix(published, "22.0.").empty());
}

}  // namespace
