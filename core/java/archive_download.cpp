/*
 * Downloads a runtime archive while hashing it and reporting progress. The download engine gets a
 * factory for ArchiveSink, which hands each chunk to its hashing file, then adds it to the count
 * and may send an event.
 */
#include "core/java/archive_download.hpp"

#include <memory>
#include <utility>

#include "core/download/download.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t progress_step = 4 * 1024 * 1024;
constexpr std::uint64_t progress_window = 64 * 1024;

}  // namespace

bool java_progress_due(std::uint64_t done, std::uint64_t total) {
  // A count of 4 MiB + 10 KiB leaves 10 KiB and is due; 4 MiB + 100 KiB is not. The first 64 KiB
  // of the file are due as well, and small chunks can give several events within one window.
  return done == total || done % progress_step <= progress_window;
}

ArchiveSink::ArchiveSink(fs::path file, std::uint64_t total, EventChannel& channel)
    : file_(std::move(file), HashAlgorithm::sha256), total_(total), channel_(channel) {}

std::expected<void, CoreError> ArchiveSink::open() { return file_.open(); }

bool ArchiveSink::accept(std::span<const char> chunk) {
  // A chunk that failed to write is neither counted nor reported.
  if (!file_.accept(chunk)) return false;
  done_ += chunk.size();
  if (java_progress_due(done_, total_)) {
    // A page that has gone away does not stop the install.
    send_game_event(channel_, game_event::Install{stage::Java{done_, total_}});
  }
  return true;
}

std::expected<std::string, CoreError> ArchiveSink::close() { return file_.close(); }

std::expected<void, CoreError> download_runtime_archive(const net::HttpClient& client,
                                                        const MirrorTable& mirrors,
                                                        const AdoptiumPackage& package,
                                                        const fs::path& file,
                                                        EventChannel& channel) {
  // The requested algorithm is ignored because ArchiveSink is fixed to SHA-256. Each new sink
  // counts from zero.
  const SinkFactory with_progress = [&](const fs::path& part, HashAlgorithm) {
    return std::make_unique<ArchiveSink>(part, package.size, channel);
  };
  return fetch_file(client, mirrors, DownloadItem{package.link, file, package.checksum, package.size},
                    with_progress);
}

}  // namespace qm::core
