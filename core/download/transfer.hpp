#pragma once
// One GET of one mirror candidate on an easy handle: the body streams to the BodyWriter, which
// writes it with its digest on the way and moves it over the target only when the digest matches.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/download/files/body_writer.hpp"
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
  // An easy handle for the URL; nothing is sent until the handle joins a multi handle. The
  // Transfer must stay where it is while the handle runs; `sink` and `writer` must outlive it.
  static std::expected<std::unique_ptr<Transfer>, CoreError> prepare(const net::HttpClient& client,
                                                                     std::string url,
                                                                     TransferTarget target,
                                                                     const SinkFactory& sink,
                                                                     BodyWriter& writer);

  CURL* handle() const { return easy_.get(); }

  // Called once the handle is done: the failure that ended it, or none, and the body goes on to
  // be verified and placed.
  std::expected<void, CoreError> end(int curl_code);
  // After a successful end(): the body's verdict, once the writer has given it.
  std::optional<std::expected<void, CoreError>> verdict();

 private:
  Transfer(net::HttpClient::Easy easy, std::string url, TransferTarget target, const SinkFactory& sink,
           BodyWriter& writer);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::expected<bool, CoreError> accept_chunk(std::span<const char> chunk);
  std::optional<CoreError> refused_status() const;
  void start_body();

  net::HttpClient::Easy easy_;
  std::string url_;
  TransferTarget target_;
  const SinkFactory& sink_;
  BodyWriter& writer_;
  std::optional<BodyWriter::Body> body_;  // started at the first body byte, so an error status leaves no file
  std::uint64_t fed_ = 0;
  bool oversized_ = false;               // stopped one chunk past the declared size
  std::optional<CoreError> stopped_by_;  // why the body callback stopped the transfer otherwise
  std::unique_ptr<char[]> curl_error_;
};

}  // namespace qm::core
