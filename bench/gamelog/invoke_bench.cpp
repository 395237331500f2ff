// Usage: qm_bench_gamelog_invoke <qm-invoke> <flood game>   (ROUNDS in the environment, default 9)
// Plays the flood game through qm-invoke against the fake game services and times "started" to
// the exit result, against the floor `game | cat > /dev/null`; checks that every line arrived once
// and in order. Prints the medians and their ratio (goal: at most 5 times the floor).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gamelog/flood.hpp"
#include "core/settings.hpp"
#include "platform/process/process.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/qm_invoke_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qm::bench::flood_number;

// After one untimed play that prepares the data folder, main runs play and floor_seconds back to
// back in each round, so both medians come from the same stretch of machine load. play starts
// qm-invoke as a child and sorts its output into log lines, the start event and the final answer,
// which fill a Round. A failure text, a wrong line count or a broken order ends the program with
// 1, so only complete runs reach the medians. The settings, the services file and the floor's
// folder must exist before the first run that uses them.
struct Round {
  double seconds = 0;
  std::size_t lines = 0;
  bool in_order = true;
  std::string failure;  // empty when the game ran to its exit result
};

// What qm-invoke prints for one log line: the line is the JSON text's last string.
std::optional<std::size_t> logged_number(std::string_view printed) {
  constexpr std::string_view marker = R"("line":")";
  if (!printed.starts_with(R"(event {"event":"log")")) return std::nullopt;
  const auto at = printed.find(marker);
  return at == std::string_view::npos ? std::nullopt : flood_number(printed.substr(at + marker.size()));
}

Round play(const fs::path& qm_invoke, const fs::path& data, const fs::path& services) {
  auto child = qm::platform::start_process(
      {.program = qm_invoke,
       .args = {"--data", data.string(), "--services", services.string(), "play", R"({"versionId":"1.20.1"})"},
       .extra_env = qm::test::without_session_bus,
       .in = qm::platform::StreamMode::null,
       .out = qm::platform::StreamMode::pipe,
       .err = qm::platform::StreamMode::pipe});
  if (!child) return {.failure = child.error().text()};
  Round round;
  // Empty until the matching line is seen, so a run that never started or never answered can be
  // told from a very short one.
  std::optional<Clock::time_point> started;
  std::optional<Clock::time_point> answered;
  std::string answer;
  const auto read = [&](std::string_view line) {
    if (const auto number = logged_number(line)) {
      // Numbers start at 1 while round.lines counts the lines already seen: after 41 lines only 42
      // keeps the order. A gap or a repeat clears the flag for good, but counting goes on so that
      // main can report both.
      round.in_order = round.in_order && *number == round.lines + 1;
      ++round.lines;
    } else if (line == R"(event {"event":"started"})") {
      started = Clock::now();
    } else if (line.starts_with("ok ") || line.starts_with("error ") || line.starts_with("refused ")) {
      // Each of the three prefixes stops the clock, but only "ok " passes the check below; the
      // other answers end up in the failure text.
      answered = Clock::now();
      answer = line;
    }
  };
  auto status = child->stream_line_batches([&](qm::platform::OutputStream stream, std::span<const std::string_view> lines) {
    if (stream == qm::platform::OutputStream::out) std::ranges::for_each(lines, read);
  });
  if (!status) return {.failure = status.error().text()};
  if (!started || !answered || !answer.starts_with("ok ")) return {.failure = fmt::format("no game run: {}", answer)};
  round.seconds = std::chrono::duration<double>(*answered - *started).count();
  return round;
}

// The game's path follows the script as an argument, so the shell sees it as $0 and a space in it
// needs no escaping. The time includes starting the shell. The game writes its exit file into the
// given folder, which keeps it inside the temporary one.
double floor_seconds(const fs::path& game, const fs::path& folder) {
  const auto begin = Clock::now();
  auto run = qm::platform::run_process({.program = "/bin/sh",
                                        .args = {"-c", R"("$0" | cat > /dev/null)", game.string()},
                                        .working_dir = folder});
  if (!run || !run->status.success()) {
    fmt::print(stderr, "the floor did not run\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Sorts its own copy, so the caller's rounds keep their order. It needs at least one value, which
// a positive round count ensures; 9 values give index 4, and 4 values the mean of indexes 1 and 2.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  const auto middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int rounds_from_env() {
  const char* text = std::getenv("ROUNDS");
  // atoi gives 0 for text without a leading number, so "abc", "0" and "-3" all lead to 9.
  const int rounds = text != nullptr ? std::atoi(text) : 9;
  return rounds > 0 ? rounds : 9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: {} <qm-invoke> <flood game>\n", argv[0]);
    return 2;
  }
  // Made absolute because the floor runs in another working folder, where a relative game path
  // would no longer resolve.
  const fs::path qm_invoke = fs::absolute(argv[1]);
  const fs::path game = fs::absolute(argv[2]);
  const int rounds = rounds_from_env();

  qm::test::TempDir work;
  qm::test::FakeGameServices fake;
  fake.serve_java_running(game.string());
  const fs::path data = work / "data";
  qm::core::Settings settings;
  settings.nickname = "Steve";
  settings.memory_mb = 1024;
  if (!qm::core::store_settings(data, settings)) return 1;
  const fs::path services = work / "services.json";
  qm::test::write_services_file(services, qm::test::service_addresses(fake));
  fs::create_directories(work / "floor");

  // The first play installs the version; the timed ones find it installed.
  if (const auto first = play(qm_invoke, data, services); !first.failure.empty()) {
    fmt::print(stderr, "the first play failed: {}\n", first.failure);
    return 1;
  }
  std::vector<double> invoked;
  std::vector<double> floors;
  for (int i = 0; i < rounds; ++i) {
    const auto round = play(qm_invoke, data, services);
    if (!round.failure.empty()) {
      fmt::print(stderr, "round {} failed: {}\n", i + 1, round.failure);
      return 1;
    }
    // In order means that each number is one above the last, starting at 1, so together with the
    // right count it proves that every line arrived exactly once.
    if (round.lines != qm::bench::flood_lines || !round.in_order) {
      fmt::print(stderr, "round {}: {} lines arrived, {}\n", i + 1, round.lines,
                 round.in_order ? "in order" : "out of order");
      return 1;
    }
    invoked.push_back(round.seconds);
    floors.push_back(floor_seconds(game, work / "floor"));
    fmt::print("round {}: started to exit {:.3f} s, floor {:.3f} s\n", i + 1, invoked.back(), floors.back());
  }
  const double ours = median(invoked);
  const double floor = median(floors);
  // This is the ratio of the two medians, not the median of the rounds' ratios: 0.6 s against 0.2
  // s prints 3.0x. The goal is only printed, so a higher ratio still exits with 0.
  fmt::print("\nqm-invoke started to exit / game | cat, {} lines of {} bytes: {:.1f}x (goal <= 5): "
             "{:.3f} s against {:.3f} s (medians of {})\n",
             qm::bench::flood_lines, qm::bench::flood_line_bytes, ours / floor, ours, floor, rounds);
  return 0;
}
