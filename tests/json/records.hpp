/*
 * Gives the tests plain structs and enums, each with a constexpr `describe` overload through which
 * it is read and written. For a record, the order of the described fields sets the array form, the
 * order of written keys and which missing field is named first. `required` fields must be present;
 * `defaulted` ones may be absent, and an array may stop before them if no other kind follows;
 * `optional` ones take null or absence in an object but keep their place in an array. Member-wise
 * equality lets a test compare a whole record at once.
 */
#pragma once
// Small records shaped like the community API's answers and the game's argument lists, to exercise
// the descriptions; the real records live with their modules.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace qm::json::testing {

struct LedgerEntry {
  std::int64_t id = 0;
  std::int64_t amount = 0;
  friend bool operator==(const LedgerEntry&, const LedgerEntry&) = default;
};
constexpr auto describe(Tag<LedgerEntry>) {
  return record<LedgerEntry>("LedgerEntry", required("id", &LedgerEntry::id),
                             required("amount", &LedgerEntry::amount));
}

struct UserBalance {
  std::int64_t balance = 0;
  std::int64_t coins = 0;
  std::int64_t gems = 0;
  std::vector<LedgerEntry> ledger;
  friend bool operator==(const UserBalance&, const UserBalance&) = default;
};
constexpr auto describe(Tag<UserBalance>) {
  return record<UserBalance>("UserBalance", required("balance", &UserBalance::balance),
                             defaulted("coins", &UserBalance::coins), defaulted("gems", &UserBalance::gems),
                             defaulted("ledger", &UserBalance::ledger));
}

struct AdjustResult {
  std::int64_t balance = 0;
  std::string currency;
  friend bool operator==(const AdjustResult&, const AdjustResult&) = default;
};
// Handed to the description as a function and not as a value, so the constexpr description holds
// no string; it supplies "coins" when the key is absent.
inline std::string default_currency() { return "coins"; }
constexpr auto describe(Tag<AdjustResult>) {
  return record<AdjustResult>("AdjustResult", required("balance", &AdjustResult::balance),
                              defaulted("currency", &AdjustResult::currency, default_currency));
}

struct GrantResult {
  std::int64_t accounts = 0;
  friend bool operator==(const GrantResult&, const GrantResult&) = default;
};
constexpr auto describe(Tag<GrantResult>) {
  return record<GrantResult>("GrantResult", required("accounts", &GrantResult::accounts));
}

struct AuditEntry {
  std::int64_t id = 0;
  std::optional<Uuid> actor_id;
  std::optional<std::string> actor_nickname;
  std::string action;
  std::optional<std::string> target;
  // Holds whatever JSON is given, so null is stored here as a null value.
  Value details;
  std::optional<std::string> ip;
  std::string created_at;
  friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};
// `details` may be left out of an object, but `ip` and `created_at` follow it, so the array form
// needs all eight values.
constexpr auto describe(Tag<AuditEntry>) {
  return record<AuditEntry>(
      "AuditEntry", required("id", &AuditEntry::id), optional("actor_id", &AuditEntry::actor_id),
      optional("actor_nickname", &AuditEntry::actor_nickname), required("action", &AuditEntry::action),
      optional("target", &AuditEntry::target), defaulted("details", &AuditEntry::details),
      optional("ip", &AuditEntry::ip), required("created_at", &AuditEntry::created_at));
}

// Like a news item's tail: one optional left out when none, one that may end the array form.
struct NewsTail {
  std::string title;
  std::optional<std::string> image_url;
  std::optional<std::string> status;
  friend bool operator==(const NewsTail&, const NewsTail&) = default;
};
// `status` is an optional member declared `defaulted`, so an array may stop before it, and
// `omit_when_none` drops its key when writing. `image_url` is declared `optional`, so it is
// written as null and needs its place in an array.
constexpr auto describe(Tag<NewsTail>) {
  return record<NewsTail>("NewsTail", required("title", &NewsTail::title),
                          optional("image_url", &NewsTail::image_url),
                          defaulted("status", &NewsTail::status).omit_when_none());
}

struct GameServer {
  std::string host;
  std::uint16_t port = 0;
  std::uint64_t size = 0;
  std::uint8_t slot = 0;
  std::uint32_t memory = 0;
  double load = 0;
  bool online = false;
  friend bool operator==(const GameServer&, const GameServer&) = default;
};
constexpr auto describe(Tag<GameServer>) {
  return record<GameServer>("GameServer", required("host", &GameServer::host),
                            required("port", &GameServer::port), defaulted("size", &GameServer::size),
                            defaulted("slot", &GameServer::slot), defaulted("memory", &GameServer::memory),
                            defaulted("load", &GameServer::load), defaulted("online", &GameServer::online));
}

