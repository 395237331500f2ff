#include "tests/support/fake_game.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/process/process.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* javac = "/usr/bin/javac";

constexpr std::string_view game_source = R"(package net.minecraft.client.main;

import java.lang.management.ManagementFactory;
import java.nio.file.*;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Properties;

public class Main {
  public static void main(String[] args) throws Exception {
    for (String arg : ManagementFactory.getRuntimeMXBean().getInputArguments()) System.out.println("jvm " + arg);
    System.out.println("classpath " + System.getProperty("java.class.path"));
    for (String arg : args) System.out.println("arg " + arg);
    System.err.println("warning one");
    System.err.println("warning two");
    Properties script = new Properties();
    Path file = Paths.get("fake-game.properties");
    if (Files.exists(file)) {
      try (var in = Files.newInputStream(file)) { script.load(in); }
    }
    Thread.sleep(Long.parseLong(script.getProperty("sleep", "0")));
    if (script.getProperty("crash") != null) {
      String time = LocalDateTime.now().format(DateTimeFormatter.ofPattern("yyyy-MM-dd_HH.mm.ss"));
      Path report = Paths.get("crash-reports", "crash-" + time + "-client.txt");
      Files.createDirectories(report.getParent());
      Files.writeString(report, "---- Minecraft Crash Report ----\n");
    }
    System.out.println("bye");
    System.exit(Integer.parseInt(script.getProperty("exit", "0")));
  }
}
)";

constexpr std::string_view loader_source = R"(package qm.fake;

public class LoaderMain {
  public static void main(String[] args) throws Exception {
    System.out.println("loader " + System.getProperty("qm.loader"));
    net.minecraft.client.main.Main.main(args);
  }
}
)";

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "fake game fixture: %s\n", why.c_str());
  std::abort();
}

std::string jar_of(const fs::path& classes, const std::string& class_file) {
  return make_archive(core::ArchiveKind::zip,
                      {ArchiveEntry::file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"),
                       ArchiveEntry::file(class_file, read_file(classes / class_file))});
}

FakeGameJars compile_jars() {
  TempDir work;
  write_file(work / "Main.java", game_source);
  write_file(work / "LoaderMain.java", loader_source);
  platform::Command command{.program = javac,
                            .args = {"--release", "17", "-d", (work / "classes").string(), (work / "Main.java").string(),
                                     (work / "LoaderMain.java").string()},
                            .out = platform::StreamMode::pipe,
                            .err = platform::StreamMode::pipe};
  auto compiled = platform::run_process(command);
  if (!compiled) give_up("javac did not start: " + compiled.error().text());
  if (!compiled->status.success()) give_up("javac failed: " + compiled->err);
  return {jar_of(work / "classes", "net/minecraft/client/main/Main.class"),
          jar_of(work / "classes", "qm/fake/LoaderMain.class")};
}

void keep(const fs::path& jar, const std::string& bytes) {
  const fs::path part = fmt::format("{}.{}.part", jar.string(), ::getpid());
  write_file(part, bytes);
  std::error_code error;
  fs::rename(part, jar, error);
  if (error) give_up("cannot keep " + jar.string() + ": " + error.message());
}

// Processes racing here each compile and rename their own copies over the same names: harmless.
FakeGameJars cached_jars() {
  const fs::path cache = QM_LAUNCH_JAVA_CACHE;
  const auto key = std::hash<std::string_view>{}(game_source) ^ (std::hash<std::string_view>{}(loader_source) << 1);
  const fs::path client = cache / fmt::format("client-{:016x}.jar", key);
  const fs::path loader = cache / fmt::format("loader-{:016x}.jar", key);
  std::error_code error;
  if (fs::is_regular_file(client, error) && fs::is_regular_file(loader, error)) {
    return {read_file(client), read_file(loader)};
  }
  FakeGameJars jars = compile_jars();
  fs::create_directories(cache, error);
  keep(client, jars.client);
  keep(loader, jars.loader);
  return jars;
}

}  // namespace

const FakeGameJars& fake_game_jars() {
  static const FakeGameJars jars = cached_jars();
  return jars;
}

}  // namespace qm::test
