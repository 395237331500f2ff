#pragma once
// The SHA-1 that a Maven repository publishes beside a file, as "<url>.sha1".
#include <expected>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// Blocking. GETs url + ".sha1" through the host fail-over and gives its first word in lower case.
// An error status is Network; a first word that is not 40 hex digits is LaunchFailed
// "bad checksum file for {url}".
std::expected<std::string, CoreError> fetch_sha1(const net::HttpClient& client, std::string_view url);

}  // namespace qm::core
