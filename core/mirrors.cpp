/*
 * Sends a download to alternate hosts when the usual one fails. A rule text is parsed into a table
 * of URL prefixes with their hosts; candidates() turns a URL into the list of addresses to try,
 * and HostFailover steps through that list as failures are reported. Each entry's active index is
 * the shared state: answered() stores the host that replied, and later lists for that prefix start
 * there. A caller reads url(), tries it, then calls either move_on() or answered().
 */
#include "core/mirrors.hpp"

#include <utility>

#include "core/log/log.hpp"
#include "core/text/utf8.hpp"
#include "qm/build_settings.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::mirrors";

// The trimmed prefix or alternate when a rule may name it, or nullopt.
std::optional<std::string_view> usable_prefix(std::string_view raw) {
  const auto prefix = text::trim_whitespace(raw);
  const bool http = prefix.starts_with("http://") || prefix.starts_with("https://");
  // Whitespace inside the text is refused; only the outer whitespace was trimmed.
  if (!http || text::contains_whitespace(prefix)) return std::nullopt;
  return prefix;
}

// Calls visit for every piece between separators, empty ones included.
template <class Visit>
void for_each_piece(std::string_view text, char separator, Visit visit) {
  for (;;) {
    const auto at = text.find(separator);
    visit(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + 1);
  }
}

// A rule reads "P=A|B" and gives the hosts P, A, B, with the prefix itself first. Unusable
// alternates are left out one by one, but an unusable prefix drops the whole rule.
std::optional<MirrorEntry> parse_rule(std::string_view rule) {
  const auto equals = rule.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto prefix = usable_prefix(rule.substr(0, equals));
  if (!prefix) return std::nullopt;
  std::vector<std::string> hosts{std::string(*prefix)};
  for_each_piece(rule.substr(equals + 1), '|', [&](std::string_view raw) {
    const auto alternate = usable_prefix(raw);
    if (alternate && *alternate != *prefix) hosts.emplace_back(*alternate);
  });
  // With the prefix alone there is nowhere to switch to, as in "P=P".
  if (hosts.size() < 2) return std::nullopt;
  return MirrorEntry(std::string(*prefix), std::move(hosts));
}

bool is_server_error(int status) { return status >= 500 && status <= 599; }

}  // namespace

MirrorEntry::MirrorEntry(std::string prefix_text, std::vector<std::string> host_texts)
    : prefix(std::move(prefix_text)), hosts(std::move(host_texts)) {}

// Written by hand because std::atomic cannot be moved, yet a vector of entries must be able to
// move them when it grows. It is not an atomic step for the whole entry, so no other thread may
// use either entry meanwhile.
MirrorEntry::MirrorEntry(MirrorEntry&& other) noexcept
    : prefix(std::move(other.prefix)),
      hosts(std::move(other.hosts)),
      active(other.active.load(std::memory_order_relaxed)) {}

MirrorTable build_mirror_table(std::string_view text) {
  std::vector<MirrorEntry> entries;
  for_each_piece(text, ';', [&](std::string_view rule) {
    // A rule that does not parse is dropped and the others still count.
    if (auto entry = parse_rule(rule)) entries.push_back(std::move(*entry));
  });
  return MirrorTable(std::move(entries));
}

const MirrorTable& global_mirror_table() {
  // Built once on first use; its active indexes are shared by the whole process, so one download's
  // switch also steers later ones.
  static const MirrorTable table = build_mirror_table(build::download_mirrors);
  return table;
}

