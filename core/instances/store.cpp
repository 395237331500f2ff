/*
 * Keeps instances on disk, one folder with a JSON file for each, and reads them back singly or as
 * a sorted list. Both ways of reading pass through parse_instance_in, which sets the id from the
 * folder, and write_instance picks its folder from that id, so a read followed by a write comes
 * back to the same place. Creation checks the name and versions, claims a folder, writes the file
 * and then adds the mods folder. No state is held in memory: the file system alone decides which
 * ids are taken.
 */
#include "core/instances/store.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/text/lower_case.hpp"
#include "core/log/log.hpp"
#include "core/text/utf8.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "qm_core::instances";
constexpr std::string_view instance_file = "instance.json";

std::expected<Instance, CoreError> parse_instance(std::string_view bytes) {
  auto instance = json::read<Instance>(bytes);
  if (!instance) return std::unexpected(err::Json{instance.error().to_string()});
  return *std::move(instance);
}

// The folder is the instance's id, whatever its file claims, so a copied folder never writes into,
// starts or keeps the play time of the one it was copied from.
std::expected<Instance, CoreError> parse_instance_in(std::string_view bytes, std::string_view id) {
  auto instance = parse_instance(bytes);
  if (instance) instance->id = std::string(id);
  return instance;
}

// Left out quietly when its name is no instance id or its file cannot be read, as the shared
// "vanilla" folder.
std::optional<Instance> scan_entry(const fs::path& folder) {
  const std::string id = platform::path_utf8(folder.filename());
  if (!is_instance_id(id)) return std::nullopt;
  auto bytes = read_file_if_exists(folder / instance_file);
  // The outer result tells of a failed read, the inner one of a missing file. Here both mean the
  // folder is passed over, while read_instance reports each as an error.
  if (!bytes || !*bytes) return std::nullopt;
  auto instance = parse_instance_in(**bytes, id);
  if (!instance) {
    log::warn(log_target, "skipping broken instance",
              {{"folder", platform::path_utf8(folder)}, {"error", instance.error().message()}});
    return std::nullopt;
  }
  return *std::move(instance);
}

// Computed once per instance, so the name is lower-cased once and not again at each comparison.
struct ScanOrderKey {
  bool never_played;
  std::uint64_t last_played;
  std::string lower_name;
};

// Play times 200, 100 and none sort in that order. The flag is compared before the time, so a
// stored time of 0 still comes ahead of an instance with no time, whose key also holds 0.
bool played_first(const ScanOrderKey& a, const ScanOrderKey& b) {
  if (a.never_played != b.never_played) return !a.never_played;
  if (a.last_played != b.last_played) return a.last_played > b.last_played;
  return a.lower_name < b.lower_name;
}

void sort_for_scan(std::vector<Instance>& instances) {
  std::vector<std::pair<ScanOrderKey, Instance>> keyed;
  keyed.reserve(instances.size());
  for (auto& instance : instances) {
    // The key must be built before the next line moves the instance away, since it reads the name
    // and play time from it.
    ScanOrderKey key{!instance.last_played, instance.last_played.value_or(0), text::unicode_lower(instance.name)};
    keyed.emplace_back(std::move(key), std::move(instance));
  }
  // Stable, so instances with the same time and the same lower-cased name keep the order they came
  // in.
  std::ranges::stable_sort(keyed, played_first, &std::pair<ScanOrderKey, Instance>::first);
  instances.clear();
  for (auto& entry : keyed) instances.push_back(std::move(entry.second));
}

