#pragma once
// Loopback loader services and the real loader documents, shared by the loader tests.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/loaders/services.hpp"
#include "core/net/http.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

// Loopback servers must not be reached through a proxy from the environment.
inline net::HttpClient loopback_client() { return net::HttpClient(net::ClientOptions{"", {net::ProxyMode::off, ""}}); }

// Every loader service on one fake server, each below its own path.
inline core::LoaderServices services_at(const FakeHttpServer& server) {
  return {server.url("/fabric/v2"), server.url("/quilt/v3"), server.url("/forge"), server.url("/neoforge")};
}

inline std::string real_document(std::string_view folder, std::string_view name) {
  return read_file(std::filesystem::path(QM_REAL_FIXTURES) / folder / name);
}

inline std::string test_data(std::string_view name) { return read_file(std::filesystem::path(QM_TEST_DATA) / name); }

// Every occurrence of `from` replaced.
inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace qm::test
