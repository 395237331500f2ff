// post_comment, edit_comment and delete_comment: what each sends, that the text goes out as typed,
// and that a write without a session is refused and never turns into an anonymous request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/content_comments/comments_fixture.hpp"

namespace qm::test {
namespace {

const std::string post_comments_path = "/api/v1/news/" + post_id + "/comments";
// Edits and deletes address the comment by its own id alone; the post's id is needed only for
// posting.
const std::string comment_path = "/api/v1/news/comments/" + comment_id;

using WritingCommands = CommentCommands;

// The scripted answers differ from the text sent in some rows: posting an empty body still returns
// `  hi  `, and editing in `a"b` with a newline returns an empty body. A reply echoed from the
// arguments instead of taken from the answer would fail there.
TEST_F(WritingCommands, TheCommentTextGoesOutUnchangedAndTheAnswerIsWrittenBack) {
  sign_in();
  // Posting is answered with 201 and editing with 200; both count as success.
  server.answer(post_comments_path, Answer::with_body(201, bare_comment("  hi  ")));
  server.answer(comment_path, Answer::with_body(200, bare_comment("")));
  struct Case {
    std::string command;
    std::string args;
    std::string method;
    std::string path;
    std::string body;
    std::string reply;
  };
  // An empty body is sent on like any other. In the last row the quote and the newline are JSON
  // escapes inside a raw string: they are decoded from the arguments and must be escaped again in
  // the request. The upper-case and braced ids must reach the same paths as the plain ones.
  const std::vector<Case> cases{
      {"post_comment", R"({"newsId":")" + post_id_upper + R"(","body":"  hi  "})", "POST", post_comments_path,
       R"({"body":"  hi  "})", bare_comment_reply("  hi  ")},
      {"post_comment", R"({"newsId":")" + post_id + R"(","body":""})", "POST", post_comments_path, R"({"body":""})",
       bare_comment_reply("  hi  ")},
      {"edit_comment", R"({"id":")" + comment_id_braced + R"(","body":""})", "PUT", comment_path, R"({"body":""})",
       bare_comment_reply("")},
      {"edit_comment", R"({"id":")" + comment_id + R"(","body":"a\"b\n"})", "PUT", comment_path,
       R"({"body":"a\"b\n"})", bare_comment_reply("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    EXPECT_EQ(call(c.command, c.args), Reply(Ok{c.reply}));
    const auto sent = server.requests_to(c.path);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().method, c.method);
    EXPECT_EQ(sent.back().body, c.body);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

