#pragma once
// Tests talk to loopback servers: a proxy from the machine's environment must not interfere.
#include <array>

#include "tests/support/scoped_env.hpp"

namespace qm::test {

inline constexpr std::array<const char*, 8> proxy_variables{
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
    "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

class WithoutProxyVariables : public ScopedEnv {
 public:
  WithoutProxyVariables() {
    for (const char* name : proxy_variables) unset(name);
  }
};

}  // namespace qm::test
