// Base addresses, the active-address bookkeeping, the re-authentication slot, token expiry and
// the texts that go into paths and queries.
#include <gtest/gtest.h>

#include "api/client/base_urls.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/client/path_text.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Drains a BaseUrlWalk into a vector. The walk signals its end with an empty optional, so entries
// it rejects must be skipped inside next_base_url() and not returned as empty, or the loop would
// stop early.
std::vector<std::string> walk(std::string_view list) {
  std::vector<std::string> out;
  api::BaseUrlWalk w(list);
  while (auto next = w.next_base_url()) out.push_back(*next);
  return out;
}

TEST(BaseUrlWalk, KeepsOnlyHttpEntriesTrimmedOfSpaceAndSlashes) {
  struct Case {
    std::string_view list;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"", {}},
      {" , ,\t,", {}},
      {"  https://a.example///  ", {"https://a.example"}},
      {"http://b.example:8080/api/", {"http://b.example:8080/api"}},
      {"HTTPS://caps.example", {}},
      {"ftp://other.example", {}},
      {"https://a b.example", {}},
      {"https://", {}},
      {"http:///", {}},
      {"https://a/ /", {}},  // the slash hid a space
      {"\u00a0https://nbsp.example\u3000", {"https://nbsp.example"}},
      {"https://one,bad,http://two", {"https://one", "http://two"}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.list), c.expected) << c.list;
}

TEST(BaseUrlCandidates, LogsTheCandidatesBeforeTheClientNormalisesThem) {
  LogCapture log;
  // The two arguments are treated differently. The first is taken as it stands and keeps its
  // slash, while the second is a comma-separated list cleaned like the walk above, which loses
  // "nope" for lack of a scheme.
  auto candidates = api::base_url_candidates("https://api.example/", " https://two.example/ ,nope");
  EXPECT_EQ(candidates, (std::vector<std::string>{"https://api.example/", "https://two.example"}));
  auto events = log.with_message("Quillmarsh API", log::Level::info);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "quillmarsh_launcher_lib::state");
  EXPECT_EQ(events[0].field("server_urls"), R"(["https://api.example/", "https://two.example"])");
}

TEST(NormaliseBaseUrls, TrimsStripsAndDropsRepeatsAndEmpties) {
  struct Case {
    std::vector<std::string> candidates;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {{"https://api.example"}, {"https://api.example"}},
      {{"https://api.example", " https://api.example/// "}, {"https://api.example"}},
      {{"https://API.example", "https://api.example"}, {"https://API.example", "https://api.example"}},
      {{"http://x//"}, {"http://x"}},
      {{" ", "///", ""}, {std::string(api::local_development_base)}},
      {{}, {std::string(api::local_development_base)}},
  };
  for (const auto& c : cases) EXPECT_EQ(api::normalise_base_urls(c.candidates), c.expected);
}

TEST(ApiClientRecord, IsBuiltWithNormalisedBasesAndTheDeviceName) {
  // The two spellings differ by a slash and collapse into one base. The token store already holds
  // a value.
  auto windows = api::ApiClient::create({{"https://a.example/", "https://a.example"}, direct_http_client(),
                                         std::make_shared<api::MemoryTokenStore>("kept"), platform::windows_x86_64()});
  EXPECT_EQ(windows->base_urls(), std::vector<std::string>{"https://a.example"});
  EXPECT_EQ(windows->device_name(), "Quillmarsh Launcher (windows)");
  EXPECT_EQ(windows->active_base().load(), 0u);
  EXPECT_FALSE(api::get_reauth_token(*windows));
  // A token in the store does not count as an access token: a new client has neither an access
  // token nor a re-authentication token until one is set.
  EXPECT_FALSE(windows->access_token().valid_token(windows->now()));

  auto linux = api::ApiClient::create({{}, direct_http_client(), std::make_shared<api::MemoryTokenStore>(),
                                       platform::linux_x86_64()});
  EXPECT_EQ(linux->device_name(), "Quillmarsh Launcher (linux)");
  EXPECT_EQ(linux->base_urls(), std::vector<std::string>{std::string(api::local_development_base)});
}

TEST(ApiClientRecord, StartsAtTheActiveBaseClampedToTheList) {
  auto client = api::ApiClient::create({{"http://a", "http://b"}, direct_http_client(),
                                        std::make_shared<api::MemoryTokenStore>(), platform::windows_x86_64()});
  // Index 7 is outside a list of two, and start_index() brings it down to the last valid index, 1,
  // instead of reading past the end.
  client->active_base().store(7);
  EXPECT_EQ(client->start_index(), 1u);
}

TEST(SetActiveBase, WarnsOnlyWhenTheAddressChanges) {
  auto client = api::ApiClient::create({{"http://first", "http://second"}, direct_http_client(),
                                        std::make_shared<api::MemoryTokenStore>(), platform::windows_x86_64()});
  LogCapture log;
  // The client already starts at index 0, so this call changes nothing and logs nothing. Of the
  // four calls, the second (0 to 1) and the fourth (1 to 0) change the address, which gives two
  // warnings.
  api::set_active_base(*client, 0);
  api::set_active_base(*client, 1);
  api::set_active_base(*client, 1);
  api::set_active_base(*client, 0);
  auto events = log.with_message("switched Quillmarsh server address", log::Level::warn);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "qm_api_client");
  EXPECT_EQ(events[0].field("server"), "http://second");
  EXPECT_EQ(events[1].field("server"), "http://first");
  EXPECT_EQ(client->active_base().load(), 0u);
}

