#pragma once
// Sets or removes environment variables while it lives and puts the earlier values back after.
// Names and values are UTF-8. On Windows the C runtime, which std::getenv reads, holds no empty
// variable: setting one to "" removes it there (empty_values_kept says which way it goes).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

#if defined(_WIN32)
inline constexpr bool empty_values_kept = false;
#else
inline constexpr bool empty_values_kept = true;
#endif

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // value before the first change
};

}  // namespace qm::test
