#pragma once
// Download mirrors: rules saying that URLs under one prefix may also be fetched from other prefixes,
// the candidate URLs of a request in the order to try them, and a GET that fails over between hosts.
// The process-wide table comes from the build-time mirror text and only its active hosts change.
#include <atomic>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/net/http.hpp"

namespace qm::core {

struct MirrorEntry {
  std::string prefix;
  std::vector<std::string> hosts;  // the prefix first, then its alternates
  // The host that answered last; a hint that requests read and mark without locking.
  mutable std::atomic<std::size_t> active{0};

  MirrorEntry(std::string prefix, std::vector<std::string> hosts);
  // Only for assembling a table; entries are not moved once the table is in use.
  MirrorEntry(MirrorEntry&& other) noexcept;
};

class MirrorTable {
 public:
  MirrorTable() = default;
  explicit MirrorTable(std::vector<MirrorEntry> entries) : entries_(std::move(entries)) {}

  std::span<const MirrorEntry> entries() const { return entries_; }

 private:
  std::vector<MirrorEntry> entries_;
};

// Rules "PREFIX=ALT|ALT" separated by ";"; malformed rules and alternates are left out silently.
MirrorTable build_mirror_table(std::string_view text);

// The table of the build-time mirror text, built on first use by whichever thread asks first.
const MirrorTable& global_mirror_table();

struct MirrorHost {
  std::size_t entry;
  std::size_t host;

  bool operator==(const MirrorHost&) const = default;
};

struct MirrorCandidate {
  std::string url;
  std::optional<MirrorHost> mirror;  // absent for a URL no rule covers

  bool operator==(const MirrorCandidate&) const = default;
};

// The URLs to try for a URL, starting at the host that answered last; never empty.
std::vector<MirrorCandidate> candidates(const MirrorTable& table, std::string_view url);

// Records that this host answered; indexes outside the table are ignored.
void mark_mirror_host(const MirrorTable& table, std::size_t entry, std::size_t host);

// The host could not be reached, stalled, answered 5xx or sent a broken or wrong body.
bool is_host_failure(const CoreError& failure);
// A failure on this machine (Io: the disk, a folder), the same with every host and every attempt.
bool is_local_failure(const CoreError& failure);

// Which failures of a candidate let the next candidate be tried.
enum class FailoverRule {
  // An answer the caller reads: a 4xx is the server's word to the caller, so only host failures.
  host_failures,
  // A whole file: another host may have what this one refused or broke, so all but local failures.
  remote_failures,
};

// The one fail-over of every request through the mirrors: a URL's candidates in order, the next
// one after a failure the rule names, and the host that answered marked as the one to start at.
class HostFailover {
 public:
  HostFailover(const MirrorTable& table, std::string_view url, FailoverRule rule = FailoverRule::host_failures);

  const std::string& url() const { return list_[at_].url; }
  // After the current candidate failed: moves to the next one and gives true, or gives false
  // when the rule does not name the failure or no candidate is left.
  bool move_on(const CoreError& failure);
  // The current candidate answered.
  void answered() const;
  // Starts over at the first candidate, for another round.
  void restart() { at_ = 0; }

 private:
  const MirrorTable* table_;
  FailoverRule rule_;
  std::vector<MirrorCandidate> list_;
  std::size_t at_ = 0;
};

// A plain GET through the URL's candidates, moving on when a host cannot be reached or answers
// 5xx. Any status may come back; only an unreachable last candidate is an error (Network).
std::expected<net::Response, CoreError> get_with_failover(const net::HttpClient& client,
                                                          const MirrorTable& table,
                                                          std::string_view url);
std::expected<net::Response, CoreError> get_with_failover(const net::HttpClient& client,
                                                          std::string_view url);

}  // namespace qm::core
