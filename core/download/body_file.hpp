#pragma once
// A transfer's body on its way to its target: the item's sink writes the body's own StagedFile with
// the digest fed on the way. A body stops at the chunk that takes it past its declared size and
// then fails its digest like any wrong body.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/download/staged_file.hpp"
#include "core/download/sink.hpp"
#include "core/error.hpp"

namespace qm::core {

class BodyFile {
 public:
  // `declared_size` 0 means the size is not known; `sink` none means a plain HashingFile.
  BodyFile(std::filesystem::path target, HashAlgorithm algorithm, std::uint64_t declared_size,
           const SinkFactory& sink);

  // Opens the sink at the first chunk and feeds it. False once the body went past its declared
  // size: the transfer is to stop there.
  std::expected<bool, CoreError> accept(std::span<const char> chunk);
  // Closes the sink (an empty file for a body that never had a chunk); the digest as hex.
  std::expected<std::string, CoreError> finish();
  // Moves the file over the target when `actual_hex` is `expected_hex`; else HashMismatch naming
  // the target, and the file is removed.
  std::expected<void, CoreError> place_if_matches(std::string_view expected_hex, const std::string& actual_hex);

  StagedFile& part() { return part_; }

 private:
  std::expected<void, CoreError> open();

  StagedFile part_;
  HashAlgorithm algorithm_;
  std::uint64_t declared_size_;
  const SinkFactory& make_sink_;
  std::unique_ptr<DownloadSink> sink_;  // made at the first byte, so an error status leaves no file
  std::uint64_t fed_ = 0;
};

}  // namespace qm::core
