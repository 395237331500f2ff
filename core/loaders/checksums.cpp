/*
 * Finds the SHA-1 of libraries that come without one. checksum_url decides whether a library needs
 * a request and builds its address; fetch_checksums downloads a list of such addresses in parallel
 * through run_bounded, and checksum_from_file checks each reply. Results carry only their
 * position, so a caller must remember which library each address came from.
 */
#include "core/loaders/checksums.hpp"

#include <fmt/format.h>

#include "core/text/sha1.hpp"
#include "core/loaders/bounded_run.hpp"
#include "core/loaders/replies.hpp"
#include "core/paths.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

namespace {

// The size of the character at the front and whether it is white space; a malformed byte is one
// character that is not.
std::pair<std::size_t, bool> front_character(std::string_view text) {
  const auto scalar = text::front_scalar(text);
  if (!scalar) return {1, false};
  return {scalar->bytes.size(), text::is_whitespace(scalar->value)};
}

// Text after the hash, such as a file name, is ignored: in "  ab12  x.jar" begin stops at 2 and
// end at 6, giving "ab12". Blank text gives an empty word.
std::string_view first_word(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [size, space] = front_character(text.substr(begin));
    if (!space) break;
    begin += size;
  }
  std::size_t end = begin;
  while (end < text.size()) {
    const auto [size, space] = front_character(text.substr(end));
    if (space) break;
    end += size;
  }
  return text.substr(begin, end - begin);
}

// Avoids a double slash when the path is appended: "repo//" becomes "repo".
std::string_view without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return url;
}

std::expected<std::string, CoreError> fetch_checksum(const net::HttpClient& client, const std::string& url) {
  auto response = get_success(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  return checksum_from_file(response->body, url);
}

}  // namespace

std::expected<std::optional<std::string>, CoreError> checksum_url(const Library& library) {
  if (library.sha1 || !library.url) return std::nullopt;
  const auto path = maven_path(library.name);
  if (!path) return std::unexpected(err::UnsupportedLoader{fmt::format("bad coordinate {}", library.name)});
  return fmt::format("{}/{}.sha1", without_trailing_slashes(*library.url), *path);
}

std::expected<std::string, CoreError> checksum_from_file(std::string_view body, std::string_view url) {
  const std::string_view word = first_word(body);
  // An empty body, or an HTML page served with a success status, fails here instead of passing as
  // a hash.
  if (!is_sha1_hex(word)) return std::unexpected(err::LaunchFailed{fmt::format("bad checksum file {}", url)});
  return ascii_lower(word);
}

std::expected<std::vector<std::string>, CoreError> fetch_checksums(const net::HttpClient& client,
                                                                   const std::vector<std::string>& urls) {
  std::vector<std::string> checksums(urls.size());
  auto fetched = run_bounded(urls.size(), checksum_requests_at_once, [&](std::size_t i) -> std::expected<void, CoreError> {
    auto checksum = fetch_checksum(client, urls[i]);
    if (!checksum) return std::unexpected(std::move(checksum).error());
    // No lock is needed: the vector already has its full size and each index is handed to one step
    // call, so no two threads touch the same element.
    checksums[i] = std::move(*checksum);
    return {};
  });
  if (!fetched) return std::unexpected(std::move(fetched).error());
  return checksums;
}

}  // namespace qm::core
