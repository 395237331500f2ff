#pragma once
// install_modpack_files against a loopback file server, into one instance of a fresh data folder.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/instances/instance.hpp"
#include "core/modpack/install.hpp"
#include "core/net/http.hpp"
#include "tests/support/modpack/modpack_fixture.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/recording_channel.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

class InstallFiles : public testing::Test {
 protected:
  InstallFiles();

  std::expected<core::Instance, core::CoreError> install(const core::Manifest& manifest, std::uint64_t concurrency = 4);
  std::expected<core::Instance, core::CoreError> install(const Pack& pack, std::uint64_t concurrency = 4) {
    return install(serve_pack(files, pack), concurrency);
  }
  std::vector<SeenEvent> events() const { return read_events(channel.messages); }

  std::filesystem::path game(std::string_view relative) const { return game_dir / relative; }
  std::filesystem::path record_path() const { return instance_dir / "modpack-files.json"; }
  // Writes the previous install's record as given.
  void put_record(std::string_view text) const { write_file(record_path(), text); }

  FakeHttpServer files;
  TempDir temp;
  std::filesystem::path data = temp / "data";
  core::Instance instance;
  std::filesystem::path instance_dir;
  std::filesystem::path game_dir;
  RecordingChannel channel;
  net::HttpClient client;
};

bool on_disk(const std::filesystem::path& path);

}  // namespace qm::test
