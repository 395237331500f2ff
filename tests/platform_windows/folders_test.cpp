#include "platform/folders.hpp"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/platform_windows/support.hpp"

namespace qm::platform {
namespace {

// The system sets these variables from the same known folders when it builds a user's environment,
// so a folder swapped for another one shows as a mismatch.
TEST(WindowsFolders, KnownFoldersOfTheUser) {
  const struct {
    const char* name;
    std::optional<std::filesystem::path> (*folder)();
    const wchar_t* variable;
  } cases[] = {
      {"roaming", roaming_data_dir, L"APPDATA"},
      {"local", local_data_dir, L"LOCALAPPDATA"},
      {"home", home_dir, L"USERPROFILE"},
  };
  for (const auto& c : cases) {
    const auto folder = c.folder();
    ASSERT_TRUE(folder) << c.name;
    EXPECT_TRUE(folder->is_absolute()) << c.name;
    EXPECT_EQ(test::utf8(*folder), test::env_value(c.variable)) << c.name;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_directory(*folder, error)) << c.name;
  }
  EXPECT_NE(roaming_data_dir(), local_data_dir());
}

TEST(WindowsFolders, ExecutablePathIsThisProgram) {
  const auto path = executable_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "platform_windows_test.exe");
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_regular_file(*path, error));
}

}  // namespace
}  // namespace qm::platform
