#pragma once
// The refresh token's home: the current user's credential store, or this process's memory once
// that store has proved unreachable.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/session/token_store.hpp"
#include "platform/credentials.hpp"

namespace qm::desktop {

// The entry of the refresh token: service "com.quillmarsh.launcher", account "refresh-token".
platform::CredentialName refresh_token_credential();

// Shared with the API client. A failed write is logged and not reported; a failed read or an
// unreadable secret is no session. The first time the store cannot be reached at all, one
// warning is logged and the session lives in memory for the rest of the process.
class CredentialTokenStore final : public api::TokenStore {
 public:
  std::optional<std::string> load_refresh_token() override;
  void save_refresh_token(std::string_view token) override;
  void clear_refresh_token() override;

 private:
  bool in_memory() const;
  // True when `error` means the store is unreachable; from then on the session lives in memory.
  bool fall_back_to_memory(const platform::CredentialError& error);

  mutable std::mutex mutex_;
  bool store_unavailable_ = false;
  std::optional<std::string> memory_token_;
};

}  // namespace qm::desktop
