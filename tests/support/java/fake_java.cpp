// A stand-in for the java launcher where no JDK runs (the Windows tests under Wine): it reads a
// java command line as the JDK's launcher does, looks for the main class in the classpath that the
// platform's separator splits, and then behaves as the class of Main.java, LoaderMain.java or
// FakeProcessor.java beside it would, printing what the JDK would print for the same command.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/archive/jar_entries.hpp"
#include "core/fs.hpp"
#include "platform/system.hpp"

#if defined(_WIN32)
#include <windows.h>

#include "platform/windows/wide.hpp"
#else
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

// Control runs through run(): read_command() sorts the argument list into a JavaCommand,
// require_class() ends the process unless the class path holds the main class, and the class name
// then picks run_game() or run_processor(), whose result becomes the exit code. Errors in the
// command line or a missing class end in fail(), which prints to standard error and exits at once.
// The game takes its script from fake-game.properties in the working folder, the processor from
// its own arguments.
struct JavaCommand {
  std::vector<std::string> jvm;  // as the JVM reports its input arguments
  // The -D options by name; each also stays in jvm as it was written.
  std::map<std::string, std::string> properties;
  std::string classpath = ".";
  std::string main_class;
  std::vector<std::string> args;
};

// Going through char8_t makes the path read the bytes as UTF-8; on Windows a plain char string
// would be read in the native narrow encoding.
fs::path path_of(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Flushes after each line, so a reader sees the output while the game sleeps, and lines already
// printed survive kill_self(), which skips the normal stdio cleanup.
void out_line(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

[[noreturn]] void fail(std::string_view message, int code) {
  out_line(stderr, message);
  std::exit(code);
}

// Options whose value the JDK's launcher takes from the next argument and reports as "option=value".
bool takes_value(std::string_view option) {
  // Matched on the whole argument: "--add-opens" takes the next one, while the joined
  // "--add-opens=a/b=c" does not match and read_command() keeps it as it is.
  static constexpr std::string_view options[] = {"--add-opens",   "--add-exports",  "--add-reads",
                                                 "--add-modules", "--module-path",  "--upgrade-module-path",
                                                 "--patch-module", "--limit-modules"};
  for (const auto candidate : options) {
    if (option == candidate) return true;
  }
  return false;
}

// Options end at the first argument without a leading '-'; that one is the main class and the rest
// are its arguments, even those that start with '-'. For example, "java -Dk=v -cp a.jar Main --x"
// gives jvm {"-Dk=v"}, classpath "a.jar", main class "Main" and args {"--x"}.
JavaCommand read_command(const std::vector<std::string>& argv) {
  JavaCommand command;
  std::size_t at = 1;
  const auto value_after = [&](std::string_view option) {
    if (at + 1 >= argv.size()) fail("Error: " + std::string(option) + " requires an argument", 1);
    // Moves `at` onto the value, so the loop's own ++at then steps past it and the value is not
    // taken for an option or the main class.
    return argv[++at];
  };
  for (; at < argv.size() && argv[at].starts_with('-'); ++at) {
    const std::string& option = argv[at];
    if (option == "-cp" || option == "-classpath" || option == "--class-path") {
      // The class path stays out of jvm, and a later option replaces an earlier one.
      command.classpath = value_after(option);
    } else if (option.starts_with("--class-path=")) {
      command.classpath = option.substr(option.find('=') + 1);
    } else if (option == "-p") {
      // The short form is reported under its long name: "-p mods" becomes "--module-path=mods".
      command.jvm.push_back("--module-path=" + value_after(option));
    } else if (takes_value(option)) {
      command.jvm.push_back(option + "=" + value_after(option));
    } else {
      if (option.starts_with("-D")) {
        const auto equals = option.find('=');
        // In "-Dqm.loader=x" the '=' is at 11, so the name is the 9 characters from 2. Without '='
        // the count is still huge after subtracting 2, substr cuts it at the end, and the value is
        // empty.
        command.properties[option.substr(2, equals - 2)] = equals == std::string::npos ? "" : option.substr(equals + 1);
      }
      command.jvm.push_back(option);
    }
  }
  if (at == argv.size()) fail("Usage: java [options] <mainclass> [args...]", 1);
  command.main_class = argv[at];
  command.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(at) + 1, argv.end());
  return command;
}

// The classpath's entries as the JDK splits them; on Windows a quoted entry may hold the separator.
std::vector<std::string> classpath_entries(std::string_view classpath) {
  const auto platform = qm::platform::current_platform();
  const char separator = qm::platform::classpath_separator(platform).front();
  const bool quotes = platform.os == "windows";
  // Starts with one empty entry that characters are added to, so back() is valid from the start
  // and an empty class path gives one empty entry.
  std::vector<std::string> entries(1);
  bool quoted = false;
  for (const char c : classpath) {
    if (quotes && c == '"') {
      // The quote itself is dropped: on Windows "a;b";c gives the entries a;b and c.
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  return entries;
}

// Looks for qm.FakeProcessor as qm/FakeProcessor.class, in folders as a file and in other files as
// a jar entry. Entries that are missing or cannot be read as a jar are passed over, and the
// error_code overloads keep such file checks from throwing.
bool classpath_holds(std::string_view classpath, const std::string& main_class) {
  std::string class_file = main_class;
  for (char& c : class_file) {
    if (c == '.') c = '/';
  }
  class_file += ".class";
  for (const auto& entry : classpath_entries(classpath)) {
    if (entry.empty()) continue;
    const fs::path path = path_of(entry);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      if (fs::is_regular_file(path / path_of(class_file), error)) return true;
    } else if (fs::is_regular_file(path, error)) {
      const auto entries = qm::core::read_jar_entries(path, {class_file});
      if (entries && entries->contains(class_file)) return true;
    }
  }
  return false;
}

// Returns only when the class is found. A missing main class gives the launcher's message with the
// dotted name; a class that running code needs gives NoClassDefFoundError with slashes, as the JVM
// prints it.
void require_class(const JavaCommand& command, const std::string& name, bool as_main) {
  if (classpath_holds(command.classpath, name)) return;
  if (as_main) {
    fail("Error: Could not find or load main class " + name + "\nCaused by: java.lang.ClassNotFoundException: " + name,
         1);
  }
  std::string slashed = name;
  for (char& c : slashed) {
    if (c == '.') c = '/';
  }
  fail("Exception in thread \"main\" java.lang.NoClassDefFoundError: " + slashed, 1);
}

// A file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_text(const fs::path& file, std::string_view text, bool append) {
  std::error_code error;
  // A bare file name has no parent, and there is no folder to make for it.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\f");
  if (first == std::string_view::npos) return {};
  // Also drops a trailing '\r', so lines that end in CRLF give the same keys and values as those
  // that end in LF.
  const auto last = text.find_last_not_of(" \t\f\r");
  return std::string(text.substr(first, last - first + 1));
}

// The key=value lines of a properties file; comments and blank lines skipped.
std::map<std::string, std::string> read_properties(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::string_view text;
  const std::string bytes = read_text(file);
  text = bytes;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string line = trimmed(text.substr(0, end));
    // Without a final line end the whole rest was the last line, so everything is removed and the
    // loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.starts_with('#') || line.starts_with('!')) continue;
    // The first '=' or ':' splits, so "sleep = 200" gives "sleep" and "200", and later separators
    // stay in the value. A line with neither is a key with an empty value, and a repeated key
    // keeps its last value.
    const auto split = line.find_first_of("=:");
    values[trimmed(std::string_view(line).substr(0, split))] =
        split == std::string::npos ? "" : trimmed(std::string_view(line).substr(split + 1));
  }
  return values;
}

