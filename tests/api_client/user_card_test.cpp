// The staff user card: the summary's keys beside the four lists in one object.
#include <gtest/gtest.h>

#include "api/staff/users.hpp"
#include "tests/support/api_fixture.hpp"

namespace qm::test {
namespace {

const std::string uuid = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
// A piece of an object without braces, so that the tests can place it before or after the lists or
// add keys to it. It leaves out the optional keys.
const std::string summary = R"("platform_user_id":")" + uuid + R"(","email":"e@x","created_at":"c")";
// Holds an unknown key, "extra", and leaves out "until" and "lifted_at", so that reading it also
// tests ignored and absent keys.
const std::string bans = R"("bans":[{"reason":"spam","created_at":"b","by_nickname":"mod","extra":{}}])";

json::Result<api::UserCard> card(const std::string& text) { return json::read<api::UserCard>(text); }

// Gives a fixed word for a card that was read, so a case that wrongly succeeds shows up as a
// failed comparison and not as access to an error that is not there.
std::string failure(const std::string& text) {
  auto read = card(text);
  return read ? "<read>" : read.error().to_string();
}

TEST(UserCardReader, TakesTheSummaryFromTheKeysBesideTheLists) {
  // The summary keys stand before the list, after it, and split around it. The reader must gather
  // them wherever they are.
  for (const std::string& text : {"{" + summary + "," + bans + "}", "{" + bans + "," + summary + "}",
                                  R"({"email":"e@x",)" + bans + R"(,"platform_user_id":")" + uuid +
                                      R"(","created_at":"c"})"}) {
    auto read = card(text);
    ASSERT_TRUE(read) << failure(text);
    EXPECT_EQ(read->summary.email, "e@x");
    // The text names no role, and an absent role is read as player.
    EXPECT_EQ(read->summary.role, api::Role::player);
    ASSERT_EQ(read->bans.size(), 1u);
    EXPECT_EQ(read->bans[0].by_nickname, "mod");
    EXPECT_EQ(read->bans[0].lifted_at, std::nullopt);
    // Lists missing from the text are read as empty. A list given as null is an error, as the next
    // test shows.
    EXPECT_TRUE(read->sessions.empty() && read->sign_ins.empty() && read->nicknames.empty());
  }
}

TEST(UserCardReader, RefusesMalformedCards) {
  struct Case {
    std::string text;
    std::string start;
  };
  // Duplicates are refused both among the lists and among the summary keys, although the two are
  // read into different parts of the card. A card with several required keys missing names
  // platform_user_id. Text after the closing brace is refused as well.
  const std::vector<Case> cases{
      {"{" + summary + R"(,"sessions":null})", "invalid type: null, expected a sequence"},
      {"{" + summary + "," + bans + "," + bans + "}", "duplicate field `bans`"},
      {"{" + summary + R"(,"email":"again"})", "duplicate field `email`"},
      {"[" + summary + "]", "invalid type: sequence, expected struct UserCard"},
      {R"({"email":"e"})", "missing field `platform_user_id`"},
      {"{" + summary + R"(,"bans":[{"created_at":"b"}]})", "missing field `reason`"},
      {"{" + summary + R"(,"sign_ins":[{"success":"yes","created_at":"c"}]})", "invalid type: string \"yes\", expected a boolean"},
      {"{" + summary + "} {}", "trailing characters"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.text).rfind(c.start, 0), 0u) << failure(c.text);
}

TEST(UserCardReader, ReportsAFaultyListBeforeAFaultySummary) {
  // Both values are wrong and the email comes first in the text, yet the error is about the list.
  // The summary keys are thus judged only after the lists have been read.
  EXPECT_EQ(failure(R"({"email":5,"bans":null})").rfind("invalid type: null, expected a sequence", 0), 0u);
}

TEST(UserCardReader, WritesTheSummaryKeysFirst) {
  // The input has the list first and two keys that must not come back. The output has a fixed
  // order whatever the input order was, writes absent values as null and absent lists as empty,
  // and drops what the card does not know.
  auto read = card("{" + bans + "," + summary + R"(,"matched_nickname":null,"unknown":[1,2]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(json::to_json(*read),
            R"({"platform_user_id":")" + uuid +
                R"(","email":"e@x","game_profile_id":null,"nickname":null,"role":"player","created_at":"c",)"
                R"("banned_until":null,"ban_reason":null,"sessions":[],"sign_ins":[],"nicknames":[],)"
                R"("bans":[{"reason":"spam","until":null,"created_at":"b","by_nickname":"mod","lifted_at":null,)"
                R"("lifted_by_nickname":null}]})");
}

class StaffUserRequest : public ApiTest {};

TEST_F(StaffUserRequest, DecodesTheCardAndRefusesEmptyAnswers) {
  sign_in();
  // The id is given in braces and capitals, while the server answers only at the path with the
  // plain lowercase form. The request succeeds only if the client writes the id in that form.
  const auto id = *json::Uuid::parse("{5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B}");
  server.answer("/api/v1/admin/users/" + uuid, Answer::with_body(200, "{" + summary + "," + bans + "}"));
  auto read = api::staff_user(*client, id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bans.size(), 1u);

  // An empty 204 counts as null, which is no card, so the caller gets an error instead of a card
  // with empty fields.
  server.answer("/api/v1/admin/users/" + uuid, Answer::with_body(204, ""));
  auto empty = api::staff_user(*client, id);
  EXPECT_EQ(api_error(empty).code, "decode");
  EXPECT_EQ(api_error(empty).message, "invalid type: null, expected struct UserCard");

  server.answer("/api/v1/admin/users/" + uuid, Answer::with_body(500, "oops"));
  EXPECT_EQ(api_error(api::staff_user(*client, id)).message, "HTTP 500 Internal Server Error");
}

}  // namespace
}  // namespace qm::test
