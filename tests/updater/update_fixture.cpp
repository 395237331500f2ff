/*
 * Sets up what a self-update test needs: a folder with a running executable, a loopback server as
 * the download host and a setup that points the update commands at both. serve_signed provides
 * files with their signatures, manifest turns these into JSON text and serve_manifest puts that
 * text at the address the updater asks. check and install then run the actual commands with one
 * shared pending update, so install is given what an earlier check left there.
 */
#include "tests/updater/update_fixture.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace qm::test {

namespace {

// The JSON writer adds the quotes and escapes, so notes such as say "hi" cannot break the manifest
// assembled around them.
std::string json_string(std::string_view text) { return json::to_text(json::Value(text)); }

// Tests serve "https" addresses of the loopback server in plain http.
desktop::UpdateTransport plain_loopback() {
  return [](const net::HttpClient& client, const net::Request& request, const net::BodySink& sink) {
    net::Request plain = request;
    if (plain.url.starts_with("https://127.0.0.1:")) plain.url.replace(0, 5, "http");
    return client.stream(plain, sink);
  };
}

}  // namespace

UpdateFixture::UpdateFixture() {
  std::filesystem::create_directories(app_dir());
  write_file(executable(), "the running build");
  setup.updater.endpoint = server.url("/launcher/latest.json");
  setup.updater.public_key = key.public_key_setting();
  setup.updater.current_version = std::string(current_version);
  setup.updater.target = platform::windows_x86_64();
  setup.updater.transport = plain_loopback();
  setup.portable_download_url = "https://downloads.example/launcher/Quillmarsh_x64-portable.exe";
  // The lambda holds its own copy of the path and always succeeds; a test that needs a failing
  // lookup can assign another function.
  setup.executable_path = [exe = executable()]() -> std::expected<std::filesystem::path, std::error_code> {
    return exe;
  };
  setup.app = app;
  // state_ is null until this call, and state() dereferences it without a check.
  use_proxy(net::ProxyMode::off, {});
}

void UpdateFixture::make_installed_build() const { write_file(app_dir() / "uninstall.exe", "uninstaller"); }

// The signature is made over the same bytes that are served. A body already set in the answer is
// overwritten, while its other fields are kept.
std::string UpdateFixture::serve_signed(const std::string& path, const std::string& bytes, Answer answer) {
  answer.body = bytes;
  server.answer(path, std::move(answer));
  return key.sign(bytes);
}

std::string UpdateFixture::https_url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(server.port()) + std::string(path);
}

std::string UpdateFixture::manifest(std::string_view version, std::string_view url, std::string_view signature,
                                    const std::vector<ReleaseFile>& files,
                                    std::optional<std::string> notes) const {
  std::string text = "{\"version\":" + json_string(version) +
                     ",\"pub_date\":\"2025-06-01T12:00:00Z\",\"url\":" + json_string(url) +
                     ",\"signature\":" + json_string(signature);
  // An empty string still writes "notes":""; only nullopt leaves the field out.
  if (notes) text += ",\"notes\":" + json_string(*notes);
  // Without entries the "files" field is missing altogether, so an empty list cannot be produced
  // here.
  if (!files.empty()) {
    text += ",\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i > 0) text += ",";
      text += "{\"kind\":" + json_string(files[i].kind) + ",\"platform\":" + json_string(files[i].platform) +
              ",\"url\":" + json_string(files[i].url) + ",\"signature\":" + json_string(files[i].signature) + "}";
    }
    text += "]";
  }
  return text + "}";
}

void UpdateFixture::serve_manifest(std::string manifest_json) {
  server.answer("/launcher/latest.json", Answer::with_body(200, std::move(manifest_json)));
}

// Replaces the whole state. A reference taken from state() earlier is valid afterwards only while
// a copy of shared_state() keeps the old state alive.
void UpdateFixture::use_proxy(net::ProxyMode mode, std::string proxy_url) {
  state_ = std::make_shared<desktop::AppState>(std::move(proxy_url), std::nullopt, net::HttpClient(), nullptr,
                                               mode, core::Services{});
}

desktop::CommandResult<std::optional<desktop::UpdateOffer>> UpdateFixture::check() {
  return desktop::self_update_check(state(), pending, setup);
}

desktop::CommandResult<void> UpdateFixture::install(core::EventChannel& events) {
  return desktop::self_update_install(state(), pending, events, setup);
}

std::vector<json::Value> parsed(const std::vector<std::string>& messages) {
  std::vector<json::Value> values;
  for (const auto& message : messages) {
    auto value = json::read_value(message);
    EXPECT_TRUE(value.has_value()) << message;
    // A message that does not parse still adds a default value, so positions in the result match
    // those in messages.
    values.push_back(value.value_or(json::Value()));
  }
  return values;
}

}  // namespace qm::test
