// qm-invoke run as a child process against the fake community API, one shop command a run, as a
// developer runs it. Each run is a fresh process that restores the session from the refresh token
// in the private keyring that run_with_keyring.sh starts for this program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/shop/shop.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/credentials.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// The answer has an id in upper case and braces and lacks delivered_at and refunded_at. The reply
// below has the id in plain lower case and both keys as null, so a match shows that the command
// parsed the record and wrote it again instead of passing the server's text through.
const std::string order_json = R"({"id":"{5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B}","product_name":"Sky rank",)"
                               R"("currency":"gems","price":40,"duration_days":30,"status":"paid","created_at":"c"})";
const std::string order_reply = R"({"id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","product_name":"Sky rank",)"
                                R"("currency":"gems","price":40,"duration_days":30,"status":"paid","created_at":"c",)"
                                R"("delivered_at":null,"refunded_at":null})";

// The keyring is shared by all tests of the program, so each test first stores or deletes the
// token it depends on and does not rely on what an earlier one left.
class QmInvokeShop : public QmInvokeApiTest {
 protected:
  QmInvokeShop() : QmInvokeApiTest(QM_INVOKE) {}

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so without the script's variable no
    // test reaches the calls that write or delete a credential.
    ASSERT_NE(std::getenv("QM_TEST_PRIVATE_KEYRING"), nullptr)
        << "run this program through tests/state/run_with_keyring.sh (ctest does): it writes the keyring";
    // The second token equals the one the tests store, so the next run finds "refresh-1" whether
    // or not the run before wrote the token back.
    api.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-1", "refresh-1")));
  }

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
  // calling test is marked failed but goes on.
  static void store_refresh_token(std::string_view token) {
    ASSERT_TRUE(platform::write_credential(desktop::refresh_token_credential(), token));
  }

  // Every request to the path went with the session restored in that run.
  void expect_signed_in(std::string_view path, std::size_t count) {
    // The count is checked apart from the headers because the loop below passes trivially when
    // nothing was sent.
    const auto sent = api.requests_to(path);
    EXPECT_EQ(sent.size(), count) << path;
    for (const auto& request : sent) EXPECT_EQ(request.header("Authorization"), "Bearer access-1") << path;
  }
};

TEST_F(QmInvokeShop, BalanceTheDailyRewardTwiceABuyTheOrdersAndALedgerPage) {
  store_refresh_token("refresh-1");
  api.answer("/api/v1/profiles/me/balance",
             Answer::with_body(200, R"({"balance":100,"coins":100,"gems":40,"daily":{"amount":25,"available":true}})"));
  // The answers are used in order: the first claim succeeds, the second meets the 409.
  api.answer_in_turn("/api/v1/profiles/me/daily",
                     {Answer::with_body(200, R"({"balance":125,"coins":125,"gems":40,)"
                                             R"("daily":{"amount":25,"available":false,"next_at":"2026-03-02T00:00:00Z"}})"),
                      Answer::with_body(409, R"({"error":{"code":"daily_already_claimed","message":"come back tomorrow"}})")});
  api.answer("/api/v1/shop/orders", Answer::with_body(200, order_json));
  api.answer("/api/v1/profiles/me/orders", Answer::with_body(200, "[" + order_json + "]"));
  // The entry has an order_id without hyphens and no note. The reply expected further down has the
  // hyphenated id and "note":"".
  api.answer("/api/v1/profiles/me/ledger",
             Answer::with_body(200, R"([{"id":57,"currency":"gems","amount":-40,"kind":"purchase",)"
                                    R"("order_id":"5a0c4b3e1f2d4e5f8a9b0c1d2e3f4a5b","created_at":"c"}])"));

  // A run that succeeds exits with 0 and prints one line, "ok " and the JSON. The daily part came
  // without next_at, which is written as null.
  const auto balance = invoke({"shop_balance"});
  EXPECT_EQ(balance.exit, 0) << balance.err;
  EXPECT_THAT(balance.lines,
              ElementsAre(R"(ok {"balance":100,"coins":100,"gems":40,"daily":{"amount":25,"available":true,"next_at":null}})"));

  const auto claimed = invoke({"shop_claim_daily"});
  EXPECT_EQ(claimed.exit, 0) << claimed.err;
  EXPECT_THAT(claimed.lines, ElementsAre(R"(ok {"balance":125,"coins":125,"gems":40,)"
                                         R"("daily":{"amount":25,"available":false,"next_at":"2026-03-02T00:00:00Z"}})"));
  // The code and message of the 409 body come out unchanged on an "error " line, and the exit
  // status turns to 1.
  const auto again = invoke({"shop_claim_daily"});
  EXPECT_EQ(again.exit, 1) << again.err;
  EXPECT_THAT(again.lines, ElementsAre(R"(error {"code":"daily_already_claimed","message":"come back tomorrow"})"));

  const auto bought = invoke({"shop_buy", R"({"product":"sky-rank","currency":"gems"})"});
  EXPECT_EQ(bought.exit, 0) << bought.err;
  EXPECT_THAT(bought.lines, ElementsAre("ok " + order_reply));
  const auto orders = invoke({"shop_orders"});
  EXPECT_EQ(orders.exit, 0) << orders.err;
  EXPECT_THAT(orders.lines, ElementsAre("ok [" + order_reply + "]"));

  const auto page = invoke({"shop_ledger", R"({"before":58,"limit":500})"});
  EXPECT_EQ(page.exit, 0) << page.err;
  EXPECT_THAT(page.lines, ElementsAre(R"(ok [{"id":57,"currency":"gems","amount":-40,"kind":"purchase",)"
                                      R"("order_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","note":"","created_at":"c"}])"));

  // The refused claim counts too: both claims reached the server, so the 409 was not foreseen on
  // the client side.
  expect_signed_in("/api/v1/profiles/me/balance", 1);
  expect_signed_in("/api/v1/profiles/me/daily", 2);
  expect_signed_in("/api/v1/shop/orders", 1);
  expect_signed_in("/api/v1/profiles/me/orders", 1);
  expect_signed_in("/api/v1/profiles/me/ledger", 1);
  const auto buy = api.requests_to("/api/v1/shop/orders");
  ASSERT_EQ(buy.size(), 1u);
  // The body's keys are in alphabetical order, whatever their order in the arguments: product was
  // given first, currency is sent first.
  EXPECT_EQ(buy[0].body, R"({"currency":"gems","product":"sky-rank"})");
  const auto ledger = api.requests_to("/api/v1/profiles/me/ledger");
  ASSERT_EQ(ledger.size(), 1u);
  // The limit of 500 given to shop_ledger is lowered to 100 before sending, while before=58 passes
  // as it is.
  EXPECT_EQ(ledger[0].query, "before=58&limit=100");
  // Nothing is held between runs: each one restored the session from the keyring.
  EXPECT_EQ(api.requests_to("/api/v1/auth/refresh").size(), 6u);
}

