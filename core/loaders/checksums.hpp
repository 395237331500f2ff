#pragma once
// The SHA-1s that a loader profile leaves out, read from the ".sha1" files its Maven repositories
// publish beside every artifact.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/game/library.hpp"
#include "core/net/http.hpp"

namespace qm::core {

inline constexpr std::size_t checksum_requests_at_once = 8;

// "<url without trailing />/<maven path>.sha1" for a library that has a url and no sha1; nullopt
// for one that needs no request or cannot have one (no url). A name that is no Maven coordinate
// is UnsupportedLoader "bad coordinate <name>".
std::expected<std::optional<std::string>, CoreError> checksum_url(const Library& library);

// The file's first white-space separated word, which must be 40 hex digits, in lower case;
// anything else is LaunchFailed "bad checksum file <url>".
std::expected<std::string, CoreError> checksum_from_file(std::string_view body, std::string_view url);

// One checksum per URL, in the order of `urls`, with at most checksum_requests_at_once requests
// in flight; the first failure ends the whole fetch.
std::expected<std::vector<std::string>, CoreError> fetch_checksums(const net::HttpClient& client,
                                                                   const std::vector<std::string>& urls);

}  // namespace qm::core
