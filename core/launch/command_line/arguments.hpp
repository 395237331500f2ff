#pragma once
// The argument lists of a version document turned into the texts of one game start: rules
// decided for the platform, placeholders filled, and what cannot be filled left out.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/arguments.hpp"
#include "core/launch/command_line/placeholders.hpp"
#include "platform/system.hpp"

namespace qm::core {

// Texts that reach the game together or not at all: one plain argument, or the whole value of a
// conditional one.
struct ArgumentGroup {
  std::vector<std::string> texts;  // with their placeholders
  bool conditional = false;

  bool operator==(const ArgumentGroup&) const = default;
};

// The plain arguments and the conditional ones whose rules allow them, in document order.
std::vector<ArgumentGroup> select_arguments(std::span<const Argument> arguments,
                                            const platform::Platform& platform);

// The game argument line of older documents, split at white space before anything is filled,
// so a value with spaces (a path) stays one argument.
std::vector<ArgumentGroup> split_argument_line(std::string_view line);

// What launchers add to the JVM themselves when a document has only an argument line: the same
// texts that newer documents list.
std::vector<Argument> legacy_jvm_arguments();

// The filled texts. A group with a placeholder that has no value is left out and logged: a
// conditional group whole (its option and value belong together), a plain text together with
// the plain option name just before it ("--name", "-cp"), which would otherwise take the next
// argument as its value.
std::vector<std::string> fill_arguments(std::span<const ArgumentGroup> groups,
                                        const PlaceholderValues& values);

}  // namespace qm::core
