// staff_products and staff_save_product: POST without a slug, PUT to the slug with the body's slug
// removed, bodies with exactly their keys (left out, or null, or a list, field by field), slugs the
// product filter would change refused before anything is sent, and the argument reader's refusals.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/commands/staff/catalogue.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// Already in lower case with dashes, so it passes through the reply unchanged. The list test below
// uses an id ending in capitals to show the rewriting.
const std::string product_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
// A sparse server answer: most keys are left out and "x" is a key the reader does not know, so one
// fixture covers both the filling in of defaults and the dropping of extras.
const std::string product_answer =
    R"({"id":")" + product_id + R"(","slug":"vip","name":"VIP","active":true,"commands":[],"x":null})";
// What the UI gets for product_answer. Absent keys become null, "", false, 0 or, for the category,
// "other", and "x" is gone. The empty "commands" list is left out as well; the list test shows
// that lists with entries are written, after "active". Keys stand in a fixed order of their own
// here, not in the byte order of the request bodies.
const std::string product_reply = R"({"id":")" + product_id +
                                  R"(","slug":"vip","name":"VIP","description":"","image_url":null,)"
                                  R"("category":"other","price":null,"price_gems":null,"cosmetic":false,)"
                                  R"("duration_days":null,"group_key":null,"stock":null,"per_user_limit":null,)"
                                  R"("sort":0,"active":true})";
// The keys every body carries, null or empty when the input has nothing for them, on either side
// of "name" in byte order.
const std::string nulls_before_name = R"("duration_days":null,"group_key":null)";
// "stock" is not part of this run although every body carries it: "slug" and "sort" fall between
// "revoke_commands" and "stock" in byte order, so a case that sends either must be able to insert
// it before adding "stock" itself.
const std::string nulls_after_name = R"("per_user_limit":null,"price":null,"price_gems":null,"revoke_commands":[])";

// Gives the plain tests below the staff catalogue commands; SaveProduct builds on it for the cases
// that take a parameter.
class Products : public ApiCommandTest {
 protected:
  Products() : ApiCommandTest(desktop::staff_catalogue_commands) {}
};

// One save and the request it must cause. The name becomes part of the test's name, so it has to
// be unique and free of spaces and dashes, and the body is compared as text, so key order counts.
struct SaveCase {
  std::string name;
  std::string slug;  // the "slug" argument as JSON, or "" for none
  std::string input;
  std::string method;
  std::string path;  // under the API prefix
  std::string body;
};

// GoogleTest finds this through the namespace of SaveCase and prints the case's name in a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveProduct : public Products, public testing::WithParamInterface<SaveCase> {};

