/*
 * Feeds a file to libarchive through callbacks and turns libarchive's error state and entry names
 * into standard types. The reader keeps a raw pointer to the source, and each read refills the one
 * shared buffer, so a block is valid until the next read.
 */
#include "core/archive/source.hpp"

#include <cerrno>
#include <cstdio>

#include "core/archive/error.hpp"
#include "platform/file.hpp"

namespace qm::core {

std::string archive_error_text(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

std::error_code archive_error_code(archive* a) {
  const int number = archive_errno(a);
  // libarchive reports format faults as EILSEQ or EINVAL and unclassified ones as -1.
  if (number <= 0 || number == EILSEQ || number == EINVAL) return ArchiveFault::damaged;
  // Positive numbers are errno values, which the generic category describes.
  return {number, std::generic_category()};
}

// The view points into the entry and ends with it or with a change of its name.
std::string_view archive_entry_name(archive_entry* entry) {
  // The name as stored is what the disk writer uses, so checks look at the same bytes.
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) name = archive_entry_pathname_utf8(entry);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

ArchiveSource::ArchiveSource(const std::filesystem::path& path) : buffer_(64 * 1024) {
  // Cleared first so that the error fetched after a failed open belongs to this open.
  platform::clear_file_error();
  in_.open(path, std::ios::binary);
  if (!in_.is_open()) open_error_ = platform::last_file_error();
}

void ArchiveSource::attach(archive* reader, bool seekable) {
  archive_read_set_read_callback(reader, &ArchiveSource::read);
  if (seekable) archive_read_set_seek_callback(reader, &ArchiveSource::seek);
  // Registers this object's address, so it must not be moved while the reader is in use.
  archive_read_set_callback_data(reader, this);
}

// A short last block is no error, and zero bytes tell libarchive the file has ended. A file of
// 100,000 bytes gives 65,536, then 34,464, then 0.
la_ssize_t ArchiveSource::read(archive* reader, void* self, const void** block) {
  auto& source = *static_cast<ArchiveSource*>(self);
  source.in_.read(source.buffer_.data(), static_cast<std::streamsize>(source.buffer_.size()));
  // Tests bad() instead of fail(), because reaching the end of the file sets the fail flag too.
  if (source.in_.bad()) {
    archive_set_error(reader, EIO, "cannot read the archive file");
    return -1;
  }
  *block = source.buffer_.data();
  return static_cast<la_ssize_t>(source.in_.gcount());
}

la_int64_t ArchiveSource::seek(archive*, void* self, la_int64_t offset, int whence) {
  auto& in = static_cast<ArchiveSource*>(self)->in_;
  in.clear();  // a read that reached the end left its flags set
  const auto from = whence == SEEK_SET   ? std::ios::beg
                    : whence == SEEK_CUR ? std::ios::cur
                                         : std::ios::end;
  in.seekg(offset, from);
  if (!in) return ARCHIVE_FATAL;
  return static_cast<la_int64_t>(in.tellg());
}

}  // namespace qm::core
