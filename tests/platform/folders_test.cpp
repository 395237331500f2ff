/*
 * Checks where the data, cache and home folders are found on Linux, and that a program can name
 * its own file. The XDG variables come first, then HOME, then the account's entry in the user
 * database; a value that is empty or relative counts as unset. ScopedEnv holds the variables for
 * the length of a test or of one loop round.
 */
#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"
#include "tests/platform/child_process.hpp"
#include "tests/support/scoped_env.hpp"

namespace qm::platform {
namespace {

using std::filesystem::path;

TEST(Folders, AbsoluteXdgFoldersAreTaken) {
  test::ScopedEnv env;
  // HOME points elsewhere, so a result below it would show that the XDG variables were passed
  // over.
  env.set("HOME", "/home/player");
  env.set("XDG_DATA_HOME", "/srv/data");
  env.set("XDG_CACHE_HOME", "/srv/cache");
  EXPECT_EQ(roaming_data_dir(), path("/srv/data"));
  EXPECT_EQ(local_data_dir(), path("/srv/cache"));
}

TEST(Folders, UnsetEmptyOrRelativeXdgFoldersFallBackBelowHome) {
  // The cast gives the list a single element type, which nullptr next to string literals would
  // not. A null stands for an unset variable.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data", "./data"}) {
    test::ScopedEnv env;
    env.set("HOME", "/home/player");
    if (value == nullptr) {
      env.unset("XDG_DATA_HOME");
      env.unset("XDG_CACHE_HOME");
    } else {
      env.set("XDG_DATA_HOME", value);
      env.set("XDG_CACHE_HOME", value);
    }
    EXPECT_EQ(roaming_data_dir(), path("/home/player/.local/share")) << (value ? value : "unset");
    EXPECT_EQ(local_data_dir(), path("/home/player/.cache")) << (value ? value : "unset");
  }
}

TEST(Folders, HomeComesFromTheAccountWhenHomeIsUnusable) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  for (const char* value : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
    test::ScopedEnv env;
    // XDG_DATA_HOME must be out of the way, or roaming_data_dir would take it and say nothing
    // about the home folder.
    env.unset("XDG_DATA_HOME");
    if (value == nullptr) {
      env.unset("HOME");
    } else {
      env.set("HOME", value);
    }
    EXPECT_EQ(home_dir(), path(account->pw_dir));
    EXPECT_EQ(roaming_data_dir(), path(account->pw_dir) / ".local/share");
  }
}

TEST(Folders, HomeVariableWinsOverTheAccount) {
  test::ScopedEnv env;
  env.set("HOME", "/elsewhere/player");
  EXPECT_EQ(home_dir(), path("/elsewhere/player"));
}

TEST(Folders, ExecutablePathNamesTheRunningProgram) {
  // The child asks for its own path and prints it, so the answer comes from a program whose
  // location is known here.
  const auto output = run_process(test::child_command({"exe"}));
  ASSERT_TRUE(output) << output.error().text();
  ASSERT_TRUE(output->status.success());
  // The expected path is made canonical first, so links in the build folder's path do not matter.
  EXPECT_EQ(path(output->out), std::filesystem::canonical(QM_PLATFORM_CHILD));
}

}  // namespace
}  // namespace qm::platform
