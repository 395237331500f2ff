// staff_coin_packs and staff_save_coin_pack: one PUT without an identifier in the path, a body with
// "price_label" and "active" only when given (never null) and nothing trimmed, the reader's
// refusals before anything is sent, and the packs written back with all six keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/commands/staff/catalogue.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// One path serves both commands: GET lists the packs and PUT saves one.
const std::string packs = "/api/v1/admin/coin-packs";
// The id is in upper case and price_label is absent. In the reply the id is lower case and the
// label is "", so the commands must decode the pack to produce it.
const std::string pack_answer =
    R"({"id":"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B","tebex_package_id":"t1","name":"Pile","coins":500,"active":true})";
const std::string pack_reply = R"({"id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","tebex_package_id":"t1","name":"Pile",)"
                               R"("coins":500,"price_label":"","active":true})";

// Hands the fixture the staff catalogue commands, which the tests then run by name through call.
class CoinPacks : public ApiCommandTest {
 protected:
  CoinPacks() : ApiCommandTest(desktop::staff_catalogue_commands) {}
};

TEST_F(CoinPacks, SavingSendsOnlyTheKeysTheInputHolds) {
  struct Case {
    std::string input;
    std::string body;
  };
  // null counts as not given for the two optional keys, but "" and false are values and are sent.
  // An unknown key such as id is dropped. The array is read in the order package id, name, coins,
  // label, active, while the body has its keys in alphabetical order. Coins of 0 and -100 pass
  // unchanged.
  const std::vector<Case> cases{
      {R"({"tebex_package_id":"t1","name":"Pile","coins":500})",
       R"({"coins":500,"name":"Pile","tebex_package_id":"t1"})"},
      {R"({"tebex_package_id":"t1","name":"Pile","coins":500,"price_label":null,"active":null})",
       R"({"coins":500,"name":"Pile","tebex_package_id":"t1"})"},
      {R"({"id":"x","tebex_package_id":" t1 ","name":" Pile ","coins":-100,"price_label":"","active":false})",
       R"({"active":false,"coins":-100,"name":" Pile ","price_label":"","tebex_package_id":" t1 "})"},
      {R"(["t1","Pile",0,"€4.99",true])",
       R"({"active":true,"coins":0,"name":"Pile","price_label":"€4.99","tebex_package_id":"t1"})"},
  };
  // Every save gets the same answer, so the reply is the same for all rows and only the request
  // body shows what the input did.
  server.answer(packs, Answer::with_body(200, pack_answer));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_save_coin_pack", R"({"input":)" + cases[i].input + "}"), Reply(Ok{pack_reply}))
        << cases[i].input;
    const auto sent = server.requests_to(packs);
    // Requests add up over the loop, so row i must bring the total to i + 1. The ASSERT also keeps
    // back() from being called on an empty list.
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "PUT");
    EXPECT_EQ(sent.back().body, cases[i].body);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

TEST_F(CoinPacks, InputsThatCannotBeReadSendNothing) {
  // When several fields are absent the first in the record's order is named: {"coins":1} lacks two
  // and reports tebex_package_id. coins must be an integer within i64, so null, 2.5, "10" and
  // 9223372036854775808 are each refused. The last row has no input key at all and gets a message
  // about the command instead of a field.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"input":{"tebex_package_id":"t","name":"n"}})", "missing field `coins`"},
      {R"({"input":{"coins":1}})", "missing field `tebex_package_id`"},
      {R"({"input":{"tebex_package_id":"t","coins":1}})", "missing field `name`"},
      {R"({"input":{"tebex_package_id":"t","name":"n","coins":null}})", "invalid type: null"},
      {R"({"input":{"tebex_package_id":"t","name":"n","coins":2.5}})", "invalid type: floating point `2.5`"},
      {R"({"input":{"tebex_package_id":"t","name":"n","coins":"10"}})", R"(invalid type: string "10")"},
      {R"({"input":{"tebex_package_id":"t","name":"n","coins":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`"},
      {R"({"input":{"tebex_package_id":"t","name":"n","coins":1,"active":1}})", "invalid type: integer `1`"},
      {R"({"input":true})", "invalid type: boolean `true`, expected struct CoinPackInput"},
      {R"({})", "command staff_save_coin_pack missing required key input"},
  };
  for (const auto& [args, detail] : cases) {
    const std::string text = refusal_text(call("staff_save_coin_pack", args));
    const std::string start = "invalid args `input` for command `staff_save_coin_pack`: " + detail;
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(text.rfind(start, 0), 0u) << args << " -> " << text;
  }
  // Checked once after the loop, over all paths: a request from any of the rows would show here.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CoinPacks, TheListIsWrittenWithEveryKey) {
  // A 204 has no body and is read as null, which is not a list, so the command reports a decoding
  // error. An empty list has to come as "[]".
  server.answer(packs, Answer::with_body(204, ""));
  EXPECT_EQ(decode_message(call("staff_coin_packs")), "invalid type: null, expected a sequence");
  server.answer(packs, Answer::with_body(200, "[]"));
  EXPECT_EQ(call("staff_coin_packs"), Reply(Ok{"[]"}));
  // Mixes the object and the array form in one list: each element is read on its own, and both are
  // written as objects.
  server.answer(packs,
                Answer::with_body(
                    200, "[" + pack_answer + R"(,["00000000-0000-0000-0000-000000000001","t2","Heap",9,"€9",false]])"));
  EXPECT_EQ(call("staff_coin_packs"),
            Reply(Ok{"[" + pack_reply +
                     R"(,{"id":"00000000-0000-0000-0000-000000000001","tebex_package_id":"t2","name":"Heap","coins":9,)"
                     R"("price_label":"€9","active":false}])"}));
  // Covers the three calls above, the one whose answer could not be decoded included.
  for (const auto& request : server.requests_to(packs)) EXPECT_EQ(request.method, "GET");
}

}  // namespace
}  // namespace qm::test
