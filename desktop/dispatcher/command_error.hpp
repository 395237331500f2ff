#pragma once
// The {code, message} in which every failure of a command reaches the UI, made at the command's edge.
#include <expected>
#include <string>
#include <string_view>

#include "api/client/error.hpp"
#include "core/error.hpp"
#include "core/json/value.hpp"

namespace qm::desktop {

struct CommandError {
  std::string code;     // lower-case words joined by "_", looked up by the UI
  std::string message;  // shown when the UI has no text of its own for the code

  bool operator==(const CommandError&) const = default;
};

template <class T>
using CommandResult = std::expected<T, CommandError>;

// The core error's message, with the code its variant maps to ("disk", "corrupt", "offline", ...).
CommandError command_error_from_core(core::CoreError error);
// "signed_out", "network" or the API answer's own code and message; the status is dropped.
CommandError command_error_from_api(api::ApiError error);
// A command's own refusal: code "launcher".
CommandError launcher_error(std::string_view message);
// The opener could not hand an address to the browser: code "launcher" with the opener's text.
CommandError browser_error(std::string_view reason);

// {"code", "message"}: an object ordered by key, so "code" comes first.
json::Value command_error_to_json(CommandError error);
std::string command_error_text(const CommandError& error);

}  // namespace qm::desktop
