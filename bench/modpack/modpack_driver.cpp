// Usage: qm_bench_modpack <data folder> <manifest file> <parallel>
// Installs the manifest (read as is, unsigned: verification is not what is measured) into the
// instance "bench" of the data folder, creating it on first use, and prints how many files were
// written anew: a file replaced by a download gets a new inode.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include <fmt/format.h>

#include "bench/driver.hpp"
#include "core/fs.hpp"
#include "core/instances/store.hpp"
#include "core/json/json.hpp"
#include "core/modpack/install.hpp"
#include "core/modpack/modpack_instance.hpp"
#include "core/modpack/manifest/rules.hpp"
#include "core/net/build.hpp"
#include "core/paths.hpp"

namespace {

using namespace qm;

class QuietChannel final : public core::EventChannel {
 public:
  bool send(std::string) override { return true; }
};

std::map<std::string, ino_t> inodes(const std::filesystem::path& game_dir, const core::Manifest& manifest) {
  std::map<std::string, ino_t> out;
  for (const auto& file : manifest.files) {
    struct stat info {};
    if (::stat((game_dir / file.path).c_str(), &info) == 0) out[file.path] = info.st_ino;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parallel = argc == 4 ? qm::bench::parallel_count(argv[3]) : std::nullopt;
  if (!parallel) {
    fmt::print(stderr, "usage: {} <data folder> <manifest file> <parallel>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data = argv[1];
  auto text = core::read_file_if_exists(argv[2]);
  if (!text || !*text) {
    fmt::print(stderr, "cannot read {}\n", argv[2]);
    return 2;
  }
  auto manifest = json::read<core::Manifest>(**text);
  if (!manifest) {
    fmt::print(stderr, "{}\n", manifest.error().to_string());
    return 2;
  }
  if (!core::read_instance(data, "bench")) {
    if (auto created = core::create_modpack_instance(data, "bench", *manifest); !created) {
      fmt::print(stderr, "{}\n", created.error().message());
      return 1;
    }
  }
  const auto game_dir = core::instance_game_dir(data, "bench");
  const auto before = inodes(game_dir, *manifest);
  auto client = net::build_http_client(net::ProxyConfig{net::ProxyMode::off, ""}, "Quillmarsh-Bench/1");
  QuietChannel channel;
  auto installed = core::install_modpack_files(client, data, "bench", *manifest, *parallel, channel);
  if (!installed) {
    fmt::print(stderr, "{}\n", installed.error().message());
    return 1;
  }
  std::size_t written = 0;
  for (const auto& [path, inode] : inodes(game_dir, *manifest)) {
    const auto old = before.find(path);
    if (old == before.end() || old->second != inode) ++written;
  }
  fmt::print("written {} of {} files\n", written, manifest->files.size());
  return 0;
}
