#include "tests/support/programs.hpp"

#include "tests/support/temp_dir.hpp"

namespace qm::test {

const std::string& recording_program() {
#if defined(_WIN32)
  static const std::string bytes = read_file(QM_RECORD_ARGUMENTS);
#else
  static const std::string bytes =
      "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$QM_TEST_RECORD.tmp\" && "
      "mv \"$QM_TEST_RECORD.tmp\" \"$QM_TEST_RECORD\"\n";
#endif
  return bytes;
}

}  // namespace qm::test
