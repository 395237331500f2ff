// The Windows program that records its arguments (programs.hpp): the Win32 calls alone, without a C
// runtime, so that it is a few kilobytes and comes down in one piece, as the script does on Linux.
#include <windows.h>
#include <shellapi.h>

static void put(HANDLE file, const char* text, DWORD size) {
  DWORD written;
  WriteFile(file, text, size, &written, NULL);
}

void entry(void) {
  wchar_t out[MAX_PATH + 8];
  const DWORD length = GetEnvironmentVariableW(L"QM_TEST_RECORD", out, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ExitProcess(2);
  wchar_t part[MAX_PATH + 8];
  lstrcpyW(part, out);
  lstrcatW(part, L".tmp");
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  HANDLE file = CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (argv == NULL || file == INVALID_HANDLE_VALUE) ExitProcess(1);
  char number[16];
  int digits = 0;
  for (int count = argc - 1; count > 0 || digits == 0; count /= 10) number[15 - digits++] = (char)('0' + count % 10);
  put(file, number + 16 - digits, (DWORD)digits);
  put(file, "\n", 1);
  for (int i = 1; i < argc; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, NULL, 0, NULL, NULL);
    char* text = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size);
    if (size == 0 || text == NULL) ExitProcess(1);
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, size, NULL, NULL);
    put(file, "[", 1);
    put(file, text, (DWORD)(size - 1));
    put(file, "]\n", 2);
  }
  CloseHandle(file);
  ExitProcess(MoveFileExW(part, out, MOVEFILE_REPLACE_EXISTING) ? 0 : 1);
}
