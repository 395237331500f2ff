/*
 * Reads, checks and replaces the settings file. load_settings takes no lock, while store_settings
 * and update_settings hold store_mutex around their file work and write only what check_limits
 * accepts. The two differ on a file that does not load: store_settings has keep_unreadable_file
 * move it aside and then writes a new one, while update_settings returns the error. load_settings
 * does not run check_limits itself, so an edited file can fail the limits at the next update.
 */
#include "core/settings.hpp"

#include <array>
#include <mutex>

#include "core/fs.hpp"
#include "core/paths.hpp"
#include "core/text/utf8.hpp"
#include "platform/file.hpp"

namespace qm::core {

namespace {

constexpr std::string_view proxy_message =
    "proxy must look like http://127.0.0.1:7890 or socks5://127.0.0.1:1080";

// The prefix must be given in lower case, because only the text's letters are folded before the
// comparison.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

bool proxy_address_acceptable(std::string_view typed) {
  const auto address = text::trim_whitespace(typed);
  static constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "socks5://",
                                                              "socks5h://"};
  bool scheme_ok = false;
  for (auto scheme : schemes) {
    if (starts_with_ascii_nocase(address, scheme) && address.size() > scheme.size()) scheme_ok = true;
  }
  return scheme_ok && !text::contains_whitespace(address) && net::check_proxy_address(address).has_value();
}

std::expected<void, CoreError> check_limits(const Settings& s) {
  // An empty nickname means none is set, so it skips the length rule that would refuse it.
  if (!s.nickname.empty()) {
    if (auto ok = validate_nickname(s.nickname); !ok) return ok;
  }
  if (s.memory_mb < min_memory_mb || s.memory_mb > max_memory_mb) {
    return std::unexpected(err::InvalidSetting{
        fmt::format("memory must be {}\u2013{} MiB", min_memory_mb, max_memory_mb)});
  }
  if (s.concurrency < 1 || s.concurrency > 32) {
    return std::unexpected(err::InvalidSetting{"parallel downloads must be 1\u201332"});
  }
  // The address counts only in manual mode; in the other modes a half-typed one can still be
  // stored.
  if (s.proxy_mode == net::ProxyMode::manual && !proxy_address_acceptable(s.proxy_url)) {
    return std::unexpected(err::InvalidSetting{std::string(proxy_message)});
  }
  return {};
}

// Windows editors start a UTF-8 file with one.
std::string_view without_byte_order_mark(std::string_view bytes) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (bytes.starts_with(mark)) bytes.remove_prefix(mark.size());
  return bytes;
}

// A file that no longer reads is moved aside rather than overwritten, so the user can still recover it.
std::expected<void, CoreError> keep_unreadable_file(const std::filesystem::path& data_dir) {
  // A missing file loads as defaults and so returns here too; only a failed read or parse leads to
  // the rename. The caller already holds store_mutex, which works because load_settings does not
  // lock it.
  if (load_settings(data_dir)) return {};
  const auto target = settings_path(data_dir);
  auto kept = target;
  // This appends to the file name itself, where /= would name an entry inside "settings.json".
  kept += ".bad";
  // rename replaces an older kept file by itself, but not a kept folder (a folder once named
  // settings.json); a link there goes as a link, never emptying what it names.
  if (const auto kind = platform::entry_kind(kept);
      kind && (*kind == platform::EntryKind::folder || *kind == platform::EntryKind::link)) {
    if (const auto error = platform::remove_tree(kept)) return std::unexpected(io_error(kept, error));
  }
  return rename_over(target, kept);
}

}  // namespace

std::expected<void, CoreError> validate_nickname(std::string_view nickname) {
  const auto length = text::count_scalars(nickname);
  if (length < 3 || length > 16) {
    return std::unexpected(err::InvalidNickname{fmt::format("length must be 3\u201316, got {}", length)});
  }
  for (auto rest = nickname; !rest.empty();) {
    const auto scalar = text::front_scalar(rest);
    // A malformed byte is taken alone and shown as U+FFFD, so the message never carries broken
    // UTF-8.
    const auto bytes = scalar ? scalar->bytes : rest.substr(0, 1);
    const auto c = scalar ? scalar->value : char32_t{0xFFFD};
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) {
      return std::unexpected(err::InvalidNickname{
          fmt::format("character '{}' is not allowed", scalar ? bytes : std::string_view("\uFFFD"))});
    }
    rest.remove_prefix(bytes.size());
  }
  return {};
}

std::string settings_json(const Settings& settings) { return json::to_json(settings, json::Style::pretty); }

std::expected<Settings, CoreError> load_settings(const std::filesystem::path& data_dir) {
  const auto path = settings_path(data_dir);
  auto bytes = read_file_if_exists(path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The outer result holds a read failure, the inner one is empty when there is no file; only the
  // second gives defaults.
  if (!*bytes) return Settings{};
  auto settings = json::read<Settings>(without_byte_order_mark(**bytes));
  if (!settings) return std::unexpected(err::Json{settings.error().to_string()});
  return *std::move(settings);
}

namespace {

// Stores from two workers replace the file one after the other, in the order they took the lock.
std::mutex store_mutex;

}  // namespace

std::expected<void, CoreError> store_settings(const std::filesystem::path& data_dir, const Settings& settings) {
  if (auto ok = check_limits(settings); !ok) return ok;
  // Held from the check of the old file to the end of the replacement, so no other store or update
  // can slip between moving the old file aside and writing the new one.
  std::lock_guard lock(store_mutex);
  if (auto kept = keep_unreadable_file(data_dir); !kept) return kept;
  return replace_file(settings_path(data_dir), settings_json(settings), Durability::flushed);
}

std::expected<void, CoreError> update_settings(const std::filesystem::path& data_dir,
                                               const std::function<bool(Settings&)>& change) {
  // The mutex is not recursive and stays locked while `change` runs, so `change` must not call
  // store_settings or update_settings.
  std::lock_guard lock(store_mutex);
  auto settings = load_settings(data_dir);
  if (!settings) return std::unexpected(std::move(settings).error());
  // Returning false drops whatever edits were made to the local copy, and the limits are not
  // checked.
  if (!change(*settings)) return {};
  if (auto ok = check_limits(*settings); !ok) return ok;
  return replace_file(settings_path(data_dir), settings_json(*settings), Durability::flushed);
}

}  // namespace qm::core
