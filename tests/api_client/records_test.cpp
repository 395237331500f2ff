// The answer records read by the rules every community API answer is read by: which keys are
// required, which take defaults, and what the array forms need.
#include <gtest/gtest.h>

#include "api/staff/audit.hpp"
#include "api/content/comments.hpp"
#include "api/content/modpacks.hpp"
#include "api/content/news.hpp"
#include "api/content/servers.hpp"
#include "api/session/session.hpp"
#include "api/shop/shop.hpp"
#include "api/staff/users.hpp"
#include "api/staff/wallet.hpp"

namespace qm::test {
namespace {

// Returns the reader's error text, or "<read>" when the text was accepted, so a comparison that
// expected an error prints a recognisable value instead of reading an error that does not exist.
template <class T>
std::string failure(std::string_view text) {
  auto read = json::read<T>(text);
  return read ? std::string("<read>") : read.error().to_string();
}

// Compares only the beginning of the error text, which lets a test leave out the line and column
// or a long tail. With rfind, position 0 limits the search to the start of the text.
template <class T>
bool starts(std::string_view text, std::string_view start) {
  return failure<T>(text).rfind(start, 0) == 0;
}

// A well-formed id that the tests splice into their JSON texts, since the id fields reject
// anything that does not parse as a UUID.
const std::string uuid = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";

TEST(WalletAnswers, DefaultsApplyOnlyToAbsentKeys) {
  auto balance = json::read<api::UserBalance>(R"({"balance": 120})");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->coins, 0);
  EXPECT_EQ(balance->gems, 0);
  EXPECT_TRUE(balance->ledger.empty() && balance->orders.empty() && balance->entitlements.empty());
  // A record may also come as an array of its values in field order. Here the one value is
  // balance, and the values after it take their defaults.
  EXPECT_TRUE(json::read<api::UserBalance>("[120]"));
  // The column is counted after the closing brace, because a missing key is known only once the
  // object has ended.
  EXPECT_EQ(failure<api::UserBalance>("{}"), "missing field `balance` at line 1 column 2");
  // A default stands in for a key that is absent. A key that is present with null is read as null,
  // and a number cannot be null.
  EXPECT_TRUE(starts<api::UserBalance>(R"({"balance": 1, "coins": null})", "invalid type: null, expected "));
  EXPECT_TRUE(starts<api::UserBalance>(R"({"balance": 1, "balance": 2})", "duplicate field `balance`"));
  EXPECT_TRUE(starts<api::UserBalance>(R"({"balance": 1, "ledger": {}})", "invalid type: map, expected a sequence"));
  EXPECT_TRUE(starts<api::UserBalance>(R"({"balance": 1, "orders": null})", "invalid type: null, expected a sequence"));

  // The second value, currency, is absent and becomes "coins". A negative balance is accepted.
  auto adjusted = json::read<api::AdjustResult>("[-5]");
  ASSERT_TRUE(adjusted);
  EXPECT_EQ(adjusted->currency, "coins");
  EXPECT_EQ(json::read<api::AdjustResult>(R"({"balance": 5, "currency": "gems"})")->currency, "gems");
  // The message names the record's full size of 2, although the one-element array above was
  // enough.
  EXPECT_EQ(failure<api::AdjustResult>("[]"),
            "invalid length 0, expected struct AdjustResult with 2 elements at line 1 column 2");

