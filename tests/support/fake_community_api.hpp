#pragma once
// The community API as the api/ modules ask for it ("/api/v1/..."), scripted on a FakeHttpServer:
// news with their comment pages, one account's sign-in with two-factor codes, a shop whose orders
// take the price from the balance, and the staff requests (users, bans behind re-authentication,
// uploads, news, the console). State that answers change is kept here under a lock, since the
// server answers on its own threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_http_server.hpp"

namespace qm::test {

inline constexpr std::string_view api_v1 = "/api/v1";

struct FakeAccount {
  std::string id;  // platform user id
  std::string email;
  std::string nickname;
  std::string role = "player";
  std::string password;
  std::string totp_code;  // asked for at sign-in and re-authentication when not empty
};

struct FakePost {
  std::string id;
  std::string title;
  std::string body;                   // Markdown
  std::vector<std::string> comments;  // their bodies, each by "Alex"
};

struct FakeProduct {
  std::string id;
  std::string slug;
  std::string name;
  std::int64_t price = 0;  // coins
};

class FakeCommunityApi {
 public:
  explicit FakeCommunityApi(FakeHttpServer& server);
  ~FakeCommunityApi();
  FakeCommunityApi(const FakeCommunityApi&) = delete;
  FakeCommunityApi& operator=(const FakeCommunityApi&) = delete;

  // The requests to a path below "/api/v1".
  std::vector<RecordedRequest> requests_to(std::string_view path) const;

  // GET /news lists the posts in order; GET /news/{id}/comments gives each its comments.
  void serve_news(std::vector<FakePost> posts);

  // POST /auth/login: a wrong login or password is refused (invalid_credentials), a missing or
  // wrong code asks for one (totp_code_required), else a session; then the session's own requests.
  void serve_account(FakeAccount account);

  // The products, the balance (coins), orders and entitlements; an order of a product it can pay
  // takes its price from the balance.
  void serve_shop(std::vector<FakeProduct> products, std::int64_t coins);
  std::int64_t coins() const;

  // For the signed-in staff account: the users list holding `target`, its card, and its ban, which
  // is refused (reauth_required) until POST /auth/reauth with the account's password and code has
  // handed out the token that the ban then carries.
  void serve_staff_users(FakeAccount target);

  // POST /admin/uploads answers where it stored the bytes (an https address on this loopback
  // server), and the staff news list holds the posts created through POST /admin/news.
  void serve_staff_news();

  // GET /admin/servers holds one server, whose console answers every command with `response`.
  void serve_console(std::string slug, std::string name, std::string response);

  // The news record as the API writes it.
  static std::string post_json(const FakePost& post, std::optional<std::string> image_url = std::nullopt);

 private:
  struct State;
  FakeHttpServer& server_;
  std::shared_ptr<State> state_;
};

}  // namespace qm::test
