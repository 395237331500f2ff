/*
 * Keeps one refresh token in memory and counts the loads, saves and clears made through the store
 * interface. One mutex guards the token and the counters, so each call changes both together.
 */
#include "api/session/memory_token_store.hpp"

namespace qm::api {

std::optional<std::string> MemoryTokenStore::load_refresh_token() {
  std::lock_guard lock(mutex_);
  // Counted even when no token is stored.
  ++loads_;
  return token_;
}

void MemoryTokenStore::save_refresh_token(std::string_view token) {
  std::lock_guard lock(mutex_);
  ++saves_;
  // Copies the viewed text, so the caller's buffer may go away afterwards.
  token_ = std::string(token);
}

void MemoryTokenStore::clear_refresh_token() {
  std::lock_guard lock(mutex_);
  // Clearing an already empty store counts too.
  ++clears_;
  token_.reset();
}

std::optional<std::string> MemoryTokenStore::stored() const {
  std::lock_guard lock(mutex_);
  return token_;
}

std::size_t MemoryTokenStore::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

std::size_t MemoryTokenStore::saves() const {
  std::lock_guard lock(mutex_);
  return saves_;
}

std::size_t MemoryTokenStore::clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}

}  // namespace qm::api
