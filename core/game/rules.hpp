#pragma once
// Platform conditions of libraries and conditional arguments, and the one decision made from them.
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/json/json.hpp"
#include "platform/system.hpp"

namespace qm::core {

enum class RuleAction { allow, disallow };

constexpr auto describe(json::Tag<RuleAction>) {
  return json::enumeration<RuleAction>({{"allow", RuleAction::allow}, {"disallow", RuleAction::disallow}});
}

// Other keys of an os condition (an os version pattern) are skipped and have no effect.
struct OsRule {
  std::optional<std::string> name;  // none: any os
  std::optional<std::string> arch;  // none: any processor

  bool operator==(const OsRule&) const = default;
};

constexpr auto describe(json::Tag<OsRule>) {
  return json::record<OsRule>("OsRule", json::optional("name", &OsRule::name), json::optional("arch", &OsRule::arch));
}

struct Rule {
  RuleAction action = RuleAction::allow;
  std::optional<OsRule> os;
  std::optional<std::map<std::string, bool>> features;  // byte order of names

  bool operator==(const Rule&) const = default;
};

constexpr auto describe(json::Tag<Rule>) {
  return json::record<Rule>("Rule", json::required("action", &Rule::action), json::optional("os", &Rule::os),
                            json::optional("features", &Rule::features));
}

// Whether the item applies on the platform: an empty list allows, otherwise the last matching rule
// decides, and no match disallows.
bool rules_allow(std::span<const Rule> rules, const platform::Platform& platform);

}  // namespace qm::core
