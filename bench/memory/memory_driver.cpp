// Visits every screen of the real window again and again, signed in as an administrator against
// the tests' fake community API, and prints after each round the proportional set size of the
// launcher with its web and network processes, and their private dirty part, which other programs
// mapping the same libraries do not change. What a screen leaves behind shows as growth from round
// to round.
// Usage: qm_bench_memory [rounds (50)] [pause per screen in ms (300)] [launcher (the build's)]
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "process_pss.h"
#include "tests/support/fake_community_api.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/webdriver_client.hpp"

namespace {

namespace json = qm::json;
using namespace qm::test;
using namespace qm::test::webdriver;

const FakeAccount admin{"ad000000-0000-4000-8000-000000000001", "alex@example.org", "Alex", "admin", "staff password",
                        "654321"};
const FakeAccount griefer{"9e000000-0000-4000-8000-000000000002", "griefer@example.org", "Griefer", "player", "",
                          ""};
const std::vector<FakePost> posts = {
    {"1e0a0000-0000-4000-8000-000000000001", "Spring update", "The **new map** opens on Friday.",
     {"Can't wait!", "Will the old spawn stay?"}},
    {"1e0a0000-0000-4000-8000-000000000002", "Server maintenance", "Down for an hour on Monday.", {}},
};

// Every route of the page, each shown until it has drawn and its requests have had time to come back;
// answers how many elements Home has at the end, which stays the same when no screen leaves any behind.
constexpr std::string_view round_script = R"js(
  const [routes, pause, done] = arguments;
  const frame = () => new Promise((ready) => requestAnimationFrame(() => ready()));
  const wait = (ms) => new Promise((ready) => setTimeout(ready, ms));
  (async () => {
    for (const route of routes) {
      location.hash = route;
      await frame();
      await frame();
      await wait(pause);
    }
    location.hash = "/";
    await wait(pause);
    done(document.getElementsByTagName("*").length);
  })();
)js";

// The UI's route table.
const std::vector<std::string> routes = {
    "/",          "/library",        "/catalog",        "/store",         "/news",
    "/logs",      "/account",        "/settings",       "/staff",         "/staff/dashboard",
    "/staff/users", "/staff/news",   "/staff/comments", "/staff/modpacks", "/staff/shop",
    "/staff/console", "/staff/audit",
};

// ROUTES=/,/store visits only those screens, to tell which of them leaves something behind.
std::vector<std::string> chosen_routes() {
  const char* given = std::getenv("ROUTES");
  if (given == nullptr || *given == '\0') return routes;
  std::vector<std::string> chosen;
  for (const auto part : std::views::split(std::string_view(given), ',')) chosen.emplace_back(part.begin(), part.end());
  return chosen;
}

struct Footprint {
  long total_kib = 0;
  long private_dirty_kib = 0;
  std::map<std::string, std::pair<long, long>> by_name;  // PSS and private dirty
};

// Everything under the driver but the driver itself: the launcher and its web processes.
Footprint footprint(int driver) {
  std::vector<qm_process_pss> tree(256);
  const int found = qm_process_tree_pss(driver, tree.data(), static_cast<int>(tree.size()));
  Footprint sum;
  for (int i = 1; i < found; ++i) {
    sum.total_kib += tree[i].pss_kib;
    sum.private_dirty_kib += tree[i].private_dirty_kib;
    sum.by_name[tree[i].name].first += tree[i].pss_kib;
    sum.by_name[tree[i].name].second += tree[i].private_dirty_kib;
  }
  return sum;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  const int pause_ms = argc > 2 ? std::atoi(argv[2]) : 300;
  const std::string launcher = argc > 3 ? argv[3] : QM_EXECUTABLE;
  if (rounds < 1 || pause_ms < 0) fail("usage: qm_bench_memory [rounds] [pause per screen in ms] [launcher]");

  TempDir home;
  ScopedEnv env;
  isolate_window_home(env, home.path());
  // The launcher's log would run through the figures.
  env.set("QUILLMARSH_LOG", "error");

  FakeHttpServer api;
  FakeCommunityApi community(api);
  api.answer("/health", Answer::with_body(200, "ok"));
  community.serve_news(posts);
  community.serve_account(admin);
  community.serve_shop({{"0b1e0000-0000-4000-8000-000000000001", "vip", "VIP rank", 250}}, 900);
  community.serve_staff_users(griefer);
  community.serve_staff_news();
  community.serve_console("survival", "Survival", "There are 2 of 20 players online: Steve, Alex");
  const auto services = home / "services.json";
  write_file(services, fmt::format(R"({{"api": {}}})", json::to_json(api.base_url())));

  WebDriverClient window;
  if (auto failed = window.open(launcher, {"--automation", "--services", services.string()})) fail(*failed);
  if (auto failed = window.sign_in_on_account_page(admin)) fail(*failed);
  window.post("/timeouts", R"({"script": 600000})");

  std::string listed;
  for (const auto& route : chosen_routes())
    listed += fmt::format("{}{}", listed.empty() ? "" : ",", json::to_json(route));
  const auto args = fmt::format("[[{}],{}]", listed, pause_ms);
  std::vector<Footprint> totals;
  const auto start = footprint(window.driver_pid());
  std::printf("signed in: %.1f MiB\n", mib(start.total_kib));
  for (int round = 1; round <= rounds; ++round) {
    const auto elements = window.execute(round_script, args, true);
    if (elements.get<std::int64_t>() == nullptr && elements.get<std::uint64_t>() == nullptr &&
        elements.get<double>() == nullptr)
      fail(fmt::format("round {} did not finish: {}", round, json::to_text(elements)));
    const auto now = footprint(window.driver_pid());
    totals.push_back(now);
    std::string parts;
    for (const auto& [name, kib] : now.by_name)
      parts += fmt::format("{}{} {:.1f}/{:.1f}", parts.empty() ? "" : ", ", name, mib(kib.first), mib(kib.second));
    std::printf("round %d: %.1f MiB, private dirty %.1f MiB (PSS/private dirty: %s; Home's elements %s)\n", round,
                mib(now.total_kib), mib(now.private_dirty_kib), parts.c_str(), json::to_text(elements).c_str());
    std::fflush(stdout);
  }
  const auto growth = [&](std::size_t from) {
    std::printf("growth from round %zu to round %d: %.1f MiB (private dirty %.1f MiB)", from + 1, rounds,
                mib(totals.back().total_kib - totals[from].total_kib),
                mib(totals.back().private_dirty_kib - totals[from].private_dirty_kib));
  };
  if (rounds >= 10) {
    growth(9);
    std::printf(" (goal <= 10)\n");
  }
  growth(0);
  std::printf("\n");
  window.close();
  return 0;
}
