// The raw-bytes upload: the body and type as given, the one session refresh, the Upload answer.
#include <gtest/gtest.h>

#include "api/client/upload.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

const char* const unauthorized = R"({"error":{"code":"unauthorized","message":"token expired"}})";
// The unknown key "extra" is there to be ignored by the reader.
const char* const stored =
    R"({"url":"https://cdn.example/i.png","key":"uploads/i.png","content_type":"image/png","size":9,"extra":[1]})";

class RawUpload : public ApiTest {
 protected:
  // The default body is the eight-byte PNG signature and a zero byte. The length 9 is given
  // because a string built from the bare literal would stop at the zero. The body thus also
  // catches code that treats it as text, by ending at the zero or by changing the line ends.
  api::ApiResult<api::Upload> upload(std::string body = std::string("\x89PNG\r\n\x1a\n\0", 9)) {
    return api::upload_bytes(*client, "/admin/uploads", std::move(body), "image/png");
  }
};

TEST_F(RawUpload, SendsTheBytesUnchangedWithTheirTypeAndReadsTheUpload) {
  sign_in("access-1");
  server.answer("/api/v1/admin/uploads", Answer::with_body(201, stored));
  auto result = upload();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->url, "https://cdn.example/i.png");
  EXPECT_EQ(result->key, "uploads/i.png");
  EXPECT_EQ(result->content_type, "image/png");
  EXPECT_EQ(result->size, 9u);
  auto sent = server.requests_to("/api/v1/admin/uploads");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, std::string("\x89PNG\r\n\x1a\n\0", 9));
  EXPECT_EQ(sent[0].header("Content-Type"), "image/png");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
}

// An empty body is still a valid upload, and must not be refused or replaced by something like a
// JSON null.
TEST_F(RawUpload, AnEmptyBodyIsSentAsAnEmptyBody) {
  sign_in();
  server.answer("/api/v1/admin/uploads", Answer::with_body(200, stored));
  ASSERT_TRUE(upload(""));
  EXPECT_EQ(server.requests_to("/api/v1/admin/uploads")[0].body, "");
}

TEST_F(RawUpload, UnauthorizedRefreshesOnceAndUploadsAgainWithTheNewToken) {
  sign_in("old-access");
  // The first upload is refused and the second accepted. The body must outlive the first sending,
  // as the comparison of both bodies at the end checks.
  server.answer_in_turn("/api/v1/admin/uploads", {Answer::with_body(401, unauthorized), Answer::with_body(200, stored)});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("new-access", "refresh-2")));
  ASSERT_TRUE(upload());
  auto sent = server.requests_to("/api/v1/admin/uploads");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer new-access");
  EXPECT_EQ(sent[1].body, sent[0].body);
}

TEST_F(RawUpload, ASecondUnauthorizedIsReturnedAfterExactlyTwoUploads) {
  sign_in();
  // The refusal stays the same for every upload, so the new token does not help. The limit of one
  // refresh also keeps a large body from being sent over and over.
  server.answer("/api/v1/admin/uploads", Answer::with_body(401, unauthorized));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("new-access", "refresh-2")));
  EXPECT_EQ(api_error(upload()).code, "unauthorized");
  EXPECT_EQ(server.requests_to("/api/v1/admin/uploads").size(), 2u);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(RawUpload, AnswersThatAreNoUploadFail) {
  sign_in();
  struct Case {
    Answer answer;
    std::string code;
    std::string message_start;
  };
  // A success status does not make an answer an upload: a missing size, a negative size and an
  // empty 204, read as null, all fail as "decode". An error status whose body is no JSON gives
  // "http" and the status text. A proper error body gives its own code and message.
  const std::vector<Case> cases{
      {Answer::with_body(200, R"({"url":"u","key":"k","content_type":"t"})"), "decode", "missing field `size`"},
      {Answer::with_body(200, R"({"url":"u","key":"k","content_type":"t","size":-1})"), "decode",
       "invalid value: integer `-1`"},
      {Answer::with_body(204, ""), "decode", "invalid type: null, expected struct Upload"},
      {Answer::with_body(500, "not json"), "http", "HTTP 500 Internal Server Error"},
      {Answer::with_body(401, R"({"error":{"code":"reauth_required","message":"confirm"}})"), "reauth_required",
       "confirm"},
  };
  for (const auto& c : cases) {
    server.answer("/api/v1/admin/uploads", c.answer);
    auto result = upload();
    EXPECT_EQ(api_error(result).code, c.code) << c.message_start;
    // A search that may match only at position 0 is a test for the beginning, so the message may
    // go on after the expected words.
    EXPECT_EQ(api_error(result).message.rfind(c.message_start, 0), 0u) << api_error(result).message;
    // Even a decoding error keeps the status of the answer, such as 204 for the empty one.
    EXPECT_EQ(api_error(result).status, c.answer.status);
  }
  // The last case was a 401, but with another code than "unauthorized", so it must not refresh
  // either.
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

TEST_F(RawUpload, AContentTypeUnfitForAHeaderSendsNothing) {
  sign_in();
  // The hex escape ends at the "n", which is no hex digit. A letter from a to f there would be
  // read as part of it.
  auto result = api::upload_bytes(*client, "/admin/uploads", "x", "image/p\xc3\xa9ng");
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().as_network());
  EXPECT_EQ(result.error().as_network()->failure.kind, net::HttpErrorKind::request);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(RawUpload, MovesOnFromARefusedAddressAndStaysWithTheOneThatAnswered) {
  RefusingPort closed;
  // The order matters: the refused address comes first, so the upload has to move on to reach the
  // real server.
  auto c = client_for({closed.base_url(), server.base_url()});
  api::set_session(*c, session("access", "refresh"));
  server.answer("/api/v1/admin/uploads", Answer::with_body(200, stored));
  LogCapture log;
  ASSERT_TRUE(api::upload_bytes(*c, "/admin/uploads", "x", "image/gif"));
  EXPECT_EQ(log.with_message("server unreachable").size(), 1u);
  EXPECT_EQ(log.with_message("switched Quillmarsh server address").size(), 1u);
  // Indexes count from 0, so 1 is the second address. Later calls start there and do not try the
  // refused one first.
  EXPECT_EQ(c->start_index(), 1u);
}

// No test session is set up here, so the upload stops before its body leaves the client.
TEST_F(RawUpload, NeedsASession) {
  auto result = upload();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_signed_in());
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
