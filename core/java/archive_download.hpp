#pragma once
// Streams a runtime archive into its download file while computing its SHA-256 and reporting
// "java" progress; the archive is never read back to be checked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/download/hashing_file.hpp"
#include "core/error.hpp"
#include "core/events.hpp"
#include "core/java/adoptium.hpp"
#include "core/mirrors.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// Whether the chunk that brought the count to `done` gets a "java" event: the one completing
// `total`, and those ending at most 64 KiB past a multiple of 4 MiB.
bool java_progress_due(std::uint64_t done, std::uint64_t total);

// The download file with its digest and progress count, fed chunk by chunk.
class ArchiveSink {
 public:
  ArchiveSink(std::filesystem::path file, std::uint64_t total, EventChannel& channel);

  // Creates the file, or empties it when it exists.
  std::expected<void, CoreError> open();
  // Digests, writes and counts the chunk, then reports progress; false once a write failed.
  bool accept(std::span<const char> chunk);
  // Flushes and closes the file; the digest as lower-case hex.
  std::expected<std::string, CoreError> close();

  const std::optional<CoreError>& write_failure() const { return write_failure_; }

 private:
  HashingFile file_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  EventChannel& channel_;
  std::optional<CoreError> write_failure_;
};

// GETs the package's link through its mirror candidates (the next one when a host cannot be
// reached or answers 5xx before any byte was written), streams it into `file` and checks the
// checksum; on a mismatch the file is deleted and the result is HashMismatch.
std::expected<void, CoreError> download_runtime_archive(const net::HttpClient& client,
                                                        const MirrorTable& mirrors,
                                                        const AdoptiumPackage& package,
                                                        const std::filesystem::path& file,
                                                        EventChannel& channel);

}  // namespace qm::core