// Creating the folder claims the id, so two creations at once cannot both take it.
std::expected<std::string, CoreError> claim_free_id(const fs::path& data_dir, const std::string& base) {
  const fs::path root = instances_dir(data_dir);
  if (auto made = create_folders(root); !made) return std::unexpected(std::move(made).error());
  std::error_code ec;
  // When the folders "pack" and "pack-2" exist, base "pack" goes through both and ends with
  // "pack-3". The first try carries no suffix.
  for (std::uint64_t suffix = 1;; ++suffix) {
    std::string id = suffix == 1 ? base : fmt::format("{}-{}", base, suffix);
    // A name such as "Vanilla" gives the name of the shared folder, which is no instance id.
    if (!is_instance_id(id)) continue;
    const fs::path folder = root / platform::utf8_path(id);
    const bool created = fs::create_directory(folder, ec);
    if (created) return id;
    // An existing folder gives false without an error, and file_exists means something else holds
    // the name. Both go on to the next suffix; any other error would repeat for each suffix, so it
    // ends the search.
    if (ec && ec != std::errc::file_exists) return std::unexpected(io_error(folder, ec));
  }
}

std::uint64_t unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // Whole seconds, the fraction dropped.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

std::expected<Instance, CoreError> read_instance(const fs::path& data_dir, std::string_view id) {
  auto folder = instance_dir(data_dir, id);
  if (!folder) return std::unexpected(std::move(folder).error());
  const fs::path path = *folder / instance_file;
  auto bytes = read_file_if_exists(path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The missing file arrives as an empty optional without an error code, so one is made here to
  // give callers the same Io error with the path.
  if (!*bytes) return std::unexpected(io_error(path, std::make_error_code(std::errc::no_such_file_or_directory)));
  return parse_instance_in(**bytes, id);
}

std::expected<void, CoreError> write_instance(const fs::path& data_dir, const Instance& instance) {
  auto folder = instance_dir(data_dir, instance.id);
  if (!folder) return std::unexpected(std::move(folder).error());
  const fs::path target = *folder / instance_file;
  return replace_file(target, instance_file_text(instance), Durability::flushed);
}

std::expected<std::vector<Instance>, CoreError> scan_instances(const fs::path& data_dir) {
  const fs::path root = instances_dir(data_dir);
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::vector<Instance>{};
  if (ec) return std::unexpected(io_error(root, ec));
  std::vector<Instance> instances;
  // A failed increment turns the iterator into the end iterator, so the loop stops as if the
  // folder were finished. Only the check of ec after it tells the two apart and keeps a partial
  // list from being returned as complete.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (auto instance = scan_entry(it->path())) instances.push_back(*std::move(instance));
  }
  if (ec) return std::unexpected(io_error(root, ec));
  sort_for_scan(instances);
  return instances;
}

std::expected<Instance, CoreError> create_instance_on_disk(const fs::path& data_dir, std::string_view name,
                                                           std::string_view version, Loader loader,
                                                           std::optional<ModpackRef> modpack) {
  // The checks that can refuse the input all come before claim_free_id, so a refused name or
  // version leaves no folder behind.
  auto trimmed_name = validate_instance_name(name);
  if (!trimmed_name) return std::unexpected(std::move(trimmed_name).error());
  // Both versions name folders and files once the instance is installed.
  const auto trimmed_version = text::trim_whitespace(version);
  if (!is_plain_version(trimmed_version)) {
    return std::unexpected(err::UnknownVersion{text::shortened(version, max_version_length)});
  }
  // Vanilla is let through first because it is the one loader whose version is not checked.
  if (!std::holds_alternative<loader::Vanilla>(loader) && !is_plain_version(loader_version(loader))) {
    return std::unexpected(bad_loader_version(loader_version(loader)));
  }

  // The id is derived from the trimmed name here, before that name is moved into the instance
  // below.
  auto id = claim_free_id(data_dir, instance_id_from_name(*trimmed_name));
  if (!id) return std::unexpected(std::move(id).error());
  Instance instance{.id = *std::move(id),
                    .name = *std::move(trimmed_name),
                    .version = std::string(trimmed_version),
                    .loader = std::move(loader),
                    .created_at = unix_now(),
                    .modpack = std::move(modpack)};
  // Until this file is in place, scan_instances passes over the claimed folder, as it does any
  // folder without one.
  if (auto written = write_instance(data_dir, instance); !written) return std::unexpected(std::move(written).error());
  if (auto made = create_folders(instance_mods_dir(data_dir, instance.id)); !made) {
    return std::unexpected(std::move(made).error());
  }
  return instance;
}

}  // namespace qm::core
