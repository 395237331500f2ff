/*
 * Builds archives in memory for tests and checks the errors that failed unpacking gives.
 * make_archive points a libarchive writer at a string, sends each entry through write_entry and
 * closes the writer before handing the string over. A refusal on the way ends in check, which
 * aborts the process instead of failing one test.
 */
#include "tests/support/archive_maker.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qm::test {

namespace {

// libarchive's codes get lower as they get worse, so this lets warnings pass and stops at
// ARCHIVE_FAILED and ARCHIVE_FATAL.
void check(int status, archive* a) {
  if (status < ARCHIVE_WARN) {
    std::fprintf(stderr, "archive writer: %s\n", archive_error_string(a));
    std::abort();
  }
}

la_ssize_t append(archive*, void* out, const void* bytes, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

void write_entry(archive* a, const ArchiveEntry& item) {
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, item.path.c_str());
  archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
  archive_entry_set_mtime(entry, 1700000000, 0);
  switch (item.type) {
    case ArchiveEntry::Type::file:
      archive_entry_set_filetype(entry, AE_IFREG);
      // Set before the header is written, because a tar header carries the size ahead of the data.
      archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
      break;
    case ArchiveEntry::Type::directory:
      archive_entry_set_filetype(entry, AE_IFDIR);
      break;
    case ArchiveEntry::Type::symlink:
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, item.content.c_str());
      break;
    case ArchiveEntry::Type::hardlink:
      // Recorded as a regular file with a link target; no size is set and no data follows.
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_hardlink(entry, item.content.c_str());
      break;
  }
  check(archive_write_header(a, entry), a);
  if (item.type == ArchiveEntry::Type::file && !item.content.empty()) {
    const auto written = archive_write_data(a, item.content.data(), item.content.size());
    // A short count is no error code by itself, so it is turned into one here.
    if (written != static_cast<la_ssize_t>(item.content.size())) check(ARCHIVE_FATAL, a);
  }
  archive_entry_free(entry);
}

// Bytes that do not compress, so a cut through the archive lands inside an entry's data.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  // A fixed start repeats the same bytes on each run; it must not be zero, which would stay zero
  // through the shifts and XORs.
  std::uint32_t state = 2463534242u;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state & 0xFF);
  }
  return bytes;
}

}  // namespace

std::string make_archive(core::ArchiveKind kind, const std::vector<ArchiveEntry>& entries) {
  std::string bytes;
  archive* a = archive_write_new();
  if (kind == core::ArchiveKind::zip) {
    check(archive_write_set_format_zip(a), a);
  } else {
    check(archive_write_set_format_pax_restricted(a), a);
    check(archive_write_add_filter_gzip(a), a);
  }
  // A last block of 1 means no padding after the end of the archive.
  check(archive_write_set_bytes_in_last_block(a, 1), a);
  check(archive_write_open(a, &bytes, nullptr, &append, nullptr), a);
  for (const auto& entry : entries) write_entry(a, entry);
  // Closing writes the ZIP directory or the tar and gzip endings into bytes, so it has to precede
  // the return.
  check(archive_write_close(a), a);
  archive_write_free(a);
  return bytes;
}

std::vector<ArchiveEntry> runtime_entries(const std::string& top, const std::string& java_name) {
  return {
      ArchiveEntry::directory(top + "/"),
      ArchiveEntry::directory(top + "/bin/"),
      ArchiveEntry::file(top + "/bin/" + java_name, "#!/bin/sh\necho runtime\n", 0755),
      ArchiveEntry::directory(top + "/lib/"),
      ArchiveEntry::file(top + "/lib/modules", noise(200000)),
      ArchiveEntry::file(top + "/release", "JAVA_VERSION=\"17.0.9\"\n"),
  };
}

const char* kind_name(core::ArchiveKind kind) {
  return kind == core::ArchiveKind::zip ? "zip" : "tar_gz";
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void expect_failure_naming(const core::CoreError& error, core::ArchiveKind kind,
                           const std::filesystem::path& archive,
                           std::optional<std::error_code> tar_code) {
  if (kind == core::ArchiveKind::zip) {
    const auto* bad = error.get<core::err::BadArchive>();
    ASSERT_NE(bad, nullptr) << error.message();
    EXPECT_EQ(bad->path, archive);
    return;
  }
  const auto* io = error.get<core::err::Io>();
  ASSERT_NE(io, nullptr) << error.message();
  EXPECT_EQ(io->path, archive);
  if (tar_code) {
    EXPECT_EQ(io->error, *tar_code);
  }
}

}  // namespace qm::test
