/*
 * Packs Java classes compiled at build time into jars for launch tests, and picks the java program
 * that runs them.
 */
#include "tests/support/fake_game.hpp"

#include "tests/support/archive_maker.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace fs = std::filesystem;

namespace {

// The same path finds the class on disk and names its entry, as Java looks classes up by that
// path.
std::string jar_of(const std::string& class_file) {
  return make_archive(core::ArchiveKind::zip,
                      {ArchiveEntry::file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"),
                       ArchiveEntry::file(class_file, java_class_file(class_file))});
}

}  // namespace

std::string java_class_file(std::string_view relative) {
  return read_file(fs::path(QM_TEST_JAVA_CLASSES) / relative);
}

const FakeGameJars& fake_game_jars() {
  // Built on first use, then shared by later calls in the process.
  static const FakeGameJars jars{jar_of("net/minecraft/client/main/Main.class"), jar_of("qm/fake/LoaderMain.class")};
  return jars;
}

const fs::path& stand_in_java() {
  static const fs::path java = QM_FAKE_JAVA;
  return java;
}

const fs::path& test_java() {
#if defined(__linux__)
  static const fs::path java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
  return java;
#else
  return stand_in_java();
#endif
}

}  // namespace qm::test
