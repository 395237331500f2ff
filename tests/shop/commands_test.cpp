// The shop commands through the dispatcher against the fake community API: which requests carry
// the session, the ledger's paging query, the purchase body, the top-up's payment page rule, and
// how refusals and failures reach the UI.
#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/session/session.hpp"
#include "api/shop/shop.hpp"
#include "desktop/commands/shop/shop.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// The canonical form, lower case with hyphens. Requests must carry exactly this text, whichever
// form the UI passed.
const std::string pack_id = "7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
// The server's order differs from order_reply on purpose: its id is in upper case, it has no
// currency and it holds a field the launcher does not know. The reply has the id in lower case,
// "coins" as the currency, null for the absent fields and no shipping.
const std::string order_json = R"({"id":"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B","product_name":"VIP","price":300,)"
                               R"("status":"paid","created_at":"2026-03-01T10:00:00Z","shipping":{"x":1}})";
const std::string order_reply = R"({"id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","product_name":"VIP","currency":"coins",)"
                                R"("price":300,"duration_days":null,"status":"paid","created_at":"2026-03-01T10:00:00Z",)"
                                R"("delivered_at":null,"refunded_at":null})";

// Stands in for the system's browser: records each address and fails when told to.
class RecordingOpener {
 public:
  // The closure points back to this object, so the opener has to outlive whoever holds the
  // function. The address is recorded before the failure is looked at, so an attempt that fails is
  // still listed by opened().
  desktop::BrowserOpener function() {
    return [this](std::string_view url) -> std::expected<void, platform::OpenError> {
      std::lock_guard lock(mutex_);
      opened_.emplace_back(url);
      if (failure_) return std::unexpected(platform::OpenError{*failure_});
      return {};
    };
  }
  // Stays in force for later calls, as nothing resets it.
  void fail_with(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::optional<std::string> failure_;
};

class ShopCommands : public ApiCommandTest {
 protected:
  // This runs in the constructor's body, when opener is already built, so the factory can use it
  // whether serve calls it at once or later.
  ShopCommands() {
    serve([this](const std::shared_ptr<desktop::AppState>& app) {
      return desktop::shop_commands(app, opener.function());
    }, data_dir());
  }

