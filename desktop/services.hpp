#pragma once
// Every address the launcher talks to: the core's game, loader and Java services and the community
// API's base addresses. One value, so that tests and the developer driver point all of them at
// loopback fakes.
#include <string>

#include "core/install/services.hpp"

namespace qm::desktop {

struct Services {
  core::Services core;
  std::string api_default_base;  // tried first
  std::string api_base_urls;     // further API base addresses, comma-separated, tried after it in order

  bool operator==(const Services&) const = default;
};

// The build settings' addresses.
Services default_services();

}  // namespace qm::desktop
