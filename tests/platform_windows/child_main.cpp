// The child that the Windows process tests start: each mode shows one thing the parent must get
// right. Output goes through WriteFile, so no C runtime text mode turns "\n" into "\r\n".
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/arguments.hpp"
#include "platform/folders.hpp"
#include "platform/windows/wide.hpp"

namespace {

void write_all(DWORD which, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      ::ExitProcess(120);
    }
    bytes.remove_prefix(written);
  }
}

void out(std::string_view bytes) { write_all(STD_OUTPUT_HANDLE, bytes); }

std::string utf8(const std::filesystem::path& path) {
  return qm::platform::narrow(path.native());
}

int print_args(int argc, wchar_t** argv) {
  for (int i = 2; i < argc; ++i) {
    out(qm::platform::narrow(argv[i]));
    out(std::string_view("\0", 1));
  }
  return 0;
}

// The words as the launcher's own programs read them: UTF-8 from the wide command line.
int print_utf8_args() {
  const auto words = qm::platform::utf8_arguments(0, nullptr);
  for (std::size_t i = 1; i < words.size(); ++i) {
    out(words[i]);
    out(std::string_view("\0", 1));
  }
  return 0;
}

int print_env(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD size = ::GetEnvironmentVariableW(name, value, 32768);
  if (size == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return 3;
  out(qm::platform::narrow(std::wstring_view(value, size)));
  return 0;
}

// Alternating pieces, so a parent that reads one stream to its end before the other blocks.
int flood(std::size_t bytes) {
  constexpr std::size_t piece = 4096;
  for (std::size_t done = 0, k = 0; done < bytes; done += piece, ++k) {
    const std::size_t size = std::min(piece, bytes - done);
    write_all(STD_OUTPUT_HANDLE, std::string(size, static_cast<char>('a' + k % 26)));
    write_all(STD_ERROR_HANDLE, std::string(size, static_cast<char>('A' + k % 26)));
  }
  return 0;
}

// "own" when the child sits alone on a console of its own, as a CREATE_NO_WINDOW child does;
// "shared" when it is attached to its parent's, "none" without one.
int console_state() {
  DWORD attached[16];
  const DWORD count = ::GetConsoleProcessList(attached, 16);
  if (count == 0) {
    out("none");
  } else if (count == 1) {
    out(::GetConsoleWindow() == nullptr ? "own" : "own with a window");
  } else {
    out("shared");
  }
  return 0;
}

int copy_stdin() {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    out(std::string_view(buffer, got));
  }
  return 0;
}

// Writes the arguments after the file's path into that file, whole or not at all, as a sign of life
// of a child nobody waits for.
int record_args(int argc, wchar_t** argv) {
  const std::filesystem::path target(argv[2]);
  auto part = target;
  part += L".part";
  const HANDLE file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 110;
  for (int i = 3; i < argc; ++i) {
    const auto text = qm::platform::narrow(argv[i]) + std::string(1, '\0');
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  ::CloseHandle(file);
  return ::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 111;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 100;
  const std::wstring_view mode = argv[1];
  const wchar_t* operand = argc > 2 ? argv[2] : L"0";
  if (mode == L"args") return print_args(argc, argv);
  if (mode == L"utf8-args") return print_utf8_args();
  if (mode == L"cwd") {
    out(utf8(std::filesystem::current_path()));
    return 0;
  }
  if (mode == L"exe") {
    const auto path = qm::platform::executable_path();
    if (!path) return 102;
    out(utf8(*path));
    return 0;
  }
  if (mode == L"env") return print_env(operand);
  if (mode == L"exit") ::ExitProcess(static_cast<UINT>(std::wcstoul(operand, nullptr, 0)));
  if (mode == L"flood") return flood(std::wcstoull(operand, nullptr, 10));
  if (mode == L"lines") {
    out("first\r\nsecond\n\r\nlast without end");
    write_all(STD_ERROR_HANDLE, "on error\r\n");
    return 0;
  }
  if (mode == L"console") return console_state();
  if (mode == L"cat") return copy_stdin();
  if (mode == L"record" && argc > 2) return record_args(argc, argv);
  return 100;
}
