/*
 * Fetches the small checksum file that lies beside a repository file and takes the digest out of
 * its text.
 */
#include "core/forge/maven_sha1.hpp"

#include <fmt/format.h>

#include "core/loaders/checksums.hpp"
#include "core/loaders/replies.hpp"

namespace qm::core {

std::expected<std::string, CoreError> fetch_sha1(const net::HttpClient& client, std::string_view url) {
  const std::string checksum_url = fmt::format("{}.sha1", url);
  auto response = get_success(client, checksum_url);
  if (!response) return std::unexpected(std::move(response).error());
  // The body is parsed only after a successful reply, so an error page is not taken for a digest.
  auto sha1 = checksum_from_file(response->body, checksum_url);
  // The installer's own checksum names the installer, not its checksum file.
  if (!sha1) return std::unexpected(err::LaunchFailed{fmt::format("bad checksum file for {}", url)});
  return std::move(*sha1);
}

}  // namespace qm::core