class ReauthSlot : public ApiTest {};

TEST_F(ReauthSlot, GivesTheTokenStrictlyBeforeItsExpiry) {
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + 10s});
  // One nanosecond before expiry the token is still given, and at the exact expiry time it is not.
  clock.advance(10s - 1ns);
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-1");
  clock.advance(1ns);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
  api::set_reauth_token(*client, api::CachedToken{"reauth-2", clock.now() + 1h});
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-2");
  // Setting nullopt clears the slot at once, although reauth-2 still had an hour to run.
  api::set_reauth_token(*client, std::nullopt);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
}

TEST(ExpiringToken, SubtractsTheMarginAndNeverGoesBelowReceipt) {
  // The expected values show margins of 30 s for access tokens (3600 - 30 = 3570) and 15 s for
  // re-authentication (100 - 15 = 85). A lifetime of 30 or 5 seconds does not exceed the margin
  // and gives the time of receipt itself, never an earlier one.
  const auto at = api::Clock::time_point(1000h);
  EXPECT_EQ(api::expiring_token("t", at, 3600, api::access_token_margin).expires_at, at + 3570s);
  EXPECT_EQ(api::expiring_token("t", at, 100, api::reauth_token_margin).expires_at, at + 85s);
  EXPECT_EQ(api::expiring_token("t", at, 30, api::access_token_margin).expires_at, at);
  EXPECT_EQ(api::expiring_token("t", at, 5, api::access_token_margin).expires_at, at);
  // Adding this lifetime would overflow the clock's range, so the expiry stops at the largest time
  // point.
  EXPECT_EQ(api::expiring_token("t", at, UINT64_MAX, api::access_token_margin).expires_at,
            api::Clock::time_point::max());
}

TEST(EncodeQueryValue, PercentEncodesEveryByteOutsideTheUnreservedSet) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A space becomes "%20" and not "+", and a real plus sign is escaped so that it cannot be read
  // as a space. Text is encoded byte by byte with upper-case hex digits, so a two-byte UTF-8
  // character gives two escapes.
  const std::vector<Case> cases{
      {"", ""},
      {" ", "%20"},
      {"+", "%2B"},
      {"a b&c", "a%20b%26c"},
      {"=/%", "%3D%2F%25"},
      {"\xc3\xa9", "%C3%A9"},
      {"\xd1\x91", "%D1%91"},
      {"\t\n", "%09%0A"},
      {"AZaz09-._~", "AZaz09-._~"},
  };
  for (const auto& c : cases) EXPECT_EQ(api::encode_query_value(c.text), c.expected) << c.text;
}

TEST(SlugFilters, KeepOnlyTheirCharacters) {
  // The path filter removes the space, "!", "/" and the non-ASCII letter, but keeps ".", "_" and
  // "+".
  EXPECT_EQ(api::sanitize_path_segment("My Pack+1.2_x!/é"), "MyPack+1.2_x");
  // Upper-case letters are removed from a server slug, not lowered: "Main-Server 2_b" loses M, S,
  // the space and the underscore.
  EXPECT_EQ(api::sanitize_server_slug("Main-Server 2_b"), "ain-erver2b");
  EXPECT_EQ(api::sanitize_product_slug("Summer Sale_2024!"), "SummerSale2024");
  // Product slugs keep capitals and hyphens. Both bytes of each accented letter are dropped, so no
  // broken UTF-8 is left behind.
  EXPECT_EQ(api::sanitize_product_slug("\xc3\xa9t\xc3\xa9-pass"), "t-pass");
  // A filter can leave an empty string, and callers have to expect that.
  EXPECT_EQ(api::sanitize_server_slug("!!!"), "");
}

TEST(ApiErrors, HaveTheirDisplayTexts) {
  EXPECT_EQ(api::format_api_error(api::ApiError::not_signed_in()), "not signed in");
  auto network = api::ApiError::network(
      net::HttpError{net::HttpErrorKind::connect, "http://x/", std::nullopt, "Connection refused"});
  EXPECT_EQ(api::format_api_error(network),
            "cannot reach the Quillmarsh server: error sending request for url (http://x/): Connection refused");
  // Even with an empty code and message the error is an API error and keeps its status.
  auto empty = api::make_api_error(418, "", "");
  ASSERT_TRUE(empty.as_api());
  EXPECT_EQ(empty.as_api()->status, 418);
  EXPECT_EQ(api::format_api_error(api::make_api_error(403, "forbidden", "no entry")), "no entry");
}

TEST(ErrorBodies, AreReadOnlyWhenWhole) {
  // White space around the object, unknown keys and the order of code and message do not matter.
  // Both of those keys must be there, though, and nothing but white space may follow the object;
  // otherwise no error body is returned at all.
  auto parsed = api::parse_error_body(R"( {"error": {"message": "m", "code": "c", "x": 1}, "y": [] } )");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->code, "c");
  EXPECT_EQ(parsed->message, "m");
  EXPECT_FALSE(api::parse_error_body(R"({"error": {"code": "c"}})"));
  EXPECT_FALSE(api::parse_error_body(R"({"error": {"code": "c", "message": "m"}} x)"));
  EXPECT_FALSE(api::parse_error_body("<html>"));
  EXPECT_FALSE(api::parse_error_body(""));
}

}  // namespace
}  // namespace qm::test
