#pragma once
// The real documents of the game maker's services, loopback clients, and small helpers shared by
// the game metadata tests.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/download/digest.hpp"
#include "core/json/json.hpp"
#include "core/net/http.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

inline std::string mojang_document(std::string_view name) {
  return read_file(std::filesystem::path(QM_REAL_FIXTURES) / "mojang" / name);
}

// The version documents whose bytes are the game maker's own.
inline constexpr std::string_view real_version_documents[] = {"1.12.2.json", "1.16.5.json", "1.20.1.json",
                                                              "1.20.4.json", "1.21.1.json"};

// Loopback servers must not be reached through a proxy from the environment.
inline net::HttpClient loopback_client() { return net::HttpClient(net::ClientOptions{"", {net::ProxyMode::off, ""}}); }

// A case description as a test name: letters and digits kept, everything else "_".
inline std::string test_name(std::string_view what) {
  std::string name(what);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The record, or a test failure naming the reader's message.
template <class T>
T read_or_fail(std::string_view text) {
  auto value = json::read<T>(text);
  EXPECT_TRUE(value) << value.error().to_string();
  return value ? std::move(*value) : T{};
}

// The reader's message for a text that must not read, or "read" when it did.
template <class T>
std::string read_error(std::string_view text) {
  auto value = json::read<T>(text);
  return value ? std::string("read") : value.error().to_string();
}

}  // namespace qm::test