// A missing key counts as 0, which means no sleep and exit code 0 in run_game(). Text that stoi
// rejects ends the process with code 1.
int number(const std::map<std::string, std::string>& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) return 0;
  try {
    return std::stoi(found->second);
  } catch (...) {
    fail("Exception in thread \"main\" java.lang.NumberFormatException: For input string: \"" + found->second + "\"",
         1);
  }
}

int run_game(const JavaCommand& command) {
  for (const auto& option : command.jvm) out_line(stdout, "jvm " + option);
  out_line(stdout, "classpath " + command.classpath);
  for (const auto& arg : command.args) out_line(stdout, "arg " + arg);
  out_line(stderr, "warning one");
  out_line(stderr, "warning two");
  std::map<std::string, std::string> script;
  std::error_code error;
  // The path is relative, so the script belongs to the folder the game was started in.
  if (fs::exists("fake-game.properties", error)) script = read_properties("fake-game.properties");
  std::this_thread::sleep_for(std::chrono::milliseconds(number(script, "sleep")));
  // The key alone is enough, whatever its value. The report does not change the exit code; that
  // comes from "exit".
  if (script.contains("crash")) {
    const std::time_t now = std::time(nullptr);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d_%H.%M.%S", std::localtime(&now));
    write_text(fs::path("crash-reports") / ("crash-" + std::string(time) + "-client.txt"),
               "---- Minecraft Crash Report ----\n", false);
  }
  out_line(stdout, "bye");
  return number(script, "exit");
}

