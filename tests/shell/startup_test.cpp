/*
 * Checks how files left by an update are named and removed, and that work can run on a thread with
 * a requested stack size. Removal is tested from two sides: start_update_cleanup decides whether a
 * thread is needed, while remove_update_leftovers is called directly, so its effects can be read
 * as soon as it returns. Its callback stands in for the pause between rounds, which lets a test
 * count rounds without sleeping. Files live in a TempDir of each test.
 */
#include "desktop/startup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "platform/thread.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::Cleanup;
using qm::test::TempDir;

// True while at least one of the two names is left, so a false result means both are gone.
bool either_exists(const qm::desktop::UpdateLeftovers& leftovers) {
  return fs::exists(leftovers.old_file) || fs::exists(leftovers.new_file);
}

// The suffix depends on the name: "Quillmarsh.exe" gains just ".old", while "quillmarsh" first
// gains ".exe" and becomes "quillmarsh.exe.old".
TEST(UpdateLeftovers, AreTheExecutablesNameWithExtensionExeOldAndExeNew) {
  const auto windows = qm::desktop::update_leftovers("C:/Apps/Quillmarsh.exe");
  EXPECT_EQ(windows.old_file, fs::path("C:/Apps/Quillmarsh.exe.old"));
  EXPECT_EQ(windows.new_file, fs::path("C:/Apps/Quillmarsh.exe.new"));
  const auto linux = qm::desktop::update_leftovers("/opt/quillmarsh/quillmarsh");
  EXPECT_EQ(linux.old_file, fs::path("/opt/quillmarsh/quillmarsh.exe.old"));
  EXPECT_EQ(linux.new_file, fs::path("/opt/quillmarsh/quillmarsh.exe.new"));
}

TEST(UpdateLeftovers, WithoutLeftoversNoThreadStarts) {
  TempDir dir;
  qm::test::write_file(dir / "Quillmarsh.exe", "running");
  std::atomic<int> pauses = 0;
  EXPECT_EQ(qm::desktop::start_update_cleanup(dir / "Quillmarsh.exe", [&] { ++pauses; }), Cleanup::not_needed);
  EXPECT_TRUE(fs::exists(dir / "Quillmarsh.exe"));
}

TEST(UpdateLeftovers, OnlyTheNewFileLeftIsDeletedByTheThread) {
  TempDir dir;
  const auto executable = dir / "Quillmarsh.exe";
  qm::test::write_file(executable, "running");
  qm::test::write_file(dir / "Quillmarsh.exe.new", "half an update");
  // The callback captures nothing, because the thread may outlive this test and must not touch its
  // locals. Without a started thread the wait below would run to its deadline, hence the assert.
  ASSERT_EQ(qm::desktop::start_update_cleanup(executable, [] {}), Cleanup::started);
  // The thread is never joined; a generous bound for it to finish.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (either_exists(qm::desktop::update_leftovers(executable)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop also ends at the deadline, so the files are looked at once more to tell a deletion
  // from a timeout.
  EXPECT_FALSE(either_exists(qm::desktop::update_leftovers(executable)));
  EXPECT_EQ(qm::test::read_file(executable), "running");
}

TEST(UpdateLeftovers, BothNamesAreDeletedInTheFirstRoundWithoutAPause) {
  TempDir dir;
  qm::test::write_file(dir / "Quillmarsh.exe.old", "previous");
  qm::test::write_file(dir / "Quillmarsh.exe.new", "next");
  int pauses = 0;
  qm::desktop::remove_update_leftovers(qm::desktop::update_leftovers(dir / "Quillmarsh.exe"), [&] { ++pauses; });
  EXPECT_EQ(pauses, 0);
  EXPECT_FALSE(either_exists(qm::desktop::update_leftovers(dir / "Quillmarsh.exe")));
}

TEST(UpdateLeftovers, ALeftoverThatCannotBeDeletedIsTriedTenTimesThenLeft) {
  TempDir dir;
  // A folder with something in it: removing it fails every time, like a locked file.
  fs::create_directories(dir / "Quillmarsh.exe.old" / "held");
  qm::test::write_file(dir / "Quillmarsh.exe.new", "next");
  int pauses = 0;
  qm::desktop::remove_update_leftovers(qm::desktop::update_leftovers(dir / "Quillmarsh.exe"), [&] { ++pauses; });
  // The count stops at ten although the folder is still there, so a leftover that stays locked
  // cannot keep the cleanup running forever.
  EXPECT_EQ(pauses, 10);
  // The content must survive: removing a leftover may not turn into a recursive delete.
  EXPECT_TRUE(fs::exists(dir / "Quillmarsh.exe.old" / "held"));
  // One name that fails does not keep the other from being deleted.
  EXPECT_FALSE(fs::exists(dir / "Quillmarsh.exe.new"));
}

// The size of the running thread's stack as the system reserved it.
std::size_t current_stack_size() {
#if defined(_WIN32)
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  // The two values are the addresses that bound the stack, so their difference is its size in
  // bytes.
  return high - low;
#else
  // Stays 0 if the size cannot be read, which fails the caller's lower bound instead of passing by
  // chance.
  std::size_t stack = 0;
  pthread_attr_t attributes;
  // Fills the attributes from the live thread, not from the defaults for new ones. They may hold
  // memory, so they are destroyed after reading.
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &stack);
  pthread_attr_destroy(&attributes);
  return stack;
#endif
}

TEST(RunWithStack, TheWorkRunsOnAThreadWithTheStackAsked) {
  std::size_t stack = 0;
  std::thread::id ran_on;
  // The work writes to locals by reference and they are read right after the call without a lock,
  // so run_with_stack has to finish the work before it returns.
  ASSERT_TRUE(qm::platform::run_with_stack(8 * 1024 * 1024, [&] {
    ran_on = std::this_thread::get_id();
    stack = current_stack_size();
  }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // A lower bound, since the system may round the 8,388,608 bytes up.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  bool ran = false;
#if defined(_WIN32)
  // Windows rounds a reservation below its minimum up to it: the work runs.
  EXPECT_TRUE(qm::platform::run_with_stack(1, [&] { ran = true; }));
  EXPECT_TRUE(ran);
#else
  // A stack below the system's minimum cannot be had: the work does not run.
  EXPECT_FALSE(qm::platform::run_with_stack(1, [&] { ran = true; }));
  EXPECT_FALSE(ran);
#endif
}

}  // namespace
