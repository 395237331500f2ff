// A staff member's flows in the real window, each after signing in with two-factor codes: a ban
// that asks for re-authentication, a news post with an image uploaded through the bridge's
// raw-bytes path, and a console command.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/shell/webdriver_fixture.hpp"

namespace {

namespace json = qm::json;
using namespace qm::test::webdriver;
using qm::test::FakeAccount;

// The password and the code are typed twice, at sign-in and again when the ban asks for
// re-authentication.
const FakeAccount admin{"ad000000-0000-4000-8000-000000000001", "alex@example.org", "Alex", "admin",
                        "staff password", "654321"};
// The target of the ban. It never signs in, so its password and code stay empty.
const FakeAccount griefer{"9e000000-0000-4000-8000-000000000002", "griefer@example.org", "Griefer", "player",
                          "", ""};

// A PNG signature and then every byte value in a scrambled order, as a picture's data would hold.
std::string test_image(std::size_t size) {
  // The escape ends at 0x89 because P is not a hexadecimal digit. A size below 8 still gives the
  // whole signature of 8 bytes.
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  std::uint32_t state = 12345;
  while (bytes.size() < size) {
    // The multiplication wraps at 32 bits, which is defined for unsigned values, and the fixed
    // start makes the bytes the same on each run. The top byte is taken because the low bits of
    // such a sequence repeat quickly. The first step gives 87628868, whose top byte is 5.
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// Hands the image to the editor's file field as a file the player picked.
constexpr std::string_view pick_file_script = R"js(
  const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
  const input = document.querySelector("input[data-testid='image-file']");
  const file = new File([bytes], "cover.png", { type: "image/png" });
  const picked = new DataTransfer();
  picked.items.add(file);
  input.files = picked.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  return file.size;
)js";

// Opens the window with the staff answers already scripted, signs the admin in and stops in the
// staff area, where each test picks its tab.
class WebDriverStaffSession : public WebDriverSession {
 protected:
  void SetUp() override {
    community_.serve_account(admin);
    community_.serve_staff_users(griefer);
    community_.serve_staff_news();
    // The universal character name takes exactly four digits, so the 6 after it is a character of
    // its own: the colour code for the text, with the reset code before the names.
    community_.serve_console("survival", "Survival", "\u00a76There are 2 of 20 players online:\u00a7r Steve, Alex");
    WebDriverSession::SetUp();
    // A failed assert inside a called function does not end this one. Without the check, signing
    // in would go on with no window to drive.
    if (HasFatalFailure()) return;
    sign_in_on_account_page(admin);
    if (HasFatalFailure()) return;
    click("a[aria-label='Staff area']");
  }

  // Waits for the tab's link, since the staff area may still be loading after the click that led
  // to it. The name is the last part of the address, as in "users".
  void open_tab(std::string_view tab) {
    const auto link = wait_element(fmt::format("nav.staff-tabs a[href='#/staff/{}']", tab));
    ASSERT_FALSE(link.empty()) << body_text();
    post(fmt::format("/element/{}/click", link), "{}");
  }
};

TEST_F(WebDriverStaffSession, BansAUserAfterReauthenticatingWithPasswordAndCode) {
  open_tab("users");
  // The griefer is the user handed to the fake, so the first row is taken as the one to ban.
  const auto row = wait_element(".staff-user-row");
  ASSERT_FALSE(row.empty()) << body_text();
  post(fmt::format("/element/{}/click", row), "{}");
  type_into(".staff-ban-form input[required]", "Griefing at spawn");
  click(".staff-ban-form button[type='submit']");

  // The server asks for the password first: the dialog asks for it and for a code.
  ASSERT_FALSE(wait_element("form.qm-reauth").empty()) << body_text();
  type_into("form.qm-reauth input[type='password']", admin.password);
  type_into("form.qm-reauth input[autocomplete='one-time-code']", admin.totp_code);
  write_screenshot("webdriver-staff-reauth.png");
  click("form.qm-reauth button[type='submit']");

  ASSERT_TRUE(wait_text(".staff-card", "Griefing at spawn")) << body_text();
  EXPECT_NE(text_of_element(".staff-card").find("Banned"), std::string::npos) << text_of_element(".staff-card");
  // The dialog must close once the ban has gone through.
  EXPECT_TRUE(element("form.qm-reauth").empty());

  const auto reauths = community_.requests_to("/auth/reauth");
  ASSERT_EQ(reauths.size(), 1u);
  EXPECT_NE(reauths[0].body.find(R"("code":"654321")"), std::string::npos) << reauths[0].body;
  const auto bans = community_.requests_to(fmt::format("/admin/users/{}/ban", griefer.id));
  // The first request goes out without a token and leads to the dialog; after re-authentication
  // the same ban is sent again with the token. One request would mean that the question was
  // skipped, and three that the ban was repeated needlessly.
  ASSERT_EQ(bans.size(), 2u);
  EXPECT_FALSE(bans[0].header("X-Reauth-Token").has_value());
  EXPECT_EQ(bans[1].header("X-Reauth-Token"), "reauth-1");
  EXPECT_NE(bans[1].body.find(R"("reason":"Griefing at spawn")"), std::string::npos) << bans[1].body;
  write_screenshot("webdriver-staff-banned.png");
}

TEST_F(WebDriverStaffSession, PublishesANewsPostWithAnImageThatReachesTheServerUnchanged) {
  open_tab("news");
  click("div.staff-w-48 > button");
  type_into("form.staff-column-16 input[maxlength='200']", "Build contest");
  type_into("textarea.staff-body-area", "Show us your **best** builds.");

  // 1 MiB is 1,048,576 bytes. Script arguments travel as JSON, which cannot hold raw bytes, so the
  // image goes in as base64 text of 1,398,104 characters and the script decodes it.
  const auto image = test_image(1024 * 1024);
  json::Object picked;
  // The script returns a bare number, while number_at reads a member by name, so the number is
  // wrapped in an object first.
  picked.insert("size", execute(pick_file_script, fmt::format("[{}]", json::to_json(base64_encoded(image)))));
  const json::Value answer(std::move(picked));
  // Confirms that the page holds the full file before the upload is judged; a later difference
  // then lies in the upload and not in this step.
  ASSERT_EQ(number_at(answer, "size"), static_cast<double>(image.size())) << json::to_text(answer);

  const auto url_field = "form.staff-column-16 input[type='url']";
  std::string url;
  // The field receives its address when the upload has been answered. It is looked up again on
  // each poll, so a redrawn form does not leave a stale element id.
  ASSERT_TRUE(wait_until([&] {
    url = text_of(get(fmt::format("/element/{}/property/value", element(url_field))));
    return url.starts_with("https://");
  })) << body_text();
  const auto uploads = community_.requests_to("/admin/uploads");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].header("Content-Type"), "image/png");
  EXPECT_EQ(uploads[0].body.size(), image.size());
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two images of a
  // megabyte each.
  EXPECT_TRUE(uploads[0].body == image) << "the uploaded bytes differ from the picked file";
  EXPECT_EQ(url, fmt::format("https://127.0.0.1:{}/uploads/image-1", api_.port()));
  write_screenshot("webdriver-staff-news-editor.png");

