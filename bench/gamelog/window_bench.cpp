// The flood game played from Home in the real window (a test build, driven by WebKitWebDriver
// under xvfb-run) with the Game log page open. Each round measures in the page the longest gap
// between animation frames while the lines stream, the time from the game's exit to its last line
// on the Game log page, and the web process's growth in memory (PSS). Goals: at most 100 ms, 1 s
// and 30 MB. ROUNDS in the environment (default 3) plays that many sessions in one window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>
#include <unistd.h>

#include "bench/driver.hpp"
#include "bench/gamelog/flood.hpp"
#include "process_pss.h"
#include "tests/shell/webdriver_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qm::test::webdriver;

// Counts frames from now on: the longest gap between two (or between now and the first), and the
// wall-clock time of the first frame in which the Game log page ends with the awaited line.
constexpr std::string_view recorder_script = R"js(
  const awaited = arguments[0];
  const state = { maxGap: 0, frames: 0, shownAt: null, last: performance.now(), maxTimerGap: 0 };
  window.__floodFrames = state;
  // A 10 ms timer beside the frames: how long the page's thread was away from its other work.
  let ticked = performance.now();
  const tick = () => {
    const now = performance.now();
    state.maxTimerGap = Math.max(state.maxTimerGap, now - ticked);
    ticked = now;
    if (state.shownAt === null) setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  const frame = (now) => {
    state.maxGap = Math.max(state.maxGap, now - state.last);
    state.last = now;
    state.frames += 1;
    if (state.shownAt === null) {
      const lines = document.querySelectorAll(".log-box .log-line");
      const last = lines.length > 0 ? lines[lines.length - 1].textContent : "";
      if (last === awaited) state.shownAt = Date.now();
    }
    if (state.shownAt === null) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
)js";

// The frames the page draws in one second with nothing to do: the engine's own pace in this window.
constexpr std::string_view idle_frames_script = R"js(
  const done = arguments[arguments.length - 1];
  let frames = 0;
  const start = performance.now();
  const frame = (now) => {
    frames += 1;
    if (now - start < 1000) requestAnimationFrame(frame);
    else done({ frames });
  };
  requestAnimationFrame(frame);
)js";

// The window's web process: a WebKitWebProcess below this one (the kernel keeps 15 bytes of a name).
std::optional<pid_t> web_process() {
  std::vector<qm_process_pss> tree(256);
  const int found = qm_process_tree_pss(getpid(), tree.data(), static_cast<int>(tree.size()));
  for (int i = 1; i < found; ++i)
    if (std::string_view(tree[i].name) == "WebKitWebProces") return tree[i].pid;
  return std::nullopt;
}

// The process's proportional set size in MiB.
double pss_mib(pid_t pid) {
  qm_process_pss process{};
  qm_process_tree_pss(pid, &process, 1);
  return static_cast<double>(process.pss_kib) / 1024;
}

