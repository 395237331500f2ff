// The quillmarsh executable where it cannot open its window: start-up up to the shell, its log
// line and its exit code.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The default code of -1 marks a run that gave no exit code, so it cannot pass for the 1 the tests
// expect.
struct Outcome {
  int code = -1;
  std::string out;
};

class Executable : public testing::Test {
 protected:
  qm::test::TempDir home_;
  // Declared after home_, so it is destroyed first, while the directory its variables point to
  // still exists.
  qm::test::ScopedEnv env_;

  // The child process inherits these variables, so they must be set before run. Without either
  // display variable the window cannot open, and the home, data and cache folders lie in the
  // temporary directory.
  void SetUp() override {
    env_.unset("DISPLAY");
    env_.unset("WAYLAND_DISPLAY");
    env_.set("HOME", home_.path().string());
    env_.set("XDG_DATA_HOME", (home_ / "data").string());
    env_.set("XDG_CACHE_HOME", (home_ / "cache").string());
  }

  // Both streams are piped but just standard output is returned, so the log line has to appear
  // there for the tests to find it.
  Outcome run() {
    auto output = qm::platform::run_process(qm::platform::Command{
        .program = QM_EXECUTABLE, .out = qm::platform::StreamMode::pipe, .err = qm::platform::StreamMode::pipe});
    if (!output) return {};
    return {output->status.code.value_or(-1), output->out};
  }
};

TEST_F(Executable, WithoutADisplayItLogsThatItFailedToStartAndExitsWithOne) {
  // Without colour the expected line is not broken up by escape sequences and can be searched as
  // one string.
  env_.set("NO_COLOR", "1");
  env_.unset("QUILLMARSH_LOG");
  const auto result = run();
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.out.find("error quillmarsh_launcher_lib: failed to start Quillmarsh error=cannot open the display"),
            std::string::npos)
      << result.out;
}

TEST_F(Executable, TheEnvironmentChoosesTheLogFilterAndColour) {
  struct Case {
    std::optional<std::string> filter;
    std::string no_color;
    bool logged;
    bool coloured;
  };
  // An unset filter and an empty one differ: the first still logs the error, the second logs
  // nothing. An empty NO_COLOR leaves colour on. At "warn" the line still passes, because it is an
  // error.
  const Case cases[] = {
      {std::nullopt, "", true, true},
      {"", "1", false, false},
      {"quillmarsh_launcher_lib=warn", "1", true, false},
      {"quillmarsh_launcher_lib=loud", "1", true, false},  // unparsable: the filter is info
      {"off", "1", false, false},
  };
  // Both variables are set or cleared in each round, so nothing carries over from the case before.
  for (const auto& c : cases) {
    if (c.filter) {
      env_.set("QUILLMARSH_LOG", *c.filter);
    } else {
      env_.unset("QUILLMARSH_LOG");
    }
    env_.set("NO_COLOR", c.no_color);
    const auto result = run();
    const auto label = c.filter.value_or("(unset)");
    // The exit code stays 1 even when the filter silences the message.
    EXPECT_EQ(result.code, 1) << label;
    EXPECT_EQ(result.out.find("failed to start Quillmarsh") != std::string::npos, c.logged) << label << result.out;
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.coloured) << label << result.out;
  }
}

}  // namespace
