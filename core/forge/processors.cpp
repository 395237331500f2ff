/*
 * Runs the client's installer steps one after another, each as a Java process in the data folder.
 * run_client_processors picks the steps and reports progress; run_processor skips a step whose
 * outputs already match, otherwise finds the jar and its main class, builds the class path and
 * command, runs it and checks the outputs again. The jars must already lie in the libraries
 * folder, since nothing here downloads them. The first failure ends the run, and a later run can
 * skip the steps whose listed outputs are in place.
 */
#include "core/forge/processors.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/download/digest.hpp"
#include "core/archive/jar_entries.hpp"
#include "core/forge/processor_text.hpp"
#include "core/text/utf8.hpp"
#include "platform/classpath.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view manifest_entry = "META-INF/MANIFEST.MF";

// A digest written directly in outputs still has its quotes here, since only data values lose
// theirs in processor_variables.
std::string_view without_quotes(std::string_view text) {
  while (text.starts_with('\'')) text.remove_prefix(1);
  while (text.ends_with('\'')) text.remove_suffix(1);
  return text;
}

// A file that cannot be checked counts as not current: before a run that means running the step,
// after it a failure.
bool output_current(std::string_view path_text, std::string_view hash_text, const ProcessorVariables& variables,
                    const fs::path& data_dir) {
  // A relative path would be read where the processor, running in the data folder, wrote it.
  const fs::path path = data_dir / platform::utf8_path(resolve_argument(path_text, variables, data_dir));
  // Copied into a string because the view points into a temporary that ends with this statement.
  const std::string expected(without_quotes(resolve_argument(hash_text, variables, data_dir)));
  const auto matches = file_matches_hash(path, expected);
  return matches && *matches;
}

CoreError bad_coordinate(std::string_view coordinate) {
  return err::UnsupportedLoader{fmt::format("bad coordinate {}", coordinate)};
}

std::expected<fs::path, CoreError> processor_file(const fs::path& data_dir, std::string_view coordinate) {
  auto file = coordinate_file(data_dir, coordinate);
  if (!file) return std::unexpected(bad_coordinate(coordinate));
  return std::move(*file);
}

std::expected<std::string, CoreError> processor_classpath(const ProcessorRun& run, const Processor& processor,
                                                          const fs::path& jar) {
  // The processor's own jar comes first, so its classes win over classes of the same name in the
  // libraries.
  std::vector<std::string> entries{path_text(jar)};
  for (const auto& coordinate : processor.classpath) {
    auto file = processor_file(run.data_dir, coordinate);
    if (!file) return std::unexpected(std::move(file).error());
    entries.push_back(path_text(*file));
  }
  auto joined = platform::join_classpath(run.platform, entries);
  if (!joined) return std::unexpected(err::LaunchFailed{joined.error().message});
  return std::move(*joined);
}

platform::Command java_command(const ProcessorRun& run, std::string classpath, std::string main_class,
                               const Processor& processor, const ProcessorVariables& variables) {
  auto command = processor_command(run.java);
  // The main class is named because java ignores -cp when started with -jar. What follows it goes
  // to the program, so the processor's arguments must come last.
  command.args = {"-cp", std::move(classpath), std::move(main_class)};
  for (const auto& arg : processor.args) command.args.push_back(resolve_argument(arg, variables, run.data_dir));
  command.working_dir = run.data_dir;
  command.out = platform::StreamMode::pipe;
  // run_java quotes the end of this stream when the step fails.
  command.err = platform::StreamMode::pipe;
  return command;
}

std::expected<void, CoreError> run_java(const ProcessorRun& run, const platform::Command& command,
                                        const Processor& processor) {
  const auto output = platform::run_process(command);
  if (!output) {
    return std::unexpected(
        err::LaunchFailed{fmt::format("{}: {}", path_text(run.java), output.error().text())});
  }
  // A process killed by a signal has no exit code and fails like any non-zero exit.
  if (!output->status.success()) {
    return std::unexpected(err::LaunchFailed{
        fmt::format("installer step {} failed: {}", processor.jar, stderr_tail(output->err))});
  }
  return {};
}

void send_processors_event(EventChannel& channel, std::uint64_t done, std::uint64_t total) {
  // Progress is advisory: a channel that refuses it does not stop the install.
  send_game_event(channel, game_event::Install{stage::Processors{.done = done, .total = total}});
}

}  // namespace

// The pointers lead into the given vector, which must outlive the result and not change meanwhile.
std::vector<const Processor*> client_processors(const std::vector<Processor>& processors) {
  std::vector<const Processor*> selected;
  for (const auto& processor : processors) {
    // A sides list that is present but empty leaves the step out, unlike a missing one.
    if (!processor.sides || std::ranges::find(*processor.sides, "client") != processor.sides->end()) {
      selected.push_back(&processor);
    }
  }
  return selected;
}

bool outputs_current(const Processor& processor, const ProcessorVariables& variables, const fs::path& data_dir) {
  // all_of is true for an empty map, so without this line a step that lists no outputs would never
  // run.
  if (processor.outputs.empty()) return false;
  return std::ranges::all_of(processor.outputs, [&](const auto& output) {
    return output_current(output.first, output.second, variables, data_dir);
  });
}

std::expected<std::string, CoreError> read_main_class(const fs::path& jar) {
  auto manifest = read_jar_entry(jar, manifest_entry);
  if (!manifest) return std::unexpected(std::move(manifest).error());
  if (!text::is_valid(*manifest)) return std::unexpected(io_error(jar, std::make_error_code(std::errc::illegal_byte_sequence)));
  auto main_class = manifest_main_class(*manifest);
  if (!main_class) return std::unexpected(err::UnsupportedLoader{fmt::format("no Main-Class in {}", path_text(jar))});
  return std::move(*main_class);
}

platform::Command processor_command(const fs::path& program) { return platform::Command{.program = program}; }

std::expected<void, CoreError> run_processor(const ProcessorRun& run, const Processor& processor,
                                             const ProcessorVariables& variables) {
  if (outputs_current(processor, variables, run.data_dir)) return {};
  auto jar = processor_file(run.data_dir, processor.jar);
  if (!jar) return std::unexpected(std::move(jar).error());
  auto main_class = read_main_class(*jar);
  if (!main_class) return std::unexpected(std::move(main_class).error());
  auto classpath = processor_classpath(run, processor, *jar);
  if (!classpath) return std::unexpected(std::move(classpath).error());
  const auto command = java_command(run, std::move(*classpath), std::move(*main_class), processor, variables);
  if (auto ran = run_java(run, command, processor); !ran) return ran;
  // An exit code of 0 is not enough when outputs are listed. A step without any is judged by its
  // exit alone, since outputs_current gives false for it.
  if (!processor.outputs.empty() && !outputs_current(processor, variables, run.data_dir)) {
    return std::unexpected(
        err::LaunchFailed{fmt::format("installer step {} produced unexpected files", processor.jar)});
  }
  return {};
}

std::expected<void, CoreError> run_client_processors(const ProcessorRun& run, const std::vector<Processor>& processors,
                                                     const ProcessorVariables& variables, EventChannel& channel) {
  const auto selected = client_processors(processors);
  const std::uint64_t total = selected.size();
  for (std::uint64_t done = 0; done < total; ++done) {
    // done counts the steps run or skipped so far and is also the index of the next: 3 steps send
    // 0, 1 and 2 here and 3 after the loop, while no steps send just 0 of 0.
    send_processors_event(channel, done, total);
    if (auto ran = run_processor(run, *selected[done], variables); !ran) return ran;
  }
  send_processors_event(channel, total, total);
  return {};
}

}  // namespace qm::core