  RecordingOpener opener;
};

// Both commands run once signed out and once signed in, which makes two requests for each path.
// The replies have to be equal, and neither request may carry a token.
TEST_F(ShopCommands, TheCatalogueIsPublicAndCarriesNoSessionHeadersEvenWhileSignedIn) {
  server.answer("/api/v1/shop/products",
                Answer::with_body(200, R"([{"id":")" + pack_id + R"(","slug":"vip","name":"VIP","active":true,"commands":["c"]}])"));
  server.answer("/api/v1/shop/coin-packs", Answer::with_body(200, "[]"));
  // Shows the defaults for a sparse product: an empty description, category "other", sort 0,
  // cosmetic false, and null for prices, limits and the rest.
  const Reply products(Ok{R"([{"id":")" + pack_id + R"(","slug":"vip","name":"VIP","description":"","image_url":null,)"
                          R"("category":"other","price":null,"price_gems":null,"cosmetic":false,"duration_days":null,)"
                          R"("group_key":null,"stock":null,"per_user_limit":null,"sort":0,"active":true,"commands":["c"]}])"});

  EXPECT_EQ(call("shop_products"), products);
  EXPECT_EQ(call("shop_coin_packs"), Reply(Ok{"[]"}));
  sign_in_recently();
  EXPECT_EQ(call("shop_products"), products);
  EXPECT_EQ(call("shop_coin_packs"), Reply(Ok{"[]"}));

  for (const std::string path : {"/api/v1/shop/products", "/api/v1/shop/coin-packs"}) {
    const auto sent = server.requests_to(path);
    ASSERT_EQ(sent.size(), 2u) << path;
    for (const auto& request : sent) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_EQ(request.header("Authorization"), std::nullopt) << path;
      EXPECT_EQ(request.header("X-Reauth-Token"), std::nullopt) << path;
    }
  }
  // A public read is not refreshed on a refused token: the server's answer is final.
  server.answer("/api/v1/shop/products", Answer::with_body(401, unauthorized_answer));
  // The session from above is still there, so a refresh would have been possible; the empty list
  // of refresh requests shows that none was tried.
  EXPECT_EQ(call("shop_products"), Reply(CommandError{"unauthorized", "token expired"}));
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

// One row of the table below. The path leaves out the "/api/v1" prefix and the query its question
// mark; answer is what the server sends, reply what the UI gets.
struct SignedInCase {
  std::string command;
  std::string args;
  std::string method;
  std::string path;
  std::string query;
  std::string body;
  std::string answer;
  std::string reply;
};

TEST_F(ShopCommands, SignedInCallsCarryTheAccessAndReauthenticationTokens) {
  // The replies also show how gaps are filled. A balance of 15 without coins or gems gets 0 for
  // both, and a null daily is dropped, but a daily without next_at gets a null one. Ledger rows
  // without a currency count as coins.
  const std::vector<SignedInCase> cases = {
      {"shop_balance", "{}", "GET", "/profiles/me/balance", "", "",
       R"({"balance":5,"coins":5,"gems":1,"daily":{"amount":10,"available":true}})",
       R"({"balance":5,"coins":5,"gems":1,"daily":{"amount":10,"available":true,"next_at":null}})"},
      {"shop_claim_daily", "{}", "POST", "/profiles/me/daily", "", "", R"({"balance":15,"daily":null})",
       R"({"balance":15,"coins":0,"gems":0})"},
      {"shop_entitlements", "{}", "GET", "/profiles/me/entitlements", "", "", "[]", "[]"},
      {"shop_orders", "{}", "GET", "/profiles/me/orders", "", "", "[" + order_json + "," + order_json + "]",
       "[" + order_reply + "," + order_reply + "]"},
      {"shop_ledger", R"({"before":57,"limit":20})", "GET", "/profiles/me/ledger", "before=57&limit=20", "",
       R"([{"id":56,"amount":-300,"kind":"purchase","created_at":"b"},{"id":55,"amount":10,"kind":"reward","created_at":"a"}])",
       R"([{"id":56,"currency":"coins","amount":-300,"kind":"purchase","order_id":null,"note":"","created_at":"b"},)"
       R"({"id":55,"currency":"coins","amount":10,"kind":"reward","order_id":null,"note":"","created_at":"a"}])"},
      {"shop_buy", R"({"product":"vip","currency":"gems"})", "POST", "/shop/orders", "",
       R"({"currency":"gems","product":"vip"})", order_json, order_reply},
  };
  sign_in_recently();
  for (const auto& c : cases) {
    server.answer("/api/v1" + c.path, Answer::with_body(200, c.answer));
    EXPECT_EQ(call(c.command, c.args), Reply(Ok{c.reply})) << c.command;
    // The rows all use different paths, so requests of earlier rows cannot be mistaken for this
    // one.
    const auto sent = only_request(c.path);
    EXPECT_EQ(sent.method, c.method) << c.command;
    EXPECT_EQ(sent.query, c.query) << c.command;
    EXPECT_EQ(sent.body, c.body) << c.command;
    EXPECT_EQ(sent.header("Authorization"), "Bearer access-1") << c.command;
    EXPECT_EQ(sent.header("X-Reauth-Token"), "reauth-1") << c.command;
  }

  // An expired re-authentication is no longer sent; the access token still is.
  clock.advance(std::chrono::hours(2));
  sign_in("access-2", "refresh-2");
  EXPECT_EQ(call("shop_entitlements"), Reply(Ok{"[]"}));
  // The first of the two requests comes from the table above, the second from the call just made,
  // so index 1 is the one to look at.
  const auto later = server.requests_to("/api/v1/profiles/me/entitlements");
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[1].header("Authorization"), "Bearer access-2");
  EXPECT_EQ(later[1].header("X-Reauth-Token"), std::nullopt);
}

