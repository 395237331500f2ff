/*
 * Reads a call's arguments out of its payload and words the refusals for whatever cannot be read.
 * CallArguments::of parses the JSON once; each argument then goes through lookup, which finds its
 * key, and without_repeats, which checks the value before it is converted. Failures travel back as
 * Refusal values, so the command function does not run on partly read arguments.
 */
#include "desktop/dispatcher/args.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace qm::desktop {

namespace {

// The first key that an object holds twice, at any depth.
std::optional<std::string_view> repeated_key(const json::Value& value) {
  if (const auto* items = value.get<json::Array>()) {
    for (const auto& item : *items) {
      if (auto repeated = repeated_key(item)) return repeated;
    }
    return std::nullopt;
  }
  const auto* object = value.get<json::Object>();
  if (object == nullptr) return std::nullopt;
  // The set holds views of the keys inside the value, so it costs no string copies; the returned
  // view likewise lives only as long as the value.
  std::unordered_set<std::string_view> seen;
  for (const auto& member : object->members()) {
    if (!seen.insert(member.key).second) return member.key;
  }
  // Nested values are searched only after this object's own keys, so
  // {"a":{"b":1,"b":2},"c":1,"c":2} reports "c", not "b".
  for (const auto& member : object->members()) {
    if (auto repeated = repeated_key(member.value)) return repeated;
  }
  return std::nullopt;
}

Refusal repeated(std::string_view command, std::string_view argument, std::string_view key) {
  return invalid_args(command, argument, json::duplicate_field(key).to_string());
}

}  // namespace

Refusal command_not_found(std::string_view name) {
  return Refusal{fmt::format("Command {} not found", name)};
}

// The text prints the key before the command, the reverse of the parameter order; both are string
// views, so a swapped call would compile.
Refusal invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  return Refusal{fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail)};
}

Refusal unreadable_payload(std::string_view command, const json::Error& error) {
  return Refusal{fmt::format("invalid args for command `{}`: {}", command, error.to_string())};
}

std::expected<CallArguments, Refusal> CallArguments::of(std::string_view command,
                                                        const Payload& payload) {
  const auto* json_payload = std::get_if<JsonPayload>(&payload);
  if (json_payload == nullptr) {
    // Only a view of the bytes is kept, so the payload has to outlive the CallArguments.
    return CallArguments(std::string(command), std::nullopt, std::get<BytesPayload>(payload).bytes);
  }
  // Document order keeps a repeated key, so that reading the argument can refuse it.
  auto value = json::read_value(json_payload->text, json::KeyOrder::document);
  if (!value) return std::unexpected(unreadable_payload(command, value.error()));
  return CallArguments(std::string(command), std::move(*value));
}

std::expected<const json::Value*, Refusal> CallArguments::lookup(std::string_view key) const {
  if (!payload_) {
    return std::unexpected(invalid_args(
        command_, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command_, key)));
  }
  const auto* object = payload_->get<json::Object>();
  // A payload such as a bare number has no keys: a required argument is then reported missing and
  // an optional one reads as absent.
  if (object == nullptr) return nullptr;
  const json::Value* found = nullptr;
  // The scan goes on past the first match to catch a second, so {"id":1,"id":2} is refused when
  // "id" is read. A repeated top-level key that no argument asks for goes unnoticed.
  for (const auto& member : object->members()) {
    if (member.key != key) continue;
    if (found != nullptr) return std::unexpected(repeated(command_, key, key));
    found = &member.value;
  }
  return found;
}

std::expected<json::Value, Refusal> CallArguments::without_repeats(std::string_view key,
                                                                   const json::Value& value) const {
  // Searches inside the argument's value, which lookup does not do. It has to look at the
  // document-order form, where repeats are still present, before the sorted copy is made.
  if (auto twice = repeated_key(value)) return std::unexpected(repeated(command_, key, *twice));
  return json::sorted(value);
}

Refusal CallArguments::missing(std::string_view key) const {
  return invalid_args(command_, key, fmt::format("command {} missing required key {}", command_, key));
}

}  // namespace qm::desktop
