// news and news_comments: the page sizes sent, which reads carry the session, when a comment read
// falls back to an anonymous one, and how the answers are written back to the page.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/content_comments/comments_fixture.hpp"

namespace qm::test {
namespace {

// Built from the fixture's `post_id`, the one spelling that requests are expected to use whatever
// spelling the page passed in. Requests are looked up by exact path, so an id sent in another form
// would not be found under this name.
const std::string comments_path = "/api/v1/news/" + post_id + "/comments";
// Serves both as the server's answer and as the expected reply. Replies are compared as text, so
// key order and the absence of spaces count.
const std::string empty_page = R"({"total":0,"comments":[]})";

using ReadingCommands = CommentCommands;

// Limits out of range are clamped, not refused: `news` to 1..50, `news_comments` to 1..100 and
// `staff_comments` to 1..200, while the offset goes through untouched. A `news` call with limit 51
// is sent as `limit=50`, and one with limit 0 as `limit=1`.
TEST_F(ReadingCommands, PageSizesAreCappedPerCommandAndZeroBecomesOne) {
  // `staff_comments` sends nothing without a session, so its rows depend on this.
  sign_in();
  server.answer("/api/v1/news", Answer::with_body(200, "[]"));
  server.answer(comments_path, Answer::with_body(200, empty_page));
  server.answer("/api/v1/admin/comments", Answer::with_body(200, "[]"));
  struct Case {
    std::string command;
    std::string args;
    std::string path;
    std::string query;
  };
  const std::string post = R"("newsId":")" + post_id + R"(",)";
  // Each cap is tried at its own value and one above, which catches a limit that is off by one.
  // 4294967295 is the largest unsigned 32-bit number: as a limit it is clamped to 50, as an offset
  // it has to come out whole, which a signed 32-bit value could not do.
  const std::vector<Case> cases{
      {"news", R"({"limit":0,"offset":7})", "/api/v1/news", "limit=1&offset=7"},
      {"news", R"({"limit":50,"offset":0})", "/api/v1/news", "limit=50&offset=0"},
      {"news", R"({"limit":51,"offset":0})", "/api/v1/news", "limit=50&offset=0"},
      {"news", R"({"limit":4294967295,"offset":4294967295})", "/api/v1/news", "limit=50&offset=4294967295"},
      {"news_comments", "{" + post + R"("limit":0,"offset":3})", comments_path, "limit=1&offset=3"},
      {"news_comments", "{" + post + R"("limit":100,"offset":0})", comments_path, "limit=100&offset=0"},
      {"news_comments", "{" + post + R"("limit":101,"offset":0})", comments_path, "limit=100&offset=0"},
      {"staff_comments", R"({"filter":{},"limit":0,"offset":0})", "/api/v1/admin/comments", "limit=1&offset=0"},
      {"staff_comments", R"({"filter":{},"limit":200,"offset":0})", "/api/v1/admin/comments", "limit=200&offset=0"},
      {"staff_comments", R"({"filter":{},"limit":201,"offset":5})", "/api/v1/admin/comments", "limit=200&offset=5"},
      {"staff_comments", R"({"filter":{},"limit":500,"offset":0})", "/api/v1/admin/comments", "limit=200&offset=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    EXPECT_TRUE(std::holds_alternative<Ok>(call(c.command, c.args)));
    // The rows share one server, so requests of earlier rows are still recorded under the same
    // path. Only the last one belongs to this row.
    const auto sent = server.requests_to(c.path);
    // Has to be an ASSERT: `back()` on an empty vector is undefined.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().method, "GET");
    EXPECT_EQ(sent.back().query, c.query);
  }
}

// Upper case, braces, the `urn:uuid:` prefix and bare digits without hyphens all name the same
// post. The id is parsed and written out again instead of being pasted into the path, so the four
// forms end at the one scripted path.
TEST_F(ReadingCommands, PostIdsOfAnyTextFormAreRequestedInTheCanonicalForm) {
  server.answer(comments_path, Answer::with_body(200, empty_page));
  for (const std::string& form : {post_id_upper, "{" + post_id + "}", "urn:uuid:" + post_id_upper,
                                  std::string("0f8c2a4e5b6d4e7f9a1b2c3d4e5f6a7b")}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(call("news_comments", R"({"newsId":")" + form + R"(","limit":10,"offset":0})"), Reply(Ok{empty_page}));
  }
  EXPECT_EQ(server.requests_to(comments_path).size(), 4u);
  // The total equals the count for the comment path, so no form went out to a different path, and
  // with nobody signed in no refresh was tried either.
  EXPECT_EQ(server.requests().size(), 4u);
}

// Three identical calls use up three scripted answers in turn: an empty list, two posts and a 401.
// Both the written form of a post and the missing session headers are checked on the same run.
TEST_F(ReadingCommands, NewsIsReadWithoutTheSessionAndWrittenWithItsDefaults) {
  sign_in();
  // Gives the client a reauth token that is still valid for an hour by the fixture's clock.
  // Without it the missing `X-Reauth-Token` header below would prove nothing.
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + std::chrono::hours(1)});
  // The first post leaves out the optional keys and adds an unknown `views`; the second carries
  // `image_url`, `pinned`, `status`, `updated_at` and `comment_count`, so that both branches of
  // each are written once.
  server.answer_in_turn(
      "/api/v1/news",
      {Answer::with_body(200, "[]"),
       Answer::with_body(200, "[{\"id\":\"" + post_id_upper +
                                  R"(","title":"Update","body":"**new**","published_at":"2026-03-01","views":9},)"
                                  R"({"id":")" + post_id +
                                  R"(","title":"T","body":"B","image_url":"https://img","published_at":"p",)"
                                  R"("pinned":true,"status":"published","updated_at":"u","comment_count":3}])"),
       Answer::with_body(401, unauthorized_answer)});

  EXPECT_EQ(call("news", R"({"limit":10,"offset":0})"), Reply(Ok{"[]"}));
  // Absent keys are not all treated alike. `image_url` comes back as null, `pinned` as false and
  // `comment_count` as 0, but `status` and `updated_at` are left out when the server did not send
  // them. The unknown `views` is dropped and the upper-case id is written in lower case.
  EXPECT_EQ(call("news", R"({"limit":10,"offset":0})"),
            Reply(Ok{R"([{"id":")" + post_id +
                     R"(","title":"Update","body":"**new**","image_url":null,"published_at":"2026-03-01",)"
                     R"("pinned":false,"comment_count":0},{"id":")" + post_id +
                     R"(","title":"T","body":"B","image_url":"https://img","published_at":"p","pinned":true,)"
                     R"("status":"published","updated_at":"u","comment_count":3}])"}));
  // A refused token on a public read is the server's answer, not a reason to refresh.
  EXPECT_EQ(call("news", R"({"limit":10,"offset":0})"), Reply(CommandError{"unauthorized", "token expired"}));

  const auto sent = server.requests_to("/api/v1/news");
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("X-Reauth-Token"), std::nullopt);
  }
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

