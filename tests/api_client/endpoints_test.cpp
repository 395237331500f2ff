// The typed requests of the staff, content, server and modpack endpoints: what each sends, and
// which of them carry the access token.
#include <gtest/gtest.h>

#include <functional>

#include "api/staff/audit.hpp"
#include "api/staff/catalog.hpp"
#include "api/staff/news.hpp"
#include "api/content/comments.hpp"
#include "api/content/modpacks.hpp"
#include "api/content/news.hpp"
#include "api/content/servers.hpp"
#include "api/staff/users.hpp"
#include "api/staff/wallet.hpp"
#include "tests/support/api_fixture.hpp"

namespace qm::test {
namespace {

// Calls the typed endpoint functions against a scripted server and compares the method, path,
// query, body and Authorization header of what was sent. calls() builds a table whose rows pair a
// callable with the request it should produce; the Endpoints loop scripts the row's answer, runs
// the callable and checks the newest request on that path. One signed-in client and one server
// serve the whole table, so request counts are taken relative to the row before. The other tests
// cover the session: which calls work without one, and what reading news comments does when a
// stored refresh token is refused or the refresh breaks off.
const std::string uuid = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
// Parsed from the upper-case form without dashes, while the expected paths and bodies use the
// dashed lower-case text above. A match therefore also shows that ids are written out in that one
// form.
const json::Uuid id = *json::Uuid::parse("5A0C4B3E1F2D4E5F8A9B0C1D2E3F4A5B");

namespace answers {
const std::string none = "";  // 204
const std::string list = "[]";
// Built from uuid, which must stay defined above, since globals in one source file are initialized
// in order of definition. The body also has to satisfy the type its endpoint returns, because an
// unreadable answer makes the row's run return false.
const std::string user = R"({"platform_user_id":")" + uuid + R"(","email":"e","created_at":"c"})";
const std::string balance = R"({"balance":1})";
const std::string grant = R"({"accounts":2})";
const std::string product = R"({"id":")" + uuid + R"(","slug":"s","name":"n","active":true})";
const std::string pack = R"({"id":")" + uuid + R"(","tebex_package_id":"t","name":"n","coins":1,"active":true})";
const std::string news = R"({"id":")" + uuid + R"(","title":"t","body":"b","published_at":"p"})";
const std::string comment = R"({"id":")" + uuid + R"(","news_id":")" + uuid + R"(","body":"b","created_at":"c"})";
const std::string page = R"({"total":0,"comments":[]})";
const std::string staff_comment = R"({"id":")" + uuid + R"(","news_id":")" + uuid + R"(","news_title":"t","author_id":")" +
                                  uuid + R"(","body":"b","created_at":"c","hidden":true})";
const std::string modpack = R"({"slug":"s","name":"n"})";
const std::string version = R"({"version":"1","minecraft_version":"1.21","loader":{"kind":"fabric"},"published_at":"p"})";
const std::string rcon = R"({"command":"c","response":"r"})";
const std::string stats =
    R"({"users_total":1,"banned_now":0,"active_7d":0,"orders_30d":0,"coins_spent_30d":0,"registrations":[]})";
}  // namespace answers

struct Call {
  std::string name;
  // Returns bool because the endpoints have different result types, which could not share one
  // vector otherwise.
  std::function<bool(api::ApiClient&)> run;
  std::string method;
  std::string path;  // under the API prefix, without the query
  // The exact text without the question mark, parameter order included.
  std::string query;
  std::string body;
  std::string answer;
  // False means the header must be absent even though the client holds an access token. It comes
  // last with a default, so only the rows for public endpoints spell it out.
  bool signed_in = true;
};

template <class T>
bool ok(const api::ApiResult<T>& result) {
  return result.has_value();
}

// Sets the name alone, to show how unset fields are sent when creating: price, stock and similar
// ones go out as null and the command lists as [], while slug, sort and active are left out.
api::ProductInput product_input() {
  api::ProductInput input;
  input.name = "n";
  return input;
}

