/*
 * Checks the application context that build_app_context assembles from the embedded assets and a
 * window icon, and the version parser behind its package version. The context tests build their
 * own context, so they share no state and can run in any order. One pins the configured values,
 * one decompresses the entry page and compares its inline colour with the window's, and one passes
 * icon bytes that cannot be decoded and reads the captured log. The parser is checked with
 * accepted and rejected strings.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "desktop/shell/context/app_context.hpp"
#include "tests/support/log_capture.hpp"

namespace {

namespace shell = qm::desktop::shell;

TEST(AppContext, DescribesTheApplicationItsWindowAndItsPolicy) {
  const auto context = shell::build_app_context(shell::embedded_assets(), shell::embedded_window_icon());
  // A failed build has no value, so the test must stop here: the lines below dereference the
  // context.
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->identifier, "com.quillmarsh.launcher");
  EXPECT_EQ(context->product_name, "Quillmarsh");
  EXPECT_EQ(context->version, "0.1.43");
  EXPECT_EQ(context->package.version, (shell::SemanticVersion{0, 1, 43, "", ""}));
  EXPECT_EQ(context->package.package_name, "quillmarsh-launcher");

  const auto& window = context->main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Quillmarsh");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(1280, 800));
  EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(1024, 640));
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.resizable);
  EXPECT_FALSE(window.incognito);
  EXPECT_FALSE(window.devtools);

  // The exact length and the opening directives pin the policy without repeating it, so an edit
  // that changes its length fails here even past the compared prefix.
  EXPECT_EQ(context->content_security_policy.size(), 157u);
  EXPECT_TRUE(context->content_security_policy.starts_with("default-src 'self'; img-src 'self' data: asset: https:; "));

  // Must be an ASSERT, because endpoints[0] is read next and an empty vector has no such element.
  ASSERT_EQ(context->updater.endpoints.size(), 1u);
  EXPECT_TRUE(context->updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(context->updater.endpoints[0].ends_with("/launcher/latest.json"));
  EXPECT_EQ(context->updater.pubkey.size(), 152u);
  EXPECT_EQ(context->updater.windows_install_mode, "passive");
  EXPECT_EQ(context->bundle_icons.size(), 5u);

  ASSERT_NE(context->grant_of("main"), nullptr);
  EXPECT_EQ(context->grant_of("other"), nullptr);
  ASSERT_TRUE(context->default_icon);
  EXPECT_EQ(context->default_icon->width, 256);
  // Four bytes for each pixel: 256 * 256 * 4 = 262144.
  EXPECT_EQ(context->default_icon->rgba.size(), 256u * 256u * 4u);
  // The embedded UI has its entry page and exactly one script, whose hash the pages allow.
  EXPECT_NE(shell::find_asset(context->assets, "/index.html"), nullptr);
  EXPECT_EQ(context->assets.script_hashes.size(), 1u);
}

// The window, the view and the entry page all show one colour before the style sheet applies, so
// no frame of the start is white and none flashes from one dark to another.
TEST(AppContext, TheWindowIsPaintedInTheColourTheEntryPageShowsBeforeItsScript) {
  const auto context = shell::build_app_context(shell::embedded_assets(), shell::embedded_window_icon());
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->main_window.background_color, "#0b100e");
  const auto* entry = shell::find_asset(context->assets, "/index.html");
  ASSERT_NE(entry, nullptr);
  const auto page = shell::decompress(*entry);
  ASSERT_TRUE(page) << page.error().message;
  // Matches a style element that holds just one html rule with a six-digit hex colour. Group 1 is
  // the optional "-color", so the colour itself is group 2.
  const std::regex inline_background(R"(<style>\s*html\s*\{\s*background(-color)?\s*:\s*(#[0-9a-fA-F]{6})\s*;?\s*\}\s*</style>)");
  std::smatch found;
  // The match keeps iterators into the page's text, so the page must outlive it.
  ASSERT_TRUE(std::regex_search(*page, found, inline_background)) << *page;
  // Compared as text, so the letter case of the hex digits has to agree as well.
  EXPECT_EQ(found[2].str(), context->main_window.background_color);
  const auto script = page->find("<script");
  ASSERT_NE(script, std::string::npos);
  EXPECT_LT(static_cast<std::size_t>(found.position(0)), script) << "the colour must apply before the script loads";
  EXPECT_LT(script, page->find("</head>")) << "the script starts loading with the head";
}

TEST(AppContext, AnIconThatDoesNotLoadIsAWarningAndTheContextHasNone) {
  // Must exist before the context is built, or the warning would be logged with nothing capturing
  // it.
  qm::test::LogCapture log;
  const auto context = shell::build_app_context(shell::embedded_assets(), "not a png");
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->default_icon);
  const auto all = log.events();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].level, qm::log::Level::warn);
  EXPECT_TRUE(all[0].message.starts_with("failed to load the default window icon from the application icon resource: "))
      << all[0].message;
}

TEST(SemanticVersion, ReadsMajorMinorPatchWithOptionalPreReleaseAndBuild) {
  EXPECT_EQ(shell::parse_semantic_version("0.1.43"), (shell::SemanticVersion{0, 1, 43, "", ""}));
  // The hyphen and the plus sign only separate: "beta.1" and "sha.5" are stored without them.
  EXPECT_EQ(shell::parse_semantic_version("1.2.3-beta.1+sha.5"), (shell::SemanticVersion{1, 2, 3, "beta.1", "sha.5"}));
  // The rejected forms cover too few or too many numbers, a leading zero, a letter in place of a
  // number, a "v" prefix, an empty pre-release, an empty identifier between two dots and a leading
  // space.
  for (const auto* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "v1.2.3", "1.2.3-", "1.2.3+a..b", " 1.2.3"})
    EXPECT_EQ(shell::parse_semantic_version(bad), std::nullopt) << bad;
}

}  // namespace
