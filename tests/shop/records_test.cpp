// The wallet and catalogue records read from API answers and written back for the UI: defaults
// fill only absent keys, null only where a field may be none, integer widths, key order, the keys
// the writers leave out, and both the object and the array form.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "api/shop/shop.hpp"
#include "core/json/json.hpp"

namespace qm::test {
namespace {

// The reply the UI would get, or the reader's message with its position.
template <class T>
std::string reply_of(std::string_view answer) {
  // JSON text cannot begin with the letter r, so a refusal is never mistaken for a reply, and both
  // can share one string.
  auto read = json::read<T>(answer);
  return read ? json::to_json(*read) : "refused: " + read.error().to_string();
}

// One row of a table: the text handed to the reader and what reply_of must make of it.
struct Case {
  std::string answer;
  std::string reply;  // exact; a refusal is "refused: " and the start of the reader's message
};

// T does not appear in the parameters, so each caller has to name the record. The checks are
// EXPECT, so a failing row does not hide the rows after it.
template <class T>
void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto got = reply_of<T>(c.answer);
    // A refusal is compared only at its start, which lets rows leave out the position or the end
    // of a long message. A reply is compared whole, so the order of keys and any key too many or
    // too few count.
    if (c.reply.starts_with("refused: ")) {
      EXPECT_TRUE(got.starts_with(c.reply)) << c.answer << "\n  gave " << got;
    } else {
      EXPECT_EQ(got, c.reply) << c.answer;
    }
  }
}

// The form every accepted UUID is written back in. The quoted variant can be spliced into objects
// and arrays alike.
const std::string id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
const std::string q_id = "\"" + id + "\"";

// Three rules meet here: an absent currency becomes "coins", an absent nullable field becomes
// null, and the remaining fields must be present. The array form has no names, so there each of
// the nine values has to be given, nulls included.
TEST(OrderRecord, FillsCurrencyKeepsWidthsAndRefusesWhatItMust) {
  // Continues an object just after its id and leaves it open, so a row can append further keys. It
  // holds the required fields but no currency, which lets a row add one without causing a
  // duplicate.
  const std::string tail = R"(,"product_name":"VIP","price":-10,"status":"paid","created_at":"t")";
  // Shared by all rows that differ only in how the id is spelled, in unknown keys or in the array
  // form: they must all end in the same text.
  const std::string plain = R"({"id":)" + q_id + R"(,"product_name":"VIP","currency":"coins","price":-10,)"
                            R"("duration_days":null,"status":"paid","created_at":"t","delivered_at":null,"refunded_at":null})";
  // duration_days is 32 bits wide: 2147483647 passes and 2147483648 is refused. price is an i64
  // and takes no floating point, not even the whole number 10.0. The rows with a bad price also
  // lack status and created_at, yet the price is reported, because a wrong value stops the reader
  // before it looks for absent fields. A repeated key is refused even with an equal value. In the
  // array form eight values give a length error, while a tenth is reported as trailing characters.
  expect_cases<api::Order>({
      {R"({"id":)" + q_id + tail + "}", plain},
      // Any standard UUID form comes back in the 36-character lower-case form.
      {R"({"id":"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B")" + tail + "}", plain},
      {R"({"id":"{5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b}")" + tail + "}", plain},
      {R"({"id":"5a0c4b3e1f2d4e5f8a9b0c1d2e3f4a5b")" + tail + "}", plain},
      {R"({"x":{"nested":[1,{"y":null}]},"id":)" + q_id + tail + R"(,"z":"skipped"})", plain},
      {R"({"id":)" + q_id + tail + R"(,"currency":"gems","duration_days":-1,"delivered_at":"d"})",
       R"({"id":)" + q_id + R"(,"product_name":"VIP","currency":"gems","price":-10,"duration_days":-1,"status":"paid",)"
       R"("created_at":"t","delivered_at":"d","refunded_at":null})"},
      {R"({"id":)" + q_id + tail + R"(,"duration_days":2147483647})",
       R"({"id":)" + q_id + R"(,"product_name":"VIP","currency":"coins","price":-10,"duration_days":2147483647,)"
       R"("status":"paid","created_at":"t","delivered_at":null,"refunded_at":null})"},
      {R"({"id":)" + q_id + tail + R"(,"duration_days":2147483648})",
       "refused: invalid value: integer `2147483648`, expected i32 at line 1 column"},
      {R"({"id":)" + q_id + tail + R"(,"duration_days":-2147483649})",
       "refused: invalid value: integer `-2147483649`, expected i32"},
      {R"({"id":)" + q_id + R"(,"product_name":"x","price":10.0})", "refused: invalid type: floating point `10.0`, expected i64"},
      {R"({"id":)" + q_id + R"(,"product_name":"x","price":1e3})", "refused: invalid type: floating point `1000.0`, expected i64"},
      {R"({"id":)" + q_id + R"(,"product_name":"x","price":"5"})", "refused: invalid type: string \"5\", expected i64"},
      {R"({"product_name":"x","status":"s","created_at":"t"})", "refused: missing field `id`"},
      {R"({"id":)" + q_id + tail + R"(,"status":"paid"})", "refused: duplicate field `status`"},
      {R"({"id":)" + q_id + tail + R"(,"currency":null})", "refused: invalid type: null, expected a string"},
      {R"({"id":"not-a-uuid")" + tail + "}", "refused: UUID parsing failed: "},
      {"[" + q_id + R"(,"VIP","coins",-10,null,"paid","t",null,null])", plain},
      {"[" + q_id + R"(,"VIP","coins",-10,null,"paid","t",null])", "refused: invalid length 8, expected struct Order with 9 elements"},
      {"[" + q_id + R"(,"VIP","coins",-10,null,"paid","t",null,null,1])", "refused: trailing characters"},
      {R"("order")", "refused: invalid type: string \"order\", expected struct Order"},
  });
}

