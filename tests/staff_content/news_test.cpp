// The staff news commands: the bounded page, bodies with "title" and "body" always and the other
// keys only when they hold a value, canonical ids in paths, POST, PUT or DELETE as each command
// sends, the reader's refusals before anything is sent, and a delete answered {} giving "decode".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/commands/staff/content.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// The canonical form, lower case with dashes. Tests pass the same id in capitals or with a urn
// prefix and expect this form in the path.
const std::string post_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
const std::string news_path = "/api/v1/admin/news";
const std::string post_path = news_path + "/" + post_id;
// Leaves out "image_url", "pinned" and "comment_count", which the reply below fills in as null,
// false and 0.
const std::string post_answer =
    R"({"id":")" + post_id + R"(","title":"T","body":"B","published_at":"p","status":"draft"})";
const std::string post_reply = R"({"id":")" + post_id +
                               R"(","title":"T","body":"B","image_url":null,"published_at":"p","pinned":false,)"
                               R"("status":"draft","comment_count":0})";

// Shares the staff content commands with the modpack tests.
class StaffNews : public ApiCommandTest {
 protected:
  StaffNews() : ApiCommandTest(desktop::staff_content_commands) {}
};

// A limit outside the range is moved to the nearest bound and not refused: 0 becomes 1, and 101
// and 250 become 100. The offset has no such bound, and 4294967295, the largest unsigned 32-bit
// value, arrives as it is.
TEST_F(StaffNews, ThePageSizeIsBoundedAndTheOffsetSentUnchanged) {
  struct Case {
    std::string args;
    std::string query;
  };
  const std::vector<Case> cases{
      {R"({"limit":0,"offset":0})", "limit=1&offset=0"},
      {R"({"limit":100,"offset":7})", "limit=100&offset=7"},
      {R"({"limit":101,"offset":0})", "limit=100&offset=0"},
      {R"({"limit":250,"offset":4294967295})", "limit=100&offset=4294967295"},
  };
  server.answer(news_path, Answer::with_body(200, "[" + post_answer + "]"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_news", cases[i].args), Reply(Ok{"[" + post_reply + "]"}));
    const auto sent = server.requests_to(news_path);
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "GET");
    EXPECT_EQ(sent.back().query, cases[i].query);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
  // Registering the path again replaces its answer, and an empty page must give an empty list, not
  // an error.
  server.answer(news_path, Answer::with_body(200, "[]"));
  EXPECT_EQ(call("staff_news", R"({"limit":5,"offset":0})"), Reply(Ok{"[]"}));
}

// Both commands take the same "news" argument and must build the same body from it, so each case
// runs through the two of them.
TEST_F(StaffNews, CreateAndUpdateSendOnlyTheKeysThatHoldAValue) {
  struct Case {
    std::string news;
    std::string body;
  };
  // A false "pinned" counts as a value and is sent; null does not. Titles, bodies and dates are
  // neither trimmed nor checked, so " B " and "not a date" go out as typed. Keys in camel case are
  // unknown to the reader and vanish without an error, so a caller that misspells "image_url"
  // loses the image silently.
  const std::vector<Case> cases{
      {R"({"title":"T","body":"B"})", R"({"body":"B","title":"T"})"},
      {R"({"title":"T","body":"B","pinned":null,"draft":null,"image_url":null,"published_at":null})",
       R"({"body":"B","title":"T"})"},
      {R"({"title":"T","body":"B","pinned":false})", R"({"body":"B","pinned":false,"title":"T"})"},
      {R"({"title":"","body":" B ","image_url":"","draft":true,"published_at":"not a date","pinned":true})",
       R"({"body":" B ","draft":true,"image_url":"","pinned":true,"published_at":"not a date","title":""})"},
      {R"({"title":"T","body":"B","imageUrl":"x","publishedAt":"y","id":"z"})", R"({"body":"B","title":"T"})"},
  };
  server.answer(news_path, Answer::with_body(200, post_answer));
  server.answer(post_path, Answer::with_body(200, post_answer));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_create_news", R"({"news":)" + cases[i].news + "}"), Reply(Ok{post_reply}));
    // The id is given in capitals, but the answer is registered under the lower-case path. The
    // update is found there only if the command rewrites the id first.
    EXPECT_EQ(
        call("staff_update_news", R"({"id":"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B","news":)" + cases[i].news + "}"),
        Reply(Ok{post_reply}));
    // Creating and updating use different paths, so each count grows by one per round even though
    // every round sends two requests.
    const auto created = server.requests_to(news_path);
    const auto updated = server.requests_to(post_path);
    ASSERT_EQ(created.size(), i + 1);
    ASSERT_EQ(updated.size(), i + 1);
    EXPECT_EQ(created.back().method, "POST");
    EXPECT_EQ(created.back().body, cases[i].body) << cases[i].news;
    EXPECT_EQ(updated.back().method, "PUT");
    EXPECT_EQ(updated.back().body, cases[i].body) << cases[i].news;
  }
}

