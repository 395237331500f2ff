/*
 * Checks that open_in_browser hands an https address to xdg-open as one unchanged argument and
 * refuses other spellings with an error. A shell script placed first on PATH stands in for the
 * real opener and leaves its arguments in a file, which the tests read back. The opener may still
 * be running when the call returns, so its record and its end are both polled for.
 */
#include "platform/opener.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/child_process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An xdg-open first on PATH that records its arguments, each ended by a NUL byte.
class FakeOpener {
 public:
  // The script writes to a side file and renames it at the end, so recorded() cannot see a
  // half-written list. The leading ": >" creates that file even when no argument comes.
  explicit FakeOpener(bool executable = true) {
    const auto record = (dir_ / "argv").string();
    test::write_file(dir_ / "xdg-open",
                     "#!/bin/sh\n"
                     ": > '" + record + ".part'\n"
                     "for arg in \"$@\"; do\n"
                     "  printf '%s\\0' \"$arg\" >> '" + record + ".part'\n"
                     "done\n"
                     "mv '" + record + ".part' '" + record + "'\n");
    ::chmod((dir_ / "xdg-open").c_str(), executable ? 0755 : 0644);
    // The old PATH stays behind the fake's folder because the script itself needs mv.
    const char* path = std::getenv("PATH");
    env_.set("PATH", dir_.path().string() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  bool recorded() const { return std::filesystem::exists(dir_ / "argv"); }
  std::vector<std::string> arguments() const {
    return test::split_at_nul(test::read_file(dir_ / "argv"));
  }
  const test::TempDir& dir() const { return dir_; }

 private:
  test::TempDir dir_;
  // Declared after dir_, so it is destroyed first and PATH stops naming the folder before the
  // folder goes.
  test::ScopedEnv env_;
};

TEST(Opener, HandsTheAddressOverAsOneArgumentAndLeavesNoZombie) {
  FakeOpener opener;
  const std::string url = "https://example.org/a b?q=\"x\";y=$(touch pwned)&z=`id`";
  const auto opened = open_in_browser(url);
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_TRUE(test::eventually([&] { return opener.recorded(); }));
  EXPECT_THAT(opener.arguments(), ElementsAre(url));
  EXPECT_FALSE(std::filesystem::exists(opener.dir() / "pwned"));
  EXPECT_TRUE(test::eventually([] { return test::children_of_this_process().empty(); }));
}

// xdg-open opens files and runs desktop entries as readily as it opens pages.
TEST(Opener, AnythingButAnHttpsAddressNeverReachesTheOpener) {
  FakeOpener opener;
  for (const std::string url : {"http://example.org/", "HTTPS://example.org/", "file:///etc/passwd",
                                "/usr/bin/xterm", "", " https://example.org/", "https://example.org/\n", "https:example.org"}) {
    const auto opened = open_in_browser(url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error().message, "only https addresses are handed to the browser") << url;
  }
  EXPECT_FALSE(opener.recorded());
}

TEST(Opener, MissingOpenerIsAnError) {
  for (bool present_but_not_executable : {false, true}) {
    test::TempDir empty;
    FakeOpener unusable(false);
    test::ScopedEnv env;  // after the fake, so PATH is put back in the right order
    // PATH is replaced here, not extended, so an xdg-open installed on the machine cannot be found
    // instead.
    env.set("PATH", present_but_not_executable ? unusable.dir().path().string()
                                               : empty.path().string());
    const auto opened = open_in_browser("https://example.org/");
    ASSERT_FALSE(opened);
    EXPECT_THAT(opened.error().message, HasSubstr("xdg-open"));
  }
}

}  // namespace
}  // namespace qm::platform