[[noreturn]] void kill_self() {
#if defined(_WIN32)
  // What a forced end looks like on Windows: no output, exit code 1.
  ::TerminateProcess(::GetCurrentProcess(), 1);
#else
  std::raise(SIGKILL);
#endif
  // Keeps the function from returning, which [[noreturn]] forbids.
  std::exit(1);
}

// Runs the steps from left to right, each branch moving `i` past its operands or ending the run.
// With {"--write", "f", "t", "--fail", "2"} the first step writes "t" to f and moves `i` to 3; the
// second prints e1 and e2 and returns 1.
int run_processor(const JavaCommand& command) {
  const auto& args = command.args;
  const auto line_end = qm::platform::current_platform().os == "windows" ? "\r\n" : "\n";
  for (std::size_t i = 0; i < args.size();) {
    const std::string& step = args[i];
    // Counts what follows the step. A step with too few operands fails its branch's test and ends
    // as an unknown step with code 2, so no branch reads past the end.
    const auto operands = args.size() - i - 1;
    if ((step == "--write" || step == "--append") && operands >= 2) {
      const bool append = step == "--append";
      if (!write_text(path_of(args[i + 1]), args[i + 2] + (append ? "\n" : ""), append)) {
        fail("Exception in thread \"main\" java.nio.file.NoSuchFileException: " + args[i + 1], 1);
      }
      i += 3;
    } else if (step == "--record" && operands >= 1) {
      std::string lines = qm::core::path_text(fs::current_path()) + line_end + command.classpath + line_end;
      // Takes all that is left as text, even what looks like a step, which is why the run ends
      // here.
      for (auto rest = i + 2; rest < args.size(); ++rest) lines += args[rest] + line_end;
      write_text(path_of(args[i + 1]), lines, false);
      return 0;
    } else if (step == "--fail" && operands >= 1) {
      const int count = std::stoi(args[i + 1]);
      for (int line = 1; line <= count; ++line) out_line(stderr, "e" + std::to_string(line));
      return 1;
    } else if (step == "--kill") {
      kill_self();
    } else {
      out_line(stderr, "unknown step " + step);
      return 2;
    }
  }
  return 0;
}

int run(const std::vector<std::string>& argv) {
  const JavaCommand command = read_command(argv);
  require_class(command, command.main_class, true);
  if (command.main_class == "net.minecraft.client.main.Main") return run_game(command);
  if (command.main_class == "qm.fake.LoaderMain") {
    const auto loader = command.properties.find("qm.loader");
    // A property that was not set prints as "null", as Java prints a null string. The line comes
    // before the check for the game's class, so it shows even when that check fails.
    out_line(stdout, "loader " + (loader == command.properties.end() ? std::string("null") : loader->second));
    require_class(command, "net.minecraft.client.main.Main", false);
    return run_game(command);
  }
  if (command.main_class == "qm.FakeProcessor") return run_processor(command);
  fail("Error: the stand-in java cannot run " + command.main_class, 1);
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(qm::platform::narrow(argv[i]));
  return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
