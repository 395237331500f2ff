#include "desktop/state/token_store.hpp"

#include <utility>

#include "core/log/log.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view log_target = "quillmarsh_launcher_lib::state";

}  // namespace

platform::CredentialName refresh_token_credential() { return {"com.quillmarsh.launcher", "refresh-token"}; }

std::optional<std::string> CredentialTokenStore::load_refresh_token() {
  if (!in_memory()) {
    auto stored = platform::read_credential(refresh_token_credential());
    if (stored) return std::move(*stored);
    // A refused read or a secret that is not text counts as no session, silently.
    if (!fall_back_to_memory(stored.error())) return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  return memory_token_;
}

void CredentialTokenStore::save_refresh_token(std::string_view token) {
  if (!in_memory()) {
    const auto written = platform::write_credential(refresh_token_credential(), token);
    if (written) return;
    if (!fall_back_to_memory(written.error())) {
      log::warn(log_target, "could not store the session", {{"error", written.error().message}});
      return;
    }
  }
  std::lock_guard lock(mutex_);
  memory_token_ = std::string(token);
}

void CredentialTokenStore::clear_refresh_token() {
  if (!in_memory()) {
    const auto removed = platform::delete_credential(refresh_token_credential());
    // Any other failure of a delete is ignored: the session ends in this process all the same.
    if (removed || !fall_back_to_memory(removed.error())) return;
  }
  std::lock_guard lock(mutex_);
  memory_token_.reset();
}

bool CredentialTokenStore::in_memory() const {
  std::lock_guard lock(mutex_);
  return store_unavailable_;
}

bool CredentialTokenStore::fall_back_to_memory(const platform::CredentialError& error) {
  if (error.kind != platform::CredentialError::Kind::unavailable) return false;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = !std::exchange(store_unavailable_, true);
  }
  if (first) log::warn(log_target, "keyring unavailable", {{"error", error.message}});
  return true;
}

}  // namespace qm::desktop
