/*
 * Cuts processor texts into lines with split_lines and takes out what a step needs: the main class
 * to start, the error tail after a failure.
 */
#include "core/forge/processor_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text/utf8.hpp"
#include "platform/process/line_splitter.hpp"

namespace qm::core {

namespace {

constexpr std::string_view main_class_key = "Main-Class:";
constexpr std::size_t tail_lines = 5;

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
  platform::LineSplitter splitter;
  splitter.feed(text, keep);
  splitter.finish(keep);
  return lines;
}

std::optional<std::string> manifest_main_class(std::string_view manifest) {
  for (const auto& line : split_lines(manifest)) {
    if (!line.starts_with(main_class_key)) continue;
    // Nothing after the key gives empty text, not nullopt.
    return std::string(text::trim_whitespace(std::string_view(line).substr(main_class_key.size())));
  }
  return std::nullopt;
}

std::string stderr_tail(std::string_view err) {
  const auto lines = split_lines(text::lossy(err));
  const auto first = lines.size() > tail_lines ? lines.size() - tail_lines : 0;
  return fmt::format("{}", fmt::join(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(), " | "));
}

}  // namespace qm::core
