#pragma once
// The launcher's one HTTP client as start-up builds it from the settings' proxy choice.
#include <string_view>

#include "core/net/http.hpp"

namespace qm::net {

// A manual proxy address that the client's parser refuses is logged (WARN "bad proxy address,
// using the system proxy", target qm_core::settings, without the address) and the system proxy
// is used instead.
HttpClient build_http_client(const ProxyConfig& proxy, std::string_view user_agent);

}  // namespace qm::net
