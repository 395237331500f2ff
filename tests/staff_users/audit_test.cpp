// staff_stats and staff_audit: the audit query (before first, negative kept, the clamp), the
// arguments refused before sending, and the records written back with "details" as it came.
#include <gtest/gtest.h>

#include "tests/staff_users/staff_fixture.hpp"

namespace qm::test {
namespace {

// The path is used both to set the canned answer and to pick out the recorded requests. It has no
// query part, because the tests compare the query string on its own.
const std::string audit_path = "/api/v1/admin/audit";
const std::string stats_path = "/api/v1/admin/stats";

// Holds just the three keys an entry can't do without. AFaultyEntryFailsThePage drops each of them
// in turn and gets a "missing field" message.
const std::string bare_entry = R"({"id":7,"action":"ban","created_at":"t"})";
// The same entry as the command writes it: the absent optional keys come back as explicit nulls,
// in a fixed order, and none is left out.
const std::string bare_entry_reply =
    R"({"id":7,"actor_id":null,"actor_nickname":null,"action":"ban","target":null,"details":null,"ip":null,)"
    R"("created_at":"t"})";

class Audit : public StaffTest {
 protected:
  // An empty list is the default answer, so tests about the query need no setup. Calling
  // server.answer again for the same path replaces it, as the later tests do.
  Audit() { server.answer(audit_path, Answer::with_body(200, "[]")); }
};

TEST_F(Audit, ShapesTheQuery) {
  struct Case {
    std::string args;
    std::string query;
  };
  // The limit is clamped to 1..100 and not refused: 0 becomes 1, and 4294967295, the largest
  // 32-bit unsigned value, becomes 100. A null "before" is dropped, but 0 is a real value and is
  // sent. "before" comes first in the query even when the arguments name it last, and both ends of
  // the signed 64-bit range pass unchanged.
  const std::vector<Case> cases{
      {R"({"limit":50})", "limit=50"},
      {R"({"before":null,"limit":50})", "limit=50"},
      {R"({"before":0,"limit":50})", "before=0&limit=50"},
      {R"({"before":-7,"limit":50})", "before=-7&limit=50"},
      {R"({"limit":20,"before":120})", "before=120&limit=20"},
      {R"({"before":9223372036854775807,"limit":1})", "before=9223372036854775807&limit=1"},
      {R"({"before":-9223372036854775808,"limit":1})", "before=-9223372036854775808&limit=1"},
      {R"({"limit":0})", "limit=1"},
      {R"({"limit":99})", "limit=99"},
      {R"({"limit":100})", "limit=100"},
      {R"({"limit":101})", "limit=100"},
      {R"({"limit":4294967295})", "limit=100"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_audit", cases[i].args), Reply(Ok{"[]"})) << cases[i].args;
    const auto sent = server.requests_to(audit_path);
    // Requests pile up across the loop, so case i must bring the total to i + 1. This is an ASSERT
    // because back() on an empty list would be undefined.
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().query, cases[i].query) << cases[i].args;
    EXPECT_EQ(sent.back().method, "GET");
  }
}

TEST_F(Audit, RefusesArgumentsItCannotReadBeforeSending) {
  // Reading the number comes before clamping it: 4294967296 is one past the 32-bit range and is
  // refused, although 4294967295 would be cut to 100. In the same way, 9223372036854775808 is one
  // past the largest signed 64-bit "before". A missing or null limit is refused as well, while a
  // missing "before" is fine.
  for (const std::string args : {R"({})", R"({"before":5})", R"({"limit":null})", R"({"limit":-1})", R"({"limit":2.5})",
                                 R"({"limit":4294967296})", R"({"limit":"50"})", R"({"before":1.5,"limit":1})",
                                 R"({"before":9223372036854775808,"limit":1})", R"({"before":"3","limit":1})"}) {
    EXPECT_TRUE(std::holds_alternative<Refusal>(call("staff_audit", args))) << args;
  }
  // Checks the requests to every path, not just the audit one, so no refused call may cause any
  // traffic.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Audit, WritesEveryKeyInOrder) {
  // The second entry has its keys in reverse, an unknown key, and an upper-case UUID in braces.
  // The reply must restore the order, drop the unknown key and write the UUID in lower case
  // without braces. The third entry spells out its nulls and must look just like one that leaves
  // those keys out.
  server.answer(audit_path,
                Answer::with_body(200, "[" + bare_entry + R"(,{"created_at":"t2","ip":"::1","details":{"n":1},)"
                                                          R"("target":"user:x","action":"role","actor_nickname":"Mod",)"
                                                          R"("actor_id":"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}","id":-3,)"
                                                          R"("unknown":true},)"
                                                          R"({"id":8,"actor_id":null,"actor_nickname":null,"action":"a",)"
                                                          R"("target":null,"details":null,"ip":null,"created_at":"t"}])"));
  EXPECT_EQ(call("staff_audit", R"({"limit":50})"),
            Reply(Ok{"[" + bare_entry_reply +
                     R"(,{"id":-3,"actor_id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","actor_nickname":"Mod",)"
                     R"("action":"role","target":"user:x","details":{"n":1},"ip":"::1","created_at":"t2"},)"
                     R"({"id":8,"actor_id":null,"actor_nickname":null,"action":"a","target":null,"details":null,)"
                     R"("ip":null,"created_at":"t"}])"}));
}

TEST_F(Audit, DetailsOfEveryKindComeBackAsTheSameValue) {
  struct Case {
    std::string details;
    std::string written;
  };
  const std::vector<Case> cases{
      {R"({"b":[1,{"z":null,"a":"x"}],"a":true,"b":2})", R"({"a":true,"b":2})"},
      {R"({ "z" : { "y" : 1 , "x" : [ ] } })", R"({"z":{"x":[],"y":1}})"},
      {R"({})", R"({})"},
      {R"([3, "a", null, {"k":"v"}, [], -1])", R"([3,"a",null,{"k":"v"},[],-1])"},
      {R"("a \"quoted\" \u00e9 text")", R"("a \"quoted\" é text")"},
      {"42", "42"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.5", "2.5"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    // The details text is spliced in as it stands, so each case must be a complete JSON value.
    server.answer(audit_path, Answer::with_body(200, R"([{"id":1,"action":"a","created_at":"t","details":)" +
                                                         c.details + "}]"));
    EXPECT_EQ(call("staff_audit", R"({"limit":1})"),
              Reply(Ok{R"([{"id":1,"actor_id":null,"actor_nickname":null,"action":"a","target":null,"details":)" +
                       c.written + R"(,"ip":null,"created_at":"t"}])"}))
        << c.details;
  }
}

TEST_F(Audit, AFaultyEntryFailsThePage) {
  struct Case {
    std::string entry;
    std::string message;
  };
  // An integer outside the signed 64-bit range is an "invalid value", while 1.5 is an "invalid
  // type". An explicit null doesn't count as a missing field: "action" then fails on its type.
  const std::vector<Case> cases{
      {R"({"action":"a","created_at":"t"})", "missing field `id`"},
      {R"({"id":1,"created_at":"t"})", "missing field `action`"},
      {R"({"id":1,"action":"a"})", "missing field `created_at`"},
      {R"({"id":1.5,"action":"a","created_at":"t"})", "invalid type: floating point `1.5`"},
      {R"({"id":9223372036854775808,"action":"a","created_at":"t"})", "invalid value: integer `9223372036854775808`"},
      {R"({"id":1,"id":2,"action":"a","created_at":"t"})", "duplicate field `id`"},
      {R"({"id":1,"action":"a","created_at":"t","actor_id":"nobody"})", "UUID parsing failed"},
      {R"({"id":1,"action":null,"created_at":"t"})", "invalid type: null, expected a string"},
      {"7", "invalid type: integer `7`, expected struct AuditEntry"},
  };
  for (const auto& c : cases) {
    // A good entry goes first, so the failure shows that entries already read are not returned as
    // a partial page.
    server.answer(audit_path, Answer::with_body(200, "[" + bare_entry + "," + c.entry + "]"));
    const std::string message = decode_message(call("staff_audit", R"({"limit":2})"));
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // message may vary without failing the case.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.entry << "\n" << message;
  }
}

// Sets no default answer, so each test has to give one before it calls the command.
class Stats : public StaffTest {};

TEST_F(Stats, WritesTheFiguresInOrder) {
  // Keys are reversed in the record and in the first registration, with unknown keys at both
  // levels. Counters may be negative and may reach the signed 64-bit maximum.
  server.answer(stats_path,
                Answer::with_body(200, R"({"registrations":[{"count":3,"day":"2026-05-01","extra":"x"},)"
                                       R"({"day":"2026-05-02","count":0}],"coins_spent_30d":-12,"orders_30d":0,)"
                                       R"("active_7d":9223372036854775807,"banned_now":-1,"users_total":12,"new":1})"));
  EXPECT_EQ(call("staff_stats"),
            Reply(Ok{R"({"users_total":12,"banned_now":-1,"active_7d":9223372036854775807,"orders_30d":0,)"
                     R"("coins_spent_30d":-12,"registrations":[{"day":"2026-05-01","count":3},)"
                     R"({"day":"2026-05-02","count":0}]})"}));
  // Checked before the second call, while a single stats request has been made.
  EXPECT_EQ(only_request("/admin/stats").method, "GET");

  server.answer(stats_path, Answer::with_body(200, R"({"users_total":0,"banned_now":0,"active_7d":0,"orders_30d":0,)"
                                                   R"("coins_spent_30d":0,"registrations":[]})"));
  EXPECT_EQ(call("staff_stats"), Reply(Ok{R"({"users_total":0,"banned_now":0,"active_7d":0,"orders_30d":0,)"
                                          R"("coins_spent_30d":0,"registrations":[]})"}));
}

TEST_F(Stats, AnswersThatBreakTheRecordFail) {
  // All five counters with valid values, so the cases built on it can fail only through
  // "registrations".
  const std::string counters = R"("users_total":1,"banned_now":0,"active_7d":0,"orders_30d":0,"coins_spent_30d":0)";
  struct Case {
    std::string body;
    std::string message;
  };
  // 1e3 is a whole number but is written as floating point, so it is refused as a count. An empty
  // array is read as a record with no elements, hence "invalid length 0" and not a type error.
  const std::vector<Case> cases{
      {"{" + counters + "}", "missing field `registrations`"},
      {R"({"users_total":1.5,"banned_now":0,"active_7d":0,"orders_30d":0,"coins_spent_30d":0,"registrations":[]})",
       "invalid type: floating point `1.5`"},
      {"{" + counters + R"(,"registrations":null})", "invalid type: null, expected a sequence"},
      {"{" + counters + R"(,"registrations":[{"day":"d"}]})", "missing field `count`"},
      {"{" + counters + R"(,"registrations":[{"day":"d","count":1e3}]})", "invalid type: floating point"},
      {"[]", "invalid length 0, expected struct Stats"},
  };
  for (const auto& c : cases) {
    server.answer(stats_path, Answer::with_body(200, c.body));
    const std::string message = decode_message(call("staff_stats"));
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.body << "\n" << message;
  }
}

}  // namespace
}  // namespace qm::test