  EXPECT_EQ(failure<api::GrantResult>("null"), "invalid type: null, expected struct GrantResult at line 1 column 4");
  // Unknown keys are skipped together with whatever is nested in them, and a line break after the
  // record is allowed.
  EXPECT_EQ(json::read<api::GrantResult>(R"({"accounts": 3, "extra": {"a": [1, {"b": null}]}})" "\n")->accounts, 3);
  // Arrays are less forgiving than objects: an extra value is an error where an extra key is not.
  EXPECT_TRUE(starts<api::GrantResult>("[3, 4]", "trailing characters"));
  EXPECT_TRUE(starts<api::GrantResult>("[3,]", "trailing comma"));
}

TEST(ShopRecords, FillTheirDefaultsAndRefuseTheirRequiredKeys) {
  // The negative price is deliberate input: the reader checks the number's type, not whether it
  // makes sense as a price. Currency and duration_days are left out to show their defaults.
  const std::string order = R"({"id":")" + uuid + R"(","product_name":"VIP","price":-10,"status":"paid","created_at":"t"})";
  auto read = json::read<api::Order>(order);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->currency, "coins");
  EXPECT_EQ(read->duration_days, std::nullopt);
  // Both id and price are missing here, and the error names id.
  EXPECT_TRUE(starts<api::Order>(R"({"product_name":"x","status":"s","created_at":"t"})", "missing field `id`"));
  // 2147483648 is one more than the largest 32-bit signed integer, so it is refused instead of
  // wrapping round to a negative number.
  EXPECT_TRUE(starts<api::Order>(
      R"({"id":")" + uuid + R"(","product_name":"x","price":1,"duration_days":2147483648,"status":"s","created_at":"t"})",
      "invalid value: integer `2147483648`, expected i32"));
  // A number written with a decimal point is a floating-point number to the reader, even when its
  // value is whole.
  EXPECT_TRUE(starts<api::Order>(R"({"id":")" + uuid + R"(","product_name":"x","price":10.0})",
                                 "invalid type: floating point `10.0`, expected i64"));
  // Eight of nine values are given. The ninth has no default in the array form, so the length is
  // an error.
  EXPECT_TRUE(starts<api::Order>("[\"" + uuid + R"(","x","coins",1,null,"s","t",null])",
                                 "invalid length 8, expected struct Order with 9 elements"));

  EXPECT_EQ(json::read<api::LedgerEntry>(R"({"id":1,"amount":2,"kind":"grant","created_at":"t"})")->note, "");
  // A null daily is accepted like an absent one, and on writing the key is left out altogether.
  auto balance = json::read<api::Balance>(R"({"balance":1,"daily":null})");
  ASSERT_TRUE(balance);
  EXPECT_EQ(json::to_json(*balance), R"({"balance":1,"coins":0,"gems":0})");
  // Once daily is an object, it is read by its own record's rules, and those require available.
  EXPECT_TRUE(starts<api::Balance>(R"({"balance":1,"daily":{"amount":5}})", "missing field `available`"));
  EXPECT_TRUE(starts<api::Entitlement>("[\"" + uuid + R"(","s","n",null,"t",null,null])",
                                       "invalid length 7, expected struct Entitlement with 8 elements"));

  // The three defaults differ in kind: the text "other" for category, 0 for sort and an empty list
  // for commands.
  auto product = json::read<api::Product>(R"({"id":")" + uuid + R"(","slug":"s","name":"n","active":true})");
  ASSERT_TRUE(product);
  EXPECT_EQ(product->category, "other");
  EXPECT_EQ(product->sort, 0);
  EXPECT_TRUE(product->commands.empty());
  // An absent commands key gives an empty list, but null is refused, so a sender has to leave the
  // key out or send an array.
  EXPECT_TRUE(starts<api::Product>(R"({"id":")" + uuid + R"(","slug":"s","name":"n","active":true,"commands":null})",
                                   "invalid type: null, expected a sequence"));
  // The array form needs its first 15 values; image_url and price have no default there.
  EXPECT_TRUE(json::read<api::Product>("[\"" + uuid + R"(","s","n","d",null,"c",5,null,false,null,null,null,null,0,true])"));
  // The expected count is the full 17 fields, not the 15 values that are enough.
  EXPECT_TRUE(starts<api::Product>("[\"" + uuid + R"(","s","n","d"])", "invalid length 4, expected struct Product with 17 elements"));

  // As with prices, a negative coin count is read without complaint. The point of the case is
  // price_label, which is empty when absent.
  EXPECT_EQ(json::read<api::CoinPack>(R"({"id":")" + uuid + R"(","tebex_package_id":"1","name":"n","coins":-100,"active":false})")
                ->price_label,
            "");
}

