// download_all: every started item is a Run driven by one curl multi handle in the calling
// thread. Pauses between attempts are deadlines of that loop, so a pausing item holds up nobody.
// Bodies are written, verified and placed by a BodyWriter, whose verdicts wake the loop.
#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/download/files/body_writer.hpp"
#include "core/download/download.hpp"
#include "core/download/files/target_folders.hpp"
#include "core/download/transfer.hpp"
#include "core/log/log.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::download";
using Clock = std::chrono::steady_clock;

enum class Phase {
  queued_behind_twin,  // another run has the same target; it waits for the earlier one's result
  transferring,
  verifying,  // the body is complete; the writer has yet to give its verdict
  pausing,
};

struct Run {
  const DownloadItem* item;
  std::filesystem::path::string_type path_key;  // the target, spelled one way
  std::filesystem::path folder;                 // the target's folder, spelled the same way
  Phase phase = Phase::transferring;
  std::optional<HostFailover> hosts;
  std::uint32_t attempt = 1;
  std::chrono::milliseconds delay{};
  Clock::time_point resume_at{};
  std::unique_ptr<Transfer> transfer;
  std::optional<CoreError> last_failure;
};

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// Declared sizes come from documents: two near 2^64 must not wrap below what is done.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

using Step = std::expected<void, CoreError>;
// What follows a failed candidate when attempts are left.
enum class Next { try_candidate, pause };

// What sets one kind of download apart; the loop is the same for all.
struct Kind {
  SinkFactory sink;                   // none: a plain HashingFile
  bool reuse_current = true;          // a target that already has the digest costs no request
  bool repeated_failure_sums = true;  // the final failure is DownloadFailed, not the last one
  FailoverRule failover = FailoverRule::remote_failures;
};

class Engine {
 public:
  Engine(const std::vector<DownloadItem>& items, const DownloadOptions& options,
         const OnFileDone& on_file_done, const Kind& kind)
      : items_(items),
        options_(options),
        on_file_done_(on_file_done),
        kind_(kind),
        parallel_(std::max<std::size_t>(options.parallel, 1)),
        attempts_(std::max<std::uint32_t>(options.attempts, 1)),
        multi_(curl_multi_init()),
        writer_([this] { curl_multi_wakeup(multi_.get()); }) {
    progress_.total_files = items.size();
    for (const auto& item : items) progress_.total_bytes = saturating_sum(progress_.total_bytes, item.size);
  }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Abandons whatever is still in flight; each body removes its own part file.
  ~Engine() {
    for (auto& run : runs_) {
      if (run->phase == Phase::transferring && run->transfer) {
        curl_multi_remove_handle(multi_.get(), run->transfer->handle());
      }
    }
  }

  Step run() {
    while (true) {
      if (auto started = start_queued_items(); !started) return started;
      if (runs_.empty()) return {};
      wait_for_activity();
      if (auto advanced = advance_transfers(); !advanced) return advanced;
      if (auto verified = take_verdicts(); !verified) return verified;
      if (auto resumed = resume_due_pauses(); !resumed) return resumed;
    }
  }

 private:
  Step start_queued_items() {
    while (runs_.size() < parallel_ && next_item_ < items_.size()) {
      auto run = std::make_unique<Run>();
      run->item = &items_[next_item_++];
      run->path_key = run->item->path.lexically_normal().native();
      run->folder = std::filesystem::path(run->path_key).parent_path();
      run->delay = options_.retry_delay;
      Run& started = *runs_.emplace_back(std::move(run));
      auto& claim = claims_[started.path_key];
      claim.push_back(&started);
      if (claim.size() > 1) {
        started.phase = Phase::queued_behind_twin;
        continue;
      }
      if (auto begun = begin(started); !begun) return begun;
    }
    return {};
  }