// The answer is registered before the call because the command sends its request during the call.
// The server gives the same product whatever was sent, so one expected reply fits every case and
// the differences show only in the recorded request.
TEST_P(SaveProduct, SendsOneRequestWithExactlyItsKeys) {
  const auto& c = GetParam();
  server.answer("/api/v1" + c.path, Answer::with_body(200, product_answer));
  // Doubled braces are literal braces to fmt. A slug of "null" gives {"slug":null,"input":...},
  // while an empty one leaves the key out altogether, so absent and null are tested as separate
  // inputs.
  const std::string args = c.slug.empty() ? fmt::format(R"({{"input":{}}})", c.input)
                                          : fmt::format(R"({{"slug":{},"input":{}}})", c.slug, c.input);
  EXPECT_EQ(call("staff_save_product", args), Reply(Ok{product_reply}));
  const RecordedRequest sent = only_request(c.path);
  EXPECT_EQ(sent.method, c.method);
  EXPECT_EQ(sent.body, c.body);
  EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
  // Counts requests to all paths, so a stray token refresh or a second save elsewhere would fail
  // the case too.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Values that look empty are not all treated alike. An empty input slug is dropped, but an empty
// "image_url", a price of 0 and a false "active" are sent. Null for "description", "category",
// "cosmetic", "sort" or "active" drops the key, while a null "price" or "group_key" is sent as
// null. A slug with spaces is accepted on creation because it travels in the body and not in the
// path. The limits -2147483648 and 2147483647 are the ends of a signed 32-bit integer and must
// arrive exactly.
INSTANTIATE_TEST_SUITE_P(
    Staff, SaveProduct,
    testing::Values(
        SaveCase{
            "CreateMinimal", "", R"({"name":"VIP","commands":[]})", "POST", "/admin/products",
            R"({"commands":[],)" + nulls_before_name + R"(,"name":"VIP",)" + nulls_after_name + R"(,"stock":null})"},
        SaveCase{
            "CreateSlugNull", "null", R"({"name":"VIP","commands":[],"slug":""})", "POST", "/admin/products",
            R"({"commands":[],)" + nulls_before_name + R"(,"name":"VIP",)" + nulls_after_name + R"(,"stock":null})"},
        SaveCase{"CreateKeepsTheInputSlugUnfiltered", "", R"({"slug":"Summer Sale_2024!","name":"n","commands":[]})",
                 "POST", "/admin/products",
                 R"({"commands":[],)" + nulls_before_name + R"(,"name":"n",)" + nulls_after_name +
                     R"(,"slug":"Summer Sale_2024!","stock":null})"},
        SaveCase{"CreateWithEveryField", "",
                 R"({"id":"ignored","slug":"vip","name":" VIP ","description":"d","image_url":"","category":"rank",)"
                 R"("price":-5,"price_gems":0,"cosmetic":false,"duration_days":-2147483648,"group_key":"g",)"
                 R"("stock":0,"per_user_limit":2147483647,"sort":-1,"commands":["give {nickname} diamond"],)"
                 R"("revoke_commands":["a","b"],"active":false})",
                 "POST", "/admin/products",
                 R"({"active":false,"category":"rank","commands":["give {nickname} diamond"],"cosmetic":false,)"
                 R"("description":"d","duration_days":-2147483648,"group_key":"g","image_url":"","name":" VIP ",)"
                 R"("per_user_limit":2147483647,"price":-5,"price_gems":0,"revoke_commands":["a","b"],"slug":"vip",)"
                 R"("sort":-1,"stock":0})"},
        SaveCase{"CreateWithNulls", "",
                 R"({"name":"n","commands":[],"description":null,"image_url":null,"category":null,"price":null,)"
                 R"("cosmetic":null,"group_key":null,"sort":null,"active":null})",
                 "POST", "/admin/products",
                 R"({"commands":[],)" + nulls_before_name + R"(,"name":"n",)" + nulls_after_name + R"(,"stock":null})"},
        SaveCase{
            "ChangeDropsTheInputSlug", R"("vip")", R"({"slug":"other","name":"n","commands":["c"]})", "PUT",
            "/admin/products/vip",
            R"({"commands":["c"],)" + nulls_before_name + R"(,"name":"n",)" + nulls_after_name + R"(,"stock":null})"},
        SaveCase{"ChangeWithCapitalsAndDashes", R"("Summer-Sale-2024")", R"({"name":"n","commands":[],"sort":3})",
                 "PUT", "/admin/products/Summer-Sale-2024",
                 R"({"commands":[],)" + nulls_before_name + R"(,"name":"n",)" + nulls_after_name +
                     R"(,"sort":3,"stock":null})"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// The slug becomes a path segment on PUT, so a silently filtered one could address another
// product: dropping the underscore from "summer_sale" would leave "summersale". The input is valid
// in each call, which leaves the slug as the sole cause of the refusal. An empty string is refused
// here, whereas a null slug means creation.
TEST_F(Products, ASlugTheFilterWouldChangeOrEmptyIsRefusedAndNothingSent) {
  const std::vector<std::string> slugs{
      "summer_sale", "Summer Sale_2024!", "été-pass", "", "!!!", "a/b", "v.i.p", "vip+", "%41", " vip"};
  for (const std::string& slug : slugs) {
    // to_json supplies the quotes and any escaping, so the placeholder for the slug stands without
    // quotes of its own.
    const std::string args = fmt::format(R"({{"slug":{},"input":{{"name":"n","commands":[]}}}})", json::to_json(slug));
    // The message repeats the slug as given, not its filtered form, so the user can recognise what
    // was typed.
    const std::string expected = fmt::format(
        R"(the product slug "{}" cannot name a product: it must be non-empty and use only A-Z, a-z, 0-9 and "-")",
        slug);
    EXPECT_EQ(call("staff_save_product", args), Reply(CommandError{"launcher", expected})) << slug;
  }
  EXPECT_TRUE(server.requests().empty());
}

// Each input breaks one rule, except the empty object, which lacks two keys and pins down that
// "name" is reported before "commands".
TEST_F(Products, InputsThatCannotBeReadSendNothing) {
  struct Case {
    std::string args;
    std::string key;
    std::string detail_start;
  };
  // Whole numbers written as 1e3 still count as floating point and are refused. 3000000000 and
  // 2147483648 lie above the signed 32-bit maximum of 2147483647, and -2147483649 is one below the
  // minimum. "revoke_commands" may be left out but not null, unlike "price", which accepts both.
  const std::vector<Case> cases{
      {R"({"input":{"name":"n"}})", "input", "missing field `commands`"},
      {R"({"input":{"commands":[]}})", "input", "missing field `name`"},
      {R"({"input":{}})", "input", "missing field `name`"},
      {R"({"input":{"name":"n","commands":null}})", "input", "invalid type: null, expected a sequence"},
      {R"({"input":{"name":"n","commands":[],"revoke_commands":null}})", "input",
       "invalid type: null, expected a sequence"},
      {R"({"input":{"name":"n","commands":[1]}})", "input", "invalid type: integer `1`, expected a string"},
      {R"({"input":{"name":null,"commands":[]}})", "input", "invalid type: null, expected a string"},
      {R"({"input":{"slug":null,"name":"n","commands":[]}})", "input", "invalid type: null, expected a string"},
      {R"({"input":{"name":"n","commands":[],"price":1.5}})", "input", "invalid type: floating point `1.5`"},
      {R"({"input":{"name":"n","commands":[],"price":1e3}})", "input", "invalid type: floating point"},
      {R"({"input":{"name":"n","commands":[],"price":"5"}})", "input", R"(invalid type: string "5")"},
      {R"({"input":{"name":"n","commands":[],"duration_days":3000000000}})", "input",
       "invalid value: integer `3000000000`"},
      {R"({"input":{"name":"n","commands":[],"per_user_limit":-2147483649}})", "input",
       "invalid value: integer `-2147483649`"},
      {R"({"input":{"name":"n","commands":[],"sort":2147483648}})", "input", "invalid value: integer `2147483648`"},
      {R"({"input":{"name":"n","commands":[],"cosmetic":"yes"}})", "input", R"(invalid type: string "yes")"},
      {R"({"input":"vip"})", "input", R"(invalid type: string "vip", expected struct ProductInput)"},
      {R"({"input":null})", "input", "invalid type: null, expected struct ProductInput"},
      {R"({"slug":"vip"})", "input", "command staff_save_product missing required key input"},
      {R"({"slug":5,"input":{"name":"n","commands":[]}})", "slug", "invalid type: integer `5`"},
  };
  for (const Case& c : cases) {
    const std::string text = refusal_text(call("staff_save_product", c.args));
    const std::string start =
        fmt::format("invalid args `{}` for command `staff_save_product`: {}", c.key, c.detail_start);
    // rfind with position 0 can match only at the start, so this is a prefix test: it gives 0 on a
    // match and npos otherwise. The text after the prefix is left open.
    EXPECT_EQ(text.rfind(start, 0), 0u) << c.args << " -> " << text;
  }
  EXPECT_TRUE(server.requests().empty());
}

// "vip" comes before "a" in the answer and must stay there, so sorting by slug or by name would
// fail the test.
TEST_F(Products, TheListIsWrittenInTheServersOrder) {
  server.answer("/api/v1/admin/products", Answer::with_body(200, "[]"));
  EXPECT_EQ(call("staff_products"), Reply(Ok{"[]"}));
  // The capitals FF in this id come back as ff, since ids are read as UUIDs and written in lower
  // case. Both command lists have entries, so they appear in the reply, unlike those of the first
  // product.
  const std::string second = R"({"id":"00000000-0000-0000-0000-0000000000FF","slug":"a","name":"A","active":false,)"
                             R"("commands":["x"],"revoke_commands":["y"],"category":"cosmetic","price":10})";
  server.answer("/api/v1/admin/products", Answer::with_body(200, "[" + product_answer + "," + second + "]"));
  EXPECT_EQ(call("staff_products"),
            Reply(Ok{"[" + product_reply +
                     R"(,{"id":"00000000-0000-0000-0000-0000000000ff","slug":"a","name":"A","description":"",)"
                     R"("image_url":null,"category":"cosmetic","price":10,"price_gems":null,"cosmetic":false,)"
                     R"("duration_days":null,"group_key":null,"stock":null,"per_user_limit":null,"sort":0,)"
                     R"("active":false,"commands":["x"],"revoke_commands":["y"]}])"}));
  // Runs before the third call, so it covers the two successful listings.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.body, "");
  }
  // One entry without an id fails the whole listing with a decode error; it is not skipped.
  server.answer("/api/v1/admin/products", Answer::with_body(200, R"([{"slug":"a","name":"A","active":true}])"));
  EXPECT_EQ(decode_message(call("staff_products")).rfind("missing field `id`", 0), 0u);
}

// The path answers 401 every time, so the new token is refused as well. The command must then give
// up and pass the error on: refreshing after each 401 would never end here.
TEST_F(Products, ASecondUnauthorizedReachesTheUiAfterOneRefresh) {
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  server.answer("/api/v1/admin/products/vip", Answer::with_body(401, unauthorized_answer));
  EXPECT_EQ(call("staff_save_product", R"({"slug":"vip","input":{"name":"n","commands":[]}})"),
            Reply(CommandError{"unauthorized", "token expired"}));
  const auto sent = server.requests_to("/api/v1/admin/products/vip");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  // The repeated request must carry the same body, so nothing may be lost or consumed by the first
  // attempt.
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

}  // namespace
}  // namespace qm::test
