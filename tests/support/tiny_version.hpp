#pragma once
// A game version with no libraries, one asset and a game jar of a few bytes, served by a fake
// server, for the tests that look at one step of an install or a launch rather than a real game.
#include <filesystem>
#include <optional>
#include <string>

#include "core/install/services.hpp"
#include "platform/system.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::test {

inline constexpr const char* tiny_id = "9.9";

struct TinyVersion {
  // Serves the document (with `java_version`, a "javaVersion" value, when given), its game jar,
  // index and asset; the manifest lists it unless `listed` is false.
  explicit TinyVersion(std::optional<std::string> java_version = std::nullopt, bool listed = true);

  // Where the services are; the manifest's base may be replaced to make it unreachable.
  core::Services services() const;
  // Writes the document where an earlier install saves it.
  void save_document(const std::filesystem::path& data_dir) const;

  FakeHttpServer server;
  std::string document;
};

// A java at java/MAJOR/bin/ under the platform's name, so that no runtime is fetched: a program that
// ends at once with code 0, or, not `executable`, a file that cannot be started.
std::filesystem::path place_java(const std::filesystem::path& data_dir, unsigned major, bool executable = true,
                                 const platform::Platform& platform = platform::current_platform());

}  // namespace qm::test