  // The item's first step: a file already current costs no request.
  Step begin(Run& run) {
    // A folder this call made holds only what this call placed there.
    const bool may_be_current = !folders_.made_by_this_call(run.folder) || placed_.contains(run.path_key);
    if (kind_.reuse_current && may_be_current) {
      auto current = file_matches_hash(run.item->path, run.item->hash);
      if (!current) return std::unexpected(std::move(current.error()));
      if (*current) return complete(run);
    }
    run.hosts.emplace(options_.mirrors.get(), run.item->url, kind_.failover);
    return start_candidate(run);
  }

  Step start_candidate(Run& run) {
    run.phase = Phase::transferring;
    while (true) {
      auto transfer = prepare_transfer(run);
      if (transfer) {
        run.transfer = std::move(*transfer);
        curl_easy_setopt(run.transfer->handle(), CURLOPT_PRIVATE, &run);
        curl_multi_add_handle(multi_.get(), run.transfer->handle());
        return {};
      }
      auto next = record_failure(run, std::move(transfer.error()));
      if (!next) return std::unexpected(std::move(next.error()));
      if (*next == Next::pause) return {};
    }
  }

  std::expected<std::unique_ptr<Transfer>, CoreError> prepare_transfer(Run& run) {
    if (auto made = folders_.make(run.folder); !made) return std::unexpected(std::move(made).error());
    return Transfer::prepare(options_.client, run.hosts->url(), {run.item->path, run.item->hash, run.item->size},
                             kind_.sink, writer_);
  }

  // Logs a failed candidate and moves the run on: next candidate, a pause, or the final error.
  std::expected<Next, CoreError> record_failure(Run& run, CoreError failure) {
    log::warn(log_target, "download failed",
              {{"url", run.hosts->url()}, {"attempt", run.attempt}, {"error", failure.message()}});
    folders_.forget(run.folder);
    const bool next_host = run.hosts->move_on(failure);
    // A full disk stays full: another round would only write the same bytes again.
    const bool local = is_local_failure(failure);
    run.last_failure = std::move(failure);
    if (next_host) return Next::try_candidate;
    if (run.attempt < attempts_ && !local) {
      run.phase = Phase::pausing;
      run.resume_at = Clock::now() + run.delay;
      run.delay *= 2;
      return Next::pause;
    }
    return std::unexpected(final_error(run));
  }

  CoreError final_error(Run& run) const {
    CoreError& last = *run.last_failure;
    log::error(log_target, "download failed",
               {{"url", run.item->url}, {"error", last.message()}});
    if (last.is<err::HashMismatch>() || is_local_failure(last) || !kind_.repeated_failure_sums) return std::move(last);
    return err::DownloadFailed{attempts_, run.item->url};
  }

