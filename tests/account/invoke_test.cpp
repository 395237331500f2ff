// qm-invoke run as a child process against the fake community API: signing in as a developer does
// it, with this platform's device name and the account's nickname kept in the settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.hpp"
#include "platform/system.hpp"
#include "tests/account/account_fixture.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

using testing::ElementsAre;

// Seeds the settings with a memory size that the login test reads back, to show that storing the
// nickname leaves other settings alone.
class QmInvokeAccount : public QmInvokeApiTest {
 protected:
  QmInvokeAccount() : QmInvokeApiTest(QM_INVOKE, R"({"proxyMode":"off","memoryMb":2048})", without_session_bus) {}
};

// The spaces around the login and the code are trimmed, while those in the password are kept
// because they may belong to it. The body is compared as text, so its key order, code,
// device_name, login, password, is fixed too.
TEST_F(QmInvokeAccount, LoginSignsInWithThisPlatformsDeviceNameAndKeepsTheNickname) {
  api.answer("/api/v1/auth/login", Answer::with_body(200, session_with("access-1", "refresh-1", "Steve")));

  const auto run = invoke({"account_login", R"({"login":" steve ","password":" pw ","code":" 123456 "})"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_THAT(run.lines, ElementsAre("ok " + me_reply("Steve")));
  const auto sent = api.requests_to("/api/v1/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, "{\"code\":\"123456\",\"device_name\":\"Quillmarsh Launcher (" +
                              platform::current_platform().os + ")\",\"login\":\"steve\",\"password\":\" pw \"}");
  // Loaded from disk after the child has exited, so it shows what the run really wrote.
  auto settings = core::load_settings(data);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->nickname, "Steve");
  EXPECT_EQ(settings->memory_mb, 2048u);
}

// A failed command exits with 1 and prints the error's code and message on one line after "error
// ".
TEST_F(QmInvokeAccount, ARefusedLoginIsTheServersErrorObject) {
  api.answer("/api/v1/auth/login",
             Answer::with_body(401, R"({"error":{"code":"totp_code_required","message":"enter your code"}})"));
  const auto run = invoke({"account_login", R"({"login":"steve","password":"pw"})"});
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_THAT(run.lines, ElementsAre(R"(error {"code":"totp_code_required","message":"enter your code"})"));
}

// Each invoke is its own process. Without a session both commands succeed with null and contact no
// server, so signing out twice does no harm.
TEST_F(QmInvokeAccount, AFreshProcessHoldsNoSession) {
  const auto me = invoke({"account_me"});
  EXPECT_EQ(me.exit, 0) << me.err;
  EXPECT_THAT(me.lines, ElementsAre("ok null"));
  const auto logout = invoke({"account_logout"});
  EXPECT_EQ(logout.exit, 0) << logout.err;
  EXPECT_THAT(logout.lines, ElementsAre("ok null"));
  EXPECT_TRUE(api.requests().empty());
}

}  // namespace
}  // namespace qm::test
