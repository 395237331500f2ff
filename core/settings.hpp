#pragma once
// The user's launcher settings, "settings.json" in the data folder. Nothing is cached: every user
// reads the file afresh, and every change replaces it whole after the limits are checked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json/json.hpp"
#include "core/net/http.hpp"

namespace qm::net {
constexpr auto describe(json::Tag<ProxyMode>) {
  return json::enumeration<ProxyMode>(
      {{"system", ProxyMode::system}, {"off", ProxyMode::off}, {"manual", ProxyMode::manual}});
}
}  // namespace qm::net

namespace qm::core {

inline constexpr std::uint32_t min_memory_mb = 1024;
inline constexpr std::uint32_t max_memory_mb = 32768;

struct Settings {
  std::string nickname;  // empty: not set
  std::uint32_t memory_mb = 4096;
  std::uint64_t concurrency = 8;
  std::optional<std::string> last_version;
  net::ProxyMode proxy_mode = net::ProxyMode::system;
  std::string proxy_url;  // as typed, not trimmed

  bool operator==(const Settings&) const = default;
};

constexpr auto describe(json::Tag<Settings>) {
  return json::record<Settings>(
      "Settings", json::defaulted("nickname", &Settings::nickname),
      json::defaulted("memoryMb", &Settings::memory_mb, [] { return std::uint32_t{4096}; }),
      json::defaulted("concurrency", &Settings::concurrency, [] { return std::uint64_t{8}; }),
      json::defaulted("lastVersion", &Settings::last_version),
      json::defaulted("proxyMode", &Settings::proxy_mode, [] { return net::ProxyMode::system; }),
      json::defaulted("proxyUrl", &Settings::proxy_url));
}

// The defaults when the file is missing; Io for any other read failure, Json for a bad document.
// A leading UTF-8 byte order mark is skipped.
std::expected<Settings, CoreError> load_settings(const std::filesystem::path& data_dir);

// Checks the limits, then replaces the file through a temporary file of its own. A refused call writes nothing.
// A current file that load_settings refuses is first renamed to "settings.json.bad", replacing an older one.
std::expected<void, CoreError> store_settings(const std::filesystem::path& data_dir, const Settings& settings);

// Reads the file, lets `change` edit it and writes it back, all under the lock of store_settings, so
// that the file is parsed once and no store comes between the read and the write. `change` returns
// false to leave the file as it is. A file that does not read is an error and stays untouched.
std::expected<void, CoreError> update_settings(const std::filesystem::path& data_dir,
                                               const std::function<bool(Settings&)>& change);

// 3 to 16 characters, each an ASCII letter, digit or "_".
std::expected<void, CoreError> validate_nickname(std::string_view nickname);

// The settings as "settings.json" holds them: pretty, six keys, no final line break.
std::string settings_json(const Settings& settings);

}  // namespace qm::core
