#pragma once
// The game maker's, the loaders' and the runtime's services on one loopback server: version 1.20.1
// as its real document describes it, with every address pointed at the server and every file
// replaced by a small one made here (the game jar is the fake game). The runtime and the natives
// that matter are those of the platform the tests run on.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/version.hpp"
#include "core/install/services.hpp"
#include "platform/system.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::test {

inline constexpr const char* game_version = "1.20.1";
inline constexpr const char* fabric_version = "0.14.21";
inline constexpr const char* forge_version = "47.2.0";
inline constexpr const char* manifest_path = "/mc/game/version_manifest_v2.json";
// The library that both loaders bring in place of the game's guava 31.1-jre.
inline constexpr const char* loader_guava = "com/google/guava/guava/32.1.2-jre/guava-32.1.2-jre.jar";
inline constexpr const char* game_guava = "com/google/guava/guava/31.1-jre/guava-31.1-jre.jar";

// The asset objects of the index, one of them under two names.
inline constexpr std::size_t distinct_assets = 4;

// The file name of a native library on the platform: "liblwjgl.so", "lwjgl.dll".
std::string native_library_file(std::string_view name,
                                const platform::Platform& platform = platform::current_platform());
// The natives classifiers of the other systems, whose jars the platform never fetches.
std::vector<std::string> foreign_natives_classifiers(
    const platform::Platform& platform = platform::current_platform());

class FakeGameServices {
 public:
  // Serves the manifest, the version document with its libraries, natives (lwjgl's and a legacy
  // library's "legacy64"), game jar, asset index and objects, and a Java 17 runtime for this
  // platform whose java is test_java().
  FakeGameServices();

  core::Services services() const;

  // The Fabric profile of fabric_version: the fake loader, which names no SHA-1 (asked of the
  // repository), and the newer guava.
  void serve_fabric();
  // The Forge installer of forge_version: one client processor that writes forge-processor.txt in
  // the data folder, and a version document with the fake loader and the newer guava.
  void serve_forge();
  // Serves the runtime again with a java that runs `program` (with java's arguments) in place of
  // the machine's JDK; installs after this get it. Linux only: its java is a shell script.
  void serve_java_running(const std::string& program);

  // Requests since the server started, by path.
  std::vector<std::string> requested_paths() const;

  FakeHttpServer server;
  std::string version_json;  // the document as served

 private:
  void serve_version();
  void serve_assets(core::VersionDetails& version);
  void serve_java();
  void serve_loader_libraries();
};

}  // namespace qm::test
