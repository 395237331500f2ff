#include "platform/file.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform_windows/support.hpp"

namespace qm::platform {
namespace {

struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

std::string read_all(const std::filesystem::path& path) {
  File file(open_file(path, "rb"));
  if (!file) return "<cannot open>";
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
  return bytes;
}

void write_all(const std::filesystem::path& path, const char* mode, const std::string& bytes) {
  File file(open_file(path, mode));
  ASSERT_TRUE(file) << test::utf8(path) << ": " << std::strerror(errno);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
}

// A narrow open would go through the ANSI code page, which has no Cyrillic letters on most systems.
TEST(WindowsFile, NamesOutsideAsciiAreTheNamesOnDisk) {
  test::ScratchFolder scratch;
  const auto path = scratch / "настройки ü.json";
  write_all(path, "wb", "{\n}\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    names.push_back(test::utf8(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"настройки ü.json"});
  EXPECT_EQ(read_all(path), "{\n}\r\n");
}

TEST(WindowsFile, ExclusiveCreationRefusesAFileThatIsThere) {
  test::ScratchFolder scratch;
  const auto path = scratch / "instance.json.0123456789abcdef.tmp";
  write_all(path, "wbx", "first");
  EXPECT_EQ(read_all(path), "first");

  errno = 0;
  File again(open_file(path, "wbx"));
  EXPECT_FALSE(again);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_all(path), "first");
}

TEST(WindowsFile, FailuresLeaveTheirReasonInErrno) {
  test::ScratchFolder scratch;
  const struct {
    std::filesystem::path path;
    const char* mode;
    int reason;
  } cases[] = {
      {scratch / "missing", "rb", ENOENT},
      {scratch / "absent folder" / "file", "wb", ENOENT},
      {scratch / "absent folder" / "file", "wbx", ENOENT},
      {scratch / "read", "rx", EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    File file(open_file(c.path, c.mode));
    EXPECT_FALSE(file) << test::utf8(c.path) << " " << c.mode;
    EXPECT_EQ(errno, c.reason) << test::utf8(c.path) << " " << c.mode;
  }
}

}  // namespace
}  // namespace qm::platform
