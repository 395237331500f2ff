/*
 * Defines an fsync that shadows the C library's and, while an FsyncLog exists, notes the path
 * behind the descriptor before making the real call. The override, the log's constructor and
 * destructor and its reader share one vector under one lock. The pointer to that vector doubles as
 * the on/off switch, so flushes outside a log's lifetime pass through unrecorded.
 */
#include "tests/support/fsync/fsync_log.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::mutex recording_lock;
std::vector<fs::path>* recording = nullptr;

fs::path path_of(int fd) {
  std::error_code ignored;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (real == nullptr) std::abort();
  {
    std::lock_guard guard(recording_lock);
    // An unreadable link gives an empty path, which is still recorded and is then left out by
    // flushed_below.
    if (recording != nullptr) recording->push_back(path_of(fd));
  }
  return real(fd);
}

namespace qm::test {

namespace {

std::vector<fs::path> flushed;

}  // namespace

FsyncLog::FsyncLog() {
  std::lock_guard guard(recording_lock);
  if (recording != nullptr) std::abort();
  flushed.clear();
  recording = &flushed;
}

FsyncLog::~FsyncLog() {
  std::lock_guard guard(recording_lock);
  recording = nullptr;
}

std::vector<std::string> FsyncLog::flushed_below(const fs::path& root) const {
  static const std::regex random_part(R"(\.[0-9a-f]{16}\.)");
  std::error_code ignored;
  const auto base = fs::weakly_canonical(root, ignored);
  std::lock_guard guard(recording_lock);
  std::vector<std::string> out;
  for (const auto& path : flushed) {
    const auto relative = path.lexically_relative(base);
    // For base /t, /t/a gives "a", while /u gives "../u" and is dropped.
    if (relative.empty() || *relative.begin() == "..") continue;
    out.push_back(std::regex_replace(relative.generic_string(), random_part, ".*."));
  }
  return out;
}

}  // namespace qm::test