// No sign_in here. The arguments are well formed, down to a valid pack id, so signed_out can come
// only from the missing session, and the command has to notice it before it sends anything.
TEST_F(ShopCommands, SignedInCommandsWithoutASessionSendNothing) {
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"shop_balance", "{}"},
      {"shop_claim_daily", "{}"},
      {"shop_entitlements", "{}"},
      {"shop_orders", "{}"},
      {"shop_ledger", R"({"limit":20})"},
      {"shop_buy", R"({"product":"vip"})"},
      {"shop_topup", R"({"packId":")" + pack_id + R"("})"},
  };
  for (const auto& [command, args] : calls)
    EXPECT_EQ(call(command, args), Reply(CommandError{"signed_out", "not signed in"})) << command;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(opener.opened().empty());
}

// A limit outside the range is moved to the nearest end and not refused: 0 goes out as 1, while
// 101 and the largest u32, 4294967295, go out as 100. The key before is passed on unchanged, even
// 0, negative values and the smallest i64; null leaves it out of the query.
TEST_F(ShopCommands, TheLedgerPageIsOneToAHundredAndThePagingKeyGoesOutInDecimal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"limit":0})", "limit=1"},
      {R"({"limit":1})", "limit=1"},
      {R"({"limit":100})", "limit=100"},
      {R"({"limit":101})", "limit=100"},
      {R"({"limit":4294967295})", "limit=100"},
      {R"({"before":57,"limit":20})", "before=57&limit=20"},
      {R"({"before":null,"limit":20})", "limit=20"},
      {R"({"before":-3,"limit":20})", "before=-3&limit=20"},
      {R"({"before":0,"limit":0})", "before=0&limit=1"},
      {R"({"before":-9223372036854775808,"limit":7})", "before=-9223372036854775808&limit=7"},
  };
  sign_in();
  server.answer("/api/v1/profiles/me/ledger", Answer::with_body(200, "[]"));
  for (const auto& [args, query] : cases) {
    EXPECT_EQ(call("shop_ledger", args), Reply(Ok{"[]"})) << args;
    // The server keeps the requests of all rows, so the last one belongs to this row. The count
    // after the loop then proves that every call made exactly one request.
    const auto sent = server.requests_to("/api/v1/profiles/me/ledger");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().query, query) << args;
  }
  EXPECT_EQ(server.requests_to("/api/v1/profiles/me/ledger").size(), cases.size());
}

// Clamping applies only to numbers that fit the type. 4294967295 is accepted above, but
// 4294967296, one more than a u32 holds, is refused here, as are negative limits, fractions and
// numbers in quotes.
TEST_F(ShopCommands, TheShellRefusesLedgerArgumentsThatDoNotFitBeforeAnyRequest) {
  const std::string limit = "invalid args `limit` for command `shop_ledger`: ";
  const std::string before = "invalid args `before` for command `shop_ledger`: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", limit + "command shop_ledger missing required key limit"},
      {R"({"before":5})", limit + "command shop_ledger missing required key limit"},
      {R"({"limit":-1})", limit + "invalid value: integer `-1`, expected u32"},
      {R"({"limit":4294967296})", limit + "invalid value: integer `4294967296`, expected u32"},
      {R"({"limit":null})", limit + "invalid type: null, expected u32"},
      {R"({"limit":2.5})", limit + "invalid type: floating point `2.5`, expected u32"},
      {R"({"limit":"20"})", limit + "invalid type: string \"20\", expected u32"},
      {R"({"before":1.5,"limit":20})", before + "invalid type: floating point `1.5`, expected i64"},
      {R"({"before":"57","limit":20})", before + "invalid type: string \"57\", expected i64"},
  };
  // With a session in place, a missing sign-in cannot be the reason why no request goes out.
  sign_in();
  for (const auto& [args, refusal] : cases) {
    const auto answer = call("shop_ledger", args);
    ASSERT_TRUE(std::holds_alternative<Refusal>(answer)) << args;
    // Compares only the start, so a refusal may go on after the expected text.
    EXPECT_TRUE(std::get<Refusal>(answer).text.starts_with(refusal)) << args << "\n  gave " << std::get<Refusal>(answer).text;
  }
  // One more than the largest i64. Only the kind of answer is checked here, not its wording.
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("shop_ledger", R"({"before":9223372036854775808,"limit":20})")));
  EXPECT_TRUE(server.requests().empty());
}

