// qm-invoke run as a child process against the fake community API, one account command a run, with
// the refresh token kept in the system's credential store: the private keyring that
// run_with_keyring.sh starts for this program, or the Credential Manager of the Wine prefix that
// run_with_credential_manager.sh makes for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/credentials.hpp"
#include "tests/account/account_fixture.hpp"
#include "tests/support/qm_invoke_run.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Served by the fake API and expected back unchanged in the reply. Its secret is the same one that
// the answer carries separately.
const std::string otpauth_url = "otpauth://totp/Quillmarsh:steve?secret=JBFHX9CSUMMI2IFV&issuer=Quillmarsh";

// What is wrong with the SVG document, empty when nothing is: an optional XML declaration, then one
// <svg> root with a four-number viewBox whose tags all close, and nothing after it.
std::string svg_fault(std::string_view text) {
  // Offsets in later messages count from the end of this declaration, since it is cut off here. No
  // line break may follow it, because the next check wants the root at once.
  if (text.starts_with("<?xml")) {
    const auto end = text.find("?>");
    if (end == std::string_view::npos) return "the XML declaration does not end";
    text.remove_prefix(end + 2);
  }
  // The space or '>' after the name keeps out longer names that merely begin with "svg".
  if (!text.starts_with("<svg ") && !text.starts_with("<svg>")) return "the document does not start with <svg";
  if (!text.ends_with("</svg>")) return "the document does not end with </svg>";
  // Names of the elements still open, innermost last. It is empty only before the root's tag and
  // after the root has closed.
  std::vector<std::string> open;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '<') {
      if (open.empty()) return "text outside the root at " + std::to_string(at);
      ++at;
      continue;
    }
    // Offset 0 is the one place where a tag may start with nothing open. A second root, or a
    // comment after the first, ends up here.
    if (open.empty() && at != 0) return "content after the root at " + std::to_string(at);
    // The tag ends at the first '>' outside a quoted attribute value.
    std::size_t end = at + 1;
    // Holds the quote character that opened the value, so the other kind counts as plain text
    // inside it. In `<rect a=">"/>` the first '>' is skipped and the second ends the tag.
    char quote = 0;
    for (; end < text.size(); ++end) {
      if (quote != 0) {
        if (text[end] == quote) quote = 0;
      } else if (text[end] == '"' || text[end] == '\'') {
        quote = text[end];
      } else if (text[end] == '>' || text[end] == '<') {
        // A '<' outside quotes stops the scan as well, so a tag without its '>' is reported
        // instead of swallowing the next one.
        break;
      }
    }
    if (end == text.size() || text[end] != '>') return "unterminated tag at " + std::to_string(at);
    const std::string_view tag = text.substr(at + 1, end - at - 1);
    const bool closing = tag.starts_with('/');
    const bool empty = tag.ends_with('/');
    // Strips the leading slash of a closing tag and the trailing one of a self-closing tag:
    // "path/" leaves "path".
    const std::string_view body = tag.substr(closing ? 1 : 0, tag.size() - (closing ? 1 : 0) - (empty ? 1 : 0));
    const std::string name(body.substr(0, body.find_first_of(" \t\r\n")));
    // Names with '!' or '?' cover comments, CDATA, doctypes and processing instructions, none of
    // which this check accepts inside the document.
    if (name.empty() || name.find_first_of("!?") != std::string::npos) return "bad tag <" + std::string(tag) + ">";
    if (closing) {
      if (open.empty() || open.back() != name) return "</" + name + "> does not close the open tag";
      open.pop_back();
    } else {
      // Nothing is open yet, so this is the root, the only element whose viewBox is examined.
      if (open.empty()) {
        // The leading space keeps an attribute whose name merely ends in viewBox from matching.
        // The 10 below is the length of this search text, so the value starts right after its
        // opening quote.
        const auto view = body.find(" viewBox=\"");
        if (view == std::string_view::npos) return "the root has no viewBox";
        const auto values = body.substr(view + 10, body.find('"', view + 10) - view - 10);
        std::vector<double> numbers;
        std::size_t from = 0;
        while (from < values.size()) {
          // The last number has no space after it; find then gives npos, and min turns that into
          // the end of the value.
          const auto space = std::min(values.find(' ', from), values.size());
          const std::string word(values.substr(from, space - from));
          char* rest = nullptr;
          numbers.push_back(std::strtod(word.c_str(), &rest));
          // An empty word, left by two spaces in a row, needs its own test, because strtod
          // consumes nothing and already points at the terminator. For "9px" it stops at the 'p'.
          if (word.empty() || *rest != '\0') return "viewBox \"" + std::string(values) + "\" is not numbers";
          from = space + 1;
        }
        // The first two numbers are the origin and may be zero or negative; the last two are width
        // and height and must be positive.
        if (numbers.size() != 4 || numbers[2] <= 0 || numbers[3] <= 0)
          return "viewBox \"" + std::string(values) + "\" is not four numbers with a positive size";
      }
      // A self-closing element has no closing tag to wait for, so it is never put on the stack.
      if (!empty) open.push_back(name);
    }
    at = end + 1;
  }
  // The text does end with `</svg>`, but a nested svg may have used that tag up and left the root
  // open.
  return open.empty() ? "" : "<" + open.back() + "> is never closed";
}

