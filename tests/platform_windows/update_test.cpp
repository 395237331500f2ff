// The Windows side of the launcher's self-update: the portable swap renames the executable that is
// running, and the installer is started and left to run while the launcher ends.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "desktop/updater/swap.hpp"
#include "platform/process/process.hpp"
#include "tests/platform_windows/support.hpp"

namespace qm::platform {
namespace {

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls for at most a generous half minute; the child it waits for is not ours to wait on.
bool eventually_exists(const std::filesystem::path& path) {
  for (int i = 0; i < 300; ++i) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) return true;
    ::Sleep(100);
  }
  return false;
}

TEST(WindowsUpdate, PortableSwapReplacesTheExecutableWhileItRuns) {
  test::ScratchFolder scratch;
  const auto running = scratch / "Quillmarsh.exe";
  const std::string old_build = bytes_of(test::child_program());
  std::filesystem::copy_file(test::child_program(), running);
  // Bytes after the image do not change what a PE file runs, so they tell the builds apart.
  const std::string new_build = old_build + "new build";

  auto command = test::child_command({"cat"});
  command.program = running;
  command.in = StreamMode::pipe;
  auto old_process = start_process(command);
  ASSERT_TRUE(old_process) << old_process.error().text();

  const auto paths = desktop::swap_paths(running);
  EXPECT_EQ(test::utf8(paths.new_build), test::utf8(running) + ".new");
  const auto swapped = desktop::replace_executable(paths, new_build);
  ASSERT_TRUE(swapped) << swapped.error().message();
  EXPECT_EQ(bytes_of(running), new_build);
  EXPECT_EQ(bytes_of(scratch / "Quillmarsh.exe.old"), old_build);
  EXPECT_FALSE(std::filesystem::exists(paths.new_build));

  auto started = test::child_command({"exe"});
  started.program = running;
  const auto output = run_process(started);
  ASSERT_TRUE(output) << output.error().text();
  EXPECT_EQ(output->out, test::utf8(running));

  ASSERT_TRUE(old_process->write_stdin("still here"));
  const auto old_output = old_process->collect();
  ASSERT_TRUE(old_output) << old_output.error().text();
  EXPECT_EQ(old_output->out, "still here");
}

TEST(WindowsUpdate, ReleasedInstallerRunsOnWithItsArguments) {
  test::ScratchFolder scratch;
  const auto installer = scratch / "Quillmarsh-update-setup.exe";
  std::filesystem::copy_file(test::child_program(), installer);
  const auto record = scratch / "arguments";
  {
    auto child = start_process(Command{.program = installer, .args = {"record", test::utf8(record), "/P", "/R"}});
    ASSERT_TRUE(child) << child.error().text();
    child->release();
  }
  ASSERT_TRUE(eventually_exists(record));
  EXPECT_EQ(test::split_at_nul(bytes_of(record)), (std::vector<std::string>{"/P", "/R"}));
}

}  // namespace
}  // namespace qm::platform
