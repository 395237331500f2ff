#pragma once
// One GET of one mirror candidate on an easy handle: the body streams into the item's ".part"
// file while the digest is fed, and only a body with the expected digest is moved over the target.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/download/hashing_file.hpp"
#include "core/error.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// "<name>.part" beside the target.
std::filesystem::path part_path_for(const std::filesystem::path& target);

struct TransferTarget {
  std::filesystem::path path;
  std::string expected_hash;
};

class Transfer {
 public:
  // Creates the target's folder and an easy handle for the URL; nothing is sent until the handle
  // joins a multi handle. The Transfer must stay where it is while the handle runs.
  static std::expected<std::unique_ptr<Transfer>, CoreError> prepare(const net::HttpClient& client,
                                                                     std::string url,
                                                                     TransferTarget target);

  CURL* handle() const { return easy_.get(); }

  // Completes the download once curl reports the handle done with this result code.
  std::expected<void, CoreError> finish(int curl_code);

 private:
  Transfer(net::HttpClient::Easy easy, std::string url, TransferTarget target);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::expected<void, CoreError> accept_chunk(std::span<const char> chunk);
  std::optional<CoreError> refused_status() const;
  std::expected<void, CoreError> verify_and_move(const std::string& actual_hash);

  net::HttpClient::Easy easy_;
  std::string url_;
  TransferTarget target_;
  HashingFile part_;  // created at the first body byte, so an error status leaves none
  std::optional<CoreError> stopped_by_;  // why the body callback stopped the transfer
  std::unique_ptr<char[]> curl_error_;
};

}  // namespace qm::core
