#include "core/java/archive_download.hpp"

#include <system_error>
#include <utility>

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t progress_step = 4 * 1024 * 1024;
constexpr std::uint64_t progress_window = 64 * 1024;

bool is_error_status(int status) { return status >= 400 && status <= 599; }
bool is_server_error(int status) { return status >= 500 && status <= 599; }

// What one candidate's stream ended with.
struct Attempt {
  std::expected<net::ResponseHead, net::HttpError> result;
  std::optional<int> refused_status;  // an error status stopped the stream at its head
  bool body_started = false;          // the file was opened, so no other host may be tried
  std::optional<CoreError> local;     // the file could not be created or written
};

Attempt stream_candidate(const net::HttpClient& client, const std::string& url, ArchiveSink& sink) {
  std::optional<int> refused_status;
  bool body_started = false;
  std::optional<CoreError> open_failure;
  net::Request request;
  request.url = url;
  const net::BodySink body{
      [&](const net::ResponseHead& head) {
        if (is_error_status(head.status)) {
          refused_status = head.status;
          return false;
        }
        body_started = true;
        if (auto opened = sink.open(); !opened) {
          open_failure = std::move(opened).error();
          return false;
        }
        return true;
      },
      [&](std::span<const char> chunk) { return sink.accept(chunk); },
  };
  auto result = client.stream(request, body);
  if (!open_failure && sink.write_failure()) open_failure = sink.write_failure();
  return Attempt{std::move(result), refused_status, body_started, std::move(open_failure)};
}

std::expected<void, CoreError> check_digest(const fs::path& file, const std::string& expected,
                                            const std::string& actual) {
  if (digest_matches(expected, actual)) return {};
  std::error_code ignored;
  fs::remove(file, ignored);
  return std::unexpected(err::HashMismatch{file, expected, actual});
}

}  // namespace

bool java_progress_due(std::uint64_t done, std::uint64_t total) {
  return done == total || done % progress_step <= progress_window;
}

ArchiveSink::ArchiveSink(fs::path file, std::uint64_t total, EventChannel& channel)
    : file_(std::move(file), HashAlgorithm::sha256), total_(total), channel_(channel) {}

std::expected<void, CoreError> ArchiveSink::open() { return file_.open(); }

bool ArchiveSink::accept(std::span<const char> chunk) {
  if (auto written = file_.write(chunk); !written) {
    write_failure_ = std::move(written).error();
    return false;
  }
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
  const auto list = candidates(mirrors, package.link);
  for (std::size_t i = 0;; ++i) {
    const MirrorCandidate& candidate = list[i];
    const bool last = i + 1 == list.size();
    ArchiveSink sink(file, package.size, channel);
    Attempt attempt = stream_candidate(client, candidate.url, sink);
    if (attempt.local) return std::unexpected(std::move(*attempt.local));
    if (attempt.refused_status) {
      if (!last && is_server_error(*attempt.refused_status)) continue;
      return std::unexpected(
          err::Network{net::status_error(*attempt.refused_status, candidate.url)});
    }
    if (!attempt.result) {
      if (!last && !attempt.body_started) continue;
      return std::unexpected(err::Network{std::move(attempt.result).error()});
    }
    if (candidate.mirror)
      mark_mirror_host(mirrors, candidate.mirror->entry, candidate.mirror->host);
    auto digest = sink.close();
    if (!digest) return std::unexpected(std::move(digest).error());
    return check_digest(file, package.checksum, *digest);
  }
}

}  // namespace qm::core