  click("form.staff-column-16 button[type='submit']");
  ASSERT_TRUE(wait_text(".staff-news-row", "Build contest")) << body_text();
  const auto created = community_.requests_to("/admin/news");
  // The same address also receives requests with other methods, such as the one that lists the
  // posts, so the one that creates the post is picked by its method.
  const auto published = std::ranges::find_if(created, [](const auto& request) { return request.method == "POST"; });
  ASSERT_NE(published, created.end());
  // The post has to carry the address that the upload returned, which ties the picture to the
  // post.
  EXPECT_NE(published->body.find(fmt::format(R"("image_url":"{}")", url)), std::string::npos) << published->body;
  EXPECT_NE(published->body.find(R"("draft":false)"), std::string::npos) << published->body;
  write_screenshot("webdriver-staff-news-published.png");
}

TEST_F(WebDriverStaffSession, SendsAConsoleCommandAndShowsItsAnswer) {
  open_tab("console");
  ASSERT_FALSE(wait_element(".staff-console-select option[value='survival']").empty()) << body_text();
  type_into(".staff-console-input", "list");
  click(".staff-console-send");
  // The answer is shown without the game's colour codes.
  ASSERT_TRUE(wait_text(".staff-console-output", "There are 2 of 20 players online: Steve, Alex"))
      << text_of_element(".staff-console-output");
  // The output repeats the command after "> ", above or beside its answer, so a reader can tell
  // which answer belongs to which command.
  EXPECT_NE(text_of_element(".staff-console-output").find("> list"), std::string::npos);
  const auto sent = community_.requests_to("/admin/servers/survival/rcon");
  ASSERT_EQ(sent.size(), 1u);
  // The whole body is compared, so the command must arrive as typed, with no slash or further
  // member added.
  EXPECT_EQ(sent[0].body, R"({"command":"list"})");
  write_screenshot("webdriver-staff-console.png");
}

}  // namespace