TEST(ContentRecords, ReadByTheirOwnRules) {
  // Five values reach as far as published_at. The remaining four of the nine, pinned and
  // comment_count among them, take their defaults.
  auto item = json::read<api::NewsItem>("[\"" + uuid + R"(","T","B",null,"2026-12-15T00:00:00Z"])");
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->pinned);
  EXPECT_EQ(item->comment_count, 0);
  // The array stops before the fourth value, image_url, which may be null but has to be present in
  // this form.
  EXPECT_TRUE(starts<api::NewsItem>("[\"" + uuid + R"(","T","B"])", "invalid length 3, expected struct NewsItem with 9 elements"));
  EXPECT_TRUE(starts<api::NewsItem>(R"({"id":"not-a-uuid","title":"T","body":"B","published_at":"p"})", "UUID parsing failed: "));
  // Title and published_at are both missing, and title is the one reported.
  EXPECT_TRUE(starts<api::NewsItem>(R"({"id":")" + uuid + R"(","body":"B"})", "missing field `title`"));
  // Two null fields are written differently: image_url stays in the output as null, while status
  // is left out.
  EXPECT_EQ(json::to_json(*json::read<api::NewsItem>(R"({"id":")" + uuid + R"(","title":"T","body":"B","published_at":"p","status":null})")),
            R"({"id":")" + uuid + R"(","title":"T","body":"B","image_url":null,"published_at":"p","pinned":false,"comment_count":0})");

  auto comment = json::read<api::Comment>(R"({"id":")" + uuid + R"(","news_id":")" + uuid +
                                          R"(","author_role":"Moderator","body":"b","created_at":"c","likes":3})");
  ASSERT_TRUE(comment);
  // Role names match by exact case, so "Moderator" falls back to player, the role without staff
  // rights. The unknown key likes is ignored.
  EXPECT_EQ(comment->author_role, api::Role::player);
  EXPECT_FALSE(comment->mine);
  // The fallback covers unknown strings only. A null role is not a string and fails the whole
  // record.
  EXPECT_TRUE(starts<api::Comment>(R"({"id":")" + uuid + R"(","news_id":")" + uuid +
                                   R"(","author_role":null,"body":"b","created_at":"c"})",
                                   "invalid type: null, expected a string"));

  EXPECT_TRUE(json::read<api::CommentPage>(R"({"comments": [], "total": 0})"));
  EXPECT_TRUE(starts<api::CommentPage>(R"({})", "missing field `total`"));
  // A fractional total is refused, not rounded.
  EXPECT_TRUE(starts<api::CommentPage>(R"({"total": 2.5, "comments": []})", "invalid type: floating point `2.5`"));

  // The staff form of a comment needs news_title as well, which the plain comment above is read
  // without.
  EXPECT_TRUE(starts<api::StaffComment>(R"({"id":")" + uuid + R"(","news_id":")" + uuid + R"(","author_id":")" + uuid +
                                        R"(","body":"b","created_at":"c"})",
                                        "missing field `news_title`"));
}

