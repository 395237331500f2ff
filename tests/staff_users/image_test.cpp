// staff_upload_image: the type found from the first bytes, the checks in their order before any
// token is asked for, the bytes sent unchanged with their type, and the one refresh on 401.
#include <gtest/gtest.h>

#include "api/staff/image.hpp"
#include "tests/staff_users/staff_fixture.hpp"

namespace qm::test {
namespace {

using api::ImageType;

const std::string uploads_path = "/api/v1/admin/uploads";
const std::string png_signature("\x89PNG\r\n\x1a\n", 8);
// Keys are out of order and "x" is unknown. The size of 9 is simply passed on: the tests send
// images of other lengths and still expect 9 in the reply.
const std::string stored =
    R"({"size":9,"content_type":"image/png","key":"uploads/a.png","url":"https://cdn.example/a.png","x":[]})";
const std::string stored_reply =
    R"({"url":"https://cdn.example/a.png","key":"uploads/a.png","content_type":"image/png","size":9})";

// The three local refusals. They are tested in this order: raw bytes at all, then size, then image
// type.
const CommandError too_large{"too_large", "image is larger than 5 MiB"};
const CommandError not_image{"not_image", "not a PNG, JPEG, WebP or GIF image"};
const CommandError not_bytes{"launcher", "expected raw image bytes"};

// Takes ints because a value such as 0xff in a braced list of char would be a narrowing error
// where char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(SniffImageType, LooksOnlyAtTheFirstBytes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<ImageType> type;
  };
  // Each type has a case that is just long enough and one that is cut short, so the length must be
  // checked before the bytes are compared. WebP needs 12 bytes: RIFF at 0..3 and WEBP at 8..11,
  // with the four between them ignored. That is why 11 bytes, WAVE in the second place or RIFX in
  // the first all fail. The lengths given with the RIFF strings matter, since a plain literal
  // would end at its first zero byte.
  const std::vector<Case> cases{
      {"png signature alone", png_signature, ImageType::png},
      {"png with anything after", png_signature + "not really a png", ImageType::png},
      {"png signature cut short", png_signature.substr(0, 7), std::nullopt},
      {"png signature with one byte changed", "\x89PNG\r\n\x1a\r", std::nullopt},
      {"empty", "", std::nullopt},
      {"one byte", "\xff", std::nullopt},
      {"two bytes", "\xff\xd8", std::nullopt},
      {"jpeg header of 3 bytes", bytes({0xff, 0xd8, 0xff}), ImageType::jpeg},
      {"jpeg with more", bytes({0xff, 0xd8, 0xff, 0xe0, 0, 0x10}) + "JFIF", ImageType::jpeg},
      {"jpeg start of image only", bytes({0xff, 0xd8, 0xfe}), std::nullopt},
      {"webp", std::string("RIFF\x01\x02\x03\x04WEBP", 12), ImageType::webp},
      {"webp with a chunk", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), ImageType::webp},
      {"webp cut to 11 bytes", std::string("RIFF\0\0\0\0WEB", 11), std::nullopt},
      {"wave sound", std::string("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
      {"webp mark without riff", std::string("RIFX\0\0\0\0WEBP", 12), std::nullopt},
      {"gif87a", "GIF87a", ImageType::gif},
      {"gif89a with more", "GIF89a\x01\x00", ImageType::gif},
      {"gif of another version", "GIF88a", std::nullopt},
      {"gif cut short", "GIF89", std::nullopt},
      {"lower-case gif", "gif89a", std::nullopt},
      {"text", "hello, world", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(api::sniff_image_type(c.bytes), c.type) << c.name;
}

TEST(SniffImageType, NamesTheContentTypes) {
  EXPECT_EQ(api::content_type(ImageType::png), "image/png");
  EXPECT_EQ(api::content_type(ImageType::jpeg), "image/jpeg");
  EXPECT_EQ(api::content_type(ImageType::webp), "image/webp");
  EXPECT_EQ(api::content_type(ImageType::gif), "image/gif");
}

class UploadImage : public StaffTest {
 protected:
  // Passes the body as a raw bytes payload. The tests that use call() with the same command send a
  // JSON value, which it refuses.
  Reply upload(std::string body) { return call_with_bytes("staff_upload_image", std::move(body)); }
};

TEST_F(UploadImage, SendsTheSameBytesWithTheirType) {
  server.answer(uploads_path, Answer::with_body(201, stored));
  struct Case {
    std::string body;
    std::string type;
  };
  std::string binary = png_signature;
  // Multiplying by 7, an odd number, makes the low byte run through all 256 values before it
  // repeats, so 4096 steps cover each of them 16 times. Zero bytes and line ends are among them,
  // which would expose any handling of the body as text.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i * 7));
  const std::vector<Case> cases{
      {binary, "image/png"},
      {bytes({0xff, 0xd8, 0xff}), "image/jpeg"},
      {std::string("RIFF\xff\xff\xff\xffWEBPVP8L\0", 17), "image/webp"},
      {std::string("GIF87a\0\0", 8), "image/gif"},
  };
  // The type header is expected to follow from the bytes alone, as the call passes no type. The
  // answer here has status 201, so success is not limited to 200.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(upload(cases[i].body), Reply(Ok{stored_reply})) << cases[i].type;
    const auto sent = server.requests_to(uploads_path);
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_EQ(sent.back().body, cases[i].body) << cases[i].type;
    EXPECT_EQ(sent.back().header("Content-Type"), cases[i].type);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

TEST_F(UploadImage, ChecksRunInOrderBeforeAnyToken) {
  // No session at all: a refused image must not even ask for one.
  api::clear_session(*client);
  std::string largest = png_signature;
  largest.resize(api::max_image_bytes, 'x');
  // Too large and also no image. The expected error is too_large, which shows that the size is
  // checked before the type.
  std::string too_big(api::max_image_bytes + 1, 'x');
  std::string too_big_png = png_signature;
  too_big_png.resize(api::max_image_bytes + 1, '\0');
  EXPECT_EQ(call("staff_upload_image", "{}"), Reply(not_bytes));
  // An array of numbers and a quoted string are refused like any other JSON value: the command
  // doesn't convert them to bytes.
  EXPECT_EQ(call("staff_upload_image", "[137,80,78,71,13,10,26,10]"), Reply(not_bytes));
  EXPECT_EQ(call("staff_upload_image", R"("iVBORw0KGgo=")"), Reply(not_bytes));
  EXPECT_EQ(call("staff_upload_image", "null"), Reply(not_bytes));
  EXPECT_EQ(upload(too_big), Reply(too_large));
  EXPECT_EQ(upload(too_big_png), Reply(too_large));
  EXPECT_EQ(upload(""), Reply(not_image));
  EXPECT_EQ(upload("\xff"), Reply(not_image));
  EXPECT_EQ(upload("\xff\xd8"), Reply(not_image));
  EXPECT_EQ(upload(std::string("RIFF\0\0\0\0WAVE", 12)), Reply(not_image));
  // With the session cleared, a check that ran after the token lookup would have answered
  // signed_out. The errors above and the absence of requests show that all the checks come first.
  EXPECT_TRUE(server.requests().empty());

  // The largest image allowed passes every check and only then needs the session.
  EXPECT_EQ(upload(largest), Reply(CommandError{"signed_out", "not signed in"}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UploadImage, AnImageOfExactlyFiveMebibytesIsSent) {
  server.answer(uploads_path, Answer::with_body(200, stored));
  std::string largest = png_signature;
  // Resizing keeps the signature at the front and pads to exactly the limit, so the limit itself
  // is still allowed. One byte more is refused in ChecksRunInOrderBeforeAnyToken.
  largest.resize(api::max_image_bytes, '\x5a');
  EXPECT_EQ(upload(largest), Reply(Ok{stored_reply}));
  const RecordedRequest sent = only_request("/admin/uploads");
  // Written as a number, 5 * 1024 * 1024, so a change to max_image_bytes fails here and can't slip
  // through by moving both sides.
  EXPECT_EQ(sent.body.size(), 5'242'880u);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of 5 MiB.
  EXPECT_TRUE(sent.body == largest);
}

TEST_F(UploadImage, RefreshesExactlyOnceAfterAnExpiredToken) {
  const std::string image = png_signature + "pixels";
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  // The first attempt gets the 401, the repeat gets the stored image.
  server.answer_in_turn(uploads_path, {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, stored)});
  EXPECT_EQ(upload(image), Reply(Ok{stored_reply}));
  auto sent = server.requests_to(uploads_path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  // The image must still be whole for the second attempt, so the first one must not use up or move
  // away the body.
  EXPECT_EQ(sent[1].body, image);
  EXPECT_EQ(sent[1].header("Content-Type"), "image/png");
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(UploadImage, ASecondRefusalEndsTheUploadAfterTwoAttempts) {
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  // This answer stays in place for every attempt, so only the command's own limit ends the
  // exchange: upload, refresh, upload, then the server's error goes to the caller.
  server.answer(uploads_path, Answer::with_body(401, unauthorized_answer));
  EXPECT_EQ(upload(png_signature), Reply(CommandError{"unauthorized", "token expired"}));
  EXPECT_EQ(server.requests_to(uploads_path).size(), 2u);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(UploadImage, ARefusedRefreshSignsOut) {
  server.answer("/api/v1/auth/refresh",
                Answer::with_body(401, R"({"error":{"code":"invalid_refresh","message":"gone"}})"));
  server.answer(uploads_path, Answer::with_body(401, unauthorized_answer));
  // The caller sees signed_out and neither the upload's "token expired" nor the refresh's own
  // invalid_refresh code. Without a new token there is no second upload.
  EXPECT_EQ(upload(png_signature), Reply(CommandError{"signed_out", "not signed in"}));
  EXPECT_EQ(server.requests_to(uploads_path).size(), 1u);
}

TEST_F(UploadImage, AnswersThatAreNoUpload) {
  struct Case {
    Answer answer;
    CommandError error;
  };
  // The 413 uses the same code as the local size check but another message, so the case shows that
  // the server's text is passed on and not replaced by the local one.
  const std::vector<Case> cases{
      {Answer::with_body(204, ""), {"decode", "invalid type: null, expected struct Upload"}},
      {Answer::with_body(500, "no"), {"http", "HTTP 500 Internal Server Error"}},
      {Answer::with_body(413, R"({"error":{"code":"too_large","message":"server limit"}})"), {"too_large", "server limit"}},
  };
  for (const auto& c : cases) {
    server.answer(uploads_path, c.answer);
    EXPECT_EQ(upload(png_signature), Reply(c.error)) << c.answer.status;
  }
  server.answer(uploads_path, Answer::with_body(200, R"({"url":"u","key":"k","content_type":"t","size":-1})"));
  // A negative size has to fail as a decode error. The compared text is what decode_message gives
  // for any other kind of reply, so the exact wording of the error is left open.
  EXPECT_NE(decode_message(upload(png_signature)), "<not a decode error>");
}

// Every other command expects a JSON value and refuses the raw bytes with the shell's text.
TEST_F(UploadImage, CommandsThatExpectValuesRefuseABytesPayload) {
  EXPECT_EQ(call_with_bytes("staff_user", png_signature),
            Reply(Refusal{"invalid args `id` for command `staff_user`: command staff_user expected a value for key id "
                          "but the IPC call used a bytes payload"}));
  // The payload "{}" would be valid JSON, but it is refused for being bytes and is not parsed. The
  // message names q, the first key this command reads.
  EXPECT_EQ(call_with_bytes("staff_users", "{}"),
            Reply(Refusal{"invalid args `q` for command `staff_users`: command staff_users expected a value for key q "
                          "but the IPC call used a bytes payload"}));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
