#pragma once
// The two steps each system provides for Child's collect and stream_lines.
#include <expected>
#include <functional>
#include <string_view>

#include "platform/process/process.hpp"

namespace qm::platform {

using ChunkSink = std::function<void(OutputStream, std::string_view)>;

// Reads every piped output stream to its end, handing over the bytes as they come and never
// waiting on one stream while the other fills; closes each stream at its end.
std::expected<void, ProcessError> read_to_end(Child::Handles& handles, const ChunkSink& sink);
// Waits for the exit; afterwards the child is gone from `handles`.
std::expected<ExitStatus, ProcessError> wait_for_exit(Child::Handles& handles);

}  // namespace qm::platform
