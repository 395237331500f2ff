// A player's flows in the real window: the news with a comment thread, signing in with a
// two-factor code and buying in the Store, and an instance of the Library played to its exit.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/shell/webdriver_fixture.hpp"

namespace {

namespace json = qm::json;
using namespace qm::test::webdriver;
using qm::test::FakeAccount;
using qm::test::FakePost;
using qm::test::FakeProduct;

// One post with two comments and one with none, so that both counts, "Comments (2)" and "Comments
// (0)", can be checked. The bold words in the first body show whether Markdown is rendered.
const std::vector<FakePost> posts = {
    {"1e0a0000-0000-4000-8000-000000000001", "Spring update", "The **new map** opens on Friday.",
     {"Can't wait!", "Will the old spawn stay?"}},
    {"1e0a0000-0000-4000-8000-000000000002", "Server maintenance", "Down for an hour on Monday.", {}},
};

// The last two values are the password and the two-factor code; the code is looked for in the
// second login request below.
const FakeAccount steve{"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b", "steve@example.org", "Steve", "player",
                        "correct horse battery", "123456"};

// The API's answers are scripted before the window opens, since Home asks for the news at once.
class WebDriverCommunitySession : public WebDriverSession {
 protected:
  // The balance of 900 and the price of 250 belong together: the purchase test expects 650
  // afterwards. A change to one of them changes that number too.
  void SetUp() override {
    community_.serve_news(posts);
    community_.serve_account(steve);
    community_.serve_shop({{"0b1e0000-0000-4000-8000-000000000001", "vip", "VIP rank", 250}}, 900);
    WebDriverSession::SetUp();
  }
};

TEST_F(WebDriverCommunitySession, HomeAndNewsShowThePostsAndAThreadOpensSignedOut) {
  click("a[aria-label='Home']");
  // Waits for the number of titles first, because the news arrives after the page is drawn; the
  // exact texts and their order are compared once the list is complete.
  ASSERT_TRUE(wait_until([&] { return text_contents(".home-news .news-title").size() == posts.size(); }))
      << body_text();
  EXPECT_EQ(text_contents(".home-news .news-title"), (std::vector<std::string>{"Spring update", "Server maintenance"}));
  // The body is Markdown, drawn as elements.
  EXPECT_EQ(text_of_element(".home-news .news-card strong"), "new map");
  write_screenshot("webdriver-home-news.png");

  click("a[aria-label='News']");
  ASSERT_TRUE(wait_until([&] { return text_contents(".news-page .news-title").size() == posts.size(); }))
      << body_text();
  EXPECT_EQ(text_contents(".news-page .comments-toggle"), (std::vector<std::string>{"Comments (2)", "Comments (0)"}));

  // The first article is posts[0], the one with two comments, so the thread must grow to two
  // entries.
  click(".news-page article:first-of-type .comments-toggle");
  ASSERT_TRUE(wait_until([&] { return text_contents(".comment-list > li").size() == 2; })) << body_text();
  const auto thread = text_of_element(".comment-thread");
  for (const auto& comment : posts[0].comments) EXPECT_NE(thread.find(comment), std::string::npos) << thread;
  ASSERT_TRUE(wait_text(".comment-hint", "Sign in to join the discussion.")) << thread;
  EXPECT_EQ(text_of(execute("return document.querySelector('.comment-hint a').getAttribute('href');")), "#/account");
  // A signed-out reader gets the hint with a link to the account page in place of a field to write
  // in.
  EXPECT_TRUE(element(".comment-thread textarea").empty());

  // Nobody is signed in, so the comments are asked for without a token.
  const auto asked = community_.requests_to(fmt::format("/news/{}/comments", posts[0].id));
  // Guards the call to back() below, which needs at least one request.
  ASSERT_FALSE(asked.empty());
  EXPECT_FALSE(asked.back().header("Authorization").has_value());
  write_screenshot("webdriver-news-comments.png");
}

// Follows one purchase from both ends: what the window shows and what the fake API received.
TEST_F(WebDriverCommunitySession, SignsInWithATwoFactorCodeAndBuysInTheStore) {
  sign_in_on_account_page(steve);
  const auto logins = community_.requests_to("/auth/login");
  // Signing in takes two requests: the first carries no code, and the second repeats the login
  // with it.
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].body.find(R"("code")"), std::string::npos) << logins[0].body;
  EXPECT_NE(logins[1].body.find(R"("code":"123456")"), std::string::npos) << logins[1].body;
  EXPECT_NE(text_of_element(".account-signed-in").find("steve@example.org"), std::string::npos);
  write_screenshot("webdriver-account-signed-in.png");

  click("a[aria-label='Store']");
  ASSERT_TRUE(wait_text(".balance-chip", "900")) << body_text();
  ASSERT_TRUE(wait_text(".product-card .product-name", "VIP rank")) << body_text();
  // The selector matches an enabled button only, so this also waits out a time in which the
  // product cannot be bought yet.
  const auto buy = wait_element(".product-card .product-price button:enabled");
  ASSERT_FALSE(buy.empty()) << body_text();
  // Clicks the element already found by its id, without a second lookup that might meet a redrawn
  // card.
  post(fmt::format("/element/{}/click", buy), "{}");
  // The purchase asks for confirmation, and the text of the prompt must name the product before
  // the order is checked.
  EXPECT_NE(accept_prompt().find("VIP rank"), std::string::npos);

  // 900 - 250 = 650, first in the window and then in the fake's own account, so a balance merely
  // computed by the page would not pass.
  ASSERT_TRUE(wait_text(".balance-chip", "650")) << body_text();
  EXPECT_EQ(community_.coins(), 650);
  const auto orders = community_.requests_to("/shop/orders");
  // Exactly one order: a click that is sent twice would charge the player twice.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].body.find(R"("product":"vip")"), std::string::npos) << orders[0].body;
  EXPECT_EQ(orders[0].header("Authorization"), "Bearer access-1");
  EXPECT_TRUE(wait_text(".store-orders", "VIP rank")) << text_of_element(".store-orders");
  write_screenshot("webdriver-store-bought.png");
}

