// Usage: qm_bench_install <base url> <data folder> <version id> <parallel>
// Installs the vanilla version with every service at the base address (the version manifest at
// /mc/game/version_manifest_v2.json, asset objects below /assets, the Adoptium API at /v3) and
// exits 0 on success. The progress events are counted, not kept.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "bench/driver.hpp"
#include "core/install/install.hpp"

namespace {

class CountingChannel final : public qm::core::EventChannel {
 public:
  bool send(std::string) override {
    ++count;
    return true;
  }
  std::size_t count = 0;
};

qm::core::Services services_at(const std::string& base) {
  return {.game = {.version_manifest_base = base, .asset_objects_base = base + "/assets"},
          .loaders = {.fabric_meta = base + "/fabric/v2",
                      .quilt_meta = base + "/quilt/v3",
                      .forge_maven = base + "/forge",
                      .neoforge_maven = base + "/neoforge"},
          .java = {.adoptium_base = base}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fmt::print(stderr, "usage: {} <base url> <data folder> <version id> <parallel>\n", argv[0]);
    return 2;
  }
  const auto parallel = qm::bench::parallel_count(argv[4]);
  if (!parallel) {
    fmt::print(stderr, "parallel must be a positive number\n");
    return 2;
  }
  CountingChannel channel;
  const qm::net::HttpClient client;

  const qm::bench::Stopwatch watch;
  const auto installed = qm::core::install_version(client, argv[2], argv[3], qm::core::loader::Vanilla{}, *parallel,
                                                   qm::platform::current_platform(), channel, services_at(argv[1]));
  const double elapsed = watch.seconds();
  if (!installed) {
    fmt::print(stderr, "{}\n", installed.error());
    return 1;
  }
  fmt::print(stderr, "done in {:.3f} s, {} events, java {}\n", elapsed, channel.count,
             installed->java.string());
  return 0;
}
