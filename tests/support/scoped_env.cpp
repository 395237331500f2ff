#include "tests/support/scoped_env.hpp"

#include <algorithm>
#include <cstdlib>
#include <ranges>

#if defined(_WIN32)
#include "platform/windows/wide.hpp"
#endif

namespace qm::test {

namespace {

#if defined(_WIN32)
// Through the wide calls, so values outside ASCII are kept; bytes that are no UTF-8 go through the
// code page as they are. Both reach the C runtime's copy and the process environment alike.
void put(const std::string& name, const std::optional<std::string>& value) {
  const auto wide_name = platform::widen(name);
  const auto wide_value = platform::widen(value.value_or(""));
  if (wide_name && wide_value) {
    ::_wputenv_s(wide_name->c_str(), wide_value->c_str());
  } else {
    ::_putenv_s(name.c_str(), value.value_or("").c_str());
  }
}

std::optional<std::string> get(const std::string& name) {
  const auto wide_name = platform::widen(name);
  const wchar_t* value = wide_name ? ::_wgetenv(wide_name->c_str()) : nullptr;
  return value ? std::optional<std::string>(platform::narrow(value)) : std::nullopt;
}
#else
void put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::optional<std::string> get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}
#endif

}  // namespace

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : std::views::reverse(saved_)) put(name, value);
}

void ScopedEnv::remember(const std::string& name) {
  if (std::ranges::any_of(saved_, [&](const auto& s) { return s.first == name; })) return;
  saved_.emplace_back(name, get(name));
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  remember(name);
  put(name, value);
}

void ScopedEnv::unset(const std::string& name) {
  remember(name);
  put(name, std::nullopt);
}

}  // namespace qm::test
