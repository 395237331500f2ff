/*
 * Installs a modpack's files into an existing instance. What can be refused without the network is
 * settled first: the instance, its modpack binding, the loader, the old record and the file paths.
 * The plan made there carries both the transfers and the record of them, so the two agree on which
 * entries count. After the downloads, the old record is compared with the new one to clear
 * leftovers, and the metadata is written last.
 */
#include "core/modpack/install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "core/download/digest.hpp"
#include "core/download/download.hpp"
#include "core/fs.hpp"
#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"
#include "core/modpack/installed_files.hpp"
#include "core/modpack/manifest/rules.hpp"
#include "core/paths.hpp"
#include "core/text/lower_case.hpp"
#include "core/text/sha1.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

using Step = std::expected<void, CoreError>;

struct Plan {
  std::vector<DownloadItem> downloads;
  InstalledFiles record;
};

// The player's Windows file system ignores letter case: names equal under this key are one file.
std::string folded(std::string_view relative) { return text::unicode_lower(relative); }

fs::path switched_off(fs::path plain) {
  plain += disabled_ending;
  return plain;
}

// A path whose state cannot be read counts as absent.
bool is_present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

// A player who switched an optional file off or on keeps that choice; a new one starts as "default" says.
fs::path choose_target(const ManifestFile& file, const fs::path& plain) {
  // A required file goes to its plain name even when a switched-off form lies beside it.
  if (!file.optional) return plain;
  const fs::path off = switched_off(plain);
  // Plain is tested first, so it wins when both forms exist; the default counts only when neither
  // does, and a missing default means on.
  if (is_present(plain)) return plain;
  if (is_present(off)) return off;
  return file.default_on.value_or(true) ? plain : off;
}

// The key says where the entry lands, not what it lists: a switched-off optional "a.jar" and a
// required file listed as "a.jar" plus the ending share one target and must count as duplicates.
std::string target_key(const ManifestFile& file, const fs::path& target, const fs::path& plain) {
  return folded(target == plain ? file.path : file.path + std::string(disabled_ending));
}

std::expected<Plan, CoreError> plan_install(const Manifest& manifest, const fs::path& game_dir) {
  struct Entry {
    std::string key;
    const std::string* path;
    DownloadItem download;
  };
  std::vector<Entry> entries;
  for (const ManifestFile& file : manifest.files) {
    auto relative = safe_relative_path(file.path);
    if (!relative) return std::unexpected(std::move(relative).error());
    const fs::path plain = game_dir / *relative;
    const fs::path target = choose_target(file, plain);
    entries.push_back({target_key(file, target, plain), &file.path,
                       DownloadItem{file.url, target, ascii_lower(file.sha256), file.size}});
  }
  // One transfer per target: an earlier entry for a target listed again later is dropped, and only
  // the entry written is recorded.
  std::map<std::string, std::size_t> last_of;
  // Later indexes overwrite earlier ones: with required files "mods/A.jar" at 0 and "mods/a.jar"
  // at 1, the key "mods/a.jar" ends at 1, so the loop below skips 0 and keeps 1.
  for (std::size_t i = 0; i < entries.size(); ++i) last_of[entries[i].key] = i;
  Plan plan;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (last_of[entries[i].key] != i) continue;
    // The hash is copied into the record before the next line moves the download away.
    plan.record.files.insert_or_assign(*entries[i].path, entries[i].download.hash);
    plan.downloads.push_back(std::move(entries[i].download));
  }
  return plan;
}

Step download_files(const net::HttpClient& client, std::vector<DownloadItem> downloads, std::uint64_t concurrency,
                    EventChannel& events) {
  auto options = new_download_options(client);
  options.parallel = static_cast<std::size_t>(std::max<std::uint64_t>(concurrency, 1));
  return download_all(std::move(downloads), options, [&events](const DownloadProgress& progress) {
    send_game_event(events, game_event::Install{stage::Files{.total_files = progress.total_files,
                                                             .done_files = progress.done_files,
                                                             .total_bytes = progress.total_bytes,
                                                             .done_bytes = progress.done_bytes}});
  });
}

// Both forms of every path the new manifest lists, folded: none of them is ever stale.
std::set<std::string> protected_names(const InstalledFiles& record) {
  std::set<std::string> names;
  for (const auto& [path, hash] : record.files) {
    names.insert(folded(path));
    names.insert(folded(path + std::string(disabled_ending)));
  }
  return names;
}