// order_id and note differ on purpose: order_id may be null and is then written as null, whereas
// note is a plain string that may be absent, becoming "", but may not be null.
TEST(LedgerEntryRecord, WritesAMissingNoteAsEmptyAndAMissingOrderAsNull) {
  // The amounts walk over the upper edge of i64: 9223372036854775807 is kept, one more is still
  // read as an integer but does not fit, and 2^64 has already turned into a floating point number,
  // so the message changes from invalid value to invalid type. The row with only id and kind lacks
  // amount and created_at, and the earlier field is named. Quotes and line breaks in a note are
  // escaped again on writing.
  expect_cases<api::LedgerEntry>({
      {R"({"id":57,"amount":-300,"kind":"purchase","created_at":"t","order_id":null})",
       R"({"id":57,"currency":"coins","amount":-300,"kind":"purchase","order_id":null,"note":"","created_at":"t"})"},
      {R"({"id":-1,"amount":9223372036854775807,"kind":"k","created_at":"t",)"
       R"("order_id":"{5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B}","note":"a\"b\n"})",
       R"({"id":-1,"currency":"coins","amount":9223372036854775807,"kind":"k","order_id":)" + q_id +
           R"(,"note":"a\"b\n","created_at":"t"})"},
      {R"({"id":1,"amount":9223372036854775808,"kind":"k","created_at":"t"})",
       "refused: invalid value: integer `9223372036854775808`, expected i64"},
      // Beyond the reader's 64-bit integers a number is no longer an integer at all.
      {R"({"id":1,"amount":18446744073709551616,"kind":"k","created_at":"t"})",
       "refused: invalid type: floating point `18446744073709552000.0`, expected i64"},
      {R"({"id":1,"amount":2,"kind":"k","created_at":"t","note":null})", "refused: invalid type: null, expected a string"},
      {R"({"id":1,"kind":"k"})", "refused: missing field `amount`"},
      {R"([1,"gems",2,"reward",null,"n","t"])",
       R"({"id":1,"currency":"gems","amount":2,"kind":"reward","order_id":null,"note":"n","created_at":"t"})"},
      // The note has a default, but created_at after it has none.
      {R"([1,"gems",2,"reward",null,"n"])", "refused: invalid length 6, expected struct LedgerEntry with 7 elements"},
  });
}

