/*
 * Sends the two authenticated GET requests behind the staff dashboard, forcing the caller's page
 * size into range before the audit path is built.
 */
#include "api/staff/audit.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/client/request.hpp"

namespace qm::api {

ApiResult<Stats> staff_stats(ApiClient& client) {
  return request_authed<Stats>(client, Method::get, "/admin/stats", std::nullopt);
}

ApiResult<std::vector<AuditEntry>> staff_audit(ApiClient& client, std::optional<std::int64_t> before,
                                               std::uint32_t limit) {
  // A limit of 0 becomes 1 and 500 becomes 100: out-of-range values are adjusted silently, not
  // refused.
  const std::uint32_t page = std::clamp<std::uint32_t>(limit, 1, 100);
  const std::string path = before ? fmt::format("/admin/audit?before={}&limit={}", *before, page)
                                  : fmt::format("/admin/audit?limit={}", page);
  return request_authed<std::vector<AuditEntry>>(client, Method::get, path, std::nullopt);
}

}  // namespace qm::api
