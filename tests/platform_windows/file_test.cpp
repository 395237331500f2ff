/*
 * Exercises the file layer on a real Windows disk: opening, error reporting, path conversion,
 * replacing, flushing and removing. Each test works in a scratch folder and compares the result
 * with what the Windows API or std::filesystem shows there. Functions that return an error_code
 * are checked with EXPECT_FALSE for success, because an error_code is true when it holds an error.
 * Failure tests also check that the files involved keep their contents.
 */
#include "platform/file.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf8_path.hpp"
#include "tests/platform_windows/support.hpp"

namespace qm::platform {
namespace {

// unique_ptr does not call its deleter for a null pointer, so fclose is not reached after a failed
// open.
struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Binary mode keeps line ends as they are on disk. A failed open gives a marker text that no test
// writes, so the comparison fails with a readable message.
std::string read_all(const std::filesystem::path& path) {
  File file(open_file(path, "rb"));
  if (!file) return "<cannot open>";
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
  return bytes;
}

// A failed ASSERT leaves only this helper, not the calling test. The stream is closed on return,
// which puts the buffered bytes in the file before the caller looks at it.
void write_all(const std::filesystem::path& path, const char* mode, const std::string& bytes) {
  File file(open_file(path, mode));
  ASSERT_TRUE(file) << test::utf8(path) << ": " << std::strerror(errno);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
}

// A narrow open would go through the ANSI code page, which has no Cyrillic letters on most systems.
TEST(WindowsFile, NamesOutsideAsciiAreTheNamesOnDisk) {
  test::ScratchFolder scratch;
  const auto path = scratch / "настройки ü.json";
  // Text mode would turn the lone "\n" into "\r\n", so this content also shows that "b" in the
  // mode is honoured.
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

  // Cleared first, so the EEXIST below can only come from this open.
  errno = 0;
  File again(open_file(path, "wbx"));
  EXPECT_FALSE(again);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_all(path), "first");
}

// Without the line end and the full stop that the system's messages end with.
std::string without_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

// The system's own text for a code, as FormatMessageW gives it.
std::string system_text(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer here,
  // hence the cast of a pointer to the pointer; that buffer is given back with LocalFree. Inserts
  // are ignored because no values for them are passed.
  wchar_t* buffer = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, size);
  ::LocalFree(buffer);
  return without_end(test::utf8(text));
}

// errno as the C library would set it, and last_file_error() the system's own code with its
// message; a failure the system did not report keeps errno.
TEST(WindowsFile, FailuresLeaveTheirReasonInErrnoAndTheSystemsCode) {
  test::ScratchFolder scratch;
  // ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND both become ENOENT, so only the system's code
  // tells a missing file from a missing folder. The mode "rx" is refused as invalid with no system
  // code, which leaves EINVAL as the whole reason.
  const struct {
    std::filesystem::path path;
    const char* mode;
    int reason;
    DWORD code;  // 0: none from the system
  } cases[] = {
      {scratch / "missing", "rb", ENOENT, ERROR_FILE_NOT_FOUND},
      {scratch / "absent folder" / "file", "wb", ENOENT, ERROR_PATH_NOT_FOUND},
      {scratch / "absent folder" / "file", "wbx", ENOENT, ERROR_PATH_NOT_FOUND},
      {scratch.path(), "rb", EACCES, ERROR_ACCESS_DENIED},
      {scratch / "read", "rx", EINVAL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::utf8(c.path) + " " + c.mode);
    // Without this, the code from the round before could pass for the reason of a failure that has
    // none from the system.
    clear_file_error();
    File file(open_file(c.path, c.mode));
    EXPECT_FALSE(file);
    EXPECT_EQ(errno, c.reason);
    const auto error = last_file_error();
    // Comparing with a condition asks whether the codes mean the same, so a system code matches
    // its errno counterpart. The branches below then require the exact code and category.
    EXPECT_EQ(error, std::error_condition(c.reason, std::generic_category())) << error.message();
    if (c.code == 0) {
      EXPECT_EQ(error, std::error_code(c.reason, std::generic_category()));
    } else {
      EXPECT_EQ(error, std::error_code(static_cast<int>(c.code), std::system_category())) << error.message();
      EXPECT_EQ(without_end(error.message()), system_text(c.code));
    }
  }
  // With nothing recorded the answer is a generic EIO, not a value that would read as success.
  clear_file_error();
  EXPECT_EQ(last_file_error(), std::error_code(EIO, std::generic_category()));
}