// The services, the nickname and the memory limit come from WebDriverGameSession; the instance
// itself is made through the form.
TEST_F(WebDriverGameSession, CreatesAnInstanceInTheLibraryAndPlaysItToItsExit) {
  click("a[aria-label='Library']");
  click("button.library-new");
  // The option appears once the version list has been loaded, so it is waited for and not just
  // looked up.
  const auto version = wait_element(fmt::format(".library-form select option[value='{}']", qm::test::game_version));
  ASSERT_FALSE(version.empty()) << body_text();
  post(fmt::format("/element/{}/click", version), "{}");
  type_into(".library-form input.library-input", "Fake world");
  click("button.library-create");
  ASSERT_TRUE(wait_text(".library-instance-name", "Fake world")) << body_text();
  EXPECT_TRUE(wait_text(".library-header", "Last played: never")) << text_of_element(".library-header");
  write_screenshot("webdriver-library-instance.png");

  click("button.library-play");
  std::vector<std::string> labels;
  const bool ended = wait_until([&] {
    const auto shown = text_contents(".qm-status-label");
    const auto label = shown.empty() ? "" : shown.front();
    // Stores a label only when it differs from the last one, which keeps the history short enough
    // to print on failure.
    if (labels.empty() || labels.back() != label) labels.push_back(label);
    // "Ready to play" may already stand there before the game starts, so one label alone does not
    // end the wait. With "Ready to play", "Starting the game", "Ready to play" the list has three
    // entries and the last one ends it. A crash or a label in the danger style ends it too,
    // sparing the full timeout.
    return labels.size() > 1 && (label == "Ready to play" || label.starts_with("Game crashed") ||
                                 !element(".qm-status-label.text-danger").empty());
  }, 600);
  ASSERT_TRUE(ended) << fmt::format("status bar: {}", fmt::join(labels, " | "));
  // The wait also ends on a crash or an error, so the final label decides whether the game ended
  // well.
  ASSERT_EQ(labels.back(), "Ready to play") << fmt::format("status bar: {}", fmt::join(labels, " | "));
  // The instance's details follow the session that just ended.
  EXPECT_TRUE(wait_until([&] { return !text_of_element(".library-header").contains("Last played: never"); }))
      << text_of_element(".library-header");

  click("a[aria-label='Game log']");
  std::vector<std::string> log;
  // The result is not checked here: the loop below looks for "bye" among the other lines and
  // prints the whole log if it is absent.
  wait_until([&] {
    log = text_contents(".log-line");
    return std::ranges::find(log, "bye") != log.end();
  });
  const auto shown = fmt::format("{}", fmt::join(log, "\n"));
  // The first two lines prove that the stored settings reached the game: memory_mb 1024 becomes
  // -Xmx1024M, and the nickname is passed as an argument.
  for (const auto* line : {"jvm -Xmx1024M", "arg Steve", "bye"})
    EXPECT_NE(std::ranges::find(log, line), log.end()) << line << " is not in:\n" << shown;
  // The game ran in the instance's own folder, not in the shared one of Home's versions.
  const auto instances = (data_dir() / "instances").string();
  // The folder may appear in more than one argument and at any position in it, so one matching
  // "arg " line is enough.
  EXPECT_TRUE(std::ranges::any_of(log, [&](const std::string& line) {
    return line.starts_with("arg ") && line.find(instances) != std::string::npos;
  })) << shown;
  write_screenshot("webdriver-library-played.png");
}

}  // namespace
