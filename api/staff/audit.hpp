/*
 * Pairs each plain struct with a constexpr describe overload, selected by its json::Tag argument,
 * that ties JSON keys to members. The two requests at the end name these structs as their results,
 * so the descriptions decide which answers can be read: a required key has to be there, an
 * optional one may be absent. Stats holds DayCount elements, so reading the figures relies on both
 * descriptions.
 */
#pragma once
// The staff dashboard's figures and the audit log of staff actions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// One element of Stats::registrations; the day stays text and is not parsed into a date.
struct DayCount {
  std::string day;
  std::int64_t count = 0;
};
// The strings are the names used in the JSON, so a member can be renamed freely while a changed
// string breaks the exchange with the server.
constexpr auto describe(json::Tag<DayCount>) {
  return json::record<DayCount>("DayCount", json::required("day", &DayCount::day),
                                json::required("count", &DayCount::count));
}

// All six keys are required, so the zeros are only initial values and never stand in for a figure
// the answer lacks.
struct Stats {
  std::int64_t users_total = 0;
  std::int64_t banned_now = 0;
  std::int64_t active_7d = 0;
  std::int64_t orders_30d = 0;
  std::int64_t coins_spent_30d = 0;
  std::vector<DayCount> registrations;
};
constexpr auto describe(json::Tag<Stats>) {
  return json::record<Stats>("Stats", json::required("users_total", &Stats::users_total),
                             json::required("banned_now", &Stats::banned_now),
                             json::required("active_7d", &Stats::active_7d),
                             json::required("orders_30d", &Stats::orders_30d),
                             json::required("coins_spent_30d", &Stats::coins_spent_30d),
                             json::required("registrations", &Stats::registrations));
}

// One line of the audit log; `details` is whatever JSON the server attached, held uninterpreted.
struct AuditEntry {
  std::int64_t id = 0;
  // Id and nickname are independent optionals, so code showing the actor has to cope with either
  // one being absent.
  std::optional<json::Uuid> actor_id;
  std::optional<std::string> actor_nickname;
  std::string action;
  std::optional<std::string> target;
  json::Value details;
  std::optional<std::string> ip;
  std::string created_at;
};
constexpr auto describe(json::Tag<AuditEntry>) {
  return json::record<AuditEntry>(
      "AuditEntry", json::required("id", &AuditEntry::id), json::optional("actor_id", &AuditEntry::actor_id),
      json::optional("actor_nickname", &AuditEntry::actor_nickname), json::required("action", &AuditEntry::action),
      json::optional("target", &AuditEntry::target), json::defaulted("details", &AuditEntry::details),
      json::optional("ip", &AuditEntry::ip), json::required("created_at", &AuditEntry::created_at));
}

// GET "/admin/stats".
ApiResult<Stats> staff_stats(ApiClient& client);
// GET "/admin/audit?limit={limit}" or "/admin/audit?before={before}&limit={limit}"; `limit` kept
// within 1 to 100. Entries older than `before`, newest first.
ApiResult<std::vector<AuditEntry>> staff_audit(ApiClient& client, std::optional<std::int64_t> before,
                                               std::uint32_t limit);

}  // namespace qm::api
