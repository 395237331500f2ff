// The staff's comment moderation: the search query built from the filter, the hide body with its
// reason always present, the staff record written back whole, and deletion's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/content_comments/comments_fixture.hpp"

namespace qm::test {
namespace {

// The tests run as signed-in staff: they script an admin path on the fake server, call a command,
// and check both the reply and the request recorded for it. Sample records come in pairs, one as
// the API sends it and one as the command must write it, so a reply shows that the record was
// decoded and written anew. The server keeps its requests for the whole test, and the loops
// therefore look at the last one. Bad input is caught at two points, arguments before anything is
// sent and answers when they are decoded.
const std::string list_path = "/api/v1/admin/comments";
// Built from the plain lower-case id, so a call made with the braced upper-case form gets an
// answer only if the command normalises the id before building the path.
const std::string hidden_path = "/api/v1/admin/comments/" + comment_id + "/hidden";
const std::string staff_comment_path = "/api/v1/admin/comments/" + comment_id;
const std::string author_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";

// Only the required keys, ids in upper case, and one key the record does not have.
const std::string bare_staff_comment = R"({"id":"7D1E2F3A-4B5C-4D6E-8F9A-0B1C2D3E4F5A","news_id":")" + post_id +
                                       R"(","news_title":"Update","author_id":")" + author_id +
                                       R"(","body":"b","created_at":"c","hidden":false,"author_role":"admin"})";
// What the bare record turns into: both upper-case and lower-case ids come out in lower case, the
// five absent keys appear as null, and the unknown author_role is gone.
const std::string bare_staff_reply = R"({"id":")" + comment_id + R"(","news_id":")" + post_id +
                                     R"(","news_title":"Update","author_id":")" + author_id +
                                     R"(","author_nickname":null,"body":"b","created_at":"c","edited_at":null,)"
                                     R"("hidden":false,"hidden_at":null,"hidden_reason":null,"hidden_by_nickname":null})";
// The keys run in exactly the opposite order to the reply below, so echoing the API's text would
// not pass.
const std::string hidden_staff_comment =
    R"({"hidden_by_nickname":"Mod","hidden_reason":"spam","hidden_at":"h","hidden":true,"edited_at":"e",)"
    R"("created_at":"c","body":"b","author_nickname":"Steve","author_id":")" + author_id +
    R"(","news_title":"Update","news_id":")" + post_id + R"(","id":")" + comment_id + R"("})";
const std::string hidden_staff_reply = R"({"id":")" + comment_id + R"(","news_id":")" + post_id +
                                       R"(","news_title":"Update","author_id":")" + author_id +
                                       R"(","author_nickname":"Steve","body":"b","created_at":"c","edited_at":"e",)"
                                       R"("hidden":true,"hidden_at":"h","hidden_reason":"spam","hidden_by_nickname":"Mod"})";

class ModerationCommands : public CommentCommands {
 protected:
  // Every test thus starts with a session; called without arguments, sign_in gives the access
  // token access-1 that the search test looks for.
  ModerationCommands() { sign_in(); }
};

