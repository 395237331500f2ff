/*
 * Fetches the staff statistics and the audit entries through the API client, passing `before` and
 * `limit` on as given and turning API failures into command errors.
 */
#include "desktop/state/results.hpp"
#include "desktop/commands/staff/users.hpp"

namespace qm::desktop {

CommandResult<api::Stats> staff_stats(const AppState& state) { return from_api(api::staff_stats(*state.api)); }

CommandResult<std::vector<api::AuditEntry>> staff_audit(const AppState& state, std::optional<std::int64_t> before,
                                                        std::uint32_t limit) {
  return from_api(api::staff_audit(*state.api, before, limit));
}

}  // namespace qm::desktop
