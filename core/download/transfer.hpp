#pragma once
// One GET of one mirror candidate on an easy handle: the body streams into its own BodyFile while
// the digest is fed, and only a body with the expected digest is moved over the target.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/download/body_file.hpp"
#include "core/error.hpp"
#include "core/net/http.hpp"

namespace qm::core {

struct TransferTarget {
  std::filesystem::path path;
  std::string expected_hash;
  std::uint64_t declared_size = 0;  // 0: not known, so not bounded
};

class Transfer {
 public:
  // Creates the target's folder and an easy handle for the URL; nothing is sent until the handle
  // joins a multi handle. The Transfer must stay where it is while the handle runs; `sink` must
  // outlive it.
  static std::expected<std::unique_ptr<Transfer>, CoreError> prepare(const net::HttpClient& client,
                                                                     std::string url,
                                                                     TransferTarget target,
                                                                     const SinkFactory& sink);

  CURL* handle() const { return easy_.get(); }

  // Completes the download once curl reports the handle done with this result code.
  std::expected<void, CoreError> finish(int curl_code);

 private:
  Transfer(net::HttpClient::Easy easy, std::string url, TransferTarget target, const SinkFactory& sink);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::expected<bool, CoreError> accept_chunk(std::span<const char> chunk);
  std::optional<CoreError> refused_status() const;

  net::HttpClient::Easy easy_;
  std::string url_;
  TransferTarget target_;
  BodyFile body_;
  bool checked_status_ = false;
  bool oversized_ = false;               // stopped one byte past the declared size
  std::optional<CoreError> stopped_by_;  // why the body callback stopped the transfer otherwise
  std::unique_ptr<char[]> curl_error_;
};

}  // namespace qm::core
