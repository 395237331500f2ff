#pragma once
// Texts that processors hand back: the main class in a jar manifest and the end of standard error.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::core {

// Lines without their "\n" or "\r\n"; a final line end makes no empty last line.
std::vector<std::string> split_lines(std::string_view text);

// The rest of the first line that begins with "Main-Class:" (exactly, at the line's start),
// white space trimmed; continuation lines are not joined.
std::optional<std::string> manifest_main_class(std::string_view manifest);

// The last five lines of a child's standard error, in their order, joined with " | ".
std::string stderr_tail(std::string_view err);

}  // namespace qm::core
