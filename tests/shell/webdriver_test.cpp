// WebKitWebDriver drives the real executable through the W3C WebDriver protocol: a click, reading
// the page, a screenshot, the rail and select looks, and a game played from Home.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/webdriver_fixture.hpp"
#include "tests/support/fake_game.hpp"

namespace {

namespace json = qm::json;
using namespace qm::test::webdriver;

TEST_F(WebDriverSession, ClicksReadsAndPhotographsTheWindow) {
  EXPECT_EQ(text_of(get("/url")), "quillmarsh://localhost/index.html");
  EXPECT_EQ(text_of(get("/title")), "Quillmarsh");

  const auto header = element("header");
  ASSERT_FALSE(header.empty());
  EXPECT_NE(text_of(get(fmt::format("/element/{}/text", header))).find("QUILLMARSH"), std::string::npos);

  const auto settings = element("a[aria-label='Settings']");
  ASSERT_FALSE(settings.empty());
  post(fmt::format("/element/{}/click", settings), "{}");
  EXPECT_EQ(text_of(get("/url")), "quillmarsh://localhost/index.html#/settings");

  // The status bar asked the fake API, and Settings shows the data folder below the test's home.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string page;
  while (std::chrono::steady_clock::now() < deadline) {
    page = text_of(get(fmt::format("/element/{}/text", element("body"))));
    if (page.find("Server online") != std::string::npos && page.find((home_ / "data").string()) != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(page.find("Server online"), std::string::npos) << page;
  EXPECT_NE(page.find((home_ / "data" / "Quillmarsh" / "Quillmarsh" / "data").string()), std::string::npos) << page;
  EXPECT_FALSE(api_.requests_to("/health").empty());

  const auto png = screenshot();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  qm::test::write_file(QM_SCREENSHOT_DIR "/webdriver-settings.png", png);
}

bool shows_install_stage(std::string_view label) {
  // "Checking version…" is left out: the page shows it on its own before the first event comes.
  constexpr std::string_view stages[] = {"Game files", "Unpacking natives", "Downloading Java", "Starting the game"};
  return std::ranges::any_of(stages, [&](std::string_view stage) { return label.starts_with(stage); });
}

TEST_F(WebDriverGameSession, PlaysTheServedVersionFromHomeAndShowsItsLog) {
  click("a[aria-label='Home']");
  const auto picked = element(fmt::format("select.version-select option[value='{}']", qm::test::game_version));
  ASSERT_FALSE(picked.empty()) << text_of_element("body");
  post(fmt::format("/element/{}/click", picked), "{}");

  // Play waits for the version list and the nickname.
  const auto play = element("section[aria-label='Selected version'] button.wide");
  ASSERT_FALSE(play.empty());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto enabled = [&] {
    const auto value = get(fmt::format("/element/{}/enabled", play));
    return value.get<bool>() != nullptr && *value.get<bool>();
  };
  while (!enabled()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << text_of_element("body");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(text_of(get(fmt::format("/element/{}/property/value", element("select.version-select")))),
            qm::test::game_version);
  write_screenshot("webdriver-home.png");
  post(fmt::format("/element/{}/click", play), "{}");

  // The session ends when the status bar leaves the install and the game for a final label.
  std::vector<std::string> labels;
  bool photographed = false;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto label_id = element(".qm-status-label");
    const auto label = label_id.empty() ? "" : text_of(get(fmt::format("/element/{}/property/textContent", label_id)));
    if (labels.empty() || labels.back() != label) labels.push_back(label);
    if (!photographed && shows_install_stage(label)) {
      write_screenshot("webdriver-installing.png");
      photographed = true;
    }
    const bool failed = !element(".qm-status-label.text-danger").empty();
    const bool began = std::ranges::any_of(labels, shows_install_stage);
    if (failed || (began && (label == "Ready to play" || label.starts_with("Game crashed")))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto seen = fmt::format("status bar: {}", fmt::join(labels, " | "));
  EXPECT_TRUE(photographed) << seen;
  ASSERT_EQ(labels.back(), "Ready to play") << seen;
  EXPECT_FALSE(game_.server.requests_to("/game/client.jar").empty());

  click("a[aria-label='Game log']");
  std::vector<std::string> log;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    log = text_contents(".log-line");
    if (std::ranges::find(log, "bye") != log.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto shown = fmt::format("{}", fmt::join(log, "\n"));
  for (const auto* line : {"jvm -Xmx1024M", "arg Steve", "warning one", "bye"})
    EXPECT_NE(std::ranges::find(log, line), log.end()) << line << " is not in:\n" << shown;
  EXPECT_NE(text_of_element(".game-log").find("Exit code"), std::string::npos);
  write_screenshot("webdriver-game-log.png");
}

// Clicks the rail entry named by the argument and, in the same task in which the entry becomes the
// current page, reads every entry as "label|current|background|colour": the look must follow at once,
// not after an animation that WebKitGTK may leave standing.
constexpr std::string_view rail_click_script = R"js(
  const label = arguments[0];
  const done = arguments[arguments.length - 1];
  const nav = document.querySelector("nav");
  const entry = () => nav.querySelector(`a[aria-label="${label}"]`);
  const read = () => [...nav.querySelectorAll("a")].map((link) => {
    const style = getComputedStyle(link);
    const name = link.getAttribute("aria-label") + (link.matches(":hover") ? " (hovered)" : "");
    return [name, link.getAttribute("aria-current") || "", style.backgroundColor, style.color].join("|");
  });
  const observer = new MutationObserver(() => {
    if (entry().getAttribute("aria-current") !== "page") return;
    observer.disconnect();
    done(read());
  });
  observer.observe(nav, { attributes: true, subtree: true, attributeFilter: ["aria-current", "class"] });
  entry().click();
)js";

TEST_F(WebDriverSession, RailMarksOnlyTheCurrentSection) {
  constexpr std::string_view plain = "|rgba(0, 0, 0, 0)|rgb(127, 139, 132)";
  const auto check = [&](std::string_view active, std::string_view colour) {
    const auto answer = execute(rail_click_script, fmt::format("[{}]", json::to_json(std::string(active))), true);
    const auto* rows = answer.get<json::Array>();
    ASSERT_NE(rows, nullptr) << active;
    ASSERT_EQ(rows->size(), 8u);
    for (const auto& item : *rows) {
      const auto row = text_of(item);
      if (row.starts_with(fmt::format("{}|", active)) || row.starts_with(fmt::format("{} (hovered)|", active))) {
        EXPECT_NE(row.find("|page|"), std::string::npos) << row;
        EXPECT_TRUE(row.ends_with(fmt::format("|{}", colour))) << row;
        EXPECT_EQ(row.find("|rgba(0, 0, 0, 0)|"), std::string::npos) << row;
      } else if (row.find(" (hovered)|") == std::string::npos) {
        EXPECT_TRUE(row.ends_with(plain) && row.find("|page|") == std::string::npos) << row;
      }
    }
  };
  // The first move goes through WebDriver's own click, which also leaves the pointer over an entry.
  click("a[aria-label='Settings']");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (element("nav a[aria-label='Settings'][aria-current='page']").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  check("Library", "rgb(79, 209, 197)");
  write_screenshot("webdriver-rail.png");
  check("Home", "rgb(242, 169, 59)");
  check("Settings", "rgb(242, 169, 59)");
}

// WebKitGTK paints a select in its native theme unless the page draws it itself ("appearance: none"),
// and then the computed colours are the painted ones: their contrast is what the player sees.
constexpr std::string_view select_look_script = R"(
  const style = getComputedStyle(document.querySelector("select#proxy"));
  const rgb = (text) => (text.match(/[\d.]+/g) || []).slice(0, 3).map(Number);
  const linear = (v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  return {
    appearance: style.appearance || style.webkitAppearance,
    text: luminance(rgb(style.color)),
    background: luminance(rgb(style.backgroundColor)),
    colours: style.color + " on " + style.backgroundColor,
  };
)";

TEST_F(WebDriverSession, ChosenSelectTextReadsInTheDarkTheme) {
  click("a[aria-label='Settings']");
  std::string proxy;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((proxy = element("select#proxy")).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(proxy.empty()) << text_of_element("body");
  EXPECT_EQ(text_of(execute("return document.querySelector('select#proxy').selectedOptions[0].textContent;")),
            "System proxy");

  const auto look = execute(select_look_script);
  EXPECT_EQ(text_at(look, "appearance"), "none");
  const double background = number_at(look, "background");
  const double text = number_at(look, "text");
  ASSERT_GE(background, 0.0);
  EXPECT_LT(background, 0.1) << text_at(look, "colours");
  EXPECT_GE((text + 0.05) / (background + 0.05), 4.5) << text_at(look, "colours");
  write_screenshot("webdriver-settings-select.png");
}

}  // namespace
