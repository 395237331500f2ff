/*
 * Folds ASCII letters and recognises SHA-1 hex text by plain byte ranges, so the process locale
 * has no effect on either result.
 */
#include "core/text/sha1.hpp"

#include <algorithm>

namespace qm::core {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return out;
}

bool is_sha1_hex(std::string_view text) {
  return text.size() == 40 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace qm::core
