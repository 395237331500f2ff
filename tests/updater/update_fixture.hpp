#pragma once
// A launcher folder with an injected executable, a fake download server whose files are signed at
// test time, and recorders for the event channel and for the application's exit.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/commands/app/update.hpp"
#include "tests/updater/signing.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/recording_channel.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

class RecordingApp final : public desktop::AppControl {
 public:
  void end_process(int code) override { ended.push_back(code); }
  void exit(int code) override { exited.push_back(code); }
  void restart() override { ++restarts; }

  std::vector<int> ended;
  std::vector<int> exited;
  int restarts = 0;
};

// One "files" entry of a manifest.
struct ReleaseFile {
  std::string kind = "portable";
  std::string platform = "windows";
  std::string url;
  std::string signature;
};

class UpdateFixture {
 public:
  static constexpr std::string_view current_version = "0.1.43";

  UpdateFixture();

  // The launcher's folder and its executable, which holds "the running build".
  std::filesystem::path app_dir() const { return dir_ / "app"; }
  std::filesystem::path executable() const { return app_dir() / "Quillmarsh.exe"; }
  void make_installed_build() const;

  // Serves `bytes` at the path and answers its signature by this test's key.
  std::string serve_signed(const std::string& path, const std::string& bytes, Answer answer = {});
  // An https address on the fake server, reached in plain http by the setup's transport.
  std::string https_url(std::string_view path) const;

  // A manifest offering `version` with a top-level download and these "files"; `notes` as given.
  std::string manifest(std::string_view version, std::string_view url, std::string_view signature,
                       const std::vector<ReleaseFile>& files = {},
                       std::optional<std::string> notes = std::nullopt) const;
  void serve_manifest(std::string manifest_json);

  // Proxy mode off until a test chooses another start-up proxy.
  desktop::AppState& state() { return *state_; }
  const std::shared_ptr<desktop::AppState>& shared_state() const { return state_; }
  void use_proxy(net::ProxyMode mode, std::string proxy_url);
  desktop::CommandResult<std::optional<desktop::UpdateOffer>> check();
  desktop::CommandResult<void> install(core::EventChannel& events);
  desktop::CommandResult<void> install() { return install(channel); }

  TempDir dir_;
  FakeHttpServer server;
  MinisignKeyPair key;
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  desktop::SelfUpdateSetup setup;
  desktop::PendingUpdate pending;
  RecordingChannel channel;

 private:
  std::shared_ptr<desktop::AppState> state_;
};

// The events' texts parsed, for reading their fields.
std::vector<json::Value> parsed(const std::vector<std::string>& messages);

}  // namespace qm::test
