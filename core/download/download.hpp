#pragma once
// Turns download items into verified files: each body streams into its own uniquely named
// "<target>.<random>.part" with its digest computed on the way and is moved over the target only
// when the digest matches; a failed transfer removes its part file. A body is stopped one byte past
// its declared size. Every mirror candidate is tried in each attempt, whatever the host answered;
// failed attempts repeat after a pause that doubles. A local failure (Io: the disk, a folder) ends
// the item at once with that error.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/download/digest.hpp"
#include "core/download/sink.hpp"
#include "core/error.hpp"
#include "core/mirrors.hpp"
#include "core/net/http.hpp"

namespace qm::core {

struct DownloadItem {
  std::string url;
  std::filesystem::path path;
  std::string hash;        // hex; 64 characters means SHA-256, any other length SHA-1
  std::uint64_t size = 0;  // declared size: progress counts and the body's bound; 0 when not known
};

struct DownloadOptions {
  std::chrono::milliseconds retry_delay;  // pause after the first failed attempt, then doubled
  net::HttpClient client;
  std::reference_wrapper<const MirrorTable> mirrors;
  std::size_t parallel;    // items in flight at once, at least 1
  std::uint32_t attempts;  // rounds over all mirror candidates per item
};

// {0.5 s, client, the process-wide mirror table, 8 in parallel, 3 attempts}.
DownloadOptions new_download_options(net::HttpClient client);

// What download_all reports after each finished item; bytes are declared sizes of whole files,
// summed up to the largest count and no further, so done never passes total.
struct DownloadProgress {
  std::uint64_t done_files = 0;
  std::uint64_t total_files = 0;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
};
using OnFileDone = std::function<void(const DownloadProgress&)>;

// Blocks until the item's file is present with its digest, or every attempt failed.
std::expected<void, CoreError> download_file(const DownloadOptions& options,
                                             const DownloadItem& item);

// Runs the items on one curl multi handle in the calling thread, at most `parallel` at once,
// started in list order; one writer thread of the call writes, verifies and places the bodies.
// on_file_done is called from the calling thread once per finished item (a file
// already current counts as finished). The first failing item ends the call with its error and
// abandons the others. Items naming one target run one after the other: the later one starts when
// the earlier has finished (and so finds the file current when both name the same digest), and
// both count as finished.
std::expected<void, CoreError> download_all(std::vector<DownloadItem> items,
                                            const DownloadOptions& options,
                                            const OnFileDone& on_file_done);

// The item fetched through `sink` in one round over its mirror candidates, on the same loop as
// download_all, moving on only after a host failure (a 4xx ends it); a file at the target is
// replaced, never reused. A failure is the last candidate's own error (HashMismatch for a wrong
// body).
std::expected<void, CoreError> fetch_file(const net::HttpClient& client, const MirrorTable& mirrors,
                                          const DownloadItem& item, const SinkFactory& sink);

}  // namespace qm::core
