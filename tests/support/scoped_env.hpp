#pragma once
// Sets or removes environment variables while it lives and puts the earlier values back after.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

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
