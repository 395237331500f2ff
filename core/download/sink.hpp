#pragma once
// Where a transfer's body goes: opened at its first byte, fed every chunk in order and closed with
// the digest of what it was fed. A new kind of download is a new sink, never a new transfer loop.
// download_all and fetch_file call their sinks on the call's writer thread, not the caller's.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/download/digest.hpp"
#include "core/error.hpp"

namespace qm::core {

class DownloadSink {
 public:
  virtual ~DownloadSink() = default;

  // Creates the file, or empties it when it exists.
  virtual std::expected<void, CoreError> open() = 0;
  // False stops the transfer; write_failure() then says why.
  virtual bool accept(std::span<const char> chunk) = 0;
  // Flushes and closes the file; the digest of everything accepted, as lower-case hex.
  virtual std::expected<std::string, CoreError> close() = 0;
  virtual const std::optional<CoreError>& write_failure() const = 0;
};

// Makes the sink that writes `file` with the item's digest; none means a plain HashingFile.
using SinkFactory =
    std::function<std::unique_ptr<DownloadSink>(const std::filesystem::path& file, HashAlgorithm algorithm)>;

}  // namespace qm::core
