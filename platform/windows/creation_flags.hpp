#pragma once
// The creation flags every child is started with, where tests can see them.
#include <windows.h>

namespace qm::platform {

// No console window (CREATE_NO_WINDOW), a UTF-16 environment block, and the extended start-up
// record when the inherited handles are listed in it.
DWORD creation_flags(bool lists_handles);

}  // namespace qm::platform
