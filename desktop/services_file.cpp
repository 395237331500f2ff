/*
 * Reads a JSON object that maps service names to addresses and writes each address over a set of
 * base values. A fixed table links each accepted name to the field it replaces, and also supplies
 * the list of names for the error text. Reading stops at the first fault and returns a message, to
 * which the file reader adds the path.
 */
#include "desktop/services_file.hpp"

#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/json/value.hpp"
#include "platform/utf8_path.hpp"

namespace qm::desktop {

namespace {

// Pairs a name in the file with a function that finds its field. A function is used instead of a
// stored pointer because the target object differs per call, and because finding the field may
// need a side effect, as for "api".
struct ServiceSlot {
  std::string_view name;
  std::string* (*address)(ServiceOverrides&);
};

// The community API's fail-over list is emptied with it, so no request falls back to the real hosts.
std::string* api_base(ServiceOverrides& s) {
  s.services.api_base_urls.clear();
  return &s.services.api_default_base;
}

constexpr std::array<ServiceSlot, 9> slots{{
    {"gameManifest", [](ServiceOverrides& s) { return &s.services.core.game.version_manifest_base; }},
    {"gameAssets", [](ServiceOverrides& s) { return &s.services.core.game.asset_objects_base; }},
    {"fabricMeta", [](ServiceOverrides& s) { return &s.services.core.loaders.fabric_meta; }},
    {"quiltMeta", [](ServiceOverrides& s) { return &s.services.core.loaders.quilt_meta; }},
    {"forgeMaven", [](ServiceOverrides& s) { return &s.services.core.loaders.forge_maven; }},
    {"neoforgeMaven", [](ServiceOverrides& s) { return &s.services.core.loaders.neoforge_maven; }},
    {"adoptium", [](ServiceOverrides& s) { return &s.services.core.java.adoptium_base; }},
    {"api", api_base},
    {"update", [](ServiceOverrides& s) { return &s.update_endpoint; }},
}};

const ServiceSlot* find_slot(std::string_view name) {
  for (const auto& slot : slots) {
    if (slot.name == name) return &slot;
  }
  return nullptr;
}

std::string slot_names() {
  std::string names;
  // The separator is left out while the text is still empty, giving "gameManifest, gameAssets,
  // fabricMeta" and so on without a leading comma.
  for (const auto& slot : slots) names += fmt::format("{}{}", names.empty() ? "" : ", ", slot.name);
  return names;
}

}  // namespace

// The base is taken by value, so a fault halfway through leaves the caller's own copy unchanged
// and no partly applied result is returned. An empty object gives the base back as it was.
std::expected<ServiceOverrides, std::string> apply_services(std::string_view text, ServiceOverrides base) {
  auto document = json::read_value(text, json::KeyOrder::document);
  if (!document) return std::unexpected(document.error().to_string());
  const auto* object = document->get<json::Object>();
  if (object == nullptr) return std::unexpected(std::string("the services file must hold one JSON object"));
  std::set<std::string, std::less<>> seen;
  for (const auto& member : object->members()) {
    const ServiceSlot* slot = find_slot(member.key);
    if (slot == nullptr) {
      return std::unexpected(fmt::format("unknown service `{}`, expected one of {}", member.key, slot_names()));
    }
    // A repeated name is refused, so neither address silently wins over the other.
    if (!seen.insert(member.key).second) return std::unexpected(fmt::format("service `{}` given twice", member.key));
    const auto* address = member.value.get<std::string>();
    if (address == nullptr) return std::unexpected(fmt::format("the address of `{}` must be a text", member.key));
    *slot->address(base) = *address;
  }
  return base;
}

std::expected<ServiceOverrides, std::string> read_services_file(const std::filesystem::path& file,
                                                              ServiceOverrides base) {
  auto text = core::read_file_if_exists(file);
  if (!text) return std::unexpected(text.error().message());
  // A missing file is not a read error: it arrives as an empty optional and gets its own message
  // here. A file that exists but is empty goes on to the JSON reader.
  if (!*text) return std::unexpected(fmt::format("no services file at {}", platform::path_utf8(file)));
  auto applied = apply_services(**text, std::move(base));
  if (!applied) return std::unexpected(fmt::format("{}: {}", platform::path_utf8(file), applied.error()));
  return applied;
}

}  // namespace qm::desktop