// Rows that use the inputs built here capture them by copy, because the callables run after this
// function has returned and a reference would dangle.
std::vector<Call> calls() {
  api::ProductInput change = product_input();
  // Must not appear in the body. When changing a product the slug comes from the separate argument
  // and goes into the path, where "Summer Sale_2024!" becomes SummerSale2024.
  change.slug = "kept-out";
  change.sort = 3;
  change.active = true;
  // The placeholder goes out unchanged; the client does not fill it in.
  change.commands = {"give {nickname} diamond"};
  // A negative price is sent as it stands: the client does not check the range.
  change.price = -5;

  // The image URL is present but empty and is sent as "", while the two nullopt fields are left
  // out of the body.
  api::NewNews post{"t", "b", std::string(), std::nullopt, std::nullopt, false};

  // An optional holding false is not the same as an unset one: "listed":false is sent here, while
  // the creating row leaves listed out. Passing a slug argument at all, even an empty one, selects
  // PUT over POST.
  api::ModpackInput save_pack{"s", "n", std::nullopt, std::nullopt, false};
  // File fields are given here as path, url, sha256, size but sent in alphabetical order. The
  // loader has no version, so only its kind is written.
  api::NewModpackVersion publish{"1.0", "1.21", {"vanilla", std::nullopt}, std::nullopt,
                                 {{"mods/a.jar", "https://x/a.jar", "ab", 5}}};

  // The repeated id is sent twice, the zero amount is kept and the note is not trimmed.
  // staff_adjust_balance differs: it turns " n\t" into "n".
  api::GrantInput grant{"users", {id, id}, 0, " n ", std::nullopt};
  // The search text is trimmed, then percent-encoded to a%20b%26c. hidden=false is a real filter
  // and is sent. In the row without a filter the text trims to nothing and q is dropped, whereas
  // staff_users would still send an empty q.
  api::CommentFilter filter{" a b&c ", id, false};

  const std::string users = "/admin/users/" + uuid;
  // Page limits are raised to at least 1 and cut to a maximum that depends on the endpoint:
  // staff_users turns 0 into 1 and 101 into 100, news turns 51 into 50, and staff_comments turns
  // 500 into 200. Offsets pass through untouched, up to 4294967295, the largest unsigned 32-bit
  // value. Rows run in this order against one server, and several share a path.
  return {
      {"staff_users trims and bounds", [](auto& c) { return ok(api::staff_users(c, {"  Steve ", false, 0, 0})); },
       "GET", "/admin/users", "q=Steve&limit=1&offset=0", "", answers::list},
      {"staff_users encodes and asks for banned users",
       [](auto& c) { return ok(api::staff_users(c, {"a b&c", true, 101, 7})); }, "GET", "/admin/users",
       "q=a%20b%26c&limit=100&offset=7&banned=true", "", answers::list},
      {"staff_users sends an empty q", [](auto& c) { return ok(api::staff_users(c, {" \t", false, 50, 0})); }, "GET",
       "/admin/users", "q=&limit=50&offset=0", "", answers::list},
      {"staff_user", [](auto& c) { return ok(api::staff_user(c, id)); }, "GET", users, "", "", answers::user},
      {"staff_set_role", [](auto& c) { return ok(api::staff_set_role(c, id, api::Role::admin)); }, "PUT",
       users + "/role", "", R"({"role":"admin"})", answers::user},
      {"staff_ban without an end", [](auto& c) { return ok(api::staff_ban(c, id, "  spam\t\n", std::nullopt)); },
       "POST", users + "/ban", "", R"({"reason":"spam"})", answers::user},
      {"staff_ban with an end", [](auto& c) { return ok(api::staff_ban(c, id, "x", std::string())); }, "POST",
       users + "/ban", "", R"({"reason":"x","until":""})", answers::user},
      {"staff_unban", [](auto& c) { return ok(api::staff_unban(c, id)); }, "DELETE", users + "/ban", "", "",
       answers::user},
      {"staff_set_nickname", [](auto& c) { return ok(api::staff_set_nickname(c, id, "\u3000Alex ")); }, "PUT",
       users + "/nickname", "", R"({"nickname":"Alex"})", answers::user},
      {"staff_revoke_user_sessions", [](auto& c) { return ok(api::staff_revoke_user_sessions(c, id)); }, "DELETE",
       users + "/sessions", "", "", answers::none},
      {"staff_user_balance", [](auto& c) { return ok(api::staff_user_balance(c, id)); }, "GET", users + "/balance",
       "", "", answers::balance},
      {"staff_adjust_balance", [](auto& c) { return ok(api::staff_adjust_balance(c, id, -5, " n\t", std::nullopt)); },
       "POST", users + "/balance", "", R"({"amount":-5,"currency":"coins","note":"n"})", answers::balance},
      {"staff_adjust_balance in gems", [](auto& c) { return ok(api::staff_adjust_balance(c, id, 0, "", "gems")); },
       "POST", users + "/balance", "", R"({"amount":0,"currency":"gems","note":""})", answers::balance},
      {"staff_refund without a note", [](auto& c) { return ok(api::staff_refund(c, id, std::nullopt)); }, "POST",
       "/admin/orders/" + uuid + "/refund", "", "{}", answers::balance},
      {"staff_refund keeps the note", [](auto& c) { return ok(api::staff_refund(c, id, " keep ")); }, "POST",
       "/admin/orders/" + uuid + "/refund", "", R"({"note":" keep "})", answers::balance},
      {"staff_revoke_entitlement", [](auto& c) { return ok(api::staff_revoke_entitlement(c, id, std::nullopt)); },
       "POST", "/admin/entitlements/" + uuid + "/revoke", "", "{}", answers::none},
      {"staff_grant", [grant](auto& c) { return ok(api::staff_grant(c, grant)); }, "POST", "/admin/grants", "",
       R"({"amount":0,"note":" n ","to":"users","user_ids":[")" + uuid + R"(",")" + uuid + R"("]})", answers::grant},
      {"staff_stats", [](auto& c) { return ok(api::staff_stats(c)); }, "GET", "/admin/stats", "", "", answers::stats},
      {"staff_audit first page", [](auto& c) { return ok(api::staff_audit(c, std::nullopt, 0)); }, "GET",
       "/admin/audit", "limit=1", "", answers::list},
      {"staff_audit before an entry", [](auto& c) { return ok(api::staff_audit(c, -7, 250)); }, "GET", "/admin/audit",
       "before=-7&limit=100", "", answers::list},
      {"staff_products", [](auto& c) { return ok(api::staff_products(c)); }, "GET", "/admin/products", "", "",
       answers::list},
      {"staff_save_product creates",
       [](auto& c) { return ok(api::staff_save_product(c, std::nullopt, product_input())); }, "POST",
       "/admin/products", "",
       R"({"commands":[],"duration_days":null,"group_key":null,"name":"n","per_user_limit":null,"price":null,)"
       R"("price_gems":null,"revoke_commands":[],"stock":null})",
       answers::product},
      {"staff_save_product changes", [change](auto& c) { return ok(api::staff_save_product(c, "Summer Sale_2024!", change)); },
       "PUT", "/admin/products/SummerSale2024", "",
       R"({"active":true,"commands":["give {nickname} diamond"],"duration_days":null,"group_key":null,"name":"n",)"
       R"("per_user_limit":null,"price":-5,"price_gems":null,"revoke_commands":[],"sort":3,"stock":null})",
       answers::product},
      {"staff_coin_packs", [](auto& c) { return ok(api::staff_coin_packs(c)); }, "GET", "/admin/coin-packs", "", "",
       answers::list},
      {"staff_save_coin_pack", [](auto& c) { return ok(api::staff_save_coin_pack(c, {" t", "n", -100, {}, {}})); },
       "PUT", "/admin/coin-packs", "", R"({"coins":-100,"name":"n","tebex_package_id":" t"})", answers::pack},
      {"news", [](auto& c) { return ok(api::news(c, 0, 7)); }, "GET", "/news", "limit=1&offset=7", "", answers::list,
       false},
      {"news bounds the page", [](auto& c) { return ok(api::news(c, 51, 0)); }, "GET", "/news", "limit=50&offset=0", "",
       answers::list, false},
      {"staff_news", [](auto& c) { return ok(api::staff_news(c, 250, 4294967295u)); }, "GET", "/admin/news",
       "limit=100&offset=4294967295", "", answers::list},
      {"staff_create_news", [post](auto& c) { return ok(api::staff_create_news(c, post)); }, "POST", "/admin/news", "",
       R"({"body":"b","image_url":"","pinned":false,"title":"t"})", answers::news},
      {"staff_update_news", [post](auto& c) { return ok(api::staff_update_news(c, id, post)); }, "PUT",
       "/admin/news/" + uuid, "", R"({"body":"b","image_url":"","pinned":false,"title":"t"})", answers::news},
      {"staff_delete_news", [](auto& c) { return ok(api::staff_delete_news(c, id)); }, "DELETE", "/admin/news/" + uuid,
       "", "", answers::none},
      {"news_comments", [](auto& c) { return ok(api::news_comments(c, id, 101, 0)); }, "GET",
       "/news/" + uuid + "/comments", "limit=100&offset=0", "", answers::page},
      {"post_comment", [](auto& c) { return ok(api::post_comment(c, id, "  hi  ")); }, "POST",
       "/news/" + uuid + "/comments", "", R"({"body":"  hi  "})", answers::comment},
      {"edit_comment", [](auto& c) { return ok(api::edit_comment(c, id, "")); }, "PUT", "/news/comments/" + uuid, "",
       R"({"body":""})", answers::comment},
      {"delete_comment", [](auto& c) { return ok(api::delete_comment(c, id)); }, "DELETE", "/news/comments/" + uuid,
       "", "", answers::none},
      {"staff_comments with every filter", [filter](auto& c) { return ok(api::staff_comments(c, filter, 500, 3)); },
       "GET", "/admin/comments", "limit=200&offset=3&q=a%20b%26c&news_id=" + uuid + "&hidden=false", "", answers::list},
      {"staff_comments without a filter", [](auto& c) { return ok(api::staff_comments(c, {"\u00a0", {}, {}}, 0, 0)); },
       "GET", "/admin/comments", "limit=1&offset=0", "", answers::list},
      {"staff_set_comment_hidden",
       [](auto& c) { return ok(api::staff_set_comment_hidden(c, id, false, std::nullopt)); }, "PUT",
       "/admin/comments/" + uuid + "/hidden", "", R"({"hidden":false,"reason":null})", answers::staff_comment},
      {"staff_delete_comment", [](auto& c) { return ok(api::staff_delete_comment(c, id)); }, "DELETE",
       "/admin/comments/" + uuid, "", "", answers::none},
      {"servers", [](auto& c) { return ok(api::servers(c)); }, "GET", "/servers", "", "", answers::list, false},
      {"staff_servers", [](auto& c) { return ok(api::staff_servers(c)); }, "GET", "/admin/servers", "", "",
       answers::list},
      {"staff_rcon", [](auto& c) { return ok(api::staff_rcon(c, "Main-Server", " list ")); }, "POST",
       "/admin/servers/ain-erver/rcon", "", R"({"command":" list "})", answers::rcon},
      {"modpacks", [](auto& c) { return ok(api::modpacks(c)); }, "GET", "/modpacks", "", "", answers::list, false},
      {"modpack", [](auto& c) { return ok(api::modpack(c, "my pack!")); }, "GET", "/modpacks/mypack", "", "",
       answers::modpack, false},
      {"staff_modpacks", [](auto& c) { return ok(api::staff_modpacks(c)); }, "GET", "/admin/modpacks", "", "",
       answers::list},
      {"staff_save_modpack creates",
       [](auto& c) { return ok(api::staff_save_modpack(c, std::nullopt, {"", "n", std::nullopt, std::nullopt, std::nullopt})); },
       "POST", "/admin/modpacks", "", R"({"name":"n"})", answers::modpack},
      {"staff_save_modpack changes", [save_pack](auto& c) { return ok(api::staff_save_modpack(c, std::string(), save_pack)); },
       "PUT", "/admin/modpacks/", "", R"({"listed":false,"name":"n","slug":"s"})", answers::modpack},
      {"staff_publish_version", [publish](auto& c) { return ok(api::staff_publish_version(c, "my pack!", publish)); },
       "POST", "/admin/modpacks/mypack/versions", "",
       R"({"files":[{"path":"mods/a.jar","sha256":"ab","size":5,"url":"https://x/a.jar"}],"loader":{"kind":"vanilla"},)"
       R"("minecraft_version":"1.21","version":"1.0"})",
       answers::version},
  };
}

