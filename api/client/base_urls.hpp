#pragma once
// The API base addresses: the compiled-in default, the build-time list of extra ones, and the
// normalised list that fail-over walks.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::api {

// Used when every candidate comes out empty.
inline constexpr std::string_view local_development_base = "http://localhost:8080";

// Yields, in order, the accepted entries of a comma-separated list: each trimmed of white space,
// stripped of trailing "/", and kept only when it begins with "https://" or "http://" and holds no
// white space. Rejected entries are skipped without a word.
class BaseUrlWalk {
 public:
  explicit BaseUrlWalk(std::string_view list) : rest_(list) {}
  std::optional<std::string> next_base_url();

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The default address followed by the accepted entries of the list; logs them (INFO
// "Quillmarsh API", field `server_urls`) as they are, before the client normalises them.
std::vector<std::string> base_url_candidates(std::string_view default_base, std::string_view extra_list);
// The same from the build settings QM_API_DEFAULT_BASE and QM_API_BASE_URLS.
std::vector<std::string> build_base_url_candidates();

// Trimmed, without trailing "/", empty and repeated ones dropped; the local development address
// when nothing is left. Never empty.
std::vector<std::string> normalise_base_urls(std::span<const std::string> candidates);

}  // namespace qm::api
