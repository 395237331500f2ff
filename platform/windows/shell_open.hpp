#pragma once
// The Windows opener with the shell call passed in, so tests see what would reach the shell.
#include <windows.h>

#include <shellapi.h>

#include <expected>
#include <functional>
#include <string_view>

#include "platform/opener.hpp"

namespace qm::platform {

// Stands for ShellExecuteExW: false with the reason left in GetLastError.
using ShellExecute = std::function<bool(SHELLEXECUTEINFOW&)>;

std::expected<void, OpenError> open_with_shell(std::string_view url, const ShellExecute& execute);

}  // namespace qm::platform