TEST(ServerRecords, CheckPortsAndNestedRecords) {
  // The valid beginning and the modpack part are kept apart so that each case below can put its
  // own port, or its own modpack, between them.
  const std::string head = R"({"slug":"main","name":"Main","address":"play.example",)";
  const std::string pinned = R"("modpack":{"slug":"pack","version":null})";
  auto server = json::read<api::GameServer>(head + R"("port":25565,)" + pinned + "}");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->description, "");
  EXPECT_TRUE(server->tags.empty());
  EXPECT_EQ(server->modpack.version, std::nullopt);
  // Ports are unsigned 16-bit numbers, so the largest is 65535. Both 70000 and the -1 below are
  // whole numbers outside that range and give "invalid value", while 25565.0 gives "invalid type".
  EXPECT_TRUE(starts<api::GameServer>(head + R"("port":70000,)" + pinned + "}",
                                      "invalid value: integer `70000`, expected u16"));
  EXPECT_TRUE(starts<api::GameServer>(head + R"("port":-1,)" + pinned + "}", "invalid value: integer `-1`, expected u16"));
  EXPECT_TRUE(starts<api::GameServer>(head + R"("port":25565.0,)" + pinned + "}", "invalid type: floating point"));
  // A null modpack and an absent one are both refused, with different messages: null has the wrong
  // type, and absence is a missing field.
  EXPECT_TRUE(starts<api::GameServer>(head + R"("port":1,"modpack":null})", "invalid type: null, expected struct PinnedModpack"));
  EXPECT_TRUE(starts<api::GameServer>(head + R"("port":1})", "missing field `modpack`"));
  // Two values are given but the message says 3. The third has a default and is filled in, so the
  // reader first fails at the value after it.
  EXPECT_TRUE(starts<api::GameServer>(R"(["s","n"])", "invalid length 3, expected struct GameServer with 12 elements"));
  // The nested status is checked too: 3000000000 is above the 32-bit limit of 2147483647, and that
  // fails the whole server record.
  EXPECT_TRUE(starts<api::GameServer>(
      head + R"("port":1,)" + pinned + R"(,"status":{"online":true,"players":3000000000,"max_players":1,"updated_at":"u"}})",
      "invalid value: integer `3000000000`, expected i32"));

  // The keys may come in any order, and an empty response is a valid one, unlike the null below.
  auto answer = json::read<api::RconAnswer>(R"({"response": "", "command": "list"})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->command, "list");
  EXPECT_TRUE(starts<api::RconAnswer>(R"({"command":"c","response":null})", "invalid type: null, expected a string"));
}

TEST(ModpackRecords, TakeTheirDefaultsAndArrayForms) {
  auto pack = json::read<api::Modpack>(R"({"slug":"s","name":"n"})");
  ASSERT_TRUE(pack);
  // A pack that says nothing about listed counts as listed. An explicit null is not taken as that
  // default and is an error.
  EXPECT_TRUE(pack->listed);
  EXPECT_EQ(json::to_json(*pack), R"({"slug":"s","name":"n","description":"","image_url":null,"listed":true,"latest":null})");
  EXPECT_TRUE(starts<api::Modpack>(R"({"slug":"s","name":"n","listed":null})", "invalid type: null, expected a boolean"));
  // Six of the seven values are enough, because the last one has a default.
  EXPECT_TRUE(json::read<api::Modpack>(R"(["s","n","d",null,false,null])"));
  // The array ends before image_url, which has no default in this form, although the object form
  // above does without it.
  EXPECT_TRUE(starts<api::Modpack>(R"(["s","n","d"])", "invalid length 3, expected struct Modpack with 7 elements"));
  EXPECT_TRUE(starts<api::ModpackVersion>(R"({"version":"1","minecraft_version":"1.21","loader":{"kind":"fabric"}})",
                                          "missing field `published_at`"));
  // A loader is read here from an array of one value. On writing it becomes an object again, with
  // the absent field left out and the spelling "neoForge" kept.
  auto loader = json::read<api::ModpackLoader>(R"(["neoForge"])");
  ASSERT_TRUE(loader);
  EXPECT_EQ(json::to_json(*loader), R"({"kind":"neoForge"})");
}

