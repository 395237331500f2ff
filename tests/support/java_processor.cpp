#include "tests/support/java_processor.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include <fmt/format.h>

#include "platform/process/process.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* javac = "/usr/bin/javac";

constexpr std::string_view source = R"(package qm;

import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;

public class FakeProcessor {
  public static void main(String[] args) throws Exception {
    for (int i = 0; i < args.length;) {
      switch (args[i]) {
        case "--write": write(args[i + 1], args[i + 2], false); i += 3; break;
        case "--append": write(args[i + 1], args[i + 2] + "\n", true); i += 3; break;
        case "--record": record(args[i + 1], Arrays.copyOfRange(args, i + 2, args.length)); return;
        case "--fail": fail(Integer.parseInt(args[i + 1])); return;
        case "--kill": kill(); return;
        default: System.err.println("unknown step " + args[i]); System.exit(2);
      }
    }
  }

  static void write(String file, String text, boolean append) throws Exception {
    Path path = Paths.get(file);
    if (path.getParent() != null) Files.createDirectories(path.getParent());
    if (append) {
      Files.writeString(path, text, StandardCharsets.UTF_8, StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    } else {
      Files.writeString(path, text, StandardCharsets.UTF_8);
    }
  }

  static void record(String file, String[] rest) throws Exception {
    List<String> lines = new ArrayList<>();
    lines.add(System.getProperty("user.dir"));
    lines.add(System.getProperty("java.class.path"));
    lines.addAll(Arrays.asList(rest));
    Files.write(Paths.get(file), lines, StandardCharsets.UTF_8);
  }

  static void fail(int lines) {
    for (int i = 1; i <= lines; i++) System.err.println("e" + i);
    System.exit(1);
  }

  static void kill() throws Exception {
    String pid = Long.toString(ProcessHandle.current().pid());
    new ProcessBuilder("kill", "-KILL", pid).start().waitFor();
    Thread.sleep(60000);
  }
}
)";

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "java processor fixture: %s\n", why.c_str());
  std::abort();
}

std::string compile_jar() {
  TempDir work;
  write_file(work / "FakeProcessor.java", source);
  platform::Command command{.program = javac,
                            .args = {"--release", "17", "-d", (work / "classes").string(),
                                     (work / "FakeProcessor.java").string()},
                            .out = platform::StreamMode::pipe,
                            .err = platform::StreamMode::pipe};
  auto compiled = platform::run_process(command);
  if (!compiled) give_up("javac did not start: " + compiled.error().text());
  if (!compiled->status.success()) give_up("javac failed: " + compiled->err);
  return make_archive(core::ArchiveKind::zip,
                      {ArchiveEntry::file("META-INF/MANIFEST.MF",
                                          fmt::format("Manifest-Version: 1.0\r\nMain-Class: {}\r\n\r\n",
                                                      processor_main_class)),
                       ArchiveEntry::file("qm/FakeProcessor.class",
                                          read_file(work / "classes" / "qm" / "FakeProcessor.class"))});
}

// Processes racing here each compile and rename their own copy over the same name: harmless.
std::string cached_jar() {
  const fs::path cache = QM_FORGE_JAVA_CACHE;
  const fs::path jar = cache / fmt::format("processor-{:016x}.jar", std::hash<std::string_view>{}(source));
  std::error_code error;
  if (fs::is_regular_file(jar, error)) return read_file(jar);
  std::string bytes = compile_jar();
  fs::create_directories(cache, error);
  const fs::path part = fmt::format("{}.{}.part", jar.string(), ::getpid());
  write_file(part, bytes);
  fs::rename(part, jar, error);
  if (error) give_up("cannot keep " + jar.string() + ": " + error.message());
  return bytes;
}

}  // namespace

const std::string& processor_jar_bytes() {
  static const std::string bytes = cached_jar();
  return bytes;
}

}  // namespace qm::test
