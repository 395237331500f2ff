// Records read from objects and from the array form, lists of records, and records written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"
#include "tests/json/records.hpp"

namespace qm::json::testing {
namespace {

// A key without a field has its whole value skipped, however deep, and reading resumes after it.
// `coins`, `gems` and `ledger` are absent and come out as 0, 0 and an empty list.
TEST(RecordObject, AbsentKeysTakeTheirDefaultsAndUnknownKeysAreSkipped) {
  auto balance = read<UserBalance>(R"({"balance": 120, "note": {"a": [1, {"b": null}]}})");
  ASSERT_TRUE(balance) << failure(balance);
  EXPECT_EQ(*balance, (UserBalance{120, 0, 0, {}}));

  auto adjust = read<AdjustResult>(R"({"balance": -5})");
  ASSERT_TRUE(adjust) << failure(adjust);
  EXPECT_EQ(*adjust, (AdjustResult{-5, "coins"}));

  auto gems = read<AdjustResult>(R"({"currency": "Gems!", "balance": 5})");
  ASSERT_TRUE(gems) << failure(gems);
  EXPECT_EQ(*gems, (AdjustResult{5, "Gems!"}));
}

// Keys alike in length and in their first, middle and last bytes, and keys close to them.
struct Lookalikes {
  int first = 0;
  int second = 0;
  int third = 0;
  int longer = 0;
  friend bool operator==(const Lookalikes&, const Lookalikes&) = default;
};
// The first two keys share length 5, a at the start, b in the middle and c at the end, so a lookup
// comparing just those would confuse them. Every field is defaulted, so one that was not matched
// stays 0.
constexpr auto describe(Tag<Lookalikes>) {
  return record<Lookalikes>("Lookalikes", defaulted("aXbYc", &Lookalikes::first),
                            defaulted("aZbWc", &Lookalikes::second), defaulted("a", &Lookalikes::third),
                            defaulted("aXbYcc", &Lookalikes::longer));
}

// Many keys, several of them prefixes or case variants of others.
struct Wide {
  // The expected value in the test fills these by position, so their order must match the numbers
  // 1 to 16 used there.
  int id, name, names, nam, Name, size, sized, s, x, xx, xxx, xyx, version, versio, kind, kinds;
  friend bool operator==(const Wide&, const Wide&) = default;
};
// Each field is required, so a key the lookup cannot find shows up as a missing field and not as a
// silent zero.
constexpr auto describe(Tag<Wide>) {
  return record<Wide>("Wide", required("id", &Wide::id), required("name", &Wide::name),
                      required("names", &Wide::names), required("nam", &Wide::nam), required("Name", &Wide::Name),
                      required("size", &Wide::size), required("sized", &Wide::sized), required("s", &Wide::s),
                      required("x", &Wide::x), required("xx", &Wide::xx), required("xxx", &Wide::xxx),
                      required("xyx", &Wide::xyx), required("version", &Wide::version),
                      required("versio", &Wide::versio), required("kind", &Wide::kind),
                      required("kinds", &Wide::kinds));
}

// Keys arrive in the reverse of declared order, each with its declared place as its value. `NAME`
// and `xy` match no field, so their zeros must not land anywhere.
TEST(FieldLookup, EveryFieldOfAWideRecordIsFoundInAnyOrder) {
  auto wide = read<Wide>(
      R"({"kinds": 16, "kind": 15, "versio": 14, "version": 13, "xyx": 12, "xxx": 11, "xx": 10, "x": 9, )"
      R"("s": 8, "sized": 7, "size": 6, "Name": 5, "nam": 4, "names": 3, "name": 2, "id": 1, "NAME": 0, "xy": 0})");
  ASSERT_TRUE(wide) << failure(wide);
  EXPECT_EQ(*wide, (Wide{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // `versio ` ends in a space and is skipped as unknown. That `versio` is missing is known only
  // when the object closes, at column 179.
  EXPECT_EQ(failure(read<Wide>(R"({"id": 1, "name": 2, "names": 3, "nam": 4, "Name": 5, "size": 6, "sized": 7,)"
                               R"( "s": 8, "x": 9, "xx": 10, "xxx": 11, "xyx": 12, "version": 13, "kind": 15,)"
                               R"( "kinds": 16, "versio ": 14})")),
            "missing field `versio` at line 1 column 179");
}

struct LookupCase {
  std::string text;
  Lookalikes read;
  friend void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.text; }
};

class FieldLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FieldLookup, FindsEachFieldByItsWholeKeyAndSkipsOtherKeys) {
  auto read_back = read<Lookalikes>(GetParam().text);
  ASSERT_TRUE(read_back) << failure(read_back);
  EXPECT_EQ(*read_back, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldLookup,
    ::testing::Values(LookupCase{R"({"aZbWc": 2, "aXbYc": 1, "a": 3, "aXbYcc": 4})", {1, 2, 3, 4}},
                      LookupCase{R"({"aQbQc": 9, "aXbY": 9, "XbYc": 9, "": 9, "b": 9, "aXbYc ": 9})", {}},
                      LookupCase{R"({"aXbYcc": 4, "aXbXc": 9, "a\u0058bYc": 1})", {1, 0, 0, 4}}));

TEST(RecordObject, KeysAreMatchedAfterTheirEscapesAreDecodedAndCaseCounts) {
  auto escaped = read<GrantResult>(R"({"acc\u006funts": 7})");
  ASSERT_TRUE(escaped) << failure(escaped);
  EXPECT_EQ(escaped->accounts, 7);
  EXPECT_EQ(failure(read<GrantResult>(R"({"Accounts": 7})")), "missing field `accounts` at line 1 column 15");
}

struct FailureCase {
  std::string text;
  std::string message;
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.message; }
};

class UserBalanceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UserBalanceFailure, NamesTheFaultAndItsPosition) {
  EXPECT_EQ(failure(read<UserBalance>(GetParam().text)), GetParam().message);
}

// Columns tell how much has been consumed when the error is raised. The repeated key ends at
// column 24, and a space before the colon moves that to 25. `null` is consumed before it is
// refused, giving its last character, 28, but an object in place of a list is refused before its
// brace at 26 is consumed, giving 25. Syntax errors name the unexpected character, such as the `]`
// at 50 after a comma.
INSTANTIATE_TEST_SUITE_P(
    Texts, UserBalanceFailure,
    ::testing::Values(
        FailureCase{"{}", "missing field `balance` at line 1 column 2"},
        FailureCase{R"({"balance": 1, "balance": 2})", "duplicate field `balance` at line 1 column 24"},
        // A repeat is refused before its value is looked at, even one that would not parse.
        FailureCase{R"({"balance": 1, "balance" : x})", "duplicate field `balance` at line 1 column 25"},
        FailureCase{R"({"balance": 1, "coins": null})",
                    "invalid type: null, expected i64 at line 1 column 28"},
        FailureCase{R"({"balance": 1, "ledger": {}})",
                    "invalid type: map, expected a sequence at line 1 column 25"},
        FailureCase{R"({"balance": 1, "ledger": [{"id": 1}]})", "missing field `amount` at line 1 column 35"},
        FailureCase{R"({"balance": 1, "ledger": [{"id": 1, "amount": 2},]})",
                    "trailing comma at line 1 column 50"},
        FailureCase{R"({"balance": 1, "ledger": [{"id": 1, "amount": 2} {}]})",
                    "expected `,` or `]` at line 1 column 50"},
        FailureCase{R"("balance")",
                    "invalid type: string \"balance\", expected struct UserBalance at line 1 column 9"},
        FailureCase{R"({"balance": 1} x)", "trailing characters at line 1 column 16"},
        FailureCase{R"({"balance": 1)", "EOF while parsing an object at line 1 column 13"}));

// The first text lacks both `id` and `action`; the one declared earlier is named, whatever else is
// missing.
TEST(RecordObject, FirstMissingRequiredFieldInDeclaredOrderIsNamed) {
  EXPECT_EQ(failure(read<AuditEntry>(R"({"created_at": "t"})")), "missing field `id` at line 1 column 19");
  EXPECT_EQ(failure(read<AuditEntry>(R"({"id": 1})")), "missing field `action` at line 1 column 9");
}

// For `details` null is a value and is held as such, while for `actor_id` and `target` it means
// none. A required string refuses it.
TEST(RecordObject, NullIsAbsentOnlyForOptionalFields) {
  auto entry = read<AuditEntry>(
      R"({"id": 1, "actor_id": null, "target": null, "details": null, "action": "ban", "created_at": "t"})");
  ASSERT_TRUE(entry) << failure(entry);
  EXPECT_FALSE(entry->actor_id);
  EXPECT_FALSE(entry->target);
  EXPECT_TRUE(entry->details.is_null());
  EXPECT_EQ(failure(read<AuditEntry>(R"({"id": 1, "action": null, "created_at": "t"})")),
            "invalid type: null, expected a string at line 1 column 24");
}

// Position replaces the key in the array form. `[120]` gives `balance` alone, and the three fields
// after it are filled in as for an object.
TEST(RecordArray, ValuesComeInDeclaredOrderAndTrailingDefaultsMayBeLeftOut) {
  auto balance = read<UserBalance>("[120]");
  ASSERT_TRUE(balance) << failure(balance);
  EXPECT_EQ(*balance, (UserBalance{120, 0, 0, {}}));
  auto adjust = read<AdjustResult>(" [-5] \n");
  ASSERT_TRUE(adjust) << failure(adjust);
  EXPECT_EQ(*adjust, (AdjustResult{-5, "coins"}));

  // Null holds the place of the absent `target`. The identifier is accepted in upper case and
  // printed in lower case, and `details` comes out with its keys sorted.
  auto entry = read<AuditEntry>(
      R"([9, "67E55044-10B1-426F-9247-BB680E5FE0C8", "mod", "ban", null, {"b": 1, "a": 2}, "10.0.0.1", "t"])");
  ASSERT_TRUE(entry) << failure(entry);
  EXPECT_EQ(entry->id, 9);
  EXPECT_EQ(entry->actor_id->to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  EXPECT_EQ(entry->ip, "10.0.0.1");
  EXPECT_EQ(to_text(entry->details), R"({"a":2,"b":1})");
}

// The length reported is the index of the first field with neither a value nor a default. The
// `AuditEntry` text gives five values: index 5, `details`, takes its default, but index 6, `ip`,
// has none, hence 6 and not 5.
TEST(RecordArray, ShortOrLongArraysFail) {
  EXPECT_EQ(failure(read<AdjustResult>("[]")),
            "invalid length 0, expected struct AdjustResult with 2 elements at line 1 column 2");
  EXPECT_EQ(failure(read<GrantResult>("[]")),
            "invalid length 0, expected struct GrantResult with 1 element at line 1 column 2");
  // details alone may be left out; the optional ip after it may not.
  EXPECT_EQ(failure(read<AuditEntry>(R"([1, null, null, "a", null])")),
            "invalid length 6, expected struct AuditEntry with 8 elements at line 1 column 26");
  // Once the last field is filled only `]` may follow, so the 4 at column 5 counts as trailing
  // characters and not as a wrong length.
  EXPECT_EQ(failure(read<GrantResult>("[3, 4]")), "trailing characters at line 1 column 5");
  EXPECT_EQ(failure(read<GrantResult>("[3,]")), "trailing comma at line 1 column 4");
  EXPECT_EQ(failure(read<GrantResult>("[3")), "EOF while parsing a list at line 1 column 2");
}

// It is the default, not being optional, that lets an array stop early. `image_url` needs its null
// while `status` may be left out, so two values are enough and one is not: index 1 is then
// unfilled.
TEST(RecordArray, AnOptionalWithADefaultMayEndTheArray) {
  auto tail = read<NewsTail>(R"(["t", null])");
  ASSERT_TRUE(tail) << failure(tail);
  EXPECT_EQ(*tail, (NewsTail{"t", std::nullopt, std::nullopt}));
  EXPECT_EQ(failure(read<NewsTail>(R"(["t"])")),
            "invalid length 1, expected struct NewsTail with 3 elements at line 1 column 5");
}

// Each element chooses its own form, so objects and arrays can be mixed in one list.
TEST(RecordList, ReadsEveryElementInOrder) {
  auto list = read<std::vector<GrantResult>>(R"([{"accounts": 1}, [2], {"accounts": 3}])");
  ASSERT_TRUE(list) << failure(list);
  EXPECT_EQ(*list, (std::vector<GrantResult>{{1}, {2}, {3}}));
  auto empty = read<std::vector<AuditEntry>>(" [ ] ");
  ASSERT_TRUE(empty) << failure(empty);
  EXPECT_TRUE(empty->empty());
}

class ListFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ListFailure, NamesTheFaultAndItsPosition) {
  EXPECT_EQ(failure(read<std::vector<AuditEntry>>(GetParam().text)), GetParam().message);
}

// `{}` is refused with nothing consumed, so its column is 0, while `null` is consumed and gives 4.
// The repeated `id` wins over the missing `action`, because a repeat is seen while the object is
// being read and a missing field only at its end.
INSTANTIATE_TEST_SUITE_P(
    Texts, ListFailure,
    ::testing::Values(FailureCase{"null", "invalid type: null, expected a sequence at line 1 column 4"},
                      FailureCase{"{}", "invalid type: map, expected a sequence at line 1 column 0"},
                      FailureCase{"[", "EOF while parsing a list at line 1 column 1"},
                      FailureCase{"[] a", "trailing characters at line 1 column 4"},
                      FailureCase{"", "EOF while parsing a value at line 1 column 0"},
                      FailureCase{"[5]",
                                  "invalid type: integer `5`, expected struct AuditEntry at line 1 column 2"},
                      FailureCase{"[{\"id\": 1, \"id\": 1}]", "duplicate field `id` at line 1 column 15"}));

// `read_null` has no text to point into, so its message carries no position; the same failure read
// from the text `null` adds line and column. `Unit` accepts null and refuses even an empty list.
TEST(RecordNull, AnAnswerWithoutBodyReadsAsNullWithoutPosition) {
  EXPECT_EQ(failure(read_null<UserBalance>()), "invalid type: null, expected struct UserBalance");
  EXPECT_EQ(failure(read_null<std::vector<AuditEntry>>()), "invalid type: null, expected a sequence");
  EXPECT_TRUE(read_null<Unit>());
  EXPECT_EQ(failure(read<GrantResult>("null")),
            "invalid type: null, expected struct GrantResult at line 1 column 4");
  EXPECT_EQ(failure(read<Unit>("[]")), "invalid type: sequence, expected unit at line 1 column 0");
}

// Optional fields without a value keep their keys and are written as null. The identifier is
// parsed from a braced upper-case form and written bare in lower case; quotes are escaped, `é` is
// not.
TEST(RecordWrite, KeysInDeclaredOrderAbsentOptionalsAsNullOrLeftOut) {
  AuditEntry entry;
  entry.id = -3;
  entry.actor_id = Uuid::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}").value();
  entry.action = "grant \"x\"";
  entry.details = Value(Array{Value(1), Value("é")});
  entry.created_at = "2024";
  EXPECT_EQ(to_json(entry),
            R"({"id":-3,"actor_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","actor_nickname":null,)"
            R"("action":"grant \"x\"","target":null,"details":[1,"é"],"ip":null,"created_at":"2024"})");