// A document and the exact fault expected for it, empty for a good one.
struct SvgCase {
  const char* name;
  std::string text;
  std::string fault;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SvgCase.
// Failures then show the document itself.
void PrintTo(const SvgCase& c, std::ostream* out) { *out << c.text; }

class SvgCheck : public testing::TestWithParam<SvgCase> {};

// The check that the driver's QR code is held to, shown to refuse what it must.
TEST_P(SvgCheck, NamesTheFault) { EXPECT_EQ(svg_fault(GetParam().text), GetParam().fault); }

// The root tag `<svg viewBox="0 0 9 9">` is 23 characters long, so the broken path tag starts at
// offset 23. In AfterRoot the 6 characters of `</svg>` follow it, which puts the second root at
// 29.
INSTANTIATE_TEST_SUITE_P(
    Documents, SvgCheck,
    testing::Values(
        SvgCase{"WellFormed", R"(<?xml version="1.0"?><svg viewBox="0 0 9 9"><rect a=">"/><path/></svg>)", ""},
        SvgCase{"NotSvg", R"(<html viewBox="0 0 9 9"></html>)", "the document does not start with <svg"},
        SvgCase{"Cut", R"(<svg viewBox="0 0 9 9"><path/>)", "the document does not end with </svg>"},
        SvgCase{"Unbalanced", R"(<svg viewBox="0 0 9 9"><g><path/></svg>)", "</svg> does not close the open tag"},
        SvgCase{"Unterminated", R"(<svg viewBox="0 0 9 9"><path d="M0 0"</svg>)", "unterminated tag at 23"},
        SvgCase{"AfterRoot", R"(<svg viewBox="0 0 9 9"></svg><svg viewBox="0 0 9 9"></svg>)",
                "content after the root at 29"},
        SvgCase{"NoViewBox", R"(<svg width="9"></svg>)", "the root has no viewBox"},
        SvgCase{"EmptyViewBox", R"(<svg viewBox="0 0 0 9"></svg>)",
                "viewBox \"0 0 0 9\" is not four numbers with a positive size"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test starts without a stored token and with its own data folder, while the credential store
// is shared by all runs of the driver.
class QmInvokeAccountKeyring : public testing::Test {
 protected:
  // The environment check must stay first: a failed ASSERT leaves SetUp and skips the test body,
  // so outside the prepared keyring the user's own stored token is not deleted.
  void SetUp() override {
    ASSERT_NE(std::getenv("QM_TEST_PRIVATE_KEYRING"), nullptr)
        << "run this program through tests/state/run_with_keyring.sh, on Windows through "
           "run_with_credential_manager.sh (ctest does): it writes the credential store";
    ASSERT_TRUE(platform::delete_credential(desktop::refresh_token_credential()));
    write_file(data / "settings.json", R"({"proxyMode":"off"})");
    write_file(services_file, R"({"api":")" + api.base_url() + R"("})");
  }

  // Starts a new process each time, so only the data folder and the credential store carry
  // anything from one run to the next.
  DriverRun invoke(std::vector<std::string> words) {
    std::vector<std::string> args{"--data", data.string(), "--services", services_file.string()};
    args.insert(args.end(), words.begin(), words.end());
    return run_qm_invoke(QM_INVOKE, std::move(args));
  }

  // The refresh token as the credential store holds it now.
  static std::optional<std::string> stored_refresh_token() {
    // Two levels: the outer value tells whether the store could be read, the inner one whether it
    // holds a token. A failed read is reported as a failure, since the returned nullopt alone
    // would look like a missing token.
    auto token = platform::read_credential(desktop::refresh_token_credential());
    EXPECT_TRUE(token) << "the keyring could not be read";
    return token ? *token : std::nullopt;
  }

  FakeHttpServer api;
  // Must be declared before the two paths, which are initialised from it in declaration order.
  TempDir temp;
  fs::path data = temp / "data";
  fs::path services_file = temp / "services.json";
};

// Follows the refresh token through four processes. Login stores refresh-1, account_me trades it
// for refresh-2, the TOTP setup trades that for refresh-3, and logout sends refresh-3 and empties
// the store. Each trade has to be saved before its process ends, or the next run would send an old
// token.
TEST_F(QmInvokeAccountKeyring, SignInThenEachLaterRunRestoresTheSessionFromTheKeyringUntilSignOut) {
  api.answer("/api/v1/auth/login", Answer::with_body(200, session_with("access-1", "refresh-1", "Steve")));
  api.answer_in_turn("/api/v1/auth/refresh", {Answer::with_body(200, session_json("access-2", "refresh-2")),
                                              Answer::with_body(200, session_json("access-3", "refresh-3"))});
  api.answer("/api/v1/profiles/me", Answer::with_body(200, me_json("Steve")));
  api.answer("/api/v1/profiles/me/totp",
             Answer::with_body(200, R"({"secret":"JBSWY3DPEHPK3PXP","otpauth_url":")" + otpauth_url + R"("})"));
  api.answer("/api/v1/auth/logout", Answer::with_body(204, ""));

  const auto login = invoke({"account_login", R"({"login":"steve","password":"pw"})"});
  EXPECT_EQ(login.exit, 0) << login.err;
  EXPECT_THAT(login.lines, ElementsAre("ok " + me_reply("Steve")));
  EXPECT_EQ(stored_refresh_token(), "refresh-1");
  EXPECT_TRUE(api.requests_to("/api/v1/auth/refresh").empty());

  const auto me = invoke({"account_me"});
  EXPECT_EQ(me.exit, 0) << me.err;
  EXPECT_THAT(me.lines, ElementsAre("ok " + me_reply("Steve")));
  // A new process has no access token, so it refreshes first and calls the profile with the access
  // token just received.
  auto refreshes = api.requests_to("/api/v1/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");
  const auto profile = api.requests_to("/api/v1/profiles/me");
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(profile[0].header("Authorization"), "Bearer access-2");
  EXPECT_EQ(stored_refresh_token(), "refresh-2");

  const auto setup = invoke({"account_totp_setup"});
  EXPECT_EQ(setup.exit, 0) << setup.err;
  ASSERT_EQ(setup.lines.size(), 1u);
  ASSERT_TRUE(setup.lines[0].starts_with("ok ")) << setup.lines[0];
  // Skips the three characters of "ok " to reach the JSON.
  const auto reply = json::read<desktop::TotpSetupReply>(std::string_view(setup.lines[0]).substr(3));
  ASSERT_TRUE(reply) << reply.error().to_string();
  EXPECT_EQ(reply->secret, "JBFHX9CSUMMI2IFV");
  EXPECT_EQ(reply->otpauth_url, otpauth_url);
  ASSERT_TRUE(reply->qr_svg);
  EXPECT_EQ(svg_fault(*reply->qr_svg), "") << *reply->qr_svg;
  // The server keeps the requests of all runs, so the list now holds two and the new one is at
  // index 1.
  refreshes = api.requests_to("/api/v1/auth/refresh");
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(refreshes[1].body, R"({"refresh_token":"refresh-2"})");
  const auto totp = api.requests_to("/api/v1/profiles/me/totp");
  ASSERT_EQ(totp.size(), 1u);
  EXPECT_EQ(totp[0].header("Authorization"), "Bearer access-3");

  const auto logout = invoke({"account_logout"});
  EXPECT_EQ(logout.exit, 0) << logout.err;
  EXPECT_THAT(logout.lines, ElementsAre("ok null"));
  const auto out = api.requests_to("/api/v1/auth/logout");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].body, R"({"refresh_token":"refresh-3"})");
  EXPECT_EQ(stored_refresh_token(), std::nullopt);

  // Earlier runs have already filled the request list, so the count is compared before and after
  // instead of expecting it empty.
  const auto sent = api.requests().size();
  const auto after = invoke({"account_me"});
  EXPECT_EQ(after.exit, 0) << after.err;
  EXPECT_THAT(after.lines, ElementsAre("ok null"));
  EXPECT_EQ(api.requests().size(), sent);
}

}  // namespace
}  // namespace qm::test
