#pragma once
// A token with the instant it stops being used, and the locked slot that keeps one.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qm::api {

using Clock = std::chrono::steady_clock;

struct CachedToken {
  std::string token;
  Clock::time_point expires_at;

  // Valid strictly before its expiry instant.
  bool valid_at(Clock::time_point now) const { return now < expires_at; }
};

// The server's `expires_in` seconds less a safety margin, never below 0, counted from receipt.
CachedToken expiring_token(std::string token, Clock::time_point received_at, std::uint64_t expires_in,
                           std::chrono::seconds margin);

// Access tokens are dropped 30 s before the server's expiry, re-authentication tokens 15 s before.
inline constexpr std::chrono::seconds access_token_margin{30};
inline constexpr std::chrono::seconds reauth_token_margin{15};

// One optional token behind a mutex that is held only to copy or replace it, never across a wait.
// An expired token stays until it is replaced; it is only no longer handed out.
class TokenSlot {
 public:
  std::optional<std::string> valid_token(Clock::time_point now) const;
  void replace(std::optional<CachedToken> token);

 private:
  mutable std::mutex mutex_;
  std::optional<CachedToken> token_;
};

}  // namespace qm::api