TEST_F(QmInvokeShop, WithoutAStoredSessionTheWalletIsSignedOutAndTheCatalogueStillAnswers) {
  // The token stored by another test would otherwise still be in the keyring and sign this run in.
  ASSERT_TRUE(platform::delete_credential(desktop::refresh_token_credential()));
  api.answer("/api/v1/shop/coin-packs", Answer::with_body(200, "[]"));
  const auto balance = invoke({"shop_balance"});
  EXPECT_EQ(balance.exit, 1) << balance.err;
  EXPECT_THAT(balance.lines, ElementsAre(R"(error {"code":"signed_out","message":"not signed in"})"));
  const auto packs = invoke({"shop_coin_packs"});
  EXPECT_EQ(packs.exit, 0) << packs.err;
  EXPECT_THAT(packs.lines, ElementsAre("ok []"));
  // The single request is the one for the coin packs. The balance was therefore refused without
  // asking the server, and neither run tried to refresh a session.
  EXPECT_EQ(api.requests().size(), 1u);
}

TEST_F(QmInvokeShop, ATopUpHandsThePaymentPageToTheBrowserAsOneArgument) {
  store_refresh_token("refresh-1");
  // No white space (that is refused), but every shell construct that would run a command.
  const std::string url = "https://pay.example/checkout?id=1&x=$(touch${IFS}pwned)`touch${IFS}pwned`;y|z";
  api.answer("/api/v1/shop/topup", Answer::with_body(200, json::to_json(api::Checkout{url})));
  // A stand-in for xdg-open that writes the count of its arguments and each of them.
  TempDir bin;
  // The script writes args.tmp and then renames it to this name in the same directory, so once the
  // record exists its content is complete.
  const auto record = bin / "args";
  // The first line written is the argument count, then each argument stands in brackets, which
  // makes a split or shortened URL visible. mv is called by its full path, so it does not depend
  // on the PATH given to the run. The file must be made executable before it can be started by
  // name.
  write_file(bin / "xdg-open", "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"" +
                                   (bin / "args.tmp").string() + "\"\n/bin/mv \"" + (bin / "args.tmp").string() + "\" \"" +
                                   record.string() + "\"\n");
  ::chmod((bin / "xdg-open").c_str(), 0755);

  // The directory of the script comes first in PATH, so a lookup of xdg-open finds it before any
  // installed one. The pack id is given in upper case without hyphens and must be sent in the
  // lower-case hyphenated form.
  const auto run = invoke({"shop_topup", R"({"packId":"7D1E2F3A4B5C4D6E8F708192A3B4C5D6"})"},
                          {{"PATH", bin.path().string() + ":/usr/bin:/bin"}});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_THAT(run.lines, ElementsAre("ok null"));
  const auto sent = api.requests_to("/api/v1/shop/topup");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"pack_id":"7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6"})");
  // The opener is left running detached, so its record is awaited with a generous bound.
  for (int i = 0; i < 3000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait ends when the record appears or after 3000 pauses of 10 ms, about 30 seconds. Only
  // this check tells the two apart.
  ASSERT_TRUE(fs::exists(record));
  // One argument, equal to the URL byte for byte: a shell on the way would have cut it at & or ;
  // and expanded the rest.
  EXPECT_EQ(read_file(record), "1\n[" + url + "]\n");
  // In a shell ${IFS} expands to white space, so touch${IFS}pwned would create this file in the
  // working directory.
  EXPECT_FALSE(fs::exists(bin / "pwned"));
  EXPECT_FALSE(fs::exists(temp / "pwned"));

  // The scheme is compared as written: upper-case HTTPS is refused although the rest of the
  // address is well formed.
  api.answer("/api/v1/shop/topup", Answer::with_body(200, R"({"checkout_url":"HTTPS://pay.example/checkout"})"));
  // The record of the first opening must go, or the check below would find it and fail.
  fs::remove(record);
  const auto refused = invoke({"shop_topup", R"({"packId":"7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6"})"},
                              {{"PATH", bin.path().string() + ":/usr/bin:/bin"}});
  EXPECT_EQ(refused.exit, 1) << refused.err;
  EXPECT_THAT(refused.lines, ElementsAre(R"(error {"code":"launcher","message":"the payment page must use https"})"));
  EXPECT_FALSE(fs::exists(record));
  // The temporary file is looked for as well, since an opener that had started but not finished
  // would show only there.
  EXPECT_FALSE(fs::exists(bin / "args.tmp"));
}

}  // namespace
}  // namespace qm::test
