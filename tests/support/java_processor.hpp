#pragma once
// A stand-in for an installer processor: a tiny Java program compiled with javac on first use and
// kept, packed as a jar, in a cache folder of the build tree shared by the test processes.
//
// Its arguments are steps run in order:
//   --write FILE TEXT    writes TEXT to FILE (folders created)
//   --append FILE TEXT   appends TEXT and a line end to FILE
//   --record FILE ARGS.. writes the working folder, the classpath and each of ARGS, one a line
//   --fail N             writes the lines e1 .. eN to standard error and exits with 1
//   --kill               kills its own process with SIGKILL
#include <filesystem>
#include <string>

namespace qm::test {

inline constexpr const char* test_java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";

// The jar's bytes (manifest with Main-Class, the compiled class); aborts the binary when javac fails.
const std::string& processor_jar_bytes();

// The main class named by that jar's manifest.
inline constexpr const char* processor_main_class = "qm.FakeProcessor";

}  // namespace qm::test
