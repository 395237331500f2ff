#include "platform/thread.hpp"

#include <windows.h>

namespace qm::platform {

namespace {

DWORD WINAPI run_work(LPVOID work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

}  // namespace

bool run_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  // Without the reservation flag the size would only be the initially committed part.
  HANDLE thread = ::CreateThread(nullptr, stack_bytes, run_work, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return true;
}

}  // namespace qm::platform
