#include "desktop/startup.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace qm::desktop {

namespace fs = std::filesystem;

namespace {

bool is_there(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool any_left(const UpdateLeftovers& leftovers) { return is_there(leftovers.old_file) || is_there(leftovers.new_file); }

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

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
    std::thread(remove_update_leftovers, std::move(leftovers), std::move(pause)).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return Cleanup::started;
}

// std::thread cannot choose its stack size; POSIX threads can (this is the Linux build's code).
bool run_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread{};
  const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_work, &work) == 0;
  pthread_attr_destroy(&attributes);
  if (created) pthread_join(thread, nullptr);
  return created;
}

}  // namespace qm::desktop
