#pragma once
// Game and JVM argument lists: plain texts, or texts that apply when their rules allow them.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/game/rules.hpp"
#include "core/json/json.hpp"

namespace qm::core {

// A JSON string (One) or an array of strings (Many), told apart by the value itself.
struct OneOrMany : std::variant<std::string, std::vector<std::string>> {
  using variant::variant;
};

constexpr auto describe(json::Tag<OneOrMany>) {
  return json::untagged<OneOrMany, std::string, std::vector<std::string>>("OneOrMany");
}

struct ConditionalArgument {
  std::vector<Rule> rules;
  OneOrMany value;

  bool operator==(const ConditionalArgument&) const = default;
};

constexpr auto describe(json::Tag<ConditionalArgument>) {
  return json::record<ConditionalArgument>("ConditionalArgument",
                                           json::required("rules", &ConditionalArgument::rules),
                                           json::required("value", &ConditionalArgument::value));
}

// Plain (a string, placeholders kept) or Conditional; any element that is neither fails its list
// with "data did not match any variant of untagged enum Argument".
struct Argument : std::variant<std::string, ConditionalArgument> {
  using variant::variant;
};

constexpr auto describe(json::Tag<Argument>) {
  return json::untagged<Argument, std::string, ConditionalArgument>("Argument");
}

struct Arguments {
  std::vector<Argument> game;  // after the main class
  std::vector<Argument> jvm;   // before the main class

  bool operator==(const Arguments&) const = default;
};

constexpr auto describe(json::Tag<Arguments>) {
  return json::record<Arguments>("Arguments", json::defaulted("game", &Arguments::game),
                                 json::defaulted("jvm", &Arguments::jvm));
}

}  // namespace qm::core
