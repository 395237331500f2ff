#include "desktop/dispatcher/args.hpp"

#include <fmt/format.h>

namespace qm::desktop {

Refusal command_not_found(std::string_view name) {
  return Refusal{fmt::format("Command {} not found", name)};
}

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
    return CallArguments(std::string(command), std::nullopt, std::get<BytesPayload>(payload).bytes);
  }
  auto value = json::read_value(json_payload->text, json::KeyOrder::sorted);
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
  if (object == nullptr) return nullptr;
  return object->find(key);
}

Refusal CallArguments::missing(std::string_view key) const {
  return invalid_args(command_, key, fmt::format("command {} missing required key {}", command_, key));
}

}  // namespace qm::desktop
