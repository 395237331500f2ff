#pragma once
// What the code under test flushes with fsync(2), by path. The test program's own fsync is found
// before the C library's, records the file or folder it was given and passes the call on; Linux
// lets a program do that, so these tests are built there only.
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// Records while it lives; one at a time.
class FsyncLog {
 public:
  FsyncLog();
  ~FsyncLog();
  FsyncLog(const FsyncLog&) = delete;
  FsyncLog& operator=(const FsyncLog&) = delete;

  // The paths flushed below `root`, in order, relative to it ("." for `root` itself) with "/"
  // between names, and the random part of a temporary name shown as "*"
  // ("instance.json.*.tmp"); paths elsewhere are left out.
  std::vector<std::string> flushed_below(const std::filesystem::path& root) const;
};

}  // namespace qm::test