// Only balance is required. coins and gems fall back to 0, and daily, unlike the nullable fields
// of an order, is dropped from the reply when it is absent or null.
TEST(BalanceRecord, LeavesOutAnAbsentDailyAndRefusesAnIncompleteOne) {
  // "[120]" is accepted because every value after the first has a default, and "[]" fails on the
  // first. Daily is stricter as an array: next_at may be absent from the object, but [5,true] is
  // refused for its length. The row that starts with gems shows that the writer uses its own key
  // order and not that of the answer. null is accepted for daily but refused for coins, whose
  // default covers only an absent key.
  expect_cases<api::Balance>({
      {R"({"balance":120})", R"({"balance":120,"coins":0,"gems":0})"},
      {R"({"balance":120,"daily":null})", R"({"balance":120,"coins":0,"gems":0})"},
      {"[120]", R"({"balance":120,"coins":0,"gems":0})"},
      {R"([120,100,20,{"amount":5,"available":false,"next_at":"n"}])",
       R"({"balance":120,"coins":100,"gems":20,"daily":{"amount":5,"available":false,"next_at":"n"}})"},
      {R"({"gems":-2,"daily":{"available":true,"amount":5},"balance":1})",
       R"({"balance":1,"coins":0,"gems":-2,"daily":{"amount":5,"available":true,"next_at":null}})"},
      {R"({"balance":1,"daily":[5,true,null]})",
       R"({"balance":1,"coins":0,"gems":0,"daily":{"amount":5,"available":true,"next_at":null}})"},
      {R"({"balance":1,"daily":[5,true]})", "refused: invalid length 2, expected struct Daily with 3 elements"},
      {R"({"balance":1,"daily":{"amount":5}})", "refused: missing field `available`"},
      {R"({"balance":1,"daily":{"amount":5,"available":"yes"}})", "refused: invalid type: string \"yes\", expected a boolean"},
      {R"({"balance":1,"daily":5})", "refused: invalid type: integer `5`, expected struct Daily"},
      {R"({"coins":1,"gems":2})", "refused: missing field `balance`"},
      {R"({"balance":1,"coins":null})", "refused: invalid type: null, expected i64"},
      {"[]", "refused: invalid length 0, expected struct Balance with 4 elements"},
  });
}

// The two forms treat the nullable fields differently: an object may omit all four of them, an
// array must spell them out as null.
TEST(EntitlementRecord, NeedsAllEightValuesInTheArrayForm) {
  // Both the shortest object and the complete array below must produce this text, with the four
  // absent or null fields written as null.
  const std::string full = R"({"id":)" + q_id +
                           R"(,"product_slug":"vip","product_name":"VIP","group_key":null,"started_at":"s",)"
                           R"("expires_at":null,"ended_at":null,"end_reason":null})";
  // Seven values fail although the one left off, end_reason, could be null. started_at has no
  // fallback in either form, so an object without it is refused by name.
  expect_cases<api::Entitlement>({
      {R"({"id":)" + q_id + R"(,"product_slug":"vip","product_name":"VIP","started_at":"s"})", full},
      {"[" + q_id + R"(,"vip","VIP",null,"s",null,null,null])", full},
      {"[" + q_id + R"(,"vip","VIP",null,"s",null,null])",
       "refused: invalid length 7, expected struct Entitlement with 8 elements"},
      {R"({"id":)" + q_id + R"(,"product_slug":"vip","product_name":"VIP"})", "refused: missing field `started_at`"},
  });
}

// An absent list and an empty one give the same reply, so a reader of the reply cannot tell them
// apart. Each list is judged separately: one may be written while the other is left out.
TEST(ProductRecord, DefaultsOnlyAbsentKeysAndLeavesOutEmptyCommandLists) {
  // The four fields an object cannot do without. The closing brace is left to the rows, so each
  // can add the keys it is about.
  const std::string head = R"({"id":)" + q_id + R"(,"slug":"vip","name":"VIP","active":true)";
  // The reply to head alone, also left open: commands and revoke_commands are written after
  // active, so a row can append them here.
  const std::string bare = R"({"id":)" + q_id + R"(,"slug":"vip","name":"VIP","description":"","image_url":null,)"
                           R"("category":"other","price":null,"price_gems":null,"cosmetic":false,"duration_days":null,)"
                           R"("group_key":null,"stock":null,"per_user_limit":null,"sort":0,"active":true)";
  // null is fine for image_url, price and stock, but refused for description, category, commands
  // and sort, whose defaults stand only for an absent key. per_user_limit and sort are i32, price
  // is an i64 that takes no fraction. For arrays the length in the message is that of the values
  // given, and the 17 counts all fields, even though 15 are enough. With 14 the value for active
  // is lacking; with 4 the reader already stops at image_url, which has no default in this form.
  expect_cases<api::Product>({
      {head + "}", bare + "}"},
      {head + R"(,"commands":[],"revoke_commands":[]})", bare + "}"},
      {head + R"(,"commands":["give {nickname} a"]})", bare + R"(,"commands":["give {nickname} a"]})"},
      {head + R"(,"revoke_commands":["take"]})", bare + R"(,"revoke_commands":["take"]})"},
      {head + R"(,"image_url":null,"price":null,"stock":null})", bare + "}"},
      {head + R"(,"description":null})", "refused: invalid type: null, expected a string"},
      {head + R"(,"category":null})", "refused: invalid type: null, expected a string"},
      {head + R"(,"commands":null})", "refused: invalid type: null, expected a sequence"},
      {head + R"(,"sort":null})", "refused: invalid type: null, expected i32"},
      {head + R"(,"per_user_limit":2147483648})", "refused: invalid value: integer `2147483648`, expected i32"},
      {head + R"(,"sort":2147483648})", "refused: invalid value: integer `2147483648`, expected i32"},
      {head + R"(,"price":12.5})", "refused: invalid type: floating point `12.5`, expected i64"},
      {head + R"(,"name":"VIP"})", "refused: duplicate field `name`"},
      {R"({"id":)" + q_id + R"(,"slug":"vip","name":"VIP"})", "refused: missing field `active`"},
      // The first fifteen values, up to active, are enough; the command lists may be left off.
      {"[" + q_id + R"(,"vip","VIP","","x","kits",7,null,true,30,"rank",null,1,2,false])",
       R"({"id":)" + q_id + R"(,"slug":"vip","name":"VIP","description":"","image_url":"x","category":"kits",)"
       R"("price":7,"price_gems":null,"cosmetic":true,"duration_days":30,"group_key":"rank","stock":null,)"
       R"("per_user_limit":1,"sort":2,"active":false})"},
      {"[" + q_id + R"(,"vip","VIP","","x","c",7,null,true,30,"rank",null,1,2])",
       "refused: invalid length 14, expected struct Product with 17 elements"},
      {"[" + q_id + R"(,"vip","VIP","d"])", "refused: invalid length 4, expected struct Product with 17 elements"},
  });
}