std::vector<MirrorCandidate> candidates(const MirrorTable& table, std::string_view url) {
  const auto entries = table.entries();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const MirrorEntry& entry = entries[index];
    // The first matching entry wins in rule order, not the longest prefix, so a more specific rule
    // must stand earlier in the text.
    if (entry.hosts.empty() || !url.starts_with(entry.prefix)) continue;
    const auto rest = url.substr(entry.prefix.size());
    const std::size_t count = entry.hosts.size();
    // Relaxed order is enough, as the index is only a starting hint and guards no other data.
    const std::size_t first = entry.active.load(std::memory_order_relaxed) % count;
    std::vector<MirrorCandidate> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Wraps around so that each host appears once: with three hosts and active at 2 the order is
      // 2, 0, 1.
      const std::size_t host = (first + i) % count;
      list.push_back({entry.hosts[host] + std::string(rest), MirrorHost{index, host}});
    }
    return list;
  }
  // A URL without a rule still gives one candidate, so the list is never empty; it has no mirror
  // and answered() then marks nothing.
  return {MirrorCandidate{std::string(url), std::nullopt}};
}

void mark_mirror_host(const MirrorTable& table, std::size_t entry, std::size_t host) {
  const auto entries = table.entries();
  if (entry >= entries.size() || host >= entries[entry].hosts.size()) return;
  const MirrorEntry& marked = entries[entry];
  // The exchange returns the old index, so the switch is logged only by the call that changed it,
  // not again for each later download.
  if (marked.active.exchange(host, std::memory_order_relaxed) != host) {
    log::warn(log_target, "switched download host", {{"host", marked.hosts[host]}});
  }
}

bool is_host_failure(const CoreError& failure) {
  // A wrong hash counts against the host, as another one may hold the right bytes.
  if (failure.is<err::HashMismatch>()) return true;
  const auto* network = failure.get<err::Network>();
  if (!network) return false;
  // No status means that no usable answer came. A 4xx is not a host failure, so under the
  // host_failures rule it ends the search.
  return !network->error.status || is_server_error(*network->error.status);
}

bool is_local_failure(const CoreError& failure) { return failure.is<err::Io>(); }

HostFailover::HostFailover(const MirrorTable& table, std::string_view url, FailoverRule rule)
    : table_(&table), rule_(rule), list_(candidates(table, url)) {}

bool HostFailover::move_on(const CoreError& failure) {
  // Under the other rule everything except an Io error moves on, a 404 included.
  const bool named = rule_ == FailoverRule::host_failures ? is_host_failure(failure) : !is_local_failure(failure);
  // False leaves the position where it is, so url() and answered() still refer to the last host
  // tried.
  if (!named || at_ + 1 >= list_.size()) return false;
  ++at_;
  return true;
}

void HostFailover::answered() const {
  if (const auto& mirror = list_[at_].mirror) mark_mirror_host(*table_, mirror->entry, mirror->host);
}

std::expected<net::Response, CoreError> get_with_failover(const net::HttpClient& client,
                                                          const MirrorTable& table,
                                                          std::string_view url) {
  HostFailover hosts(table, url);
  while (true) {
    net::Request request;
    request.url = hosts.url();
    auto response = client.send(request);
    // Any status below 500 counts as an answer, so even a 404 makes this host the active one.
    if (response && !is_server_error(response->status)) {
      hosts.answered();
      return std::move(*response);
    }
    // A 5xx reply is turned into the same error type as a failed request, so that move_on can
    // judge both by one rule.
    const CoreError failure = err::Network{response ? net::status_error(response->status, request.url)
                                                    : response.error()};
    if (!hosts.move_on(failure)) {
      if (!response) return std::unexpected(failure);
      // The last host's 5xx is still an answer for the caller to read.
      hosts.answered();
      return std::move(*response);
    }
    if (response) {
      log::warn(log_target, "trying another host",
                {{"url", request.url}, {"status", net::status_text(response->status)}});
    } else {
      log::warn(log_target, "trying another host",
                {{"url", request.url}, {"error", response.error().to_string()}});
    }
  }
}

std::expected<net::Response, CoreError> get_with_failover(const net::HttpClient& client,
                                                          std::string_view url) {
  return get_with_failover(client, global_mirror_table(), url);
}

}  // namespace qm::core