// Which session a comment read starts from.
enum class Start { no_token, stored_token_only, signed_in };

// One row of the fallback table: the session before the call, what the server is scripted to say,
// and the traces the call must leave in the reply, the requests and the token store.
struct FallBackCase {
  std::string name;
  Start start;
  std::vector<Answer> reads;      // the comment path's answers, in turn
  std::optional<Answer> refresh;  // none: the refresh endpoint is never scripted
  std::string code;               // empty: the call succeeds with the page
  std::vector<std::optional<std::string>> authorizations;  // of each read sent, in order
  std::size_t refreshes = 0;
  // The refresh token left in the store: none after the server refused it, the old one when the
  // refresh failed in another way, the new one after a refresh went through.
  std::optional<std::string> stored_after;
};

// A good session answer that breaks off on the way. The client must treat it as a failed transfer
// and not as a refusal, so the old refresh token has to survive it.
Answer cut_off_session() {
  Answer answer = Answer::with_body(200, session_json("access-2", "refresh-2"));
  answer.cut_after = 10;
  return answer;
}

// Reading anonymously is allowed in two situations: there is no token to start from, or the server
// has refused the refresh token. A 500 or a broken connection during the refresh leaves open
// whether the session still holds, so the call ends with that error and the token is kept. Falling
// back there would hide a passing fault behind a page read as nobody.
TEST_F(ReadingCommands, CommentsFallBackToAnAnonymousReadOnlyWhenThereIsNoSession) {
  const std::string page = R"({"total":1,"comments":[)" + bare_comment() + "]}";
  const std::string page_reply = R"({"total":1,"comments":[)" + bare_comment_reply() + "]}";
  const Answer ok = Answer::with_body(200, page);
  const Answer refused = Answer::with_body(401, unauthorized_answer);
  const Answer revoked = Answer::with_body(401, R"({"error":{"code":"invalid_token","message":"revoked"}})");
  const Answer broken = Answer::with_body(500, R"({"error":{"code":"internal","message":"boom"}})");
  // Both tokens differ from the starting pair, so `access-2` in a header and `refresh-2` in the
  // store show that the whole new session was taken over.
  const Answer renewed = Answer::with_body(200, session_json("access-2", "refresh-2"));
  const std::string bearer1 = "Bearer access-1";
  const std::string bearer2 = "Bearer access-2";

  // Take the refused access token with a refused refresh: the first read carries `Bearer access-1`
  // and gets the 401, the single refresh gets `invalid_token`, the store is emptied, and a second
  // read without the header gets the page. If the refresh succeeds instead, the second read
  // carries `access-2`, and a 401 on that one is final: no further refresh, no anonymous read, and
  // `refresh-2` stays stored.
  const std::vector<FallBackCase> cases{
      {"no token: anonymous at once", Start::no_token, {ok}, std::nullopt, "", {std::nullopt}, 0, std::nullopt},
      {"a cached session reads as the player", Start::signed_in, {ok}, std::nullopt, "", {bearer1}, 0, "refresh-1"},
      {"a stored token is refreshed first", Start::stored_token_only, {ok}, renewed, "", {bearer2}, 1, "refresh-2"},
      {"stored token refused on refresh: anonymous", Start::stored_token_only, {ok}, revoked, "", {std::nullopt}, 1,
       std::nullopt},
      {"refused access token, refused refresh: anonymous", Start::signed_in, {refused, ok}, revoked, "",
       {bearer1, std::nullopt}, 1, std::nullopt},
      {"refresh answered 500: that error, no anonymous read", Start::stored_token_only, {ok}, broken, "internal", {},
       1, "refresh-1"},
      {"refresh cut off: network, no anonymous read", Start::stored_token_only, {ok}, cut_off_session(), "network",
       {}, 1, "refresh-1"},
      {"a second 401 after the repeat is final", Start::signed_in, {refused, refused}, renewed, "unauthorized",
       {bearer1, bearer2}, 1, "refresh-2"},
      {"an API error of the signed-in read is final", Start::signed_in, {broken}, std::nullopt, "internal", {bearer1},
       0, "refresh-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A call can change the store, the cached session and the position in the scripted answers, so
    // each row gets its own set; sharing them would carry one row's session into the next. The
    // variable does not disturb `api::` below, because a name before `::` is looked up only among
    // namespaces and types.
    FakeHttpServer api;
    auto tokens = std::make_shared<api::MemoryTokenStore>();
    auto own_client = api::ApiClient::create({{api.base_url()}, direct_http_client(), tokens,
                                              platform::windows_x86_64(), clock.function()});
    auto own_state = state_over(own_client);
    DispatchHarness own(desktop::CommandTable(desktop::comment_commands(own_state)));
    // Filling only the store leaves the client without an access token, so it has to refresh
    // before the first read. `set_session` on the next line supplies the access token as well.
    if (c.start == Start::stored_token_only) tokens->save_refresh_token("refresh-1");
    if (c.start == Start::signed_in) api::set_session(*own_client, session("access-1", "refresh-1"));
    api.answer_in_turn(comments_path, c.reads);
    if (c.refresh) api.answer("/api/v1/auth/refresh", *c.refresh);

    const auto reply = own.call("news_comments", R"({"newsId":")" + post_id + R"(","limit":20,"offset":0})");
    if (c.code.empty()) {
      EXPECT_EQ(reply, Reply(Ok{page_reply}));
    } else {
      EXPECT_EQ(error_code(reply), c.code) << message_of(reply);
    }
    // An empty optional stands for a read sent without the header. The list therefore checks the
    // number of reads, their order and which were anonymous in one comparison; an empty list means
    // no read went out.
    std::vector<std::optional<std::string>> authorizations;
    for (const auto& read : api.requests_to(comments_path)) authorizations.push_back(read.header("Authorization"));
    EXPECT_EQ(authorizations, c.authorizations);
    EXPECT_EQ(api.requests_to("/api/v1/auth/refresh").size(), c.refreshes);
    EXPECT_EQ(tokens->stored(), c.stored_after);
  }
}

// Comments are decoded and written anew, not passed through as text. Keys come out in a fixed
// order whatever order they arrived in, unknown ones such as `likes` are dropped, absent ones
// become null, false or the default role, and the spaces around a body stay.
TEST_F(ReadingCommands, CommentsAreWrittenBackWithEveryKeyTheirDefaultsAndLowerCaseIds) {
  const std::string upper_comment_id = "7D1E2F3A-4B5C-4D6E-8F9A-0B1C2D3E4F5A";
  // The role is inserted as raw JSON, so callers bring the quotes themselves. `role_reply` adds
  // them, which is why the two are called differently below.
  const auto with_role = [&](std::string_view role) {
    return R"({"id":")" + upper_comment_id + R"(","news_id":")" + post_id_upper + R"(","author_role":)" +
           std::string(role) + R"(,"body":"b","created_at":"c"})";
  };
  const auto role_reply = [&](std::string_view role) {
    return R"({"id":")" + comment_id + R"(","news_id":")" + post_id +
           R"(","author_nickname":null,"author_role":")" + std::string(role) +
           R"(","body":"b","created_at":"c","edited_at":null,"mine":false})";
  };
  const std::string full = R"({"mine":true,"edited_at":"e","likes":{"count":[1,2]},"body":"  spaced  ",)"
                           R"("author_nickname":"Steve","created_at":"c","news_id":")" + post_id +
                           R"(","id":")" + comment_id + R"(","author_role":"admin"})";
  const std::string full_reply = R"({"id":")" + comment_id + R"(","news_id":")" + post_id +
                                 R"(","author_nickname":"Steve","author_role":"admin","body":"  spaced  ",)"
                                 R"("created_at":"c","edited_at":"e","mine":true})";
  // `total` is the server's number and is not counted from the page: 3 goes with an empty list
  // here, and 9 with five comments.
  server.answer_in_turn(comments_path,
                        {Answer::with_body(200, R"({"total": 3, "comments": []})"),
                         Answer::with_body(200, R"({"comments":[)" + bare_comment() + "," + with_role(R"("owner")") +
                                                    "," + with_role(R"("Moderator")") + "," +
                                                    with_role(R"("moderator")") + "," + full + R"(],"total":9})")});
  const std::string args = R"({"newsId":")" + post_id + R"(","limit":20,"offset":0})";

  EXPECT_EQ(call("news_comments", args), Reply(Ok{R"({"total":3,"comments":[]})"}));
  // Roles are matched exactly. `owner` is unknown and `Moderator` has the wrong case, so both are
  // written as `player` instead of failing the page, while `moderator` and `admin` are kept.
  EXPECT_EQ(call("news_comments", args),
            Reply(Ok{R"({"total":9,"comments":[)" + bare_comment_reply() + "," + role_reply("player") + "," +
                     role_reply("player") + "," + role_reply("moderator") + "," + full_reply + "]}"}));
}

