#pragma once
// A few blocking requests side by side: at most `limit` worker threads, each taking the next
// index as soon as its last one is done.
#include <cstddef>
#include <expected>
#include <functional>

#include "core/error.hpp"

namespace qm::core {

using IndexedStep = std::function<std::expected<void, CoreError>(std::size_t index)>;

// Runs step(0) .. step(count - 1), at most `limit` (at least 1) at once. After the first failure
// no further index is started; the steps still running finish, and that first failure is the
// result. Returns once every started step has ended.
std::expected<void, CoreError> run_bounded(std::size_t count, std::size_t limit, const IndexedStep& step);

}  // namespace qm::core