TEST(AuditRecords, HoldDetailsAsTheyCame) {
  // The two ids are the largest and smallest 64-bit signed integers, so a reader that went through
  // floating point would lose digits. The first entry is an object and the second an array, mixed
  // in one list.
  auto entries = json::read<std::vector<api::AuditEntry>>(
      R"([{"id":9223372036854775807,"action":"ban","created_at":"c","details":{"b":1,"a":[true],"b":2},"target":null},)"
      R"([-9223372036854775808,null,null,"grant","t",null,"10.0.0.1","c"]])");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  // The key b comes twice in the details: the last value, 2, wins and the keys come out sorted.
  // Repeats are an error only for a record's own fields.
  EXPECT_EQ(json::to_text((*entries)[0].details), R"({"a":[true],"b":2})");
  EXPECT_EQ((*entries)[0].target, std::nullopt);
  EXPECT_TRUE((*entries)[1].details.is_null());

  using Entries = std::vector<api::AuditEntry>;
  // Action is missing as well, but the error names id.
  EXPECT_TRUE(starts<Entries>(R"([{"created_at":"c"}])", "missing field `id`"));
  // One above the largest id accepted earlier, so it is an error and not a wrapped negative
  // number.
  EXPECT_TRUE(starts<Entries>(R"([{"id":9223372036854775808,"action":"a","created_at":"c"}])",
                              "invalid value: integer `9223372036854775808`, expected i64"));
  // The reader treats "-0" as a floating-point number, because an integer has no negative zero. It
  // therefore fails as a wrong type.
  EXPECT_TRUE(starts<Entries>(R"([{"id":-0,"action":"a","created_at":"c"}])", "invalid type: floating point"));
  // Five values are given and the message says 6: the sixth, details, has a default, and the
  // seventh does not.
  EXPECT_TRUE(starts<Entries>(R"([[1,null,null,"a","t"]])", "invalid length 6, expected struct AuditEntry with 8 elements"));
  // A repeated key is reported when it is met, before the missing action and created_at could be
  // noticed at the end of the object.
  EXPECT_TRUE(starts<Entries>(R"([{"id":1,"id":1}])", "duplicate field `id`"));
  EXPECT_TRUE(starts<Entries>(R"(["x"])", "invalid type: string \"x\", expected struct AuditEntry"));

  // The counters are signed, so -1 gets past the reader and the error is about the absent
  // registrations.
  EXPECT_TRUE(starts<api::Stats>(R"({"users_total":1,"banned_now":0,"active_7d":-1,"orders_30d":0,"coins_spent_30d":0})",
                                 "missing field `registrations`"));
}

TEST(AccountRecords, ReadRolesAndSessions) {
  // Only the exact lower-case names give a role above player. Other spellings, unknown names and
  // the empty string all become player without an error.
  for (auto [text, role] : std::vector<std::pair<std::string, api::Role>>{{"admin", api::Role::admin},
                                                                          {"moderator", api::Role::moderator},
                                                                          {"Admin", api::Role::player},
                                                                          {"owner", api::Role::player},
                                                                          {"", api::Role::player}}) {
    auto user = json::read<api::UserSummary>(R"({"platform_user_id":")" + uuid + R"(","email":"e","created_at":"c","role":")" +
                                             text + R"("})");
    ASSERT_TRUE(user) << text;
    EXPECT_EQ(user->role, role) << text;
  }
  // Null is refused here just as it is for a comment's author_role: the fallback to player applies
  // to strings.
  EXPECT_TRUE(starts<api::UserSummary>(R"({"platform_user_id":")" + uuid + R"(","email":"e","created_at":"c","role":null})",
                                       "invalid type: null, expected a string"));
  auto session = json::read<api::Session>(R"({"access_token":"a","expires_in":60,"refresh_token":"r","me":{"platform_user_id":")" +
                                          uuid + R"(","email":"e","created_at":"c","game_profile":null}})");
  ASSERT_TRUE(session);
  // The nested account leaves out its role and sends a null game_profile. The first becomes player
  // and the second an empty optional.
  EXPECT_EQ(session->me.role, api::Role::player);
  EXPECT_EQ(session->me.game_profile, std::nullopt);
  // A lifetime is unsigned, so -1 is refused on the spot, before the missing refresh_token and me
  // are looked at.
  EXPECT_TRUE(starts<api::Session>(R"({"access_token":"a","expires_in":-1})", "invalid value: integer `-1`, expected u64"));
}

}  // namespace
}  // namespace qm::test