// Deleted only while it still holds what the previous install put there.
Step remove_if_unchanged(const fs::path& file, const std::string& recorded_hash) {
  auto unchanged = file_matches_hash(file, recorded_hash);
  if (!unchanged) return std::unexpected(std::move(unchanged).error());
  if (!*unchanged) return {};
  std::error_code ec;
  // Removing a file that is already gone sets no error, so only a real failure to delete stops the
  // install.
  fs::remove(file, ec);
  if (ec) return std::unexpected(io_error(file, ec));
  return {};
}

// Names are compared folded because the downloads are already in place: with "mods/Old.jar"
// recorded and "mods/old.jar" now listed, an exact comparison would call the old name stale and,
// if the content is the same, delete the file just written.
Step remove_stale_files(const InstalledFiles& previous, const InstalledFiles& next, const fs::path& game_dir) {
  const auto kept = protected_names(next);
  for (const auto& [path, hash] : previous.files) {
    auto relative = safe_relative_path(path);
    // A recorded path that fails the check is skipped, so it does not block the install.
    if (!relative) continue;
    const fs::path plain = game_dir / *relative;
    if (!kept.contains(folded(path))) {
      if (auto removed = remove_if_unchanged(plain, hash); !removed) return removed;
    }
    // Tested apart from the plain name because the answers can differ: if the new manifest lists
    // only "a.jar" plus the ending, "a.jar" is stale while its switched-off form is kept.
    if (!kept.contains(folded(path + std::string(disabled_ending)))) {
      if (auto removed = remove_if_unchanged(switched_off(plain), hash); !removed) return removed;
    }
  }
  return {};
}

// An instance without a modpack accepts any manifest and is bound by the install; a bound one
// accepts only the same slug, byte for byte.
Step check_binding(const Instance& instance, const Manifest& manifest) {
  if (instance.modpack && instance.modpack->slug != manifest.modpack) {
    return std::unexpected(err::ManifestRejected{other_modpack_reason(instance.modpack->slug, manifest.modpack)});
  }
  return {};
}

}  // namespace

std::string other_modpack_reason(std::string_view held, std::string_view offered) {
  return fmt::format("instance holds modpack {}, not {}", held, offered);
}

std::expected<Instance, CoreError> install_modpack_files(const net::HttpClient& client, const fs::path& data_dir,
                                                         std::string_view instance_id, const Manifest& manifest,
                                                         std::uint64_t concurrency, EventChannel& events) {
  auto instance = read_instance(data_dir, instance_id);
  if (!instance) return instance;
  if (auto bound = check_binding(*instance, manifest); !bound) return std::unexpected(std::move(bound).error());
  // Resolved before the transfers, so that an unknown kind or a missing version costs no download.
  auto loader = loader_from_manifest(manifest.loader);
  if (!loader) return std::unexpected(std::move(loader).error());

  const fs::path game_dir = instance_game_dir(data_dir, instance->id);
  auto record_path = installed_files_path(data_dir, instance->id);
  if (!record_path) return std::unexpected(std::move(record_path).error());
  auto previous = read_installed_files(*record_path);
  if (!previous) return std::unexpected(std::move(previous).error());
  auto plan = plan_install(manifest, game_dir);
  if (!plan) return std::unexpected(std::move(plan).error());

  if (auto done = download_files(client, std::move(plan->downloads), concurrency, events); !done) {
    return std::unexpected(std::move(done).error());
  }
  // Waits for all downloads: if one fails, no leftover of the old version has been removed yet.
  if (auto removed = remove_stale_files(*previous, plan->record, game_dir); !removed) {
    return std::unexpected(std::move(removed).error());
  }
  // Written only after the removal: if that stops halfway, the old record still names the
  // leftovers and the next install can finish the job.
  if (auto recorded = replace_file(*record_path, serialize_installed_files(plan->record), Durability::flushed); !recorded) {
    return std::unexpected(std::move(recorded).error());
  }
  return update_instance(data_dir, instance->id, [&](Instance& current) -> std::expected<void, CoreError> {
    // The earlier check saw the instance as it was before the transfers, so it is repeated on the
    // one about to be changed.
    if (auto bound = check_binding(current, manifest); !bound) return bound;
    current.version = manifest.minecraft;
    current.loader = *loader;
    current.modpack = ModpackRef{manifest.modpack, manifest.version};
    return {};
  });
}

}  // namespace qm::core
