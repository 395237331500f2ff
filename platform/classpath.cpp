/*
 * Builds the text entry by entry: each path passes the platform's own rule, which may quote or
 * refuse it, and is then appended after a separator. The first refused entry ends the join, and no
 * partial text is returned.
 */
#include "platform/classpath.hpp"

namespace qm::platform {

namespace {

bool holds(const std::string& text, char c) { return text.find(c) != std::string::npos; }

std::expected<std::string, ClasspathError> windows_entry(const std::string& entry) {
  // Checked before quoting, since a quote inside the entry would end the quoted part early.
  if (holds(entry, '"')) return std::unexpected(ClasspathError{"path segment contains `\"`"});
  if (holds(entry, ';')) return "\"" + entry + "\"";
  return entry;
}

std::expected<std::string, ClasspathError> unix_entry(const std::string& entry) {
  if (holds(entry, ':')) {
    return std::unexpected(ClasspathError{"path segment contains separator `:`"});
  }
  return entry;
}

}  // namespace

std::expected<std::string, ClasspathError> join_classpath(const Platform& platform,
                                                          std::span<const std::string> entries) {
  const bool windows = platform.os == "windows";
  const auto separator = classpath_separator(platform);
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto entry = windows ? windows_entry(entries[i]) : unix_entry(entries[i]);
    if (!entry) return std::unexpected(entry.error());
    // Empty entries still get theirs; an empty list gives an empty text.
    if (i > 0) joined += separator;
    joined += *entry;
  }
  return joined;
}

}  // namespace qm::platform
