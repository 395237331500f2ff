/*
 * Checks that the platform detected at run time is 64-bit Windows and that its text, Java program
 * name and classpath separator follow from it; a path with a space is joined without quotes.
 */
#include "platform/system.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/classpath.hpp"

namespace qm::platform {
namespace {

TEST(WindowsSystem, TheRunningPlatformIsWindows) {
  const auto running = current_platform();
  EXPECT_EQ(running, windows_x86_64());
  EXPECT_EQ(platform_text(running), "windows-x86_64");
  EXPECT_EQ(java_executable_name(running), "java.exe");
  const std::vector<std::string> entries{R"(C:\libs\a.jar)", R"(D:\game files\b.jar)"};
  const auto joined = join_classpath(running, entries);
  ASSERT_TRUE(joined) << joined.error().message;
  EXPECT_EQ(*joined, R"(C:\libs\a.jar;D:\game files\b.jar)");
}

}  // namespace
}  // namespace qm::platform