// The match is exact, with no trimming and no change of case. A string that does not match is left
// out of the body and the order still goes out, whereas a currency of another type, such as 5, is
// refused. The body's keys are compared in the order currency, product.
TEST_F(ShopCommands, APurchaseNamesACurrencyOnlyWhenItIsExactlyCoinsOrGems) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"product":"vip","currency":"gems"})", R"({"currency":"gems","product":"vip"})"},
      {R"({"product":"vip","currency":"coins"})", R"({"currency":"coins","product":"vip"})"},
      {R"({"product":"vip","currency":"Gems"})", R"({"product":"vip"})"},
      {R"({"product":"vip","currency":"Coins"})", R"({"product":"vip"})"},
      {R"({"product":"vip","currency":"usd"})", R"({"product":"vip"})"},
      {R"({"product":"vip","currency":" gems"})", R"({"product":"vip"})"},
      {R"({"product":"vip","currency":""})", R"({"product":"vip"})"},
      {R"({"product":"vip","currency":null})", R"({"product":"vip"})"},
      {R"({"product":"vip"})", R"({"product":"vip"})"},
      // The slug goes out as typed.
      {R"({"product":" VIP rank\n","currency":"gems"})", R"({"currency":"gems","product":" VIP rank\n"})"},
  };
  sign_in();
  server.answer("/api/v1/shop/orders", Answer::with_body(200, order_json));
  for (const auto& [args, body] : cases) {
    EXPECT_EQ(call("shop_buy", args), Reply(Ok{order_reply})) << args;
    const auto sent = server.requests_to("/api/v1/shop/orders");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().body, body) << args;
    EXPECT_EQ(sent.back().header("Content-Type"), "application/json") << args;
  }
  EXPECT_EQ(server.requests_to("/api/v1/shop/orders").size(), cases.size());

  EXPECT_EQ(call("shop_buy", R"({"currency":"gems"})"),
            Reply(Refusal{"invalid args `product` for command `shop_buy`: command shop_buy missing required key product"}));
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("shop_buy", R"({"product":null})")));
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("shop_buy", R"({"product":"vip","currency":5})")));
  // The same count as before the three refused calls, so none of them reached the server.
  EXPECT_EQ(server.requests_to("/api/v1/shop/orders").size(), cases.size());
}

// The answer also decides whether the address must show up in the opener's list: only rows that
// expect the opened reply add to it.
struct TopupCase {
  std::string checkout_url;
  Reply answer;
};

