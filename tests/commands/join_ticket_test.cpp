// The join ticket a session asks the community API for before the game starts: a signed-in POST
// whose failure comes back as the API error's text, for the launch to log and go on.
#include <gtest/gtest.h>

#include <string>

#include "desktop/commands/game/launch.hpp"
#include "tests/support/api_fixture.hpp"

namespace qm::test {
namespace {

const std::string ticket_path = "/api/v1" + std::string(desktop::join_ticket_path);

class JoinTicket : public ApiTest {};

TEST_F(JoinTicket, IsAskedForSignedInAndItsAnswerIsNotKept) {
  server.answer(ticket_path, Answer::with_body(200, R"({"ticket":"abc","expires_in":60})"));
  sign_in("access-7");
  EXPECT_TRUE(desktop::api_join_ticket(client)());
  const auto asked = server.requests_to(ticket_path);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer access-7");
}

TEST_F(JoinTicket, AFailureIsTheApiErrorsText) {
  server.answer(ticket_path,
                Answer::with_body(403, R"({"error":{"code":"banned","message":"this account may not join"}})"));
  sign_in();
  EXPECT_EQ(desktop::api_join_ticket(client)(), std::unexpected(std::string("this account may not join")));

  server.answer(ticket_path, Answer::with_body(200, "not json"));
  EXPECT_FALSE(desktop::api_join_ticket(client)());
}

TEST_F(JoinTicket, NobodySignedInFailsWithoutARequest) {
  EXPECT_EQ(desktop::api_join_ticket(client)(), std::unexpected(std::string("not signed in")));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
