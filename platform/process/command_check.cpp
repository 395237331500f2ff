/*
 * Checks the texts of a command first and its working folder second, each failure under its own
 * step, so a text that cannot be passed is reported even if the folder is missing too.
 */
#include "platform/process/command_check.hpp"

#include <algorithm>
#include <string_view>

namespace qm::platform {

namespace {

// Arguments and environment travel as C strings, so "a\0b" would arrive as "a".
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The child splits an entry at its first '=': the name A=B with value C would read as A with value
// B=C.
bool valid_env_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos && !holds_nul(name);
}

bool passable(const Command& command) {
  if (command.program.empty()) return false;
  if (std::ranges::any_of(command.program.native(), [](auto c) { return c == 0; })) return false;
  if (std::ranges::any_of(command.args, holds_nul)) return false;
  return std::ranges::all_of(command.extra_env, [](const auto& entry) {
    return valid_env_name(entry.first) && !holds_nul(entry.second);
  });
}

}  // namespace

std::optional<ProcessError> check_command(const Command& command) {
  if (!passable(command)) {
    return ProcessError{ProcessError::Step::start,
                        std::make_error_code(std::errc::invalid_argument)};
  }
  if (!command.working_dir) return std::nullopt;
  std::error_code error;
  if (std::filesystem::is_directory(*command.working_dir, error)) return std::nullopt;
  // A path that exists but is no folder leaves error clear, which would read as success.
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  return ProcessError{ProcessError::Step::working_dir, error};
}

}  // namespace qm::platform
