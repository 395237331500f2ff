#pragma once
// A transfer's body on its way to its target: the item's sink writes the body's own StagedFile with
// the digest fed on the way, and only a body with the expected digest is moved over the target.
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/download/files/staged_file.hpp"
#include "core/download/sink.hpp"
#include "core/error.hpp"

namespace qm::core {

class BodyFile {
 public:
  // `sink` none means a plain HashingFile.
  BodyFile(std::filesystem::path target, HashAlgorithm algorithm, const SinkFactory& sink);

  // Opens the sink at the first chunk and feeds it.
  std::expected<void, CoreError> accept(std::span<const char> chunk);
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
  const SinkFactory& make_sink_;
  std::unique_ptr<DownloadSink> sink_;  // made at the first byte, so an error status leaves no file
};

}  // namespace qm::core
