/*
 * Finds the user's folders from the environment, with the account's password entry as the last
 * resort. A data folder is its XDG variable when that is absolute, else a fixed suffix below
 * home_dir. Without a usable home the result is nullopt.
 */
#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qm::platform {

namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // The base-directory rules ignore a relative value as if it were unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> account_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit: 16384 bytes become 32768 and so on. Another result ends
  // the loop.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // found is null for a failed lookup and for an unknown user alike. pw_dir points into buffer, so
  // it is copied into a path before returning.
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

// With XDG_CACHE_HOME=cache and HOME=/home/u, the relative value is passed over and local_data_dir
// gives /home/u/.cache.
std::optional<std::filesystem::path> env_or_home(const char* name, const char* below_home) {
  if (auto dir = absolute_env(name)) return dir;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / below_home;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  return account_home();
}

std::optional<std::filesystem::path> roaming_data_dir() {
  return env_or_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> local_data_dir() {
  return env_or_home("XDG_CACHE_HOME", ".cache");
}

std::expected<std::filesystem::path, std::error_code> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error);
  return path;
}

}  // namespace qm::platform
