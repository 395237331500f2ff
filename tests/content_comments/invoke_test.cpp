// qm-invoke run as a child process against the fake community API, signed out as every fresh run
// of the driver is: news, a comment page read anonymously, and a comment that is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

using testing::ElementsAre;

// Each test starts the driver with a command name and its JSON arguments, then looks at three
// things: the exit code, the single output line beginning with ok or error, and the requests that
// reached the fake API. The reading commands tidy their arguments before sending, bringing ids to
// lower case without braces and limits into range, so the recorded request differs from what was
// typed. The commenting command stops before any request is made.
const std::string post_id = "0f8c2a4e-5b6d-4e7f-9a1b-2c3d4e5f6a7b";

class QmInvokeComments : public QmInvokeApiTest {
 protected:
  QmInvokeComments() : QmInvokeApiTest(QM_INVOKE, direct_settings, without_session_bus) {}
};

TEST_F(QmInvokeComments, NewsIsListedWithTheRecordsKeysOnly) {
  // The served record has an upper-case id, an extra author key and no image, pin or comment
  // count. The printed one has the id in lower case, no author, and null, false and 0 filled in.
  api.answer("/api/v1/news",
             Answer::with_body(200, R"([{"id":"0F8C2A4E-5B6D-4E7F-9A1B-2C3D4E5F6A7B","title":"Hello","body":"*hi*",)"
                                    R"("published_at":"2026-03-01T10:00:00Z","author":"staff"}])"));
  const auto run = invoke({"news", R"({"limit":0,"offset":2})"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_THAT(run.lines, ElementsAre(R"(ok [{"id":")" + post_id +
                                     R"(","title":"Hello","body":"*hi*","image_url":null,)"
                                     R"("published_at":"2026-03-01T10:00:00Z","pinned":false,"comment_count":0}])"));
  const auto sent = api.requests_to("/api/v1/news");
  ASSERT_EQ(sent.size(), 1u);
  // The limit of 0 is raised to 1, while the offset goes through unchanged.
  EXPECT_EQ(sent[0].query, "limit=1&offset=2");
}

TEST_F(QmInvokeComments, CommentsAreReadAnonymouslyWhenSignedOut) {
  const std::string path = "/api/v1/news/" + post_id + "/comments";
  // The answer is scripted under the lower-case path, so the braced upper-case id in the call
  // finds it only once it has been normalised.
  api.answer(path, Answer::with_body(200, R"({"total":1,"comments":[{"id":")" + post_id + R"(","news_id":")" +
                                              post_id + R"(","body":"first","created_at":"c"}]})"));
  const auto run = invoke({"news_comments", R"({"newsId":"{0F8C2A4E-5B6D-4E7F-9A1B-2C3D4E5F6A7B}","limit":500,"offset":0})"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_THAT(run.lines, ElementsAre(R"(ok {"total":1,"comments":[{"id":")" + post_id + R"(","news_id":")" + post_id +
                                     R"(","author_nickname":null,"author_role":"player","body":"first",)"
                                     R"("created_at":"c","edited_at":null,"mine":false}]})"));
  // This counts requests to every path, so a single one also proves that no sign-in or refresh was
  // tried first.
  const auto sent = api.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, path);
  // 500 is cut down to the upper limit of 100.
  EXPECT_EQ(sent[0].query, "limit=100&offset=0");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
}

TEST_F(QmInvokeComments, ACommentIsRefusedSignedOutAndNothingIsSent) {
  const auto run = invoke({"post_comment", R"({"newsId":")" + post_id + R"(","body":"hi"})"});
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_THAT(run.lines, ElementsAre(R"(error {"code":"signed_out","message":"not signed in"})"));
  // The refusal is decided locally; an error sent back by the API would have left a request here.
  EXPECT_TRUE(api.requests().empty());
}

}  // namespace
}  // namespace qm::test
