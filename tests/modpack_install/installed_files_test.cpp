// "modpack-files.json": its exact bytes, and what reading it accepts.
#include <gtest/gtest.h>

#include "core/modpack/installed_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

TEST(InstalledFilesText, IsPrettySortedByBytesWithoutAFinalLineBreakAndEmptyBraces) {
  EXPECT_EQ(core::serialize_installed_files({}), "{\n  \"files\": {}\n}");
  core::InstalledFiles record;
  record.files = {{"mods/b.jar", "bb"}, {"mods/A.jar", "aa"}, {"config/\xc3\xa9t\xc3\xa9.txt", "cc"}, {"mods/a.jar", "dd"}};
  EXPECT_EQ(core::serialize_installed_files(record),
            "{\n  \"files\": {\n    \"config/\xc3\xa9t\xc3\xa9.txt\": \"cc\",\n    \"mods/A.jar\": \"aa\",\n"
            "    \"mods/a.jar\": \"dd\",\n    \"mods/b.jar\": \"bb\"\n  }\n}");
}

TEST(InstalledFilesText, ReadsBackWhatWasWrittenAndAMissingFileIsEmpty) {
  TempDir temp;
  auto missing = core::read_installed_files(temp / "modpack-files.json");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->files.empty());

  core::InstalledFiles record;
  record.files = {{"mods/a.jar", "aa"}, {"z", "zz"}};
  write_file(temp / "modpack-files.json", core::serialize_installed_files(record));
  EXPECT_EQ(core::read_installed_files(temp / "modpack-files.json"), record);
}

TEST(InstalledFilesText, AcceptsOnlyAnObjectWithOneFilesMapOfTexts) {
  struct Case {
    std::string text;
    std::string outcome;  // "ok" or the error message
  };
  const std::vector<Case> cases{
      {R"({"files":{},"other":[1,2]})", "ok"},
      {" {\"files\":{\"a\":\"b\"}}\n\t", "ok"},
      {"{}", "invalid JSON: missing field `files` at line 1 column 2"},
      {R"({"files":{},"files":{}})", "invalid JSON: duplicate field `files` at line 1 column 19"},
      {R"({"files":{"a":1}})", "invalid JSON: invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"files":[]})", "invalid JSON: invalid type: sequence, expected a map at line 1 column 9"},
      {R"({"files":{}} x)", "invalid JSON: trailing characters at line 1 column 14"},
  };
  TempDir temp;
  for (const auto& c : cases) {
    write_file(temp / "modpack-files.json", c.text);
    auto read = core::read_installed_files(temp / "modpack-files.json");
    EXPECT_EQ(read ? std::string("ok") : read.error().message(), c.outcome) << c.text;
  }
}

TEST(InstalledFilesText, AnUnreadableRecordIsAnIoErrorAtItsPath) {
  TempDir temp;
  std::filesystem::create_directories(temp / "modpack-files.json");
  auto read = core::read_installed_files(temp / "modpack-files.json");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().is<core::err::Io>());
  EXPECT_NE(read.error().message().find((temp / "modpack-files.json").string()), std::string::npos);
}

}  // namespace
}  // namespace qm::test
