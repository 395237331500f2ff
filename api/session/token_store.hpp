#pragma once
// The persistent home of the refresh token, the one secret that outlives the process.
#include <optional>
#include <string>
#include <string_view>

namespace qm::api {

// The client never learns whether a save or a clear worked: a store logs its own failures.
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored token, or nothing when none is stored or the store cannot be read.
  virtual std::optional<std::string> load_refresh_token() = 0;
  virtual void save_refresh_token(std::string_view token) = 0;
  virtual void clear_refresh_token() = 0;
};

}  // namespace qm::api
