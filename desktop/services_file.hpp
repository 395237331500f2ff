#pragma once
// The --services file: one JSON object naming, for each service the launcher talks to, the address
// to use in place of the build's, such as a loopback fake. Services it leaves out keep the build's.
//
//   {"gameManifest": "...", "gameAssets": "...", "fabricMeta": "...", "quiltMeta": "...",
//    "forgeMaven": "...", "neoforgeMaven": "...", "adoptium": "...", "api": "...", "update": "..."}
//
// "api" becomes the only community API base address; "update" is the self-update manifest's address.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/services.hpp"

namespace qm::desktop {

struct ServiceOverrides {
  Services services;
  std::string update_endpoint;
};

// The overrides of `text` applied to `base`. An unknown or repeated name, or a value that is not a
// text, is refused, so that a misspelt name never sends requests to the real service.
std::expected<ServiceOverrides, std::string> apply_services(std::string_view text, ServiceOverrides base);

std::expected<ServiceOverrides, std::string> read_services_file(const std::filesystem::path& file,
                                                              ServiceOverrides base);

}  // namespace qm::desktop
