#pragma once
// What one installation reports through: its event channel and the done_files of the last "files"
// event, shared by all of its download stages and never reset, so events stay about 1 % apart.
#include <cstdint>

#include "core/download/download.hpp"
#include "core/events.hpp"

namespace qm::core {

struct InstallReporter {
  EventChannel& channel;
  std::uint64_t last_files = 0;

  // After each finished item of a download stage: sends "files" on the stage's last item, or once
  // done has moved max(total_files / 100, 1) past the last event; otherwise sends nothing.
  void on_file_done(const DownloadProgress& progress);
};

}  // namespace qm::core
