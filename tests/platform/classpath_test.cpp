/*
 * Checks how join_classpath writes a list of entries as one string, and which entries it refuses.
 * The platform is an argument, so the Windows and the colon-separated rules are both tested on
 * whatever machine runs this.
 */
#include "platform/classpath.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

TEST(Classpath, JoinsEntriesAsThePlatformReadsThem) {
  const struct {
    Platform platform;
    std::vector<std::string> entries;
    std::string joined;
  } cases[] = {
      {windows_x86_64(), {}, ""},
      {windows_x86_64(), {R"(C:\lib\a.jar)"}, R"(C:\lib\a.jar)"},
      {windows_x86_64(), {R"(C:\my libs\a.jar)", R"(D:\b.jar)"}, R"(C:\my libs\a.jar;D:\b.jar)"},
      {windows_x86_64(), {R"(C:\x;y\a.jar)", "b.jar"}, R"("C:\x;y\a.jar";b.jar)"},
      {windows_x86_64(), {"", "b.jar"}, ";b.jar"},
      {linux_x86_64(), {"/lib/a.jar", "/lib/b.jar"}, "/lib/a.jar:/lib/b.jar"},
      {linux_x86_64(), {"/x;y/a.jar", "/my libs/b.jar"}, "/x;y/a.jar:/my libs/b.jar"},
      {linux_x86_64(), {"/a\"b.jar"}, "/a\"b.jar"},
  };
  for (const auto& c : cases) {
    const auto joined = join_classpath(c.platform, c.entries);
    ASSERT_TRUE(joined) << joined.error().message;
    EXPECT_EQ(*joined, c.joined);
  }
}

TEST(Classpath, RefusesEntriesThatCannotBeWritten) {
  const struct {
    Platform platform;
    std::vector<std::string> entries;
    std::string message;
  } cases[] = {
      {windows_x86_64(), {"a.jar", R"(C:\say "hi"\b.jar)"}, "path segment contains `\"`"},
      {windows_x86_64(), {R"(C:\x;"y)"}, "path segment contains `\"`"},
      {linux_x86_64(), {"/lib/a.jar", "/odd:name/b.jar"}, "path segment contains separator `:`"},
      {Platform{"osx", "arm64", {}}, {"/a:b"}, "path segment contains separator `:`"},
  };
  for (const auto& c : cases) {
    const auto joined = join_classpath(c.platform, c.entries);
    ASSERT_FALSE(joined) << *joined;
    EXPECT_EQ(joined.error().message, c.message);
  }
}

}  // namespace
}  // namespace qm::platform
