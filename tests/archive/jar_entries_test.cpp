#include "core/archive/jar_entries.hpp"

#include <gtest/gtest.h>

#include "tests/support/archive_maker.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

// Installer data is written from the bytes read here, so a link entry must never stand in for a file.
TEST(JarEntries, ALinkEntryIsNeverTakenForTheFileOfItsName) {
  TempDir temp;
  const auto jar = temp / "installer.jar";
  write_file(jar, make_archive(core::ArchiveKind::zip,
                               {ArchiveEntry::symlink("data/client.lzma", "../../outside"),
                                ArchiveEntry::file("install_profile.json", "{}")}));
  const auto entries = core::read_jar_entries(jar, {"data/client.lzma", "install_profile.json"});
  ASSERT_TRUE(entries.has_value()) << entries.error().message();
  EXPECT_FALSE(entries->contains("data/client.lzma"));
  EXPECT_EQ(entries->at("install_profile.json"), "{}");

  const auto link = core::read_jar_entry(jar, "data/client.lzma");
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error().message(), "bad archive " + jar.string() + ": specified file not found in archive");
}

}  // namespace
}  // namespace qm::test
