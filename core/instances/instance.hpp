#pragma once
// One game instance as "instance.json" holds it, and its JSON forms: pretty in the file, compact in
// command replies. Keys in this order; "modpack" only when there is one, the other optional values
// written as null.
#include <cstdint>
#include <optional>
#include <string>

#include "core/instances/loader.hpp"
#include "core/json/json.hpp"

namespace qm::core {

// The modpack an instance was installed from, and the version installed last.
struct ModpackRef {
  std::string slug;
  std::string version;
  bool operator==(const ModpackRef&) const = default;
};

constexpr auto describe(json::Tag<ModpackRef>) {
  return json::record<ModpackRef>("ModpackRef", json::required("slug", &ModpackRef::slug),
                                  json::required("version", &ModpackRef::version));
}

struct Instance {
  std::string id{};  // the folder name
  std::string name{};
  std::string version{};  // game version id
  Loader loader{};
  std::optional<std::uint32_t> memory_mb{};  // none: the settings' memoryMb
  std::uint64_t created_at = 0;              // Unix seconds
  std::optional<std::uint64_t> last_played{};
  std::uint64_t play_time_secs = 0;
  std::optional<ModpackRef> modpack{};
  bool operator==(const Instance&) const = default;
};

constexpr auto describe(json::Tag<Instance>) {
  return json::record<Instance>(
      "Instance", json::required("id", &Instance::id), json::required("name", &Instance::name),
      json::required("version", &Instance::version), json::required("loader", &Instance::loader),
      json::optional("memoryMb", &Instance::memory_mb), json::required("createdAt", &Instance::created_at),
      json::optional("lastPlayed", &Instance::last_played),
      json::required("playTimeSecs", &Instance::play_time_secs),
      json::optional("modpack", &Instance::modpack).omit_when_none());
}

void serialize_instance(json::Writer& writer, const Instance& instance);

// The compact reply of the commands that create or change an instance.
std::string instance_reply(Instance instance);

// The text of "instance.json": indented by two spaces, no final line break.
std::string instance_file_text(const Instance& instance);

}  // namespace qm::core