// A 200 with an empty body is not the same as a 204: it is parsed as JSON and fails at the end of
// input. A literal null passes, even with whitespace around it, while an object is refused despite
// the success status.
TEST_F(WritingCommands, DeletingSucceedsOnlyOnNoContentOrNull) {
  sign_in();
  struct Case {
    Answer answer;
    std::optional<std::string> decode_start;  // none: the reply is null
  };
  const std::vector<Case> cases{
      {Answer::with_body(204, ""), std::nullopt},
      {Answer::with_body(200, " null\n"), std::nullopt},
      {Answer::with_body(200, R"({"ok":true})"), "invalid type: map, expected unit"},
      {Answer::with_body(200, ""), "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.body);
    // Scripts the same path anew for each row, so this must come before the call.
    server.answer(comment_path, c.answer);
    const auto reply = call("delete_comment", R"({"id":")" + comment_id_braced + R"("})");
    if (c.decode_start) {
      EXPECT_EQ(error_code(reply), "decode");
      EXPECT_TRUE(message_of(reply).starts_with(*c.decode_start)) << message_of(reply);
    } else {
      EXPECT_EQ(reply, Reply(Ok{"null"}));
    }
    ASSERT_FALSE(server.requests_to(comment_path).empty());
    EXPECT_EQ(server.requests_to(comment_path).back().method, "DELETE");
  }
}

// The server's own code and message are passed on only when the body has the API's error shape.
// The HTML body of the 403 does not, so the code becomes `http` and the message is made from the
// status, without the HTML.
TEST_F(WritingCommands, TheServersRefusalReachesThePageUnchanged) {
  sign_in();
  server.answer(comment_path, Answer::with_body(404, R"({"error":{"code":"not_found","message":"no such comment"}})"));
  EXPECT_EQ(call("edit_comment", R"({"id":")" + comment_id + R"(","body":"x"})"),
            Reply(CommandError{"not_found", "no such comment"}));
  server.answer(post_comments_path, Answer::with_body(403, "<html>forbidden</html>"));
  EXPECT_EQ(call("post_comment", R"({"newsId":")" + post_id + R"(","body":"x"})"),
            Reply(CommandError{"http", "HTTP 403 Forbidden"}));
}

// The arguments are all valid, so in the tests below a missing or refused session is the only
// ground for refusal. Both tests walk this list, and the second derives its expected request
// counts from its size.
const std::vector<std::pair<std::string, std::string>> signed_in_calls{
    {"post_comment", R"({"newsId":")" + post_id + R"(","body":"hi"})"},
    {"edit_comment", R"({"id":")" + comment_id + R"(","body":"hi"})"},
    {"delete_comment", R"({"id":")" + comment_id + R"("})"},
    {"staff_comments", R"({"filter":{},"limit":10,"offset":0})"},
    {"staff_set_comment_hidden", R"({"id":")" + comment_id + R"(","hidden":true})"},
    {"staff_delete_comment", R"({"id":")" + comment_id + R"("})"},
};

// The store is empty as well, so not even a refresh is attempted.
TEST_F(WritingCommands, WithoutASessionEverySignedInCommandIsRefusedAndSendsNothing) {
  for (const auto& [command, args] : signed_in_calls) {
    SCOPED_TRACE(command);
    EXPECT_EQ(call(command, args), Reply(CommandError{"signed_out", "not signed in"}));
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WritingCommands, AStoredTokenThatIsRefusedEndsTheCallSignedOutWithoutAnAnonymousRequest) {
  server.answer("/api/v1/auth/refresh",
                Answer::with_body(401, R"({"error":{"code":"invalid_token","message":"revoked"}})"));
  for (const auto& [command, args] : signed_in_calls) {
    SCOPED_TRACE(command);
    // The refused refresh empties the store, so the token has to be put back for every command.
    // Without this the second command would already stop for lack of a token, and the refresh
    // count would stay at one.
    store->save_refresh_token("refresh-1");
    EXPECT_EQ(call(command, args), Reply(CommandError{"signed_out", "not signed in"}));
    EXPECT_EQ(store->stored(), std::nullopt);
  }
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), signed_in_calls.size());
  // The total equals the number of refreshes, one per command, so none of the commands themselves
  // was sent.
  EXPECT_EQ(server.requests().size(), signed_in_calls.size());
}

// Here an access token is cached, so the write does go out once before the 401 leads to the
// refresh. Once that is refused too, the reply is `signed_out` and not the server's
// `unauthorized`. A comment read in the same position would be repeated without the header; a
// write must not be.
TEST_F(WritingCommands, ARefusedAccessTokenWhoseRefreshIsRefusedIsNotSentAgainWithoutOne) {
  sign_in();
  server.answer(post_comments_path, Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh",
                Answer::with_body(401, R"({"error":{"code":"invalid_token","message":"revoked"}})"));
  EXPECT_EQ(call("post_comment", R"({"newsId":")" + post_id + R"(","body":"hi"})"),
            Reply(CommandError{"signed_out", "not signed in"}));
  const auto sent = server.requests_to(post_comments_path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
}

TEST_F(WritingCommands, ArgumentsThatCannotBeReadAreRefusedBeforeAnythingIsSent) {
  // Signed in so that a refusal can only come from the arguments.
  sign_in();
  // A missing or null body is refused, unlike an empty string, which is sent. The second
  // `edit_comment` row appends a single `x` to a valid id: the whole text has to parse, not just
  // its beginning.
  const std::vector<std::pair<std::string, std::string>> calls{
      {"post_comment", R"({"newsId":")" + post_id + R"("})"},
      {"post_comment", R"({"newsId":")" + post_id + R"(","body":null})"},
      {"post_comment", R"({"newsId":")" + post_id + R"(","body":5})"},
      {"post_comment", R"({"newsId":"abc","body":"x"})"},
      {"edit_comment", R"({"body":"x"})"},
      {"edit_comment", R"({"id":")" + comment_id + R"(x","body":"x"})"},
      {"delete_comment", R"({})"},
      {"delete_comment", R"({"id":null})"},
  };
  expect_refused_before_sending(calls);
}

}  // namespace
}  // namespace qm::test
