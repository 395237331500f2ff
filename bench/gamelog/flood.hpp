#pragma once
// The flood game's output, shared by the game and the benchmarks that check what arrived: numbered
// lines of 120 bytes on standard output, one two-byte character in each.
#include <fmt/format.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm::bench {

inline constexpr std::size_t flood_lines = 200'000;
inline constexpr std::size_t flood_line_bytes = 120;
// Written by the game into its working folder as it ends: the wall-clock time in milliseconds.
inline constexpr const char* flood_exit_file = "flood-exit.txt";

inline std::string flood_line(std::size_t number) {
  std::string line = fmt::format("line {:07} [Render thread/INFO] [minecraft/Caf\u00e9]: ", number);
  constexpr std::string_view filler = "abcdefghijklmnopqrstuvwxyz0123456789 ";
  while (line.size() < flood_line_bytes) line += filler[line.size() % filler.size()];
  return line;
}

// The number of a flood line, or none for another text.
inline std::optional<std::size_t> flood_number(std::string_view line) {
  if (!line.starts_with("line ") || line.size() < 12) return std::nullopt;
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(line.data() + 5, line.data() + 12, number);
  if (ec != std::errc() || end != line.data() + 12) return std::nullopt;
  return number;
}

}  // namespace qm::bench
