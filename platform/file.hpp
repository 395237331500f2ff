#pragma once
// Files by their path in the system's own characters, so names outside ASCII work on Windows too,
// where the narrow C calls take the ANSI code page; their failures with the system's reason; and
// the steps that make a replaced file durable.
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qm::platform {

// std::fopen's modes, "x" included (creation only, failing with EEXIST when the file is there);
// null with errno set on failure. On Windows the file is opened sharing reading, writing and
// deletion, so our handle never stops another thread or process from renaming over it.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// Creates the file or replaces its content with exactly `bytes`, in place; an empty code on
// success, else last_file_error()'s reason.
std::error_code write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Forgets the reason of an earlier failure; call it before the calls whose failure
// last_file_error() is to explain.
void clear_file_error();
// Why the last file call of this thread failed: on Windows the system's own code when the C
// library kept it (its text is the system's message), else errno; EIO when neither says.
std::error_code last_file_error();

// Writes the stream's buffer and the file's data through to the disk (fsync; FlushFileBuffers on
// Windows); the file stays open.
std::error_code flush_to_disk(std::FILE* file);
// Makes a rename into the folder durable (fsync of the folder). On Windows replace_path writes the
// rename through itself and this does nothing.
std::error_code flush_folder(const std::filesystem::path& folder);

// Renames `from` to `to`, replacing a file there in one step: rename(2), or on Windows MoveFileExW
// written through, tried again for about a second while another handle keeps `to` from being
// replaced.
std::error_code replace_path(const std::filesystem::path& from, const std::filesystem::path& to);

// What holds a name, links not followed: the Windows build's std::filesystem neither makes nor sees
// links (symbolic links and junctions there), so these calls look for them.
enum class EntryKind { none, link, folder, file };
std::expected<EntryKind, std::error_code> entry_kind(const std::filesystem::path& path);
// Removes what holds the name: a folder with everything below it, a link (there or inside) as a
// link, never what it names; a missing path is no error. The first failure stops it with the
// system's reason.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace qm::platform
