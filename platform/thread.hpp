#pragma once
// Threads whose stack size the caller chooses, which std::thread cannot do.
#include <cstddef>
#include <functional>

namespace qm::platform {

// Runs the work on a new thread whose stack has the given size and waits for it; false when no
// such thread can be created (the work has not run).
bool run_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace qm::platform
