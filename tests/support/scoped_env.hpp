#pragma once
// Sets or removes environment variables while it lives and puts the earlier values back after.
// Names and values are UTF-8. On Windows the C runtime, which std::getenv reads, holds no empty
// variable: setting one to "" removes it there (empty_values_kept says which way it goes).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

// Windows also takes names without regard to case: "http_proxy" and "HTTP_PROXY" are one variable.
// The variable that names the system's temporary folder differs too.
#if defined(_WIN32)
inline constexpr bool empty_values_kept = false;
inline constexpr bool env_names_keep_case = false;
inline constexpr const char* temp_folder_variable = "TMP";
#else
inline constexpr bool empty_values_kept = true;
inline constexpr bool env_names_keep_case = true;
inline constexpr const char* temp_folder_variable = "TMPDIR";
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
