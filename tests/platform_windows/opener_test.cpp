/*
 * Runs open_with_shell against a recording callable in place of the real shell, so both the
 * address check and the request built for the shell can be examined without a browser opening.
 * Each test makes a RecordingShell, passes on what its execute() returns and then looks at two
 * things: the result or its error message, and whether a call was recorded. An empty record shows
 * that the text was refused before the shell was reached.
 */
#include "platform/opener.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/windows/shell_open.hpp"

namespace qm::platform {
namespace {

// What reached the stand-in for ShellExecuteExW, which launches nothing.
struct ShellCall {
  std::wstring verb;
  std::wstring file;
  ULONG mask = 0;
  bool has_parameters = false;
};

struct RecordingShell {
  std::optional<ShellCall> call;
  DWORD failure = 0;

  // The callable keeps a pointer to this object, so the RecordingShell must outlive it. The
  // request's texts are copied because their pointers may not last beyond the call.
  ShellExecute execute() {
    return [this](SHELLEXECUTEINFOW& request) {
      call = ShellCall{request.lpVerb ? request.lpVerb : L"", request.lpFile ? request.lpFile : L"",
                       request.fMask, request.lpParameters != nullptr};
      if (failure == 0) return true;
      ::SetLastError(failure);
      return false;
    };
  }
};

TEST(WindowsOpener, HandsTheHttpsAddressToTheShellUnchanged) {
  RecordingShell shell;
  const std::string url = "https://example.org/über a?q=\"x\"&y=%20|z";
  const auto opened = open_with_shell(url, shell.execute());
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_TRUE(shell.call);
  EXPECT_EQ(shell.call->verb, L"open");
  EXPECT_EQ(shell.call->file, L"https://example.org/\u00fcber a?q=\"x\"&y=%20|z");
  EXPECT_FALSE(shell.call->has_parameters);
  // Synchronous, so the call has ended when we answer; no dialog of the shell's own.
  EXPECT_TRUE(shell.call->mask & SEE_MASK_NOASYNC);
  EXPECT_TRUE(shell.call->mask & SEE_MASK_FLAG_NO_UI);
}

// The shell runs programs and opens files as readily as it opens pages.
TEST(WindowsOpener, AnythingButAnHttpsAddressNeverReachesTheShell) {
  // Several of these are near misses: an upper-case scheme, a leading space, a trailing line break
  // or tab, and "https:" without its slashes.
  for (const std::string url : {"http://example.org/", "HTTPS://example.org/", "file:///C:/Windows/notepad.exe",
                                R"(C:\Windows\System32\calc.exe)", "calc", "ms-settings:", "", " https://example.org/",
                                "https://example.org/\n", "https://example.org/\t",
                                "javascript:alert(1)", "https:example.org"}) {
    RecordingShell shell;
    const auto opened = open_with_shell(url, shell.execute());
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error().message, "only https addresses are handed to the browser") << url;
    EXPECT_FALSE(shell.call) << url;
  }
}

TEST(WindowsOpener, ShellFailureAndBadTextAreErrors) {
  RecordingShell shell;
  shell.failure = ERROR_NO_ASSOCIATION;
  const auto refused = open_with_shell("https://example.org/", shell.execute());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, std::error_code(ERROR_NO_ASSOCIATION, std::system_category()).message());

  RecordingShell untouched;
  // The scheme is right here, so the refusal comes from the byte 0xFF, which occurs in no valid
  // UTF-8 text.
  const auto bad = open_with_shell("https://example.org/\xff", untouched.execute());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "the address is not valid UTF-8");
  EXPECT_FALSE(untouched.call);
}

}  // namespace
}  // namespace qm::platform
