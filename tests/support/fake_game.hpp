#pragma once
// A stand-in for the game and for a loader's entry point: two tiny Java classes (java/Main.java and
// java/LoaderMain.java), compiled at build time, packed as jars.
//
// net.minecraft.client.main.Main prints, on standard output, "jvm X" for each JVM argument,
// "classpath X", "arg X" for each game argument and at last "bye"; on standard error "warning one"
// and "warning two". It follows "fake-game.properties" in its working folder when there is one:
//   sleep=MS    waits that long before it ends
//   crash=yes   writes crash-reports/crash-<time>-client.txt
//   exit=N      exits with N (default 0)
// qm.fake.LoaderMain prints "loader X" with the system property qm.loader, then runs Main.
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::test {

inline constexpr const char* game_main_class = "net.minecraft.client.main.Main";
inline constexpr const char* loader_main_class = "qm.fake.LoaderMain";

struct FakeGameJars {
  std::string client;  // holds Main
  std::string loader;  // holds LoaderMain
};

const FakeGameJars& fake_game_jars();

// A class file compiled at build time, by its path below the classes folder ("qm/FakeProcessor.class").
std::string java_class_file(std::string_view relative);

// The stand-in of java/fake_java.cpp, a program of this platform that behaves as these classes do.
const std::filesystem::path& stand_in_java();
// The java that runs the fake game and the processor: the machine's JDK on Linux, elsewhere the stand-in.
const std::filesystem::path& test_java();

}  // namespace qm::test
