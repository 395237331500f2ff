// staff_users: the search query as it leaves the launcher, the arguments refused before it does,
// and the summaries written back as the API described them.
#include <gtest/gtest.h>

#include "tests/staff_users/staff_fixture.hpp"

namespace qm::test {
namespace {

class Directory : public StaffTest {
 protected:
  // An empty list is the default answer, which sent_by relies on when it expects "[]" back.
  Directory() { server.answer("/api/v1/admin/users", Answer::with_body(200, "[]")); }

  // The query of the one request this call sent.
  RecordedRequest sent_by(const std::string& args) {
    // Counts first, since earlier cases in the same test have left requests behind. The difference
    // of one shows that this call sent exactly one.
    const std::size_t before = server.requests_to("/api/v1/admin/users").size();
    EXPECT_EQ(call("staff_users", args), Reply(Ok{"[]"})) << args;
    const auto sent = server.requests_to("/api/v1/admin/users");
    // An EXPECT, because the ASSERT macros return without a value and can't be used in a function
    // that returns a request.
    EXPECT_EQ(sent.size(), before + 1) << args;
    return sent.back();
  }
};

TEST_F(Directory, ShapesTheQuery) {
  struct Case {
    std::string args;
    std::string query;
  };
  const std::vector<Case> cases{
      {R"({"q":"  Steve ","bannedOnly":false,"limit":50,"offset":0})", "q=Steve&limit=50&offset=0"},
      {R"({"q":" \t\n\u00a0\u3000\u2028 ","bannedOnly":false,"limit":50,"offset":0})", "q=&limit=50&offset=0"},
      {R"({"q":"","bannedOnly":false,"limit":50,"offset":0})", "q=&limit=50&offset=0"},
      {R"({"q":"\u3000a b&c\u00a0","bannedOnly":false,"limit":1,"offset":2})", "q=a%20b%26c&limit=1&offset=2"},
      {R"({"q":"a\u00a0 b","bannedOnly":false,"limit":1,"offset":0})", "q=a%C2%A0%20b&limit=1&offset=0"},
      {R"({"q":"ё","bannedOnly":false,"limit":1,"offset":0})", "q=%D1%91&limit=1&offset=0"},
      {R"({"q":"~-._AZaz09","bannedOnly":false,"limit":1,"offset":0})", "q=~-._AZaz09&limit=1&offset=0"},
      {R"({"q":"a+b=c?/%#","bannedOnly":false,"limit":1,"offset":0})", "q=a%2Bb%3Dc%3F%2F%25%23&limit=1&offset=0"},
      {R"({"q":"x","bannedOnly":false,"limit":0,"offset":0})", "q=x&limit=1&offset=0"},
      {R"({"q":"x","bannedOnly":false,"limit":100,"offset":0})", "q=x&limit=100&offset=0"},
      {R"({"q":"x","bannedOnly":false,"limit":101,"offset":0})", "q=x&limit=100&offset=0"},
      {R"({"q":"x","bannedOnly":false,"limit":4294967295,"offset":4294967295})",
       "q=x&limit=100&offset=4294967295"},
      {R"({"q":"x","bannedOnly":true,"limit":20,"offset":40})", "q=x&limit=20&offset=40&banned=true"},
      {R"({"offset":0,"limit":20,"bannedOnly":true,"q":""})", "q=&limit=20&offset=0&banned=true"},
  };
  for (const auto& c : cases) {
    const RecordedRequest sent = sent_by(c.args);
    EXPECT_EQ(sent.query, c.query) << c.args;
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.body, "");
  }
}

TEST_F(Directory, RefusesArgumentsItCannotReadBeforeSending) {
  // A missing q, bannedOnly or offset has no default and is refused. 1e2 equals 100 but is written
  // as floating point, so it fails like 2.5. 4294967296 is one past the 32-bit range and is
  // refused before the clamp could bring it down to 100.
  const std::vector<std::string> bad{
      R"({"bannedOnly":false,"limit":1,"offset":0})",
      R"({"q":null,"bannedOnly":false,"limit":1,"offset":0})",
      R"({"q":5,"bannedOnly":false,"limit":1,"offset":0})",
      R"({"q":"x","limit":1,"offset":0})",
      R"({"q":"x","bannedOnly":"true","limit":1,"offset":0})",
      R"({"q":"x","bannedOnly":false,"limit":-1,"offset":0})",
      R"({"q":"x","bannedOnly":false,"limit":2.5,"offset":0})",
      R"({"q":"x","bannedOnly":false,"limit":1e2,"offset":0})",
      R"({"q":"x","bannedOnly":false,"limit":4294967296,"offset":0})",
      R"({"q":"x","bannedOnly":false,"limit":1,"offset":-1})",
      R"({"q":"x","bannedOnly":false,"limit":1})",
  };
  for (const auto& args : bad) EXPECT_TRUE(std::holds_alternative<Refusal>(call("staff_users", args))) << args;
  // The loop above checks only the kind of reply. This pins the full text, which names both the
  // key and the command.
  EXPECT_EQ(call("staff_users", R"({"bannedOnly":false,"limit":1,"offset":0})"),
            Reply(Refusal{"invalid args `q` for command `staff_users`: command staff_users missing required key q"}));
  // Covers the refused calls of the loop as well as the last one.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Directory, WritesEachSummaryBackInTheRecordsOrder) {
  struct Case {
    std::string element;
    std::string reply;
  };
  const std::string upper_id = "5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B";
  // An unknown, empty or differently cased role becomes "player" and doesn't fail the list. A null
  // matched_nickname is dropped, while an empty one is kept. "Email" is an unknown key and no
  // duplicate of "email", because names match by case. The last case gives its ids as a URN and
  // without hyphens; both come out hyphenated in lower case, while the spaces in the other strings
  // stay.
  const std::vector<Case> cases{
      {user_json(), user_reply()},
      {user_json(R"(,"role":"moderator")"), user_reply("moderator")},
      {user_json(R"(,"role":"admin")"), user_reply("admin")},
      {user_json(R"(,"role":"owner")"), user_reply("player")},
      {user_json(R"(,"role":"Moderator")"), user_reply("player")},
      {user_json(R"(,"role":"")"), user_reply("player")},
      {user_json(R"(,"matched_nickname":null)"), user_reply()},
      {user_json(R"(,"matched_nickname":"")"), user_reply("player", R"(,"matched_nickname":"")")},
      {user_json(R"(,"matched_nickname":"OldSteve","unknown":{"a":[1]},"Email":"x")"),
       user_reply("player", R"(,"matched_nickname":"OldSteve")")},
      {R"({"ban_reason":" spam ","banned_until":"9999-12-31T23:59:59Z","nickname":"Steve",)"
       R"("game_profile_id":"0F1E2D3C4B5A69788796A5B4C3D2E1F0","role":"admin","created_at":" c ",)"
       R"("email":"E@X","platform_user_id":"urn:uuid:)" + upper_id + R"("})",
       R"({"platform_user_id":")" + user_id + R"(","email":"E@X","game_profile_id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",)"
       R"("nickname":"Steve","role":"admin","created_at":" c ","banned_until":"9999-12-31T23:59:59Z","ban_reason":" spam "})"},
  };
  for (const auto& c : cases) {
    // A plain user follows each case, so a value that leaked from one element into the next would
    // show in the reply.
    server.answer("/api/v1/admin/users", Answer::with_body(200, "[" + c.element + "," + user_json() + "]"));
    EXPECT_EQ(call("staff_users", R"({"q":"","bannedOnly":false,"limit":2,"offset":0})"),
              Reply(Ok{"[" + c.reply + "," + user_reply() + "]"}))
        << c.element;
  }
}

TEST_F(Directory, AnswersThatAreNoListOfSummariesFailAsAWhole) {
  struct Case {
    Answer answer;
    std::string message;
  };
  // One bad element loses the whole list, even after a good one. A null role is a type error,
  // unlike an unknown role name, which is accepted. A lone object is not taken as a list of one,
  // and an empty 204 is read as null.
  const std::vector<Case> cases{
      {Answer::with_body(200, "[" + user_json() + R"(,{"platform_user_id":")" + user_id + R"(","created_at":"c"}])"),
       "missing field `email`"},
      {Answer::with_body(200, "[" + user_json(R"(,"role":null)") + "]"), "invalid type: null, expected a string"},
      {Answer::with_body(200, "[" + user_json(R"(,"email":"again")") + "]"), "duplicate field `email`"},
      {Answer::with_body(200, R"([{"platform_user_id":"not-a-uuid","email":"e","created_at":"c"}])"),
       "UUID parsing failed"},
      {Answer::with_body(200, user_json()), "invalid type: map, expected a sequence"},
      {Answer::with_body(204, ""), "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    server.answer("/api/v1/admin/users", c.answer);
    const std::string message = decode_message(call("staff_users", R"({"q":"","bannedOnly":false,"limit":2,"offset":0})"));
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST_F(Directory, RefreshesOnceOnAnExpiredTokenAndPassesOtherRefusalsOn) {
  // The answers are used up in order across both calls: the first call takes the 401 and, after
  // its refresh, the 200; the second call takes the 403.
  server.answer_in_turn("/api/v1/admin/users",
                        {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, "[" + user_json() + "]"),
                         Answer::with_body(403, R"({"error":{"code":"forbidden","message":"staff only"}})")});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  const std::string args = R"({"q":"","bannedOnly":false,"limit":2,"offset":0})";
  EXPECT_EQ(call("staff_users", args), Reply(Ok{"[" + user_reply() + "]"}));
  const auto sent = server.requests_to("/api/v1/admin/users");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  // The repeated request must carry the token from the refresh answer. Sending access-1 again
  // would only repeat the expired one.
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  EXPECT_EQ(call("staff_users", args), Reply(CommandError{"forbidden", "staff only"}));
  // Still one after the 403: only the 401 led to a refresh, and the other refusal went straight to
  // the caller.
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(Directory, WithoutASessionNothingIsSent) {
  // Drops the session the fixture set up. The command must then fail on its own, before it
  // contacts the server.
  api::clear_session(*client);
  EXPECT_EQ(call("staff_users", R"({"q":"","bannedOnly":false,"limit":2,"offset":0})"),
            Reply(CommandError{"signed_out", "not signed in"}));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