TEST_F(ModerationCommands, TheSearchQueryHoldsOnlyTheFilterPartsThatAreSetInAFixedOrder) {
  server.answer(list_path, Answer::with_body(200, "[]"));
  struct Case {
    std::string filter;
    std::string query;
  };
  // The blank q holds a space, a tab, U+00A0, U+3000 and a newline; trimming leaves nothing, so q
  // is omitted. The é is two bytes in UTF-8 and becomes %C3%A9, a space %20 and & %26.
  // hidden=false is sent because false is a choice, unlike null. The last filter lists its keys
  // backwards, yet the query keeps the order q, news_id, hidden.
  const std::vector<Case> cases{
      {R"({"q":"","hidden":null})", "limit=50&offset=0"},
      {R"({})", "limit=50&offset=0"},
      {R"({"news_id":null,"colour":"red"})", "limit=50&offset=0"},
      {"{\"q\":\" \\t\\u00a0\\u3000\\n\"}", "limit=50&offset=0"},
      {R"({"q":"  word  "})", "limit=50&offset=0&q=word"},
      {R"({"q":"a b&c"})", "limit=50&offset=0&q=a%20b%26c"},
      {R"({"q":"é/?"})", "limit=50&offset=0&q=%C3%A9%2F%3F"},
      {R"({"hidden":false})", "limit=50&offset=0&hidden=false"},
      {R"({"hidden":true})", "limit=50&offset=0&hidden=true"},
      {R"({"hidden":true,"news_id":")" + post_id_upper + R"(","q":" x "})",
       "limit=50&offset=0&q=x&news_id=" + post_id + "&hidden=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(call("staff_comments", R"({"filter":)" + c.filter + R"(,"limit":50,"offset":0})"), Reply(Ok{"[]"}));
    const auto sent = server.requests_to(list_path);
    ASSERT_FALSE(sent.empty());
    // Requests pile up over the loop, so the last one belongs to this case.
    EXPECT_EQ(sent.back().query, c.query);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

TEST_F(ModerationCommands, FiltersAndArgumentsThatCannotBeReadAreRefusedBeforeAnythingIsSent) {
  // The filter itself is required, though it may be empty. Inside it q may be missing but not
  // null, whereas news_id and hidden accept null. Numbers must be whole and not negative: 50.0 is
  // refused for its form although its value is whole.
  const std::vector<std::pair<std::string, std::string>> calls{
      {"staff_comments", R"({"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":null,"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":"q","limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":3,"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":true,"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":{"q":null},"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":{"q":5},"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":{"news_id":"post"},"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":{"hidden":"yes"},"limit":5,"offset":0})"},
      {"staff_comments", R"({"filter":{},"limit":50.0,"offset":0})"},
      {"staff_comments", R"({"filter":{},"limit":5,"offset":-1})"},
      {"staff_set_comment_hidden", R"({"hidden":true})"},
      {"staff_set_comment_hidden", R"({"id":")" + comment_id + R"("})"},
      {"staff_set_comment_hidden", R"({"id":")" + comment_id + R"(","hidden":"true"})"},
      {"staff_set_comment_hidden", R"({"id":")" + comment_id + R"(","hidden":true,"reason":5})"},
      {"staff_delete_comment", R"({"id":"7d1e"})"},
  };
  expect_refused_before_sending(calls);
}

TEST_F(ModerationCommands, TheHideBodyAlwaysNamesTheReasonAndSendsItAsTyped) {
  server.answer(hidden_path, Answer::with_body(200, hidden_staff_comment));
  struct Case {
    std::string args;
    std::string body;
  };
  // A missing reason and a null one both go out as "reason":null. The text is not trimmed, unlike
  // the search word, and an empty reason stays an empty string. In the third case the arguments
  // come in reverse, yet the body still begins with hidden.
  const std::vector<Case> cases{
      {R"("hidden":true)", R"({"hidden":true,"reason":null})"},
      {R"("hidden":true,"reason":null)", R"({"hidden":true,"reason":null})"},
      {R"("reason":"  spam  ","hidden":true)", R"({"hidden":true,"reason":"  spam  "})"},
      {R"("hidden":false,"reason":"")", R"({"hidden":false,"reason":""})"},
      {R"("hidden":false,"reason":"fixed")", R"({"hidden":false,"reason":"fixed"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(call("staff_set_comment_hidden", R"({"id":")" + comment_id_braced + R"(",)" + c.args + "}"),
              Reply(Ok{hidden_staff_reply}));
    const auto sent = server.requests_to(hidden_path);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().method, "PUT");
    EXPECT_EQ(sent.back().body, c.body);
  }
}

TEST_F(ModerationCommands, StaffCommentsAreWrittenBackWithAllTwelveKeysInOrder) {
  // The newline between the two records does not appear in the reply, which is written afresh.
  server.answer(list_path, Answer::with_body(200, "[" + bare_staff_comment + ",\n" + hidden_staff_comment + "]"));
  EXPECT_EQ(call("staff_comments", R"({"filter":{},"limit":50,"offset":0})"),
            Reply(Ok{"[" + bare_staff_reply + "," + hidden_staff_reply + "]"}));
}

TEST_F(ModerationCommands, StaffCommentsThatBreakTheRecordFailWithDecode) {
  // Left open on purpose of the cases below, each of which adds its remaining keys and the closing
  // brace.
  const std::string head = R"({"id":")" + comment_id + R"(","news_id":")" + post_id + R"(",)";
  struct Case {
    std::string element;
    std::string message_start;
  };
  // hidden has no default, so it fails both when absent and when null. The fourth record lacks
  // news_title and body alike, and the error names news_title.
  const std::vector<Case> cases{
      {head + R"("news_title":"t","author_id":")" + author_id + R"(","body":"b","created_at":"c"})",
       "missing field `hidden`"},
      {head + R"("news_title":"t","author_id":")" + author_id + R"(","body":"b","created_at":"c","hidden":null})",
       "invalid type: null"},
      {head + R"("news_title":"t","author_id":"someone","body":"b","created_at":"c","hidden":false})",
       "UUID parsing failed"},
      {head + R"("author_id":")" + author_id + R"(","created_at":"c","hidden":false})", "missing field `news_title`"},
      {head + R"("news_title":"t","author_id":")" + author_id + R"(","body":"b","created_at":"c","hidden":"no"})",
       "invalid type: string \"no\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // A good record comes first, so the test also shows that one bad element fails the whole list
    // instead of being skipped.
    server.answer(list_path, Answer::with_body(200, "[" + bare_staff_comment + "," + c.element + "]"));
    const auto reply = call("staff_comments", R"({"filter":{},"limit":50,"offset":0})");
    EXPECT_EQ(error_code(reply), "decode");
    EXPECT_TRUE(message_of(reply).starts_with(c.message_start)) << message_of(reply);
  }
  // An empty 204 reads as null. Deleting accepts that, but this command has to return a record, so
  // a success status is not enough.
  server.answer(hidden_path, Answer::with_body(204, ""));
  EXPECT_EQ(call("staff_set_comment_hidden", R"({"id":")" + comment_id + R"(","hidden":true})"),
            Reply(CommandError{"decode", "invalid type: null, expected struct StaffComment"}));
}

TEST_F(ModerationCommands, DeletingSucceedsOnlyOnNoContentOrNull) {
  // The three calls below use up these answers in order.
  server.answer_in_turn(staff_comment_path, {Answer::with_body(204, ""), Answer::with_body(200, "null"),
                                             Answer::with_body(200, R"({"ok":true})")});
  const std::string args = R"({"id":")" + comment_id_braced + R"("})";
  EXPECT_EQ(call("staff_delete_comment", args), Reply(Ok{"null"}));
  EXPECT_EQ(call("staff_delete_comment", args), Reply(Ok{"null"}));
  const auto refused = call("staff_delete_comment", args);
  EXPECT_EQ(error_code(refused), "decode");
  // The request was already sent and answered with 200; only the unexpected body makes the call
  // fail.
  EXPECT_TRUE(message_of(refused).starts_with("invalid type: map, expected unit")) << message_of(refused);
  const auto sent = server.requests_to(staff_comment_path);
  // Exactly three requests for three calls: the answer that failed to decode is not followed by
  // another attempt.
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& request : sent) EXPECT_EQ(request.method, "DELETE");
}

TEST_F(ModerationCommands, ARefusedAccessTokenIsRefreshedOnceAndTheSameRequestRepeated) {
  // Replaces the session from the constructor with one whose access token the server will turn
  // down.
  sign_in("stale", "refresh-1");
  server.answer_in_turn(hidden_path,
                        {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, hidden_staff_comment)});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("fresh", "refresh-2")));
  EXPECT_EQ(call("staff_set_comment_hidden", R"({"id":")" + comment_id + R"(","hidden":true,"reason":"spam"})"),
            Reply(Ok{hidden_staff_reply}));
  const auto sent = server.requests_to(hidden_path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer stale");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh");
  // The repeat has to carry the same body, or the reason could be lost on the second attempt.
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

}  // namespace
}  // namespace qm::test