TEST(WindowsFile, PathsFromUtf8KeepEveryCharacter) {
  // The wide side is spelled with escapes to show the exact characters expected. The game
  // controller lies outside the basic plane and takes two wchar_t. Forward slashes stay as written
  // in both directions.
  const struct {
    std::string text;
    std::wstring wide;
  } cases[] = {
      {"C:\\Users\\Пользователь\\Quillmarsh", L"C:\\Users\\\u041f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044c\\Quillmarsh"},
      {"instances/🎮 игра/instance.json", L"instances/\U0001F3AE \u0438\u0433\u0440\u0430/instance.json"},
      {"mods/é.jar", L"mods/\u00e9.jar"},
      {"", L""},
  };
  for (const auto& c : cases) {
    const auto path = utf8_path(c.text);
    EXPECT_EQ(path.native(), c.wide) << c.text;
    EXPECT_EQ(path_utf8(path), c.text);
  }
  // Neither direction throws on text without a spelling in the other.
  EXPECT_EQ(utf8_path("a\xff" "b").native(), L"a\uFFFDb");
  // A lone surrogate has no UTF-8 form and becomes U+FFFD, which is the bytes EF BF BD. The
  // literals are split so that the "b" is not read as another hex digit of the escape.
  EXPECT_EQ(path_utf8(std::filesystem::path(std::wstring(L"a\xD800" L"b"))), "a\xEF\xBF\xBD" "b");
}

// Delete sharing: our own handle never stands in the way of removing the file.
TEST(WindowsFile, AFileWeHoldOpenCanBeRemoved) {
  test::ScratchFolder scratch;
  const auto path = scratch / "instance.json";
  write_all(path, "wb", "old");
  for (const char* mode : {"rb", "ab", "r+b"}) {
    // The file removed in the round before is gone once its handle closes at the end of that
    // round, and "rb" and "r+b" cannot create it.
    if (!std::filesystem::exists(path)) write_all(path, "wb", "old");
    File held(open_file(path, mode));
    ASSERT_TRUE(held) << mode;
    EXPECT_TRUE(::DeleteFileW(path.c_str())) << mode << ": " << ::GetLastError();
  }
}

