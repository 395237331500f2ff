#include "tests/support/qm_invoke_run.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/process/process.hpp"

namespace qm::test {

DriverRun run_qm_invoke(const std::filesystem::path& program, std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::string>> extra_env) {
  auto child = platform::start_process(platform::Command{.program = program,
                                                         .args = std::move(args),
                                                         .extra_env = std::move(extra_env),
                                                         .in = platform::StreamMode::null,
                                                         .out = platform::StreamMode::pipe,
                                                         .err = platform::StreamMode::pipe});
  EXPECT_TRUE(child) << child.error().text();
  if (!child) return {};
  DriverRun run;
  auto status = child->stream_lines([&run](platform::OutputStream stream, std::string_view line) {
    if (stream == platform::OutputStream::out) {
      run.lines.emplace_back(line);
    } else {
      run.err.append(line).append("\n");
    }
  });
  EXPECT_TRUE(status) << status.error().text();
  if (status) run.exit = status->code.value_or(-1);
  return run;
}

}  // namespace qm::test
