/*
 * Finds the files that an update left beside the executable and deletes them in the background.
 * The starter checks for them first and creates a thread only if one exists. That thread retries
 * with pauses, since a deletion can fail at first.
 */
#include "desktop/startup.hpp"

#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace qm::desktop {

namespace fs = std::filesystem;

namespace {

// The error_code overload does not throw; a path that cannot be examined counts as absent.
bool is_there(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool any_left(const UpdateLeftovers& leftovers) { return is_there(leftovers.old_file) || is_there(leftovers.new_file); }

}  // namespace

UpdateLeftovers update_leftovers(const fs::path& executable) {
  return {fs::path(executable).replace_extension("exe.old"), fs::path(executable).replace_extension("exe.new")};
}

void pause_one_second() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

void remove_update_leftovers(UpdateLeftovers leftovers, const Pause& pause) {
  for (int round = 0; round < cleanup_rounds; ++round) {
    std::error_code ignored;
    fs::remove(leftovers.old_file, ignored);
    fs::remove(leftovers.new_file, ignored);
    if (!any_left(leftovers)) return;
    pause();
  }
}

std::expected<Cleanup, std::string> start_update_cleanup(const fs::path& executable, Pause pause) {
  auto leftovers = update_leftovers(executable);
  if (!any_left(leftovers)) return Cleanup::not_needed;
  try {
    // The detached thread owns its copies of the paths and the pause, so it needs nothing of the
    // caller's.
    std::thread(remove_update_leftovers, std::move(leftovers), std::move(pause)).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return Cleanup::started;
}

}  // namespace qm::desktop