// The share mode says what others may do while this handle is open; without FILE_SHARE_DELETE the
// file can be neither removed nor replaced.
HANDLE open_for_reading(const std::filesystem::path& path, DWORD share) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A reader holding the target for a moment, ours or another program's without delete sharing,
// blocks the rename; it is waited out.
TEST(WindowsFile, ReplacingWaitsForAHandleThatIsClosedSoon) {
  const struct {
    const char* name;
    DWORD share;
  } holders[] = {
      {"delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"read sharing only", FILE_SHARE_READ},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    test::ScratchFolder scratch;
    const auto target = scratch / "settings.json";
    write_all(target, "wb", "old");
    write_all(scratch / "new", "wb", "new");
    const HANDLE held = open_for_reading(target, holder.share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle closes 150 ms later on another thread, so replace_path meets the obstacle first
    // and has to keep trying. Nothing else closes the handle, and a jthread joins itself even if
    // the test ends early.
    std::jthread closer([held] {
      ::Sleep(150);
      ::CloseHandle(held);
    });
    const auto replaced = replace_path(scratch / "new", target);
    EXPECT_FALSE(replaced) << replaced.message();
    closer.join();
    EXPECT_EQ(read_all(target), "new");
  }
}

TEST(WindowsFile, ReplacingGivesUpOnAHandleThatStays) {
  test::ScratchFolder scratch;
  const auto target = scratch / "settings.json";
  write_all(target, "wb", "old");
  write_all(scratch / "new", "wb", "new");
  // Held until the call has returned, so replace_path must stop waiting by itself or the test
  // would never end.
  const HANDLE held = open_for_reading(target, FILE_SHARE_READ);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto replaced = replace_path(scratch / "new", target);
  ::CloseHandle(held);
  // Either code is a fair account of a blocked rename, so both are accepted. The old target and
  // the new file must both remain, which lets a caller try again.
  EXPECT_TRUE(replaced == std::error_code(ERROR_SHARING_VIOLATION, std::system_category()) ||
              replaced == std::error_code(ERROR_ACCESS_DENIED, std::system_category()))
      << replaced.message();
  EXPECT_EQ(read_all(target), "old");
  EXPECT_EQ(read_all(scratch / "new"), "new");
}

TEST(WindowsFile, ReplacingAFolderFailsAndKeepsBoth) {
  test::ScratchFolder scratch;
  const auto target = scratch / "doc.json";
  // The folder in the target's place is not empty, so any attempt to clear it away would show up
  // as a loss of "kept".
  std::filesystem::create_directories(target / "kept");
  write_all(scratch / "new", "wb", "new");
  const auto replaced = replace_path(scratch / "new", target);
  EXPECT_EQ(replaced, std::error_code(ERROR_ACCESS_DENIED, std::system_category())) << replaced.message();
  EXPECT_TRUE(std::filesystem::is_directory(target / "kept"));
  EXPECT_EQ(read_all(scratch / "new"), "new");
}

// FlushFileBuffers needs a handle that may write; a read-only stream shows the call is really made.
TEST(WindowsFile, FlushingToDiskAsksTheSystem) {
  test::ScratchFolder scratch;
  const auto path = scratch / "modpack-files.json";
  File writer(open_file(path, "wb"));
  ASSERT_TRUE(writer);
  ASSERT_EQ(std::fwrite("{}", 1, 2, writer.get()), 2u);
  // The two bytes may still sit in the C library's buffer, so they have to be passed to the system
  // before it is asked to flush.
  const auto flushed = flush_to_disk(writer.get());
  EXPECT_FALSE(flushed) << flushed.message();
  // Closes the writer before the file is opened again for reading.
  writer.reset();
  EXPECT_EQ(read_all(path), "{}");

  File reader(open_file(path, "rb"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(flush_to_disk(reader.get()), std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  EXPECT_FALSE(flush_folder(scratch.path()));
}

TEST(WindowsFile, ATreeIsRemovedWithEverythingBelowIt) {
  test::ScratchFolder scratch;
  const auto tree = scratch / "instances" / "мир";
  std::filesystem::create_directories(tree / "minecraft" / "saves" / "world");
  write_all(tree / "instance.json", "wb", "{}");
  write_all(tree / "minecraft" / "saves" / "world" / "level.dat", "wb", "world");
  // A missing path is an answer, EntryKind::none, and not an error, even when its parent is
  // missing too.
  const struct {
    std::filesystem::path path;
    EntryKind kind;
  } cases[] = {
      {scratch / "missing", EntryKind::none}, {scratch / "missing" / "below", EntryKind::none},
      {tree / "instance.json", EntryKind::file}, {tree, EntryKind::folder},
  };
  for (const auto& c : cases) {
    const auto kind = entry_kind(c.path);
    ASSERT_TRUE(kind) << test::utf8(c.path) << ": " << kind.error().message();
    EXPECT_EQ(*kind, c.kind) << test::utf8(c.path);
  }
  const auto removed = remove_tree(tree);
  EXPECT_FALSE(removed) << removed.message();
  // The comparison also fails if entry_kind returns an error, so this shows that the tree is
  // really gone.
  EXPECT_EQ(entry_kind(tree), EntryKind::none);
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "instances"));
  // Removing what is not there counts as success, so a removal can be repeated.
  EXPECT_FALSE(remove_tree(scratch / "missing"));
}

// A link, made by the system and looked for through it, as Windows has them.
bool made_link(const std::filesystem::path& target, const std::filesystem::path& link, DWORD flags) {
  // The second check catches a call that reports success without making anything.
  // GetFileAttributesW describes the link itself and does not follow it, so a dangling link passes
  // as well.
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// std::filesystem of mingw does not see links, and its remove_all would empty what a link inside
// names; these go as links.
TEST(WindowsFile, LinksAreSeenAndRemovedAsLinks) {
  test::ScratchFolder scratch;
  const auto worlds = scratch / "worlds";
  std::filesystem::create_directories(worlds / "precious");
  write_all(worlds / "precious" / "level.dat", "wb", "keep me");
  const auto tree = scratch / "instance";
  std::filesystem::create_directories(tree);
  if (!made_link(worlds, tree / "saves", SYMBOLIC_LINK_FLAG_DIRECTORY)) {
    GTEST_SKIP() << "this system makes no symbolic links (Wine 8 reports success and makes none)";
  }
  // The target does not exist, so a lookup that followed the link would answer none instead of
  // link.
  ASSERT_TRUE(made_link(scratch / "nowhere.jar", tree / "dangling.jar", 0));
  ASSERT_TRUE(made_link(worlds, scratch / "folder link", SYMBOLIC_LINK_FLAG_DIRECTORY));
  for (const auto& link : {tree / "saves", tree / "dangling.jar", scratch / "folder link"}) {
    EXPECT_EQ(entry_kind(link), EntryKind::link) << test::utf8(link);
  }
  // First a link given as the root of the removal, then one met inside a tree. In both cases only
  // the link may go, and the file in "precious" shows whether its target was entered.
  EXPECT_FALSE(remove_tree(scratch / "folder link"));
  EXPECT_FALSE(remove_tree(tree));
  EXPECT_EQ(entry_kind(scratch / "folder link"), EntryKind::none);
  EXPECT_EQ(entry_kind(tree), EntryKind::none);
  EXPECT_EQ(read_all(worlds / "precious" / "level.dat"), "keep me");
}

}  // namespace
}  // namespace qm::platform