class Endpoints : public ApiTest {};

TEST_F(Endpoints, SendTheirRequestsAndReadTheirAnswers) {
  // Signed in for the public rows too, so a missing header there is the endpoint's choice and not
  // the lack of a token.
  sign_in("access-1");
  for (const Call& call : calls()) {
    SCOPED_TRACE(call.name);
    // Names in a path lose the characters their endpoint does not accept: "my pack!" becomes
    // mypack, and the server "Main-Server" becomes ain-erver, losing its capitals but keeping the
    // hyphen.
    const std::string path = "/api/v1" + call.path;
    // Scripted again for each row, because rows on the same path need different bodies:
    // /admin/products answers a list to GET but a single product to POST.
    server.answer(path, call.answer.empty() ? Answer::with_body(204, "") : Answer::with_body(200, call.answer));
    // Earlier rows may have used this path. The three staff_users rows share /admin/users, so the
    // count before them is 0, 1 and 2, and each must add exactly one.
    const std::size_t before = server.requests_to(path).size();
    EXPECT_TRUE(call.run(*client));
    auto sent = server.requests_to(path);
    // A request sent to a wrong path fails here, as the count for the expected path does not grow.
    // It also guarantees that back() below has an element.
    ASSERT_EQ(sent.size(), before + 1);
    const RecordedRequest& request = sent.back();
    EXPECT_EQ(request.method, call.method);
    EXPECT_EQ(request.query, call.query);
    // An exact text match, so the keys must come in alphabetical order and an unexpected extra
    // field fails the row.
    EXPECT_EQ(request.body, call.body);
    EXPECT_EQ(request.header("Authorization"),
              call.signed_in ? std::optional<std::string>("Bearer access-1") : std::nullopt);
  }
  // The access token was accepted throughout, so no row had a reason to refresh it.
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

// The client is signed in and could refresh, but this request carries no token, so a 401 says
// nothing about the session. The error goes straight to the caller.
TEST_F(Endpoints, AnonymousEndpointsDoNotRefreshOnUnauthorized) {
  sign_in();
  server.answer("/api/v1/news", Answer::with_body(401, R"({"error":{"code":"unauthorized","message":"m"}})"));
  EXPECT_EQ(api_error(api::news(*client, 10, 0)).code, "unauthorized");
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

// Nothing is signed in or stored, so the error arises before a request is made.
TEST_F(Endpoints, SignedInEndpointsNeedASession) {
  EXPECT_TRUE(api::post_comment(*client, id, "hi").error().is_not_signed_in());
  EXPECT_TRUE(api::staff_delete_news(*client, id).error().is_not_signed_in());
  EXPECT_TRUE(server.requests().empty());
}

class NewsComments : public ApiTest {
 protected:
  const std::string path = "/api/v1/news/" + uuid + "/comments";
};

// With no stored token there is nothing to refresh, so the read goes out at once without the
// header. The table above shows the same call sending the token when signed in.
TEST_F(NewsComments, AreReadAnonymouslyWithoutAStoredSession) {
  server.answer(path, Answer::with_body(200, R"({"total":3,"comments":[]})"));
  auto page = api::news_comments(*client, id, 0, 0);
  ASSERT_TRUE(page);
  // The total is taken from the answer and not counted from the list, which is empty here.
  EXPECT_EQ(page->total, 3);
  auto sent = server.requests_to(path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "limit=1&offset=0");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

TEST_F(NewsComments, FallBackToAnAnonymousReadWhenTheStoredSessionIsRefused) {
  // Only a refresh token is stored, so the client has to refresh before it can send an access
  // token.
  store->save_refresh_token("refused");
  server.answer("/api/v1/auth/refresh", Answer::with_body(401, ""));
  server.answer(path, Answer::with_body(200, answers::page));
  ASSERT_TRUE(api::news_comments(*client, id, 20, 0));
  // A refused token is also removed from the store, so later calls do not try it again.
  EXPECT_EQ(store->stored(), std::nullopt);
  auto sent = server.requests_to(path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
}

// A refresh that breaks off does not show that the token is bad. The network error is returned,
// the stored token stays for another try, and the comments are not read anonymously in the
// meantime.
TEST_F(NewsComments, DoNotFallBackWhenTheRefreshFailsOtherwise) {
  store->save_refresh_token("kept");
  Answer broken = Answer::with_body(200, session_json("a", "r"));
  broken.cut_after = 5;
  server.answer("/api/v1/auth/refresh", broken);
  // Scripted although it must stay unused, so that an anonymous read would succeed and be caught
  // by the checks below.
  server.answer(path, Answer::with_body(200, answers::page));
  auto page = api::news_comments(*client, id, 20, 0);
  ASSERT_FALSE(page);
  EXPECT_TRUE(page.error().as_network());
  EXPECT_TRUE(server.requests_to(path).empty());
  EXPECT_EQ(store->stored(), "kept");
}

}  // namespace
}  // namespace qm::test
