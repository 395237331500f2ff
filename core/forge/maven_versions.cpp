/*
 * Picks the loader versions that fit one game version out of a repository's list and puts them in
 * the order offered. Forge versions carry the game version as a prefix and are sorted by their
 * numbers; NeoForge versions carry a reshaped form of it, which neoforge_version_prefix works out,
 * and are only reversed. The Forge metadata is searched as plain text for its version tags, not
 * parsed as XML.
 */
#include "core/forge/maven_versions.hpp"

#include <algorithm>
#include <charconv>
#include <ranges>
#include <utility>

#include <fmt/format.h>

namespace qm::core {

namespace {

constexpr std::string_view version_open = "<version>";
constexpr std::string_view version_close = "</version>";

// Gives at least one part, empty ones included: "1.20." split at "." gives "1", "20" and "". The
// separator must not be empty, or the loop would match at 0 forever.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  parts.push_back(text);
  return parts;
}

// One optional "+", then decimal digits only, within 64 bits; anything else reads as 0.
std::uint64_t component_number(std::string_view text) {
  // from_chars takes no "+" itself, so a second one still makes the component 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  // The test of stop turns down digits with something after them, such as "12a".
  if (text.empty() || fault != std::errc() || stop != end) return 0;
  return value;
}

bool is_digits(std::string_view text) {
  // Empty text is refused, so a game version like "1.21." gets no NeoForge prefix.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool all_digits(const std::vector<std::string_view>& parts) { return std::ranges::all_of(parts, is_digits); }

// The versions between <version> and </version> that carry the prefix, without it.
std::vector<std::string> versions_with_prefix(std::string_view metadata, std::string_view prefix) {
  std::vector<std::string> found;
  const auto pieces = split(metadata, version_open);
  // The first piece is the text before the first tag, so it holds no version.
  for (std::string_view piece : pieces | std::views::drop(1)) {
    std::string_view entry = piece.substr(0, piece.find(version_close));
    if (!entry.starts_with(prefix)) continue;
    entry.remove_prefix(prefix.size());
    if (entry.find('-') != std::string_view::npos) continue;
    found.emplace_back(entry);
  }
  return found;
}

}  // namespace

std::vector<std::uint64_t> forge_version_numbers(std::string_view version) {
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : split(version, ".")) numbers.push_back(component_number(part));
  return numbers;
}

std::vector<LoaderVersion> forge_versions_from_metadata(std::string_view metadata, std::string_view game_version) {
  std::vector<std::pair<std::vector<std::uint64_t>, std::string>> keyed;
  // The "-" in the prefix keeps game version "1.20" from taking "1.20.1-47.2.0".
  for (auto& version : versions_with_prefix(metadata, fmt::format("{}-", game_version))) {
    // std::move only casts here; the text is moved when the pair is built, after the numbers have
    // been read from it.
    keyed.emplace_back(forge_version_numbers(version), std::move(version));
  }
  // Lexicographic order of the numbers makes a leading part smaller, so the longer list comes first.
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return b.first < a.first; });
  std::vector<LoaderVersion> out;
  out.reserve(keyed.size());
  for (auto& [numbers, version] : keyed) out.push_back({std::move(version), true});
  return out;
}

std::optional<std::string> neoforge_version_prefix(std::string_view game_version) {
  if (game_version.size() >= 2 && game_version.starts_with("1.")) {
    const auto parts = split(game_version.substr(2), ".");
    if (parts.size() > 2 || !all_digits(parts)) return std::nullopt;
    // The closing "." keeps "21.1." from matching "21.10.5".
    return fmt::format("{}.{}.", parts[0], parts.size() == 2 ? parts[1] : "0");
  }
  const auto parts = split(game_version, ".");
  if (parts.size() < 2 || parts.size() > 3 || !all_digits(parts)) return std::nullopt;
  return fmt::format("{}.{}.{}.", parts[0], parts[1], parts.size() == 3 ? parts[2] : "0");
}

std::vector<LoaderVersion> neoforge_versions_with_prefix(const std::vector<std::string>& versions,
                                                         std::string_view prefix) {
  std::vector<LoaderVersion> out;
  for (const std::string& version : versions | std::views::reverse) {
    if (!version.starts_with(prefix)) continue;
    out.push_back({version, version.find('-') == std::string::npos});
  }
  return out;
}

}  // namespace qm::core
