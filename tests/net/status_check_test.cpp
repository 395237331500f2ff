// A document request refuses 4xx and 5xx answers, naming the address the caller asked for.
#include <gtest/gtest.h>

#include "core/net/http.hpp"

namespace qm::net {
namespace {

// The pairs 399/400 and 599/600 pin both edges of the refused range, 400 to 599 inclusive.
TEST(RequireSuccess, RefusesOnlyClientAndServerErrors) {
  struct Case {
    int status;
    bool refused;
  };
  const Case cases[] = {{200, false}, {204, false}, {304, false}, {399, false}, {400, true},
                        {404, true},  {499, true},  {500, true},  {599, true},  {600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Response response;
    response.status = c.status;
    // The response carries another address than the one asked for, as after a redirect, so the
    // error check below can tell which of the two is reported.
    response.url = "http://mirror/a.json";
    response.body = "body";

    auto checked = require_success(response, "http://asked/a.json");

    // The predicate and require_success must agree on each status in the table.
    EXPECT_EQ(is_error_status(c.status), c.refused);
    if (!c.refused) {
      ASSERT_TRUE(checked.has_value());
      EXPECT_EQ(checked->body, "body");
      // A passing result holds no error, so the checks below must not touch it.
      continue;
    }
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().kind, HttpErrorKind::status);
    EXPECT_EQ(checked.error().status, c.status);
    EXPECT_EQ(checked.error().url, "http://asked/a.json");
    if (c.status == 404) {
      EXPECT_EQ(checked.error().to_string(), "HTTP status client error (404 Not Found) for url (http://asked/a.json)");
    }
  }
}

}  // namespace
}  // namespace qm::net
