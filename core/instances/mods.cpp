/*
 * Lists and switches an instance's mods purely through the file names in its mods folder; the name
 * is the only record of whether a mod is on. Listing turns each folder entry into a ModFile or
 * skips it, then sorts. Switching checks the id and the name before it builds a file path, then
 * renames between the two forms. Both sides speak of a mod by its name without the disabled
 * ending.
 */
#include "core/instances/mods.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/paths.hpp"
#include "core/text/lower_case.hpp"
#include "core/text/utf8.hpp"
#include "platform/file.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view jar_ending = ".jar";

// Parts that are not valid Unicode become U+FFFD.
std::string file_name_text(const fs::path& name) { return text::lossy(platform::path_utf8(name)); }

std::optional<ModFile> mod_of_entry(const fs::directory_entry& entry) {
  std::string name = file_name_text(entry.path().filename());
  const bool disabled = name.ends_with(disabled_ending);
  // "a.jar.disabled" becomes "a.jar" and counts as switched off, while "a.zip.disabled" becomes
  // "a.zip" and fails the next test.
  if (disabled) name.resize(name.size() - disabled_ending.size());
  if (!name.ends_with(jar_ending)) return std::nullopt;
  std::error_code ec;
  // A folder is no mod, whatever its name says (a link to one neither).
  if (entry.is_directory(ec)) return std::nullopt;
  const auto size = entry.file_size(ec);
  return ModFile{std::move(name), !disabled, ec ? 0 : static_cast<std::uint64_t>(size)};
}

std::expected<std::vector<ModFile>, CoreError> read_mods_folder(const fs::path& mods_dir) {
  std::error_code ec;
  fs::directory_iterator it(mods_dir, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::vector<ModFile>{};
  if (ec) return std::unexpected(io_error(mods_dir, ec));
  std::vector<ModFile> mods;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (auto mod = mod_of_entry(*it)) mods.push_back(*std::move(mod));
  }
  // A failed increment turns the iterator into the end iterator, so the loop just stops; without
  // this check a partial list would pass for a complete one.
  if (ec) return std::unexpected(io_error(mods_dir, ec));
  return mods;
}

void sort_by_lower_name(std::vector<ModFile>& mods) {
  std::vector<std::pair<std::string, ModFile>> keyed;
  keyed.reserve(mods.size());
  // The std::move is only a cast: the mod is moved inside emplace_back, after unicode_lower has
  // read its name.
  for (auto& mod : mods) keyed.emplace_back(text::unicode_lower(mod.file_name), std::move(mod));
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, ModFile>::first);
  mods.clear();
  for (auto& entry : keyed) mods.push_back(std::move(entry.second));
}

// One plain ".jar" name in the mods folder: no separator, drive or stream mark, no hidden name.
std::expected<void, CoreError> check_mod_file_name(std::string_view file_name) {
  // The name is expected in its switched-on form, so "a.jar.disabled" is refused even when that
  // file exists.
  if (file_name.ends_with(jar_ending) && !file_name.starts_with('.') && check_path_component(file_name)) return {};
  return std::unexpected(err::InvalidSetting{fmt::format("bad mod file: {}", file_name)});
}

std::expected<fs::path, CoreError> checked_mods_dir(const fs::path& data_dir, std::string_view instance_id) {
  // The id becomes part of the path, so it has to pass before the folder is derived from it.
  if (auto valid = check_instance_id(instance_id); !valid) return std::unexpected(std::move(valid).error());
  return instance_mods_dir(data_dir, instance_id);
}

// A dangling link counts as taken: renaming onto it would lose the link.
bool name_taken(const fs::path& path) {
  const auto kind = platform::entry_kind(path);
  // An entry whose kind cannot be read counts as taken too, so doubt blocks the rename.
  return !kind || *kind != platform::EntryKind::none;
}

std::expected<void, CoreError> switch_mod(const fs::path& mods_dir, std::string_view file_name, bool enabled) {
  const fs::path on = mods_dir / platform::utf8_path(file_name);
  const fs::path off = mods_dir / platform::utf8_path(fmt::format("{}{}", file_name, disabled_ending));
  // Switching "a.jar" on renames "a.jar.disabled" to "a.jar"; switching it off swaps the two
  // roles.
  const fs::path& source = enabled ? off : on;
  const fs::path& target = enabled ? on : off;
  std::error_code ec;
  // fs::exists follows links, so a source that is a dangling link counts as absent and stays as it
  // is.
  if (!fs::exists(source, ec) || ec) return {};
  // fs::rename can replace an existing file, so the target has to be tested before it.
  if (name_taken(target)) return std::unexpected(io_error(target, std::make_error_code(std::errc::file_exists)));
  fs::rename(source, target, ec);
  if (ec) return std::unexpected(io_error(target, ec));
  return {};
}

}  // namespace

std::expected<std::vector<ModFile>, CoreError> list_mods(const fs::path& data_dir, std::string_view instance_id) {
  auto mods_dir = checked_mods_dir(data_dir, instance_id);
  if (!mods_dir) return std::unexpected(std::move(mods_dir).error());
  auto mods = read_mods_folder(*mods_dir);
  if (mods) sort_by_lower_name(*mods);
  return mods;
}

std::expected<void, CoreError> set_mod_enabled(const fs::path& data_dir, std::string_view instance_id,
                                               std::string_view file_name, bool enabled) {
  auto mods_dir = checked_mods_dir(data_dir, instance_id);
  if (!mods_dir) return std::unexpected(std::move(mods_dir).error());
  if (auto valid = check_mod_file_name(file_name); !valid) return valid;
  return switch_mod(*mods_dir, file_name, enabled);
}

}  // namespace qm::core