// The process's resident set in MiB from its counters, cheap enough to sample while it works
// (reading the PSS walks every page under the process's memory lock); -1 when it cannot be read.
double rss_mib(pid_t pid) {
  std::ifstream statm(fmt::format("/proc/{}/statm", pid));
  double size = 0;
  double resident = -1;
  if (!(statm >> size >> resident)) return -1;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

class FloodWindow : public WebDriverGameSession {
 protected:
  void SetUp() override {
    WebDriverGameSession::SetUp();
    game_.serve_java_running(QM_FLOOD_GAME);
  }

  void wait_for_play_button() {
    const auto picked = wait_element(fmt::format("select.version-select option[value='{}']", qm::test::game_version));
    ASSERT_FALSE(picked.empty()) << body_text();
    post(fmt::format("/element/{}/click", picked), "{}");
    ASSERT_TRUE(wait_until([&] {
      const auto value = get(fmt::format("/element/{}/enabled", element(play_button)));
      return value.get<bool>() != nullptr && *value.get<bool>();
    })) << body_text();
  }

  static constexpr std::string_view play_button = "section[aria-label='Selected version'] button.wide";
};

TEST_F(FloodWindow, StreamsTheFloodIntoTheGameLogPage) {
  const int rounds = qm::bench::rounds_from_env(3);
  const auto last_line = qm::bench::flood_line(qm::bench::flood_lines);
  const auto exit_file = data_dir() / "instances" / "vanilla" / qm::bench::flood_exit_file;

  std::vector<double> gaps, timer_gaps, delays, growths, kept_growths;
  for (int round = 1; round <= rounds; ++round) {
    click("a[aria-label='Home']");
    wait_for_play_button();
    const auto web = web_process();
    ASSERT_TRUE(web) << "no web process below the benchmark";
    const double idle_frames = number_at(execute(idle_frames_script, "[]", true), "frames");
    const double before = pss_mib(*web);
    const double rss_before = rss_mib(*web);
    fs::remove(exit_file);

    execute(recorder_script, fmt::format("[{}]", qm::json::to_json(last_line)));
    click(play_button);
    click("a[aria-label='Game log']");
    // Sampled beside the page, so that the peak counts, not only what is left at the end.
    std::atomic<bool> streaming = true;
    std::atomic<double> peak = rss_before;
    std::thread sampler([&] {
      while (streaming) {
        peak = std::max(peak.load(), rss_mib(*web));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const bool shown = wait_until([&] { return number_at(execute("return window.__floodFrames;"), "shownAt") > 0; },
                                  3000);
    streaming = false;
    sampler.join();
    const auto frames = execute("return window.__floodFrames;");
    ASSERT_TRUE(shown) << "the last line never showed; the page shows:\n" << text_of_element(".log-box").substr(0, 400);
    ASSERT_TRUE(fs::exists(exit_file));
    const double exited_at = std::stod(qm::test::read_file(exit_file));
    const double delay = (number_at(frames, "shownAt") - exited_at) / 1000;
    const double gap = number_at(frames, "maxGap");
    const double growth = std::max(peak.load(), rss_mib(*web)) - rss_before;
    // What the page keeps once its garbage is collected.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double kept_growth = pss_mib(*web) - before;
    const auto kept = execute("return {n: document.querySelectorAll('.log-box .log-line').length};");
    const double timer_gap = number_at(frames, "maxTimerGap");
    fmt::print("round {}: longest frame gap {:.0f} ms over {:.0f} frames ({:.0f} frames in the idle second before), "
               "longest 10 ms timer gap {:.0f} ms, last line {:.3f} s after the exit, web process +{:.1f} MiB "
               "resident at its peak and +{:.1f} MiB PSS 5 s after the last line ({:.1f} MiB before), {:.0f} rows "
               "drawn\n",
               round, gap, number_at(frames, "frames"), idle_frames, timer_gap, delay, growth, kept_growth, before,
               number_at(kept, "n"));
    gaps.push_back(gap);
    timer_gaps.push_back(timer_gap);
    delays.push_back(delay);
    growths.push_back(growth);
    kept_growths.push_back(kept_growth);
    // The session ends with the command's answer; the next round's Play waits for it.
    ASSERT_TRUE(wait_text(".qm-status-label", "Ready to play")) << body_text();
  }
  fmt::print("\nwindow, {} lines of {} bytes, medians of {}: longest frame gap {:.0f} ms (goal <= 100; "
             "10 ms timer {:.0f} ms), exit to last line {:.3f} s (goal <= 1), web process growth {:.1f} MiB at "
             "its resident peak, {:.1f} MiB PSS settled (goal <= 30)\n",
             qm::bench::flood_lines, qm::bench::flood_line_bytes, rounds, qm::bench::median(gaps),
             qm::bench::median(timer_gaps), qm::bench::median(delays), qm::bench::median(growths),
             qm::bench::median(kept_growths));
}

}  // namespace
