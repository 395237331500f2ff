#pragma once
// Start-up steps of the executable that need no window: clearing what a portable self-update left
// beside the executable.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace qm::desktop {

// The names under which a portable self-update moves the running executable aside and writes the
// new one: its extension replaced by "exe.old" and "exe.new" (X.exe gives X.exe.old, X.exe.new).
struct UpdateLeftovers {
  std::filesystem::path old_file;
  std::filesystem::path new_file;
};

UpdateLeftovers update_leftovers(const std::filesystem::path& executable);

// Called between rounds; one second in the launcher.
using Pause = std::function<void()>;
void pause_one_second();

inline constexpr int cleanup_rounds = 10;

// The clean-up thread's body: up to 10 rounds of deleting both files ("exe.old" first, failures
// ignored), ending as soon as neither exists, each round that leaves one behind followed by a pause.
void remove_update_leftovers(UpdateLeftovers leftovers, const Pause& pause = pause_one_second);

enum class Cleanup : std::uint8_t { not_needed, started };

// When a leftover exists, starts remove_update_leftovers on a thread that nobody waits for. Fails
// with the system's text when the thread cannot be started.
std::expected<Cleanup, std::string> start_update_cleanup(const std::filesystem::path& executable,
                                                         Pause pause = pause_one_second);

}  // namespace qm::desktop
