/*
 * Thins per-file download progress into occasional install events, with last_files as the only
 * memory between calls.
 */
#include "core/install/reporter.hpp"

#include <algorithm>

namespace qm::core {

void InstallReporter::on_file_done(const DownloadProgress& progress) {
  const std::uint64_t done = progress.done_files;
  // With 1250 files the step is 12, so after an event at 12 the next is due at 24; below 200 files
  // it is 1.
  const std::uint64_t step = std::max<std::uint64_t>(progress.total_files / 100, 1);
  if (done != progress.total_files && done < last_files + step) return;
  last_files = done;
  // Delivery failures are dropped: progress is advisory and the install goes on.
  send_game_event(channel, game_event::Install{stage::Files{
                               .total_files = progress.total_files,
                               .done_files = done,
                               .total_bytes = progress.total_bytes,
                               .done_bytes = progress.done_bytes,
                           }});
}

}  // namespace qm::core
