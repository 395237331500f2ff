/*
 * Looks up the instance bound to a modpack slug by scanning the instances on each call, and
 * reduces the match to its id and installed version.
 */
#include "core/modpack/local_instance.hpp"

#include <algorithm>

#include "core/instances/store.hpp"

namespace qm::core {

std::expected<std::optional<Instance>, CoreError> find_modpack_instance(const std::filesystem::path& data_dir,
                                                                        std::string_view slug) {
  auto instances = scan_instances(data_dir);
  if (!instances) return std::unexpected(std::move(instances).error());
  const auto found = std::find_if(instances->begin(), instances->end(), [slug](const Instance& instance) {
    // Instances without a modpack are passed over before the slug is read.
    return instance.modpack && instance.modpack->slug == slug;
  });
  if (found == instances->end()) return std::optional<Instance>();
  return std::optional<Instance>(std::move(*found));
}

std::expected<ServerLocalInfo, CoreError> server_local_info(const std::filesystem::path& data_dir,
                                                            std::string_view slug) {
  auto instance = find_modpack_instance(data_dir, slug);
  if (!instance) return std::unexpected(std::move(instance).error());
  if (!*instance) return ServerLocalInfo{};
  // The modpack can be read without a test here, because the search matches only instances that
  // have one.
  return ServerLocalInfo{(*instance)->id, (*instance)->modpack->version};
}

}  // namespace qm::core