  EXPECT_EQ(to_json(NewsTail{"t", std::nullopt, std::nullopt}), R"({"title":"t","image_url":null})");
  EXPECT_EQ(to_json(NewsTail{"t", "i", "s"}), R"({"title":"t","image_url":"i","status":"s"})");
}

// The keys of a ledger entry sit six spaces in: one step each for the record, the list and the
// entry. An empty list stays on its key's line as `[]`.
TEST(RecordWrite, PrettyFormIndentsByTwoSpaces) {
  const UserBalance balance{7, 1, 2, {{1, -4}}};
  EXPECT_EQ(to_json(balance, Style::pretty),
            "{\n"
            "  \"balance\": 7,\n"
            "  \"coins\": 1,\n"
            "  \"gems\": 2,\n"
            "  \"ledger\": [\n"
            "    {\n"
            "      \"id\": 1,\n"
            "      \"amount\": -4\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(to_json(UserBalance{}, Style::pretty),
            "{\n  \"balance\": 0,\n  \"coins\": 0,\n  \"gems\": 0,\n  \"ledger\": []\n}");
}

TEST(RecordWrite, WrittenRecordsReadBackEqual) {
  // `size`, `slot` and `memory` hold the largest values of their types, so a detour through a
  // narrower or signed type of the same width would change them. 0.25 is exact in binary, which
  // lets `load` be compared for equality.
  const GameServer server{"play.example", 25565, 18446744073709551615ull, 255, 4294967295u, 0.25, true};
  for (Style style : {Style::compact, Style::pretty}) {
    auto back = read<GameServer>(to_json(server, style));
    ASSERT_TRUE(back) << failure(back);
    EXPECT_EQ(*back, server);
  }
}

}  // namespace
}  // namespace qm::json::testing