TEST_F(ShopCommands, ATopUpOpensOnlyAnHttpsPaymentPage) {
  const Reply opened(Ok{"null"});
  const Reply refused(CommandError{"launcher", "the payment page must use https"});
  const std::vector<TopupCase> cases = {
      {"https://pay.example/checkout/1?a=1&b=$(id)`id`;|", opened},
      {"https://", opened},
      {"HTTPS://pay.example/checkout/1", refused},
      {"Https://pay.example/checkout/1", refused},
      {"http://pay.example/checkout/1", refused},
      {" https://pay.example/checkout/1", refused},
      {"https:/pay.example", refused},
      {"https:", refused},
      {"", refused},
      {"javascript:alert(1)", refused},
      {"file:///etc/passwd", refused},
      // The address may end up in the browser's command line: no white space, no quote.
      {"https://pay.example/checkout/1 --new-window", refused},
      {"https://pay.example/checkout/1 ", refused},
      {"https://pay.example/checkout/1\t", refused},
      {"https://pay.example/c\u00a0heckout/1", refused},
      {"https://pay.example/c\u2028heckout/1", refused},
      {"https://pay.example/c\u3000heckout/1", refused},
      {"https://pay.example/checkout/1\"x", refused},
  };
  sign_in();
  std::vector<std::string> expected_opened;
  for (const auto& c : cases) {
    // Built by the serialiser, so that quotes and tabs in an address are escaped and the answer
    // stays valid JSON.
    server.answer("/api/v1/shop/topup", Answer::with_body(200, json::to_json(api::Checkout{c.checkout_url})));
    // Any text form of the pack's id goes out as 36 lower-case characters.
    EXPECT_EQ(call("shop_topup", R"({"packId":"{7D1E2F3A-4B5C-4D6E-8F70-8192A3B4C5D6}"})"), c.answer) << c.checkout_url;
    if (c.answer == opened) expected_opened.push_back(c.checkout_url);
    // Checked after every row, so a refused address that was opened all the same fails at its own
    // row. The request itself goes out in refused rows too, because the address is known only from
    // the server's answer.
    EXPECT_EQ(opener.opened(), expected_opened) << c.checkout_url;
    const auto sent = server.requests_to("/api/v1/shop/topup");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_EQ(sent.back().body, R"({"pack_id":")" + pack_id + R"("})");
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

// The opener's text is appended to a fixed beginning, under the same launcher code that an address
// without https gets.
TEST_F(ShopCommands, ABrowserThatCannotBeOpenedIsReportedWithTheOpenersText) {
  sign_in();
  server.answer("/api/v1/shop/topup", Answer::with_body(200, R"({"checkout_url":"https://pay.example/c/9"})"));
  opener.fail_with("xdg-open was not found on PATH");
  EXPECT_EQ(call("shop_topup", R"({"packId":")" + pack_id + R"("})"),
            Reply(CommandError{"launcher", "could not open the browser: xdg-open was not found on PATH"}));
  // The failed attempt is listed because the opener records before it fails. A single entry shows
  // that the command did not try again.
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://pay.example/c/9"});
}

// Goes through the stages in order: arguments refused before any request, a refusal by the server,
// then answers with status 200 that are not a checkout. None of them may reach the opener.
TEST_F(ShopCommands, ATopUpThatFailsOrIsRefusedOpensNothing) {
  sign_in();
  const auto bad_id = call("shop_topup", R"({"packId":"pack-1"})");
  ASSERT_TRUE(std::holds_alternative<Refusal>(bad_id));
  EXPECT_TRUE(std::get<Refusal>(bad_id).text.starts_with(
      "invalid args `packId` for command `shop_topup`: UUID parsing failed: "))
      << std::get<Refusal>(bad_id).text;
  EXPECT_EQ(call("shop_topup", "{}"),
            Reply(Refusal{"invalid args `packId` for command `shop_topup`: command shop_topup missing required key packId"}));
  // Has to stand before the calls below, which do send requests.
  EXPECT_TRUE(server.requests().empty());

  const std::string args = R"({"packId":")" + pack_id + R"("})";
  server.answer("/api/v1/shop/topup",
                Answer::with_body(409, R"({"error":{"code":"pack_inactive","message":"this pack is not on sale"}})"));
  EXPECT_EQ(call("shop_topup", args), Reply(CommandError{"pack_inactive", "this pack is not on sale"}));
  // Valid JSON without the needed field. Column 2 is the closing brace, where the decoder finds
  // that the field is missing.
  server.answer("/api/v1/shop/topup", Answer::with_body(200, "{}"));
  EXPECT_EQ(call("shop_topup", args), Reply(CommandError{"decode", "missing field `checkout_url` at line 1 column 2"}));
  // An array is read as the record's fields in order, so the error is about a length of 0 and not
  // about a wrong type.
  server.answer("/api/v1/shop/topup", Answer::with_body(200, "[]"));
  EXPECT_EQ(call("shop_topup", args),
            Reply(CommandError{"decode", "invalid length 0, expected struct Checkout with 1 element at line 1 column 2"}));
  EXPECT_TRUE(opener.opened().empty());
}

// The balance keeps answering 401, so the path is: request with "stale", refresh, repeat with
// "fresh", then the second 401 goes to the UI. Two balance requests and one refresh show that
// there is no loop.
TEST_F(ShopCommands, ARefusedTokenIsRefreshedOnceAndTheRepeatIsFinal) {
  sign_in("stale", "refresh-1");
  server.answer("/api/v1/profiles/me/balance", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("fresh", "refresh-2")));
  EXPECT_EQ(call("shop_balance"), Reply(CommandError{"unauthorized", "token expired"}));
  const auto sent = server.requests_to("/api/v1/profiles/me/balance");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer stale");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh");
  const auto refreshes = server.requests_to("/api/v1/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");

  // The repeat goes out with the same method, path and body.
  sign_in("stale", "refresh-2");
  // Here the 401 is given once and the repeat succeeds, so the UI sees just the order. The refresh
  // answer set above is still in use.
  server.answer_in_turn("/api/v1/shop/orders", {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, order_json)});
  EXPECT_EQ(call("shop_buy", R"({"product":"vip","currency":"coins"})"), Reply(Ok{order_reply}));
  const auto buys = server.requests_to("/api/v1/shop/orders");
  ASSERT_EQ(buys.size(), 2u);
  EXPECT_EQ(buys[0].body, buys[1].body);
  EXPECT_EQ(buys[1].method, "POST");

  // Any other code on a 401 is the answer at once.
  server.answer("/api/v1/profiles/me/orders",
                Answer::with_body(401, R"({"error":{"code":"account_banned","message":"banned"}})"));
  EXPECT_EQ(call("shop_orders"), Reply(CommandError{"account_banned", "banned"}));
  EXPECT_EQ(server.requests_to("/api/v1/profiles/me/orders").size(), 1u);
  // One refresh from the balance and one from the purchase; the banned account added none,
  // although its status was 401 as well.
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 2u);
}