// An empty price_label is still written, unlike the empty command lists of a product, so the reply
// has the same six keys for every pack.
TEST(CoinPackRecord, KeepsAllSixKeysAndAnEmptyLabel) {
  // price_label may be absent from an object, but an array needs all six values, as active comes
  // after it. The package id is a string even when it consists of digits: "6021" is read, the
  // number 6021 is refused and not converted. Negative coins pass, since the reader checks the
  // type and not the range. The euro sign is written as it came, without an escape.
  expect_cases<api::CoinPack>({
      {R"({"id":)" + q_id + R"(,"tebex_package_id":"6021","name":"Pile","coins":-100,"active":false})",
       R"({"id":)" + q_id + R"(,"tebex_package_id":"6021","name":"Pile","coins":-100,"price_label":"","active":false})"},
      {"[" + q_id + R"(,"6021","Pile",500,"€4.99",true])",
       R"({"id":)" + q_id + R"(,"tebex_package_id":"6021","name":"Pile","coins":500,"price_label":"€4.99","active":true})"},
      {"[" + q_id + R"(,"6021","Pile",500,"€4.99"])", "refused: invalid length 5, expected struct CoinPack with 6 elements"},
      {R"({"id":)" + q_id + R"(,"tebex_package_id":6021,"name":"Pile","coins":1,"active":true})",
       "refused: invalid type: integer `6021`, expected a string"},
  });
}

// Checks the field itself and not a reply, so the table here holds the bare messages without the
// "refused: " that reply_of adds.
TEST(CheckoutRecord, ReadsItsOneFieldFromEitherForm) {
  auto array = json::read<api::Checkout>(R"(["https://pay.example/c/1"])");
  // The value may be used only after a successful read, so a failure has to end the test here.
  ASSERT_TRUE(array);
  EXPECT_EQ(array->checkout_url, "https://pay.example/c/1");
  // The first two messages include the position: the lack of a value is noticed at the closing
  // bracket, column 2. An array with a second string is not a length error but trailing
  // characters, since reading stops after the one field.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"{}", "missing field `checkout_url` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct Checkout with 1 element at line 1 column 2"},
      {R"(["a","b"])", "trailing characters"},
      {R"("https://x")", "invalid type: string \"https://x\", expected struct Checkout"},
      {R"({"checkout_url":null})", "invalid type: null, expected a string"},
  };
  for (const auto& [answer, message] : refused) {
    auto read = json::read<api::Checkout>(answer);
    // A successful read has no error to print, so the test must stop before the next line asks for
    // it.
    ASSERT_FALSE(read) << answer;
    EXPECT_TRUE(read.error().to_string().starts_with(message)) << answer << "\n  gave " << read.error().to_string();
  }
}

}  // namespace
}  // namespace qm::test