  Step advance_transfers() {
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Run* run = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &run);
      const int code = message->data.result;
      curl_multi_remove_handle(multi_.get(), message->easy_handle);
      if (auto finished = finish_transfer(*run, code); !finished) return finished;
    }
    return {};
  }

  Step finish_transfer(Run& run, int curl_code) {
    if (auto ended = run.transfer->end(curl_code); !ended) {
      run.transfer.reset();
      return move_on_after(run, std::move(ended).error());
    }
    run.phase = Phase::verifying;
    return {};
  }

  Step take_verdicts() {
    // Collected first: completing a run changes runs_.
    std::vector<std::pair<Run*, std::expected<void, CoreError>>> decided;
    for (auto& run : runs_) {
      if (run->phase != Phase::verifying) continue;
      if (auto verdict = run->transfer->verdict()) decided.emplace_back(run.get(), std::move(*verdict));
    }
    for (auto& [run, verdict] : decided) {
      run->transfer.reset();
      if (verdict) {
        run->hosts->answered();
        if (auto completed = complete(*run); !completed) return completed;
      } else if (auto moved = move_on_after(*run, std::move(verdict).error()); !moved) {
        return moved;
      }
    }
    return {};
  }

  Step move_on_after(Run& run, CoreError failure) {
    auto next = record_failure(run, std::move(failure));
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next == Next::pause) return {};
    return start_candidate(run);
  }

  Step resume_due_pauses() {
    const auto now = Clock::now();
    // Collected first: resuming may complete a run and change runs_.
    std::vector<Run*> due;
    for (auto& run : runs_) {
      if (run->phase == Phase::pausing && run->resume_at <= now) due.push_back(run.get());
    }
    for (Run* run : due) {
      ++run->attempt;
      run->hosts->restart();
      if (auto started = start_candidate(*run); !started) return started;
    }
    return {};
  }

  Step complete(Run& run) {
    ++progress_.done_files;
    progress_.done_bytes = saturating_sum(progress_.done_bytes, run.item->size);
    if (on_file_done_) on_file_done_(progress_);
    placed_.insert(run.path_key);
    Run* twin = release_claim(run);
    std::erase_if(runs_, [&](const auto& held) { return held.get() == &run; });
    if (twin) return begin(*twin);
    return {};
  }

  // Gives the next run waiting for the same target, now free to start.
  Run* release_claim(const Run& run) {
    auto claim = claims_.find(run.path_key);
    claim->second.pop_front();
    if (claim->second.empty()) {
      claims_.erase(claim);
      return nullptr;
    }
    return claim->second.front();
  }

  void wait_for_activity() {
    long curl_timeout = -1;
    curl_multi_timeout(multi_.get(), &curl_timeout);
    long timeout_ms = curl_timeout < 0 ? 1000 : curl_timeout;
    const auto now = Clock::now();
    for (const auto& run : runs_) {
      if (run->phase != Phase::pausing) continue;
      const auto until = std::chrono::ceil<std::chrono::milliseconds>(run->resume_at - now);
      timeout_ms = std::min<long>(timeout_ms, std::max<long>(until.count(), 0));
    }
    curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(timeout_ms), nullptr);
  }

  const std::vector<DownloadItem>& items_;
  const DownloadOptions& options_;
  const OnFileDone& on_file_done_;
  const Kind& kind_;
  const std::size_t parallel_;
  const std::uint32_t attempts_;
  Multi multi_;
  BodyWriter writer_;  // after multi_, which its wake-ups use
  TargetFolders folders_;
  DownloadProgress progress_;
  std::size_t next_item_ = 0;
  std::vector<std::unique_ptr<Run>> runs_;
  // Per target: the run that holds it, then the runs waiting for it.
  std::map<std::filesystem::path::string_type, std::deque<Run*>> claims_;
  // Targets this call placed or found current.
  std::unordered_set<std::filesystem::path::string_type> placed_;
};

}  // namespace

DownloadOptions new_download_options(net::HttpClient client) {
  return DownloadOptions{
      .retry_delay = std::chrono::milliseconds(500),
      .client = std::move(client),
      .mirrors = std::cref(global_mirror_table()),
      .parallel = 8,
      .attempts = 3,
  };
}

std::expected<void, CoreError> download_file(const DownloadOptions& options,
                                             const DownloadItem& item) {
  return download_all({item}, options, {});
}

std::expected<void, CoreError> download_all(std::vector<DownloadItem> items,
                                            const DownloadOptions& options,
                                            const OnFileDone& on_file_done) {
  if (items.empty()) return {};
  const Kind files;
  Engine engine(items, options, on_file_done, files);
  return engine.run();
}

std::expected<void, CoreError> fetch_file(const net::HttpClient& client, const MirrorTable& mirrors,
                                          const DownloadItem& item, const SinkFactory& sink) {
  const DownloadOptions once{.retry_delay = std::chrono::milliseconds(0),
                             .client = client,
                             .mirrors = std::cref(mirrors),
                             .parallel = 1,
                             .attempts = 1};
  // One GET as the fail-over request makes it: a 4xx is the answer, asked of no other host.
  const Kind fetched{.sink = sink,
                     .reuse_current = false,
                     .repeated_failure_sums = false,
                     .failover = FailoverRule::host_failures};
  const std::vector<DownloadItem> items{item};
  Engine engine(items, once, {}, fetched);
  return engine.run();
}

}  // namespace qm::core
