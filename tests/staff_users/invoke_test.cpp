// qm-invoke run as a child process: an image file given with --bytes reaches the fake community
// API byte for byte as the upload's body. The session is signed in by one run and found by the next
// in a throw-away keyring (run_with_keyring.sh), as a developer's second run finds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

using testing::ElementsAre;

const std::string stored = R"({"url":"https://cdn.example/a.png","key":"k","content_type":"image/png","size":1048584})";

class QmInvokeUpload : public QmInvokeApiTest {
 protected:
  QmInvokeUpload() : QmInvokeApiTest(QM_INVOKE) {}

  void SetUp() override {
    ASSERT_TRUE(has_private_credential_store()) << private_credential_store_hint;
  }
};

TEST_F(QmInvokeUpload, APngFileReachesTheApiByteForByte) {
  api.answer("/api/v1/auth/login", Answer::with_body(200, session_json("access-1", "refresh-1")));
  const auto login = invoke({"account_login", R"({"login":"staff","password":"pw"})"});
  ASSERT_EQ(login.exit, 0) << login.err;

  // Every byte value, line breaks and NUL among them, after the signature: 1 MiB and 8 bytes.
  std::string image("\x89PNG\r\n\x1a\n", 8);
  for (std::size_t i = 0; i < 1024 * 1024; ++i) image.push_back(static_cast<char>((i * 131 + i / 256) & 0xff));
  write_file(temp / "picture.png", image);
  api.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  api.answer("/api/v1/admin/uploads", Answer::with_body(201, stored));

  const auto run = invoke({"staff_upload_image", "--bytes", core::path_text(temp / "picture.png")});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_THAT(run.lines, ElementsAre("ok " + stored));
  const auto sent = api.requests_to("/api/v1/admin/uploads");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body.size(), image.size());
  EXPECT_TRUE(sent[0].body == image) << "the body differs from the file";
  EXPECT_EQ(sent[0].header("Content-Type"), "image/png");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-2");
  EXPECT_EQ(api.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(QmInvokeUpload, RefusedImagesNeverReachTheApi) {
  write_file(temp / "notes.txt", "not an image");
  const auto text = invoke({"staff_upload_image", "--bytes", core::path_text(temp / "notes.txt")});
  EXPECT_EQ(text.exit, 1) << text.err;
  EXPECT_THAT(text.lines, ElementsAre(R"(error {"code":"not_image","message":"not a PNG, JPEG, WebP or GIF image"})"));

  const auto json = invoke({"staff_upload_image", R"({"bytes":[137,80,78,71]})"});
  EXPECT_EQ(json.exit, 1) << json.err;
  EXPECT_THAT(json.lines, ElementsAre(R"(error {"code":"launcher","message":"expected raw image bytes"})"));

  const auto bytes_for_a_value = invoke({"staff_user", "--bytes", core::path_text(temp / "notes.txt")});
  EXPECT_EQ(bytes_for_a_value.exit, 2) << bytes_for_a_value.err;
  EXPECT_THAT(bytes_for_a_value.lines,
              ElementsAre("refused invalid args `id` for command `staff_user`: command staff_user expected a value "
                          "for key id but the IPC call used a bytes payload"));
  EXPECT_TRUE(api.requests().empty());
}

}  // namespace
}  // namespace qm::test
