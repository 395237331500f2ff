#pragma once
// What a Windows child handle holds; shared by the code that starts children and the code that
// reads and waits for them.
#include <windows.h>

#include "platform/process/process.hpp"

namespace qm::platform {

struct Child::Handles {
  HANDLE process = nullptr;  // null once waited for or released
  HANDLE in = nullptr;       // our ends of the piped streams; null when not piped or closed
  HANDLE out = nullptr;
  HANDLE err = nullptr;
};

inline void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

inline ProcessError last_error(ProcessError::Step step) {
  return {step, std::error_code(static_cast<int>(::GetLastError()), std::system_category())};
}

}  // namespace qm::platform
