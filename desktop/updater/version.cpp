/*
 * Reads version text into three numbers: the ends are trimmed, the suffix cut, and the rest split
 * at its dots, each piece going through version_piece before it fills its slot. One bad piece
 * rejects the whole text.
 */
#include "desktop/updater/version.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/text/utf8.hpp"

namespace qm::desktop {

namespace {

std::optional<std::uint64_t> version_piece(std::string_view piece) {
  if (piece.empty() || !std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // from_chars reports overflow: 18446744073709551615 is read, 18446744073709551616 gives none.
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Pre-release and build parts take no part in the comparison.
std::string_view without_suffixes(std::string_view text) {
  return text.substr(0, text.find_first_of("-+"));
}

}  // namespace

std::optional<VersionTriple> parse_launcher_version(std::string_view text) {
  text = text::trim_whitespace(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::string_view rest = without_suffixes(text);
  VersionTriple triple;
  const std::array<std::uint64_t*, 3> pieces{&triple.major, &triple.minor, &triple.patch};
  for (std::uint64_t* slot : pieces) {
    const auto dot = rest.find('.');
    // Without a dot, substr takes all that is left; "1.2" ends as (1, 2, 0), while "1.2." leaves
    // an empty last piece and is refused.
    const auto value = version_piece(rest.substr(0, dot));
    if (!value) return std::nullopt;
    *slot = *value;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return triple;
}

}  // namespace qm::desktop