// The status decides whether an empty body is acceptable: 204 without a body succeeds, while 200
// without one is a decode error. White space around null is allowed. The expected text for {}
// stops before the column number, leaving that open.
TEST_F(StaffNews, DeletingAcceptsOnlyNoContentOrNull) {
  struct Case {
    Answer answer;
    std::string decode_start;  // empty: the command replies null
  };
  const std::vector<Case> cases{
      {Answer::with_body(204, ""), ""},
      {Answer::with_body(200, " null\n"), ""},
      {Answer::with_body(200, "{}"), "invalid type: map, expected unit at line 1 column "},
      {Answer::with_body(200, ""), "EOF while parsing a value at line 1 column 0"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.answer(post_path, cases[i].answer);
    // The urn:uuid: prefix and the capitals are both accepted as input and must be gone from the
    // path, since the requests are counted under post_path.
    const Reply reply = call("staff_delete_news", R"({"id":"urn:uuid:5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B"})");
    if (cases[i].decode_start.empty()) {
      EXPECT_EQ(reply, Reply(Ok{"null"})) << i;
    } else {
      EXPECT_EQ(decode_message(reply).rfind(cases[i].decode_start, 0), 0u) << i << ": " << decode_message(reply);
    }
    const auto sent = server.requests_to(post_path);
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "DELETE");
    EXPECT_EQ(sent.back().body, "");
  }
}

// Reading comes before bounding: a limit of -1 is refused and not raised to 1, because it does not
// fit an unsigned integer.
TEST_F(StaffNews, ArgumentsThatCannotBeReadSendNothing) {
  struct Case {
    std::string command;
    std::string args;
    std::string key;
    std::string detail_start;
  };
  // 50.0 and 5e1 are whole numbers but are written as floating point, so they are refused.
  // 4294967296 is one more than the largest offset accepted above. A null or plain text for "news"
  // names the expected struct, whereas a wrong field inside it names just the type found.
  const std::vector<Case> cases{
      {"staff_news", R"({"limit":-1,"offset":0})", "limit", "invalid value: integer `-1`"},
      {"staff_news", R"({"limit":2.5,"offset":0})", "limit", "invalid type: floating point `2.5`"},
      {"staff_news", R"({"limit":50.0,"offset":0})", "limit", "invalid type: floating point"},
      {"staff_news", R"({"limit":5e1,"offset":0})", "limit", "invalid type: floating point"},
      {"staff_news", R"({"limit":10,"offset":4294967296})", "offset", "invalid value: integer `4294967296`"},
      {"staff_news", R"({"limit":10})", "offset", "command staff_news missing required key offset"},
      {"staff_create_news", R"({"news":{"title":"T"}})", "news", "missing field `body`"},
      {"staff_create_news", R"({"news":{"body":"B"}})", "news", "missing field `title`"},
      {"staff_create_news", R"({"news":{"title":5,"body":"B"}})", "news", "invalid type: integer `5`"},
      {"staff_create_news", R"({"news":{"title":"T","body":"B","pinned":"yes"}})", "news",
       R"(invalid type: string "yes")"},
      {"staff_create_news", R"({"news":null})", "news", "invalid type: null, expected struct NewNews"},
      {"staff_create_news", R"({"news":"T"})", "news", R"(invalid type: string "T", expected struct NewNews)"},
      {"staff_update_news", R"({"id":"nope","news":{"title":"T","body":"B"}})", "id", "UUID parsing failed: "},
      {"staff_update_news", R"({"id":")" + post_id + R"("})", "news",
       "command staff_update_news missing required key news"},
      {"staff_delete_news", R"({})", "id", "command staff_delete_news missing required key id"},
  };
  for (const Case& c : cases) {
    const std::string text = refusal_text(call(c.command, c.args));
    const std::string start = "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.detail_start;
    // Compares the beginning only, so the rest of the UUID parser's message, for instance, may
    // vary.
    EXPECT_EQ(text.rfind(start, 0), 0u) << c.args << " -> " << text;
  }
  // Checked once after the loop: a single request from any of the cases would fail it.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
