#pragma once
// What a Linux child handle holds; shared by the code that starts children and the code that
// reads and waits for them.
#include <sys/types.h>
#include <unistd.h>

#include "platform/process/process.hpp"

namespace qm::platform {

struct Child::Handles {
  pid_t pid = -1;   // -1 once reaped or handed to the background waiter
  int in = -1;      // our ends of the piped streams; -1 when not piped or closed
  int out = -1;
  int err = -1;
};

inline void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace qm::platform
