#pragma once
// Which local instance holds a given modpack, for the server screen and for server play.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/instances/instance.hpp"
#include "core/json/json.hpp"

namespace qm::core {

// The first instance in scan_instances order (most recently played first) whose modpack slug
// equals `slug` byte for byte; none when no instance holds it.
std::expected<std::optional<Instance>, CoreError> find_modpack_instance(const std::filesystem::path& data_dir,
                                                                        std::string_view slug);

// The reply of server_local: both null when no instance holds the modpack.
struct ServerLocalInfo {
  std::optional<std::string> instance_id;
  std::optional<std::string> installed_version;  // the version recorded in the instance's modpack
  bool operator==(const ServerLocalInfo&) const = default;
};
constexpr auto describe(json::Tag<ServerLocalInfo>) {
  return json::record<ServerLocalInfo>("ServerLocalInfo",
                                       json::optional("instanceId", &ServerLocalInfo::instance_id),
                                       json::optional("installedVersion", &ServerLocalInfo::installed_version));
}

std::expected<ServerLocalInfo, CoreError> server_local_info(const std::filesystem::path& data_dir,
                                                            std::string_view slug);

}  // namespace qm::core
