#pragma once
// A token store held in memory, for tests and for callers that must not touch the system's store.
#include <cstddef>
#include <mutex>

#include "api/session/token_store.hpp"

namespace qm::api {

class MemoryTokenStore final : public TokenStore {
 public:
  MemoryTokenStore() = default;
  explicit MemoryTokenStore(std::string token) : token_(std::move(token)) {}

  std::optional<std::string> load_refresh_token() override;
  void save_refresh_token(std::string_view token) override;
  void clear_refresh_token() override;

  // What is stored now, without counting as a load.
  std::optional<std::string> stored() const;
  std::size_t loads() const;
  std::size_t saves() const;
  std::size_t clears() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> token_;
  std::size_t loads_ = 0;
  std::size_t saves_ = 0;
  std::size_t clears_ = 0;
};

}  // namespace qm::api
