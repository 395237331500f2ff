/*
 * Builds the list of server addresses that requests fail over through. The default address comes
 * first, then the entries of a comma-separated list that pass a scheme and white-space check. A
 * separate normalising step, run when the client is created, cleans and deduplicates the result
 * and guarantees at least one address.
 */
#include "api/client/base_urls.hpp"

#include <algorithm>

#include "core/json/writer.hpp"
#include "core/log/log.hpp"
#include "core/text/utf8.hpp"
#include "qm/build_settings.hpp"

namespace qm::api {

namespace {

constexpr std::string_view state_target = "quillmarsh_launcher_lib::state";

// Request paths begin with "/", so a base that kept its own would give a double slash.
std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

bool acceptable_base(std::string_view entry) {
  return (entry.starts_with("https://") || entry.starts_with("http://")) && !text::contains_whitespace(entry);
}

// ["a", "b"]: each text quoted, as the log shows a list.
std::string quoted_list(std::span<const std::string> texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    json::append_quoted(out, texts[i]);
  }
  return out + "]";
}

}  // namespace

// Each turn cuts one entry off rest_, which only views the caller's list, so that text must
// outlive the walk. For "a,b" the first turn takes "a" and leaves "b"; the second finds no comma,
// takes "b" and sets done_. A rejected entry continues the loop rather than ending the walk.
std::optional<std::string> BaseUrlWalk::next_base_url() {
  while (!done_) {
    std::string_view entry = rest_;
    if (auto comma = rest_.find(','); comma != std::string_view::npos) {
      entry = rest_.substr(0, comma);
      rest_.remove_prefix(comma + 1);
    } else {
      done_ = true;
    }
    entry = without_trailing_slashes(text::trim_whitespace(entry));
    if (acceptable_base(entry)) return std::string(entry);
  }
  return std::nullopt;
}

std::vector<std::string> base_url_candidates(std::string_view default_base, std::string_view extra_list) {
  std::vector<std::string> candidates{std::string(default_base)};
  BaseUrlWalk walk(extra_list);
  while (auto next = walk.next_base_url()) candidates.push_back(std::move(*next));
  log::info(state_target, "Quillmarsh API", {{"server_urls", quoted_list(candidates)}});
  return candidates;
}

std::vector<std::string> build_base_url_candidates() {
  return base_url_candidates(build::api_default_base, build::api_base_urls);
}

std::vector<std::string> normalise_base_urls(std::span<const std::string> candidates) {
  std::vector<std::string> bases;
  for (const std::string& candidate : candidates) {
    std::string_view base = without_trailing_slashes(text::trim_whitespace(candidate));
    // The comparison is exact and follows the clean-up, so "x/" and " x" count as one. The first
    // occurrence keeps its place, which preserves the fail-over order.
    if (base.empty() || std::ranges::find(bases, base) != bases.end()) continue;
    bases.emplace_back(base);
  }
  // ApiClient::start_index subtracts one from the list's size and depends on this entry.
  if (bases.empty()) bases.emplace_back(local_development_base);
  return bases;
}

}  // namespace qm::api
