#pragma once
// A call's payload and the reading of its arguments by camelCase key, with the shell's refusal texts.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/json.hpp"
#include "desktop/dispatcher/channel.hpp"

namespace qm::desktop {

// The page sends its argument object as JSON text; the image upload sends raw bytes instead.
struct JsonPayload {
  std::string text;
};
struct BytesPayload {
  std::string bytes;
};
using Payload = std::variant<JsonPayload, BytesPayload>;

// The call's body taken whole, as the image upload takes it: the raw bytes, or none when the page
// sent JSON. The bytes belong to the call's payload.
struct RawBody {
  std::optional<std::string_view> bytes;
};

// A plain text made by the shell, without a code, answered before the command function runs.
struct Refusal {
  std::string text;
  bool operator==(const Refusal&) const = default;
};

// "Command {name} not found".
Refusal command_not_found(std::string_view name);
// "invalid args `{key}` for command `{command}`: {detail}".
Refusal invalid_args(std::string_view command, std::string_view key, std::string_view detail);
// A payload that is not JSON text at all: the JSON reader's text.
Refusal unreadable_payload(std::string_view command, const json::Error& error);

class CallArguments {
 public:
  // Parses a JSON payload once; a payload that is not an object offers no keys.
  static std::expected<CallArguments, Refusal> of(std::string_view command, const Payload& payload);

  // The key's value; a missing key is refused.
  template <class T>
  std::expected<T, Refusal> required(std::string_view key) const {
    auto found = lookup(key);
    if (!found) return std::unexpected(std::move(found).error());
    if (*found == nullptr) return std::unexpected(missing(key));
    return convert<T>(key, **found);
  }

  // A missing key and null both read as absent.
  template <class T>
  std::expected<std::optional<T>, Refusal> optional(std::string_view key) const {
    auto found = lookup(key);
    if (!found) return std::unexpected(std::move(found).error());
    if (*found == nullptr) return std::optional<T>();
    return convert<std::optional<T>>(key, **found);
  }

  RawBody raw_body() const { return RawBody{bytes_}; }

  const std::string& command() const { return command_; }

 private:
  CallArguments(std::string command, std::optional<json::Value> payload,
                std::optional<std::string_view> bytes = std::nullopt)
      : command_(std::move(command)), payload_(std::move(payload)), bytes_(bytes) {}

  // The key's value or nullptr when absent; refused outright for a bytes payload.
  std::expected<const json::Value*, Refusal> lookup(std::string_view key) const;
  Refusal missing(std::string_view key) const;

  // The value with its objects sorted, refused when one of them holds a key twice.
  std::expected<json::Value, Refusal> without_repeats(std::string_view key, const json::Value& value) const;

  template <class T>
  std::expected<T, Refusal> convert(std::string_view key, const json::Value& value) const {
    auto held = without_repeats(key, value);
    if (!held) return std::unexpected(std::move(held).error());
    T out{};
    if (auto done = json::Kind<T>::convert(*held, out); !done)
      return std::unexpected(invalid_args(command_, key, done.error().to_string()));
    return out;
  }

  std::string command_;
  std::optional<json::Value> payload_;  // in document order, repeated keys kept; none: bytes
  std::optional<std::string_view> bytes_;
};

}  // namespace qm::desktop
