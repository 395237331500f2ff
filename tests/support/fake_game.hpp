#pragma once
// A stand-in for the game and for a loader's entry point: two tiny Java classes compiled with
// javac on first use and kept, packed as jars, in a cache folder of the build tree shared by the
// test processes.
//
// net.minecraft.client.main.Main prints, on standard output, "jvm X" for each JVM argument,
// "classpath X", "arg X" for each game argument and at last "bye"; on standard error "warning one"
// and "warning two". It follows "fake-game.properties" in its working folder when there is one:
//   sleep=MS    waits that long before it ends
//   crash=yes   writes crash-reports/crash-<time>-client.txt
//   exit=N      exits with N (default 0)
// qm.fake.LoaderMain prints "loader X" with the system property qm.loader, then runs Main.
#include <string>

namespace qm::test {

inline constexpr const char* game_main_class = "net.minecraft.client.main.Main";
inline constexpr const char* loader_main_class = "qm.fake.LoaderMain";

struct FakeGameJars {
  std::string client;  // holds Main
  std::string loader;  // holds LoaderMain
};

// Aborts the binary when javac fails.
const FakeGameJars& fake_game_jars();

}  // namespace qm::test
