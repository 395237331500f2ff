#pragma once
// The client-side processors of an installer run one after another as Java child processes; a
// processor whose declared outputs are already present with their digests is skipped.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/forge/install_profile.hpp"
#include "core/forge/processor_variables.hpp"
#include "platform/process/process.hpp"
#include "platform/system.hpp"

namespace qm::core {

// What every processor of one stage runs with.
struct ProcessorRun {
  std::filesystem::path data_dir;  // also the processes' working folder
  std::filesystem::path java;      // the Java executable
  platform::Platform platform;     // decides how the classpath is joined
};

// Those whose sides are absent or hold "client", in profile order.
std::vector<const Processor*> client_processors(const std::vector<Processor>& processors);

// True when outputs is not empty and every output file has its expected digest (quotes around the
// digest ignored); a missing or unreadable file, or any failed test, is false.
bool outputs_current(const Processor& processor, const ProcessorVariables& variables,
                     const std::filesystem::path& data_dir);

// Blocking. The "Main-Class:" line of META-INF/MANIFEST.MF, trimmed; a manifest without one is
// UnsupportedLoader "no Main-Class in {jar}".
std::expected<std::string, CoreError> read_main_class(const std::filesystem::path& jar);

// A command for the program with nothing set; the platform layer keeps Windows children windowless.
platform::Command processor_command(const std::filesystem::path& program);

// Blocking. Skips a processor whose outputs are current; otherwise runs
// "java -cp <jar and classpath> <main class> <resolved args>" in the data folder and checks the
// outputs again after a zero exit. A coordinate that maven_path refuses is UnsupportedLoader
// "bad coordinate {}"; a start failure, a non-zero exit (a killed process included) and
// unexpected outputs are LaunchFailed.
std::expected<void, CoreError> run_processor(const ProcessorRun& run, const Processor& processor,
                                             const ProcessorVariables& variables);

// Blocking. Sends "processors" done i of n before the i-th client processor and n of n after the
// last (0 of 0 alone when there is none); the first failure ends the stage with no further event.
std::expected<void, CoreError> run_client_processors(const ProcessorRun& run,
                                                     const std::vector<Processor>& processors,
                                                     const ProcessorVariables& variables,
                                                     EventChannel& channel);

}  // namespace qm::core
