/*
 * Builds installer jars and filler bytes in memory, puts them on disk and checks the error a
 * broken jar gives. A test typically makes the bytes with installer_jar(), writes them with
 * put_jar() and hands the returned path to expect_bad_archive().
 */
#include "tests/support/installer_jars.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/download/digest.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace fs = std::filesystem;

std::string installer_jar(std::string_view profile, std::vector<ArchiveEntry> entries) {
  entries.insert(entries.begin(), ArchiveEntry::file("install_profile.json", std::string(profile)));
  return make_archive(core::ArchiveKind::zip, entries);
}

fs::path put_jar(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  write_file(path, bytes);
  return path;
}

std::string real_fixture(std::string_view relative) {
  return read_file(fs::path(QM_REAL_FIXTURES) / relative);
}

std::string incompressible(std::size_t size) {
  std::string bytes(size, '\0');
  // The fixed start value makes each run yield the same bytes.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (auto& byte : bytes) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<char>(state >> 56);
  }
  return bytes;
}

void expect_bad_archive(const core::CoreError& error, const fs::path& jar) {
  const auto* bad = error.get<core::err::BadArchive>();
  // Leaves this function before the null pointer is read; the calling test goes on.
  ASSERT_NE(bad, nullptr) << error.message();
  EXPECT_EQ(bad->path, jar);
}

}  // namespace qm::test