// One bad comment fails the whole page; no shortened list is returned.
TEST_F(ReadingCommands, CommentPagesThatBreakTheRecordFailWithDecode) {
  const auto page_with = [](const std::string& comment) { return R"({"total":1,"comments":[)" + comment + "]}"; };
  // Holds no braces and no trailing comma, so each row opens the object itself and starts its own
  // part with a comma.
  const std::string ids = R"("id":")" + comment_id + R"(","news_id":")" + post_id + R"(")";
  struct Case {
    std::string body;
    std::string message_start;
  };
  // 9223372036854775808 is one above the largest signed 64-bit number, so `total` must fit that
  // range. An explicit null for `author_role` or `mine` is refused although leaving the key out
  // gives the default. In the last row a valid comment is followed by a bare 1, so elements after
  // a good one are checked too.
  const std::vector<Case> cases{
      {R"({"comments":[]})", "missing field `total`"},
      {R"({})", "missing field `total`"},
      {R"({"total":2.5,"comments":[]})", "invalid type: floating point `2.5`"},
      {R"({"total":9223372036854775808,"comments":[]})", "invalid value: integer `9223372036854775808`"},
      {R"({"total":1,"total":1,"comments":[]})", "duplicate field `total`"},
      {page_with("{" + ids + R"(,"author_role":null,"body":"b","created_at":"c"})"), "invalid type: null"},
      {page_with("{" + ids + R"(,"mine":null,"body":"b","created_at":"c"})"), "invalid type: null"},
      {page_with("{" + ids + R"(,"body":5,"created_at":"c"})"), "invalid type: integer `5`"},
      {page_with(R"({"id":")" + comment_id + R"(","created_at":"c"})"), "missing field `news_id`"},
      {page_with(R"({"id":"nope","news_id":")" + post_id + R"(","body":"b","created_at":"c"})"),
       "UUID parsing failed"},
      {page_with("{" + ids + R"(,"body":"b","created_at":"c"},1)"), "invalid type: integer `1`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // With no token in the store the read is anonymous, so no refresh can come between the
    // scripted body and the decode error.
    FakeHttpServer api;
    auto own_client = api::ApiClient::create({{api.base_url()}, direct_http_client(),
                                              std::make_shared<api::MemoryTokenStore>(), platform::windows_x86_64(),
                                              clock.function()});
    auto own_state = state_over(own_client);
    DispatchHarness own(desktop::CommandTable(desktop::comment_commands(own_state)));
    api.answer(comments_path, Answer::with_body(200, c.body));
    const auto reply = own.call("news_comments", R"({"newsId":")" + post_id + R"(","limit":20,"offset":0})");
    EXPECT_EQ(error_code(reply), "decode");
    // Only the start of the message is fixed, as the column depends on the body; the next check
    // just requires that a position is given.
    EXPECT_TRUE(message_of(reply).starts_with(c.message_start)) << message_of(reply);
    EXPECT_NE(message_of(reply).find(" at line 1 column "), std::string::npos) << message_of(reply);
  }
}

// A 204 is read as null, and null is neither an empty page nor an empty list, so both commands
// fail with `decode`. The messages carry no line and column, unlike those for a body that was
// parsed.
TEST_F(ReadingCommands, ANoContentAnswerIsNoPage) {
  server.answer(comments_path, Answer::with_body(204, ""));
  server.answer("/api/v1/news", Answer::with_body(204, ""));
  EXPECT_EQ(call("news_comments", R"({"newsId":")" + post_id + R"(","limit":20,"offset":0})"),
            Reply(CommandError{"decode", "invalid type: null, expected struct CommentPage"}));
  EXPECT_EQ(call("news", R"({"limit":20,"offset":0})"),
            Reply(CommandError{"decode", "invalid type: null, expected a sequence"}));
}

// Clamping applies only to numbers that can be read as unsigned 32-bit integers. 4294967296 is one
// too large and is refused, whereas 4294967295 is accepted and capped. 50.0 and 5e1 have whole
// values but are written as floating point, which is refused as well.
TEST_F(ReadingCommands, ArgumentsThatCannotBeReadAreRefusedBeforeAnythingIsSent) {
  const std::vector<std::pair<std::string, std::string>> calls{
      {"news", R"({"offset":0})"},
      {"news", R"({"limit":-1,"offset":0})"},
      {"news", R"({"limit":50.0,"offset":0})"},
      {"news", R"({"limit":5e1,"offset":0})"},
      {"news", R"({"limit":4294967296,"offset":0})"},
      {"news", R"({"limit":"5","offset":0})"},
      {"news", R"({"limit":5,"offset":null})"},
      {"news_comments", R"({"limit":5,"offset":0})"},
      {"news_comments", R"({"newsId":"not-a-uuid","limit":5,"offset":0})"},
      {"news_comments", R"({"newsId":7,"limit":5,"offset":0})"},
      {"news_comments", R"({"newsId":")" + post_id + R"(","limit":5})"},
  };
  expect_refused_before_sending(calls);
}

}  // namespace
}  // namespace qm::test