enum class ProxyMode { system, off, manual };
// Each enumerator is paired with the text that stands for it in JSON, so renaming one in C++
// leaves the format alone.
constexpr auto describe(Tag<ProxyMode>) {
  return enumeration<ProxyMode>(
      {{"system", ProxyMode::system}, {"off", ProxyMode::off}, {"manual", ProxyMode::manual}});
}

enum class RuleAction { allow, disallow };
constexpr auto describe(Tag<RuleAction>) {
  return enumeration<RuleAction>({{"allow", RuleAction::allow}, {"disallow", RuleAction::disallow}});
}

enum class Lone { only };
constexpr auto describe(Tag<Lone>) { return enumeration<Lone>({{"only", Lone::only}}); }

struct Rule {
  RuleAction action = RuleAction::allow;
  std::optional<std::map<std::string, bool>> features;
  friend bool operator==(const Rule&, const Rule&) = default;
};
// `features` has no `omit_when_none`, so a rule without it is written with `"features":null`.
constexpr auto describe(Tag<Rule>) {
  return record<Rule>("Rule", required("action", &Rule::action), optional("features", &Rule::features));
}

// Deriving from `std::variant` makes a distinct type for `describe` to be overloaded on, and the
// inherited constructors let a literal such as `"b"` choose the string. Equality is the variant's
// own and compares which alternative is held as well as its value.
struct OneOrMany : std::variant<std::string, std::vector<std::string>> {
  using variant::variant;
};
// The alternatives carry no marker, so the shape of the value decides: a text gives the string, a
// list of texts the vector.
constexpr auto describe(Tag<OneOrMany>) {
  return untagged<OneOrMany, std::string, std::vector<std::string>>("OneOrMany");
}

struct ConditionalArgument {
  std::vector<Rule> rules;
  OneOrMany value;
  friend bool operator==(const ConditionalArgument&, const ConditionalArgument&) = default;
};
constexpr auto describe(Tag<ConditionalArgument>) {
  return record<ConditionalArgument>("ConditionalArgument", required("rules", &ConditionalArgument::rules),
                                     required("value", &ConditionalArgument::value));
}

struct Argument : std::variant<std::string, ConditionalArgument> {
  using variant::variant;
};
// Whatever is not a bare text must read as a `ConditionalArgument`, in its object or its array
// form.
constexpr auto describe(Tag<Argument>) {
  return untagged<Argument, std::string, ConditionalArgument>("Argument");
}

struct Arguments {
  std::vector<Argument> game;
  std::vector<Argument> jvm;
  friend bool operator==(const Arguments&, const Arguments&) = default;
};
// An absent list comes out empty, but null is refused, since a default covers absence alone.
constexpr auto describe(Tag<Arguments>) {
  return record<Arguments>("Arguments", defaulted("game", &Arguments::game),
                           defaulted("jvm", &Arguments::jvm));
}

// Shaped like an installer's profile, which is read from a held value.
struct SidedValue {
  std::string client;
  friend bool operator==(const SidedValue&, const SidedValue&) = default;
};
constexpr auto describe(Tag<SidedValue>) {
  return record<SidedValue>("SidedValue", required("client", &SidedValue::client));
}

struct Processor {
  std::string jar;
  std::vector<std::string> args;
  std::optional<std::vector<std::string>> sides;
  friend bool operator==(const Processor&, const Processor&) = default;
};
// `args` may be absent from an object, but `sides` comes after it and needs a place in an array,
// so the array form has three values, with null for no `sides`.
constexpr auto describe(Tag<Processor>) {
  return record<Processor>("Processor", required("jar", &Processor::jar), defaulted("args", &Processor::args),
                           optional("sides", &Processor::sides));
}

struct InstallProfile {
  std::optional<std::string> json;
  // Keys are free here, so `MAPPINGS` is data and not a field name; each value must still read as
  // a `SidedValue`.
  std::map<std::string, SidedValue> data;
  std::vector<Processor> processors;
  friend bool operator==(const InstallProfile&, const InstallProfile&) = default;
};
constexpr auto describe(Tag<InstallProfile>) {
  return record<InstallProfile>("InstallProfile", optional("json", &InstallProfile::json),
                                defaulted("data", &InstallProfile::data),
                                defaulted("processors", &InstallProfile::processors));
}

}  // namespace qm::json::testing
