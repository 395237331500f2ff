/*
 * Parses URL texts with parse_url and checks what is made of the parts: same_origin compares two
 * of them, and origin_text writes one back as scheme, host and port. Both tests assert that
 * parsing succeeded before they use the result, so a parse failure shows up as itself and not as a
 * wrong comparison.
 */
#include <gtest/gtest.h>

#include "core/net/url.hpp"

namespace {

TEST(SameOrigin, CredentialsFollowOnlySchemeHostAndPortTogether) {
  struct Case {
    const char* from;
    const char* to;
    bool same;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
      {"https://Example.org/a", "https://example.org:443/b", true},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
      {"https://example.org:8443/a", "http://example.org:8443/a", false},
  };
  for (const auto& c : cases) {
    auto from = qm::net::parse_url(c.from);
    auto to = qm::net::parse_url(c.to);
    ASSERT_TRUE(from && to) << c.from << " " << c.to;
    EXPECT_EQ(qm::net::same_origin(*from, *to), c.same) << c.from << " -> " << c.to;
  }
}

TEST(ParseUrl, TellsTheHostFromUserInformationInFrontOfIt) {
  struct Case {
    const char* url;
    const char* host;
    bool user_info;
    const char* origin;
  };
  // In the first row "localhost:1" stands before the @ and is user information, so the host is
  // 127.0.0.2. An @ in the query or fragment does not count, as the localhost:8080 row shows.
  const Case cases[] = {
      {"http://localhost:1@127.0.0.2:8080/f/a.jar", "127.0.0.2", true, "http://127.0.0.2:8080"},
      {"https://user@cdn.example.net/a.jar", "cdn.example.net", true, "https://cdn.example.net:443"},
      {"https://:secret@cdn.example.net/a.jar", "cdn.example.net", true, "https://cdn.example.net:443"},
      {"http://127.0.0.1@localhost/a.jar", "localhost", true, "http://localhost:80"},
      {"http://localhost:8080/a.jar?from=x@y#z@w", "localhost", false, "http://localhost:8080"},
      {"https://CDN.example.net/a.jar", "cdn.example.net", false, "https://cdn.example.net:443"},
  };
  for (const auto& c : cases) {
    const auto parts = qm::net::parse_url(c.url);
    ASSERT_TRUE(parts.has_value()) << c.url << ": " << parts.error();
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->user_info, c.user_info) << c.url;
    // The origin text leaves user information out and spells the default port: 80 for http, 443
    // for https.
    EXPECT_EQ(qm::net::origin_text(*parts), c.origin) << c.url;
  }
}

}  // namespace
