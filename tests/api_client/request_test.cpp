// The typed request: what it sends, and how each kind of reply becomes the result.
#include <gtest/gtest.h>

#include "api/content/news.hpp"
#include "api/client/request.hpp"
#include "api/staff/users.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/gzip.hpp"

namespace qm::test {
namespace {

using api::Method;

// Runs request_json against the fake server and looks at both ends: the request the server
// recorded, and the result made from its reply. A failed result is either an API error with code,
// message and status, or a network error when no whole reply could be read.
class TypedRequest : public ApiTest {
 protected:
  // Sets the reply for one fixed path and requests it at once, so a test can call this repeatedly
  // and each call gets the reply just passed in. T decides how the body is read.
  template <class T>
  api::ApiResult<T> get(const Answer& answer) {
    server.answer("/api/v1/thing", answer);
    return api::request_json<T>(*client, Method::get, "/thing", std::nullopt, std::nullopt);
  }
};

using NewsList = std::vector<api::NewsItem>;

TEST_F(TypedRequest, ListRepliesThatAreNotOneArrayFailWithTheReadersTextAndPosition) {
  struct Case {
    std::string body;
    std::string message;
  };
  // The column tells how far the reader had got. For "null" the word has been consumed, giving
  // column 4, while "{}" is refused on sight of the brace, giving column 0. In "[] x" the x is the
  // fourth character.
  const std::vector<Case> cases{
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"<html></html>", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto result = get<NewsList>(Answer::with_body(200, c.body));
    EXPECT_EQ(api_error(result).code, "decode") << c.body;
    EXPECT_EQ(api_error(result).message, c.message) << c.body;
    // The status stays 200: a decode error describes the body, not the server's verdict on the
    // request.
    EXPECT_EQ(api_error(result).status, 200) << c.body;
  }
  // White space inside and around the array does not matter, and an empty list is a success.
  auto empty = get<NewsList>(Answer::with_body(200, " [ ]\n"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(TypedRequest, NoContentIsNullWhichOnlyTheEmptyResultAccepts) {
  auto card = get<api::UserCard>(Answer::with_body(204, ""));
  EXPECT_EQ(api_error(card).code, "decode");
  // A 204 has no body text, so null is read in its place and the message ends without a line and
  // column.
  EXPECT_EQ(api_error(card).message, "invalid type: null, expected struct UserCard");
  EXPECT_EQ(api_error(card).status, 204);

  auto list = get<NewsList>(Answer::with_body(204, ""));
  EXPECT_EQ(api_error(list).message, "invalid type: null, expected a sequence");

  auto summary = get<api::UserSummary>(Answer::with_body(204, ""));
  EXPECT_EQ(api_error(summary).message, "invalid type: null, expected struct UserSummary");

  // json::Unit is the type that accepts null, which is why calls without a result use it.
  EXPECT_TRUE(get<json::Unit>(Answer::with_body(204, "")));
}

TEST_F(TypedRequest, TheEmptyResultAcceptsOnlyANullBody) {
  EXPECT_TRUE(get<json::Unit>(Answer::with_body(200, " null \n")));
  auto object = get<json::Unit>(Answer::with_body(200, "{}"));
  EXPECT_EQ(api_error(object).code, "decode");
  EXPECT_EQ(api_error(object).message, "invalid type: map, expected unit at line 1 column 0");
  // An empty body with status 200 is not treated like a 204: it is parsed as JSON and fails at its
  // end.
  auto empty = get<json::Unit>(Answer::with_body(200, ""));
  EXPECT_EQ(api_error(empty).message, "EOF while parsing a value at line 1 column 0");
}

TEST_F(TypedRequest, ARecordMayBeFollowedByWhiteSpaceOnly) {
  const std::string summary =
      R"({"platform_user_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"e","created_at":"t"})";
  // The status is 201, so success is not limited to 200.
  auto read = get<api::UserSummary>(Answer::with_body(201, summary + "\n"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->email, "e");
  auto trailing = get<api::UserSummary>(Answer::with_body(200, summary + " 1"));
  // The column depends on the length of the summary text, so the comparison stops before it.
  EXPECT_EQ(api_error(trailing).message.rfind("trailing characters at line 1 column ", 0), 0u);
}

TEST_F(TypedRequest, ErrorRepliesCarryTheServersCodeOrTheStatusLine) {
  struct Case {
    Answer answer;
    std::string code;
    std::string message;
  };
  // A server's own code and message are used only if the error body parses completely. The 404
  // body lacks its message, so its code not_found is dropped as well and the status line takes
  // over. A 599 has no standard reason phrase and gets a placeholder text.
  const std::vector<Case> cases{
      {Answer::with_body(403, R"({"error":{"code":"reauth_required","message":"confirm your password"}})"),
       "reauth_required", "confirm your password"},
      {Answer::with_body(500, ""), "http", "HTTP 500 Internal Server Error"},
      {Answer::with_body(502, "<h1>Bad Gateway</h1>"), "http", "HTTP 502 Bad Gateway"},
      {Answer::with_body(404, R"({"error":{"code":"not_found"}})"), "http", "HTTP 404 Not Found"},
      {Answer::with_body(599, "{}"), "http", "HTTP 599 <unknown status code>"},
  };
  for (const auto& c : cases) {
    auto result = get<NewsList>(c.answer);
    EXPECT_EQ(api_error(result).code, c.code) << c.message;
    EXPECT_EQ(api_error(result).message, c.message);
    EXPECT_EQ(api_error(result).status, c.answer.status);
  }
}

TEST_F(TypedRequest, ASuccessBodyThatBreaksOffIsANetworkError) {
  Answer cut = Answer::with_body(200, "[1, 2, 3, 4, 5, 6]");
  // The connection ends after the first few bytes of the list. The result is a network error and
  // not a decode error, because the body never arrived whole.
  cut.cut_after = 4;
  auto result = get<NewsList>(cut);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().as_network());
}

TEST_F(TypedRequest, AnErrorBodyThatBreaksOffCountsAsEmpty) {
  Answer cut = Answer::with_body(503, R"({"error":{"code":"busy","message":"later"}})");
  // The code "busy" is lost with the rest of the body. The status did arrive, so this remains an
  // API error, unlike the broken success body above.
  cut.cut_after = 10;
  auto result = get<NewsList>(cut);
  EXPECT_EQ(api_error(result).code, "http");
  EXPECT_EQ(api_error(result).message, "HTTP 503 Service Unavailable");
}

TEST_F(TypedRequest, AnAnswerPastTheDocumentCapIsRefusedNamingItsAddress) {
  // The client's body limit in bytes. The shared client does not have this small limit, so the
  // test builds one of its own.
  constexpr std::size_t cap = 100'000;
  auto capped = api::ApiClient::create(
      {{server.base_url()}, net::HttpClient(net::ClientOptions{"Quillmarsh-Test/1", {net::ProxyMode::off, {}}, {}, cap}),
       store, platform::windows_x86_64(), clock.function()});
  // The expected text names the request's URL and the limit, so it is put together at run time
  // from the fake server's address.
  const std::string too_large = "cannot reach the Quillmarsh server: error reading response body for url (" +
                                server.url("/api/v1/thing") + "): the body is larger than 100000 bytes";
  struct Case {
    const char* what;
    int status;
    std::size_t decoded_size;
    bool gzipped;
    bool chunked;
    std::string error;  // empty: read
  };
  // The limit is inclusive: 100000 bytes pass and 100001 do not. It counts decoded bytes, so a
  // small gzip body that unpacks to 10000000 bytes is refused. A chunked reply states no length in
  // advance, so there the limit has to be noticed while reading.
  const Case cases[] = {
      {"exactly the cap", 200, cap, false, false, ""},
      {"a byte over the cap", 200, cap + 1, false, false, too_large},
      {"a byte over the cap without a length", 200, cap + 1, false, true, too_large},
      {"gzip decoding to exactly the cap", 200, cap, true, false, ""},
      {"gzip decoding to a hundred times the cap", 200, 100 * cap, true, false, too_large},
      // An error body that cannot be read whole counts as none.
      {"an error answer past the cap", 500, cap + 1, false, false, "HTTP 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty list with white space after it: read as a list whatever its length.
    const std::string body = "[]" + std::string(c.decoded_size - 2, ' ');
    Answer answer = Answer::with_body(c.status, c.gzipped ? gzip(body) : body);
    // Without this header the client would take the compressed bytes for the body itself and fail
    // to parse them.
    if (c.gzipped) answer.headers.emplace_back("Content-Encoding", "gzip");
    answer.chunked = c.chunked;
    server.answer("/api/v1/thing", answer);

    auto result = api::request_json<NewsList>(*capped, Method::get, "/thing", std::nullopt, std::nullopt);

    if (c.error.empty()) {
      ASSERT_TRUE(result) << api::format_api_error(result.error());
      EXPECT_TRUE(result->empty());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(api::format_api_error(result.error()), c.error);
    }
  }
}

TEST_F(TypedRequest, SendsTheMethodUnderTheApiPrefixWithACompactSortedJsonBody) {
  server.answer("/api/v1/things/7", Answer::with_body(204, ""));
  // The objects keep their insertion order, z before a and note before amount. The sorted body
  // expected below must therefore come from the sending side and not from how the value was built.
  json::Object nested(json::KeyOrder::document);
  nested.insert("z", 1);
  nested.insert("a", true);
  json::Object body(json::KeyOrder::document);
  body.insert("note", "x y");
  body.insert("amount", -5);
  body.insert("inner", json::Value(std::move(nested)));
  // The query is part of the path argument. The server sees it split at the question mark, with
  // the "/api/v1" prefix on the path alone.
  ASSERT_TRUE(api::request_json<json::Unit>(*client, Method::put, "/things/7?limit=2", json::Value(std::move(body)),
                                            std::nullopt));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].path, "/api/v1/things/7");
  EXPECT_EQ(requests[0].query, "limit=2");
  // Keys are sorted at both levels, and no spaces are added between tokens. The space inside "x y"
  // belongs to the value and stays.
  EXPECT_EQ(requests[0].body, R"({"amount":-5,"inner":{"a":true,"z":1},"note":"x y"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
}

TEST_F(TypedRequest, WithoutABodyNothingIsSentAsOne) {
  server.answer("/api/v1/gone", Answer::with_body(204, ""));
  // A POST without a body is how the daily reward, the e-mail code and the two-factor setup go out.
  const std::pair<Method, std::string> methods[] = {{Method::del, "DELETE"}, {Method::post, "POST"}};
  for (const auto& [method, name] : methods) {
    // The last argument is the access token, sent as "Bearer tok". The request tests above pass
    // nullopt there, and no Authorization header goes out.
    ASSERT_TRUE(api::request_json<json::Unit>(*client, method, "/gone", std::nullopt, "tok"));
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The server keeps the requests of both rounds, so the newest is the last one.
    EXPECT_EQ(requests.back().method, name);
    EXPECT_EQ(requests.back().body, "");
    EXPECT_EQ(requests.back().header("Content-Type"), std::nullopt) << name;
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer tok");
  }
  // One request for each method, so neither was sent twice.
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace qm::test
