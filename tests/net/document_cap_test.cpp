// A document read into memory is capped by its decoded size, so no answer can fill the memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/net/http.hpp"
#include "tests/support/gzip.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/without_proxy.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;

// Serves bodies of a known decoded size from a local server and checks at which size the client
// gives up. document() prepares the answer, capped() the client's limit, and the tests then fetch
// through one of two ways. send() collects the body in memory and is held to the cap; stream()
// hands the chunks to a sink and is not. Sizes right at the cap and one byte past it fix the limit
// as inclusive.
constexpr std::size_t small_cap = 300'000;

// The header is what makes the client decode the body, so it is set exactly when the text was
// compressed. A chunked answer announces no length, so an excess can only be noticed while
// reading.
Answer document(std::size_t decoded_size, bool gzipped, bool chunked) {
  std::string text(decoded_size, 'd');
  Answer a = Answer::with_body(200, gzipped ? qm::test::gzip(text) : text);
  if (gzipped) a.headers.emplace_back("Content-Encoding", "gzip");
  a.chunked = chunked;
  return a;
}

class DocumentCapTest : public testing::Test {
 protected:
  static ClientOptions capped(std::size_t cap) {
    ClientOptions options;
    options.user_agent = "Quillmarsh-Test/1";
    options.document_cap = cap;
    return options;
  }

  qm::test::WithoutProxyVariables env;  // before the clients, which read the environment when built
  qm::test::FakeHttpServer server;
};

TEST_F(DocumentCapTest, DecodedBodyPastTheCapIsRefusedNamingTheUrl) {
  struct Case {
    const char* what;
    std::size_t decoded_size;
    bool gzipped;
    bool chunked;
    bool accepted;
  };
  // The cap itself still passes: 300,000 bytes are accepted and 300,001 are not. The last case
  // decodes to 30,000,000 bytes of one repeated letter, which gzip shrinks to a small fraction.
  const Case cases[] = {
      {"exactly the cap", small_cap, false, false, true},
      {"a byte over the cap", small_cap + 1, false, false, false},
      {"a byte over the cap without a length", small_cap + 1, false, true, false},
      {"gzip decoding to exactly the cap", small_cap, true, false, true},
      // The compressed body is far under the cap: only its decoded size counts.
      {"gzip decoding to a byte over the cap", small_cap + 1, true, false, false},
      {"gzip decoding to a hundred times the cap", 100 * small_cap, true, false, false},
  };
  // One client serves the whole loop, so a refused body must not spoil the request that comes
  // after it.
  HttpClient client(capped(small_cap));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = server.url("/document");
    server.answer("/document", document(c.decoded_size, c.gzipped, c.chunked));

    auto response = client.send(qm::test::get(url));

    if (c.accepted) {
      ASSERT_TRUE(response.has_value()) << response.error().to_string();
      EXPECT_EQ(response->body, std::string(c.decoded_size, 'd'));
      continue;
    }
    ASSERT_FALSE(response.has_value());
    // Crossing the cap counts as a body error for gzip too, not as a decode error: the data is
    // valid, just too long.
    EXPECT_EQ(response.error().kind, HttpErrorKind::body);
    EXPECT_EQ(response.error().url, url);
    EXPECT_EQ(response.error().to_string(),
              "error reading response body for url (" + url + "): the body is larger than 300000 bytes");
  }
}

TEST_F(DocumentCapTest, StreamedBodiesAreNotCapped) {
  server.answer("/file", document(small_cap + 1, false, false));
  HttpClient client(capped(small_cap));
  std::size_t received = 0;

  // The first member of the sink, the callback for the head, is left empty. The chunk callback
  // returns true to keep the transfer going.
  auto head = client.stream(qm::test::get(server.url("/file")),
                            BodySink{{}, [&](std::span<const char> chunk) {
                                       received += chunk.size();
                                       return true;
                                     }});

  ASSERT_TRUE(head.has_value()) << head.error().to_string();
  // This is the size that send() refuses with the same cap.
  EXPECT_EQ(received, small_cap + 1);
}

TEST_F(DocumentCapTest, GzipBombStopsAtTheDefaultCap) {
  // One and a half times the cap: with 64 MiB the body would decode to 96 MiB.
  const std::size_t decoded = default_document_cap + default_document_cap / 2;
  server.answer("/bomb", document(decoded, true, false));
  HttpClient client(capped(default_document_cap));
  const std::string url = server.url("/bomb");

  auto response = client.send(qm::test::get(url));

  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().to_string(),
            "error reading response body for url (" + url + "): the body is larger than 64 MiB");
  // A client built without options has the same cap, so the limit tested above is also the one
  // that applies by default.
  EXPECT_EQ(HttpClient().options().document_cap, default_document_cap);
}

}  // namespace
}  // namespace qm::net
