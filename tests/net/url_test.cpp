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

}  // namespace
