#pragma once
// The launcher's version numbers as the update checks compare them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::desktop {

// Compared major first, then minor, then patch.
struct VersionTriple {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};

// "v1.2.3-beta+7" reads as (1, 2, 3): white space and leading lower-case "v"s dropped, everything
// from "-" or "+" on ignored, missing pieces 0, a fourth piece unread. None when a piece read is
// not a run of digits that fits 64 bits.
std::optional<VersionTriple> parse_launcher_version(std::string_view text);

}  // namespace qm::desktop
