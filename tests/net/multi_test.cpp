// Prepared handles driven on a caller's own curl multi handle, as the download engine does.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/server_fixture.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;

struct Transfer {
  HttpClient::Easy easy;
  std::string url;
  std::string body;
  std::array<char, CURL_ERROR_SIZE> detail{};
  CURLcode result = CURLE_OK;
  long status = 0;
};

std::size_t gather(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

// Runs every transfer to its end on one multi handle in this thread.
void run_all(std::vector<Transfer>& transfers) {
  CURLM* multi = curl_multi_init();
  std::map<CURL*, Transfer*> by_handle;
  for (auto& t : transfers) {
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEFUNCTION, &gather);
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(t.easy.get(), CURLOPT_ERRORBUFFER, t.detail.data());
    curl_multi_add_handle(multi, t.easy.get());
    by_handle[t.easy.get()] = &t;
  }
  int running = 1;
  while (running > 0) {
    curl_multi_perform(multi, &running);
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer& t = *by_handle.at(message->easy_handle);
    t.result = message->data.result;
    curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &t.status);
  }
  for (auto& t : transfers) curl_multi_remove_handle(multi, t.easy.get());
  curl_multi_cleanup(multi);
}

class MultiTest : public qm::test::ServerTest {
 protected:

  Transfer prepared(const HttpClient& from, std::string url) {
    auto easy = from.prepare(qm::test::get(url));
    EXPECT_TRUE(easy.has_value()) << easy.error().to_string();
    Transfer t;
    if (easy) t.easy = std::move(*easy);
    t.url = std::move(url);
    return t;
  }
};

TEST_F(MultiTest, PreparedHandlesRunOnOneMultiHandle) {
  server.answer("/moved", Answer::redirect(302, "/file"));
  server.answer("/file", Answer::with_body(200, "file body"));
  std::vector<Transfer> transfers;
  transfers.push_back(prepared(client, server.url("/moved")));
  transfers.push_back(prepared(client, server.url("/missing")));

  run_all(transfers);

  EXPECT_EQ(transfers[0].result, CURLE_OK);
  EXPECT_EQ(transfers[0].status, 200);
  EXPECT_EQ(transfers[0].body, "file body");  // the redirect's own body is not written
  EXPECT_EQ(transfers[1].result, CURLE_OK);
  EXPECT_EQ(transfers[1].status, 404);
  auto file = server.requests_to("/file");
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].header("User-Agent"), "Quillmarsh-Test/1");
  EXPECT_THAT(file[0].header("Accept-Encoding"), testing::Optional(testing::HasSubstr("gzip")));
}

TEST_F(MultiTest, FailedTransferGivesTheErrorSendWouldGive) {
  qm::test::RefusingPort refusing;
  std::vector<Transfer> transfers;
  transfers.push_back(prepared(client, refusing.base_url() + "/x"));

  run_all(transfers);

  HttpError error = HttpClient::error_from_curl(transfers[0].result, transfers[0].url,
                                                transfers[0].detail.data());
  EXPECT_TRUE(error.is_connect());
  EXPECT_EQ(error.url, refusing.base_url() + "/x");
  EXPECT_THAT(error.cause, testing::HasSubstr("127.0.0.1"));  // libcurl's detail, not just its code
  EXPECT_EQ(error.kind, client.send(qm::test::get(transfers[0].url)).error().kind);
}

TEST_F(MultiTest, HandleOutlivesTheClientThatPreparedIt) {
  server.answer("/file", Answer::with_body(200, "still here"));
  std::vector<Transfer> transfers;
  {
    HttpClient short_lived;
    transfers.push_back(prepared(short_lived, server.url("/file")));
  }

  run_all(transfers);

  EXPECT_EQ(transfers[0].result, CURLE_OK);
  EXPECT_EQ(transfers[0].body, "still here");
}

TEST_F(MultiTest, CredentialsCannotGoIntoAPreparedHandle) {
  for (const char* name : {"Authorization", "x-reauth-token"}) {
    SCOPED_TRACE(name);
    auto easy = client.prepare(qm::test::get(server.url("/x"), {{name, "secret"}}));
    ASSERT_FALSE(easy.has_value());
    EXPECT_EQ(easy.error().kind, HttpErrorKind::request);
  }
}

}  // namespace
}  // namespace qm::net