// The message is compared by its start, so a row can leave out details such as the exact column.
struct FailureCase {
  int status;
  std::string body;
  std::string code;
  std::string message_start;
};

TEST_F(ShopCommands, AnAnswerThatIsNotTheRecordFailsTheWholeCall) {
  std::string entitlements = "[";
  // Twenty entries, of which number 13, counted from zero, lacks started_at. The nineteen good
  // ones must not be returned: one bad entry fails the list.
  for (int i = 0; i < 20; ++i) {
    if (i > 0) entitlements += ",";
    entitlements += R"({"id":")" + pack_id + R"(","product_slug":"s","product_name":"n")" +
                    std::string(i == 13 ? "" : R"(,"started_at":"t")") + "}";
  }
  entitlements += "]";
  // An empty body is judged by its status: with 200 it is JSON that ends too early, with 204 it is
  // read as null, which is not a list. An error status without a JSON error gives the code "http"
  // and the status line, while a JSON error passes on its own code and message.
  const std::vector<FailureCase> cases = {
      {200, entitlements, "decode", "missing field `started_at` at line 1 column "},
      {200, "<html></html>", "decode", "expected value at line 1 column 1"},
      {200, "", "decode", "EOF while parsing a value"},
      {204, "", "decode", "invalid type: null, expected a sequence"},
      {502, "<html>Bad gateway</html>", "http", "HTTP 502 Bad Gateway"},
      {409, R"({"error":{"code":"out_of_stock","message":"sold out"}})", "out_of_stock", "sold out"},
  };
  sign_in();
  for (const auto& c : cases) {
    server.answer("/api/v1/profiles/me/entitlements", Answer::with_body(c.status, c.body));
    const auto answer = call("shop_entitlements");
    ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << c.body;
    EXPECT_EQ(std::get<CommandError>(answer).code, c.code) << c.body;
    EXPECT_TRUE(std::get<CommandError>(answer).message.starts_with(c.message_start))
        << c.body << "\n  gave " << std::get<CommandError>(answer).message;
  }
}

// Builds the client by hand instead of using the fixture, because no server may answer here.
TEST(ShopWithoutServer, ATransportFailureIsANetworkError) {
  RefusingPort refusing;
  auto store = std::make_shared<api::MemoryTokenStore>();
  auto client = api::ApiClient::create({{refusing.base_url()}, direct_http_client(), store, platform::windows_x86_64()});
  // Without a session shop_balance would stop at signed_out and not get as far as the connection;
  // shop_products needs none.
  api::set_session(*client, session("access-1", "refresh-1"));
  const auto state = state_over(client);
  DispatchHarness harness(desktop::CommandTable(desktop::shop_commands(state)));
  // One command that needs a session and one that does not, as both must report the failure in the
  // same way.
  for (const std::string command : {"shop_balance", "shop_products"}) {
    const auto answer = harness.call(command, "{}");
    ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << command;
    EXPECT_EQ(std::get<CommandError>(answer).code, "network") << command;
    // Only the launcher's own beginning is fixed; the rest of the message is left open.
    EXPECT_TRUE(std::get<CommandError>(answer).message.starts_with("cannot reach the Quillmarsh server: ")) << command;
  }
}

}  // namespace
}  // namespace qm::test
