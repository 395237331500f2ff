/*
 * Turns a server's token lifetime into a local expiry instant and guards the slot that keeps the
 * token. expiring_token does the arithmetic once, at receipt; TokenSlot then only compares
 * instants under its mutex.
 */
#include "api/session/cached_token.hpp"

namespace qm::api {

CachedToken expiring_token(std::string token, Clock::time_point received_at, std::uint64_t expires_in,
                           std::chrono::seconds margin) {
  // A negative margin would turn into a huge unsigned number here and force the lifetime to 0.
  const auto margin_secs = static_cast<std::uint64_t>(margin.count());
  // Compared before subtracting because unsigned subtraction would wrap. With a margin of 30, 3600
  // gives 3570, while 20 gives 0 and the token counts as expired at once.
  const std::uint64_t lifetime = expires_in > margin_secs ? expires_in - margin_secs : 0;
  // A lifetime beyond what the clock can hold means "until the process ends".
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - received_at);
  // This test must come before the signed cast and the addition below, which could both overflow
  // on a huge lifetime.
  if (lifetime >= static_cast<std::uint64_t>(room.count())) return {std::move(token), Clock::time_point::max()};
  return {std::move(token), received_at + std::chrono::seconds(static_cast<std::int64_t>(lifetime))};
}

std::optional<std::string> TokenSlot::valid_token(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so a later replace cannot change what the caller holds.
  if (token_ && token_->valid_at(now)) return token_->token;
  return std::nullopt;
}

void TokenSlot::replace(std::optional<CachedToken> token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

}  // namespace qm::api
