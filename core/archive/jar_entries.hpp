#pragma once
// Entries of an installer or processor jar (a ZIP archive) read whole into memory, looked up by
// their exact stored name: no leading "/", case kept, "/" between folders.
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

using JarEntries = std::map<std::string, std::string, std::less<>>;

// The wanted entries that the jar holds, in one pass over the archive; the first of several
// entries with one name is taken. The jar cannot be opened: Io. Not a ZIP archive or a damaged
// entry header: BadArchive. An entry whose data cannot be read (a decompression failure, a CRC-32
// or size mismatch): Io. Each names the jar.
std::expected<JarEntries, CoreError> read_jar_entries(const std::filesystem::path& jar,
                                                      const std::set<std::string, std::less<>>& names);

// One entry; a missing one is BadArchive with "specified file not found in archive".
std::expected<std::string, CoreError> read_jar_entry(const std::filesystem::path& jar,
                                                     std::string_view name);

// The entry's bytes inside `entries`, or the missing-entry error.
std::expected<std::string_view, CoreError> find_jar_entry(const JarEntries& entries, std::string_view name,
                                                          const std::filesystem::path& jar);

}  // namespace qm::core
