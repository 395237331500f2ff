#pragma once
// Every service an installation talks to, gathered so that one value points them all elsewhere
// (tests at loopback servers).
#include "core/game/services.hpp"
#include "core/java/adoptium.hpp"
#include "core/loaders/services.hpp"

namespace qm::core {

struct Services {
  GameServices game;
  LoaderServices loaders;
  JavaServices java;

  bool operator==(const Services&) const = default;
};

// The build settings' addresses.
Services default_services();

}  // namespace qm::core
