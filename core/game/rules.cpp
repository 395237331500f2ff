/*
 * Scans a rule list from the back and takes the action of the first rule that matches the
 * platform. A rule matches when its os condition and its feature condition both hold, and an
 * absent condition holds.
 */
#include "core/game/rules.hpp"

#include <algorithm>
#include <ranges>

namespace qm::core {

namespace {

bool os_matches(const std::optional<OsRule>& os, const platform::Platform& platform) {
  if (!os) return true;
  return (!os->name || *os->name == platform.os) && (!os->arch || *os->arch == platform.arch);
}

// A feature the platform does not enable counts as false.
bool features_match(const std::optional<std::map<std::string, bool>>& features,
                    const platform::Platform& platform) {
  if (!features) return true;
  return std::ranges::all_of(*features, [&](const auto& feature) {
    // Equality, not a plain lookup: a feature listed as false matches only while the platform
    // lacks it.
    return feature.second == platform.features.contains(feature.first);
  });
}

bool rule_matches(const Rule& rule, const platform::Platform& platform) {
  return os_matches(rule.os, platform) && features_match(rule.features, platform);
}

}  // namespace

bool rules_allow(std::span<const Rule> rules, const platform::Platform& platform) {
  if (rules.empty()) return true;
  // With an allow for any os followed by a disallow for one os, that os meets the disallow first
  // and is refused, while the others reach the allow.
  for (const Rule& rule : std::views::reverse(rules)) {
    if (rule_matches(rule, platform)) return rule.action == RuleAction::allow;
  }
  return false;
}

}  // namespace qm::core
