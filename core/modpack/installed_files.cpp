/*
 * Locates, reads and formats the record of installed files. Formatting only yields text; the
 * installer writes it to the located path once its file changes are done.
 */
#include "core/modpack/installed_files.hpp"

#include "core/fs.hpp"
#include "core/paths.hpp"

namespace qm::core {

std::expected<std::filesystem::path, CoreError> installed_files_path(const std::filesystem::path& data_dir,
                                                                     std::string_view instance_id) {
  auto folder = instance_dir(data_dir, instance_id);
  if (!folder) return std::unexpected(std::move(folder).error());
  return *folder / installed_files_name;
}

std::expected<InstalledFiles, CoreError> read_installed_files(const std::filesystem::path& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The outer result holds a read failure, the inner optional a missing file; an instance without
  // a record thus reads as having nothing to remove.
  if (!*bytes) return InstalledFiles{};
  auto record = json::read<InstalledFiles>(**bytes);
  if (!record) return std::unexpected(err::Json{record.error().to_string()});
  return std::move(*record);
}

std::string serialize_installed_files(const InstalledFiles& record) {
  return json::to_json(record, json::Style::pretty);
}

}  // namespace qm::core
