/*
 * Scripts the community API's answers on a FakeHttpServer. Each serving method registers one group
 * of paths: some answers are built once at that moment, others come from lambdas that read the
 * request and the shared State. The lambdas take State's lock, because requests are answered on
 * the server's threads. One group leans on another: a ban passes only with the token that the
 * re-authentication path of serve_account has stored. Answers are chosen by path and not by HTTP
 * method, except where a lambda looks at the method itself.
 */
#include "tests/support/fake_community_api.hpp"

#include <fmt/format.h>

#include <mutex>
#include <utility>

#include "core/json/json.hpp"

namespace qm::test {

namespace {

constexpr std::string_view created_at = "2026-01-01T00:00:00Z";

// path_of("/news") gives "/api/v1/news", so the callers write paths relative to the API's root.
std::string path_of(std::string_view rest) { return fmt::format("{}{}", api_v1, rest); }

// The result carries its own quotation marks, so the format strings below must not put any around
// a quoted value.
std::string quoted(std::string_view text) { return json::to_json(std::string(text)); }

Answer json_answer(int status, std::string body) {
  auto answer = Answer::with_body(status, std::move(body));
  answer.headers.emplace_back("Content-Type", "application/json");
  return answer;
}

// The error body nests code and message under "error", for example
// {"error":{"code":"not_found","message":"no such product"}}.
Answer error_answer(int status, std::string_view code, std::string_view message) {
  return json_answer(status, fmt::format(R"({{"error":{{"code":{},"message":{}}}}})", quoted(code), quoted(message)));
}

// A text member of the request's JSON body, empty when there is none.
std::string body_text(const RecordedRequest& request, std::string_view key) {
  // Each step passes a null on, so a body that is not JSON, a body that is no object, a missing
  // key and a value that is no string all end as empty text. Callers therefore cannot tell a
  // missing member from an empty one. The pointers look into body, which is why the text is copied
  // out on return.
  auto body = json::read_value(request.body);
  const auto* object = body ? body->get<json::Object>() : nullptr;
  const auto* found = object != nullptr ? object->find(key) : nullptr;
  const auto* text = found != nullptr ? found->get<std::string>() : nullptr;
  return text != nullptr ? *text : "";
}

// The account's game profile id: its own id with another first group, so the two never match.
std::string profile_id(const FakeAccount& account) { return "00000000" + account.id.substr(8); }

// totp_enabled follows from whether the account has a code, so it agrees with what the sign-in
// asks for.
std::string me_json(const FakeAccount& account) {
  return fmt::format(
      R"({{"platform_user_id":{},"email":{},"created_at":{},"role":{},"email_verified":true,"totp_enabled":{},)"
      R"("game_profile":{{"game_profile_id":{},"nickname":{}}}}})",
      quoted(account.id), quoted(account.email), quoted(created_at), quoted(account.role),
      account.totp_code.empty() ? "false" : "true", quoted(profile_id(account)), quoted(account.nickname));
}

// The tokens and their lifetime are the same in every session, so a test can expect them
// literally.
std::string session_json(const FakeAccount& account) {
  return fmt::format(R"({{"access_token":"access-1","expires_in":3600,"refresh_token":"refresh-1","me":{}}})",
                     me_json(account));
}

// Returns bare members without the enclosing braces, so that the list and the ban answer can wrap
// them and the user's card can add more members after them. The reason is written only together
// with an end date; without a ban both are null, whatever the reason text holds.
std::string summary_members(const FakeAccount& account, const std::optional<std::string>& banned_until,
                            const std::string& reason) {
  return fmt::format(
      R"("platform_user_id":{},"email":{},"game_profile_id":{},"nickname":{},"role":{},"created_at":{},)"
      R"("banned_until":{},"ban_reason":{})",
      quoted(account.id), quoted(account.email), quoted(profile_id(account)), quoted(account.nickname),
      quoted(account.role), quoted(created_at), banned_until ? quoted(*banned_until) : "null",
      banned_until ? quoted(reason) : "null");
}

std::string product_json(const FakeProduct& product) {
  return fmt::format(
      R"({{"id":{},"slug":{},"name":{},"description":"Shown in the tab list.","category":"ranks","price":{},)"
      R"("price_gems":null,"active":true}})",
      quoted(product.id), quoted(product.slug), quoted(product.name), product.price);
}

// The comma depends on what has been joined so far: "a" and "b" give "a,b", and an empty list
// gives empty text, which the callers turn into "[]".
std::string comma_joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

}  // namespace

// What requests can change. The registered lambdas share ownership of it, so it stays alive as
// long as the server can still call them, even after the FakeCommunityApi itself is gone.
struct FakeCommunityApi::State {
  mutable std::mutex lock;
  std::int64_t coins = 0;
  std::vector<std::string> orders;  // their JSON
  // No value means not banned; the ban path sets it and nothing here clears it.
  std::optional<std::string> banned_until;
  std::string ban_reason;
  // Empty until a re-authentication has succeeded; the ban path relies on that.
  std::string reauth_token;  // handed out by /auth/reauth
  std::vector<std::string> staff_posts;  // their JSON
  int uploads = 0;
};

// Only a reference to the server is kept, so the server has to outlive this object's use.
FakeCommunityApi::FakeCommunityApi(FakeHttpServer& server)
    : server_(server), state_(std::make_shared<State>()) {}

FakeCommunityApi::~FakeCommunityApi() = default;

std::vector<RecordedRequest> FakeCommunityApi::requests_to(std::string_view path) const {
  return server_.requests_to(path_of(path));
}

// The comment count is taken from the post's own list, so it agrees with the comments page that
// serve_news builds from the same post.
std::string FakeCommunityApi::post_json(const FakePost& post, std::optional<std::string> image_url) {
  return fmt::format(
      R"({{"id":{},"title":{},"body":{},"image_url":{},"published_at":"2026-03-02T10:00:00Z","pinned":false,)"
      R"("comment_count":{}}})",
      quoted(post.id), quoted(post.title), quoted(post.body), image_url ? quoted(*image_url) : "null",
      post.comments.size());
}

// The pages are built here and stay fixed, so later changes to the posts do not show. A second
// call replaces the list, but the comment pages of earlier posts remain registered.
void FakeCommunityApi::serve_news(std::vector<FakePost> posts) {
  std::vector<std::string> items;
  for (const auto& post : posts) {
    items.push_back(post_json(post));
    std::vector<std::string> comments;
    for (std::size_t i = 0; i < post.comments.size(); ++i) {
      // The id joins the first eight characters of the post's id with the comment's number from 1:
      // the second comment of a post starting "5aff0000" gets
      // "5aff0000-0000-4000-8000-000000000002". Posts need different first groups for their
      // comments to have different ids.
      comments.push_back(fmt::format(
          R"({{"id":"{}-0000-4000-8000-0000000000{:02}","news_id":{},"author_nickname":"Alex","author_role":"player",)"
          R"("body":{},"created_at":"2026-03-02T11:00:00Z","mine":false}})",
          post.id.substr(0, 8), i + 1, quoted(post.id), quoted(post.comments[i])));
    }
    // The total is the length of the whole list, and the query is not looked at, so the first page
    // already holds everything.
    server_.answer(path_of(fmt::format("/news/{}/comments", post.id)),
                   json_answer(200, fmt::format(R"({{"total":{},"comments":[{}]}})", comments.size(),
                                                comma_joined(comments))));
  }
  server_.answer(path_of("/news"), json_answer(200, fmt::format("[{}]", comma_joined(items))));
}

void FakeCommunityApi::serve_account(FakeAccount account) {
  // Either the email or the nickname serves as login. The password is checked before the code, so
  // a wrong password gives invalid_credentials even when the code is missing too. A missing code
  // reads as empty text, differs from the account's code and is answered like a wrong one.
  server_.answer_with(path_of("/auth/login"), [account](const RecordedRequest& request) {
    const auto login = body_text(request, "login");
    if ((login != account.email && login != account.nickname) || body_text(request, "password") != account.password)
      return error_answer(401, "invalid_credentials", "wrong login or password");
    if (!account.totp_code.empty() && body_text(request, "code") != account.totp_code)
      return error_answer(401, "totp_code_required", "two-factor code required");
    return json_answer(200, session_json(account));
  });
  // These three answers do not look at the request, so they succeed with any token or none.
  server_.answer(path_of("/auth/refresh"), json_answer(200, session_json(account)));
  server_.answer(path_of("/auth/logout"), json_answer(200, "{}"));
  server_.answer(path_of("/profiles/me"), json_answer(200, me_json(account)));
  // Here a wrong code is reported as totp_invalid, unlike at sign-in, where it is
  // totp_code_required.
  server_.answer_with(path_of("/auth/reauth"), [account, state = state_](const RecordedRequest& request) {
    if (body_text(request, "password") != account.password)
      return error_answer(401, "invalid_credentials", "wrong password");
    if (!account.totp_code.empty() && body_text(request, "code") != account.totp_code)
      return error_answer(401, "totp_invalid", "wrong two-factor code");
    std::lock_guard guard(state->lock);
    // Must be the same token as in the answer below, since the ban path compares the request's
    // header with this copy.
    state->reauth_token = "reauth-1";
    return json_answer(200, R"({"reauth_token":"reauth-1","expires_in":300})");
  });
}

// Sets the balance anew, but orders from an earlier call stay in the list.
void FakeCommunityApi::serve_shop(std::vector<FakeProduct> products, std::int64_t coins) {
  {
    std::lock_guard guard(state_->lock);
    state_->coins = coins;
  }
  std::vector<std::string> listed;
  for (const auto& product : products) listed.push_back(product_json(product));
  server_.answer(path_of("/shop/products"), json_answer(200, fmt::format("[{}]", comma_joined(listed))));
  server_.answer(path_of("/profiles/me/entitlements"), json_answer(200, "[]"));
  server_.answer_with(path_of("/profiles/me/balance"), [state = state_](const RecordedRequest&) {
    std::lock_guard guard(state->lock);
    // One number fills both members: 500 coins give a balance of 500 and coins of 500.
    return json_answer(200, fmt::format(R"({{"balance":{0},"coins":{0},"gems":0}})", state->coins));
  });
  server_.answer_with(path_of("/profiles/me/orders"), [state = state_](const RecordedRequest&) {
    std::lock_guard guard(state->lock);
    return json_answer(200, fmt::format("[{}]", comma_joined(state->orders)));
  });
  // Holds its own copy of the products, so the pointer found below stays valid for the whole
  // request. If two products share a slug, the last one is sold, because the search runs to the
  // end.
  server_.answer_with(path_of("/shop/orders"), [products, state = state_](const RecordedRequest& request) {
    const auto slug = body_text(request, "product");
    const FakeProduct* product = nullptr;
    for (const auto& candidate : products) {
      if (candidate.slug == slug) product = &candidate;
    }
    if (product == nullptr) return error_answer(404, "not_found", "no such product");
    // Held from the check to the new order, so two orders at once cannot spend the same coins.
    // With 500 coins and a price of 300, the first order leaves 200 and the second gets 409 with
    // the balance untouched. A price equal to the balance passes and leaves 0.
    std::lock_guard guard(state->lock);
    if (state->coins < product->price) return error_answer(409, "insufficient_funds", "not enough coins");
    state->coins -= product->price;
    // The id is numbered before the order is added, so the first ends in 000000000001.
    state->orders.push_back(fmt::format(
        R"({{"id":"0de00000-0000-4000-8000-{:012}","product_name":{},"currency":"coins","price":{},)"
        R"("status":"delivered","created_at":"2026-03-02T12:00:00Z","delivered_at":"2026-03-02T12:00:01Z"}})",
        state->orders.size() + 1, quoted(product->name), product->price));
    return json_answer(200, state->orders.back());
  });
}

std::int64_t FakeCommunityApi::coins() const {
  std::lock_guard guard(state_->lock);
  return state_->coins;
}

// The list, the card and the ban all read the same State, so a ban shows in the other two from the
// next request on. serve_account must be called as well before a ban can succeed, as it registers
// the path that hands out the token.
void FakeCommunityApi::serve_staff_users(FakeAccount target) {
  const auto user_path = path_of(fmt::format("/admin/users/{}", target.id));
  server_.answer_with(path_of("/admin/users"), [target, state = state_](const RecordedRequest&) {
    std::lock_guard guard(state->lock);
    return json_answer(200, fmt::format("[{{{}}}]", summary_members(target, state->banned_until, state->ban_reason)));
  });
  server_.answer_with(user_path, [target, state = state_](const RecordedRequest&) {
    std::lock_guard guard(state->lock);
    // There is at most one ban in the card, since a new ban overwrites the old date and reason.
    const auto bans = state->banned_until
                          ? fmt::format(R"([{{"reason":{},"until":{},"created_at":"2026-03-02T12:00:00Z"}}])",
                                        quoted(state->ban_reason), quoted(*state->banned_until))
                          : std::string("[]");
    return json_answer(200, fmt::format(R"({{{},"sessions":[],"sign_ins":[],"nicknames":[],"bans":{}}})",
                                        summary_members(target, state->banned_until, state->ban_reason), bans));
  });
  server_.answer_with(user_path + "/ban", [target, state = state_](const RecordedRequest& request) {
    std::lock_guard guard(state->lock);
    // The check for an empty token comes first: before any re-authentication, a request with an
    // empty header would otherwise match. The token is not used up, so one confirmation serves
    // several bans.
    if (state->reauth_token.empty() || request.header("X-Reauth-Token") != state->reauth_token)
      return error_answer(403, "reauth_required", "confirm your password first");
    const auto until = body_text(request, "until");
    // A ban without an end still needs a date here, because an empty banned_until would read as
    // not banned.
    state->banned_until = until.empty() ? "9999-12-31T23:59:59Z" : until;
    state->ban_reason = body_text(request, "reason");
    return json_answer(200, fmt::format("{{{}}}", summary_members(target, state->banned_until, state->ban_reason)));
  });
}

void FakeCommunityApi::serve_staff_news() {
  // The port is copied when the path is registered, which works because the server is already
  // listening once it is constructed.
  server_.answer_with(path_of("/admin/uploads"), [state = state_, port = server_.port()](const RecordedRequest& request) {
    std::lock_guard guard(state->lock);
    // Raised before use, so the first upload is "uploads/image-1". The bytes are not stored; only
    // their size and content type come back.
    const auto key = fmt::format("uploads/image-{}", ++state->uploads);
    return json_answer(200, fmt::format(R"({{"url":{},"key":{},"content_type":{},"size":{}}})",
                                        quoted(fmt::format("https://127.0.0.1:{}/{}", port, key)),
                                        quoted(key), quoted(request.header("Content-Type").value_or("")),
                                        request.body.size()));
  });
  server_.answer_with(path_of("/admin/news"), [state = state_](const RecordedRequest& request) {
    std::lock_guard guard(state->lock);
    // Creating and listing share one path, so the method decides; anything other than POST gets
    // the list.
    if (request.method == "POST") {
      FakePost post{fmt::format("5aff0000-0000-4000-8000-{:012}", state->staff_posts.size() + 1),
                    body_text(request, "title"), body_text(request, "body"), {}};
      const auto image = body_text(request, "image_url");
      // A missing or empty image_url becomes null in the record. Posts are appended, so the list
      // runs from oldest to newest, and they do not appear in the public list of serve_news.
      state->staff_posts.push_back(post_json(post, image.empty() ? std::nullopt : std::optional(image)));
      return json_answer(200, state->staff_posts.back());
    }
    return json_answer(200, fmt::format("[{}]", comma_joined(state->staff_posts)));
  });
}

// The slug appears in the list and in the console's path, so a client that follows the list
// reaches this console. The command is echoed back without affecting the response.
void FakeCommunityApi::serve_console(std::string slug, std::string name, std::string response) {
  server_.answer(path_of("/admin/servers"),
                 json_answer(200, fmt::format(R"([{{"slug":{},"name":{},"address":"play.example.org","port":25565,)"
                                              R"("modpack":{{"slug":"survival"}}}}])",
                                              quoted(slug), quoted(name))));
  server_.answer_with(path_of(fmt::format("/admin/servers/{}/rcon", slug)),
                      [response](const RecordedRequest& request) {
                        return json_answer(200, fmt::format(R"({{"command":{},"response":{}}})",
                                                            quoted(body_text(request, "command")), quoted(response)));
                      });
}

}  // namespace qm::test
