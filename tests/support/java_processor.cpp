/*
 * Packs the compiled processor class and a manifest that names it as main class into a jar.
 */
#include "tests/support/java_processor.hpp"

#include <fmt/format.h>

#include "tests/support/archive_maker.hpp"

namespace qm::test {

// Built on the first call and then shared; the reference stays valid between calls.
const std::string& processor_jar_bytes() {
  static const std::string bytes = make_archive(
      core::ArchiveKind::zip,
      {ArchiveEntry::file("META-INF/MANIFEST.MF",
                          fmt::format("Manifest-Version: 1.0\r\nMain-Class: {}\r\n\r\n", processor_main_class)),
       ArchiveEntry::file("qm/FakeProcessor.class", java_class_file("qm/FakeProcessor.class"))});
  return bytes;
}

}  // namespace qm::test
