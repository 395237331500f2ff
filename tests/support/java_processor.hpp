#pragma once
// A stand-in for an installer processor: a tiny Java program (java/FakeProcessor.java) compiled at
// build time, packed as a jar. test_java() runs it.
//
// Its arguments are steps run in order:
//   --write FILE TEXT    writes TEXT to FILE (folders created)
//   --append FILE TEXT   appends TEXT and a line end to FILE
//   --record FILE ARGS.. writes the working folder, the classpath and each of ARGS, one a line
//   --fail N             writes the lines e1 .. eN to standard error and exits with 1
//   --kill               kills its own process (SIGKILL; on Windows a forced end with code 1)
#include <string>

#include "tests/support/fake_game.hpp"

namespace qm::test {

// The jar's bytes: manifest with Main-Class, the compiled class.
const std::string& processor_jar_bytes();

// The main class named by that jar's manifest.
inline constexpr const char* processor_main_class = "qm.FakeProcessor";

}  // namespace qm::test
