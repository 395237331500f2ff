#pragma once
// Fetches a runtime archive through the download engine with a sink of its own, which computes
// the SHA-256 on the way and reports "java" progress; the archive is never read back to be checked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/download/files/hashing_file.hpp"
#include "core/download/sink.hpp"
#include "core/error.hpp"
#include "core/events.hpp"
#include "core/java/adoptium.hpp"
#include "core/mirrors.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// Whether the chunk that brought the count to `done` gets a "java" event: the one completing
// `total`, and those ending at most 64 KiB past a multiple of 4 MiB.
bool java_progress_due(std::uint64_t done, std::uint64_t total);

// The download file with its SHA-256 and progress count, fed chunk by chunk.
class ArchiveSink final : public DownloadSink {
 public:
  ArchiveSink(std::filesystem::path file, std::uint64_t total, EventChannel& channel);

  std::expected<void, CoreError> open() override;
  // Digests, writes and counts the chunk, then reports progress; false once a write failed.
  bool accept(std::span<const char> chunk) override;
  std::expected<std::string, CoreError> close() override;
  const std::optional<CoreError>& write_failure() const override { return file_.write_failure(); }

 private:
  HashingFile file_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  EventChannel& channel_;
};

// GETs the package's link through its mirror candidates (the next one after a host failure), with
// the body bounded by the package's size, and places it at `file` only when its checksum matches.
// A wrong body is HashMismatch, an error status Network with that status; nothing is left at
// `file` then.
std::expected<void, CoreError> download_runtime_archive(const net::HttpClient& client,
                                                        const MirrorTable& mirrors,
                                                        const AdoptiumPackage& package,
                                                        const std::filesystem::path& file,
                                                        EventChannel& channel);

}  // namespace qm::core
