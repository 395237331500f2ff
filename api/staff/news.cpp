/*
 * Sends the staff requests that list, create, update and delete news posts. Creating and updating
 * share one body builder, so an update also carries the title and body in full and leaves out
 * optional fields without a value.
 */
#include "api/staff/news.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/client/body.hpp"
#include "api/client/request.hpp"

namespace qm::api {

json::Value new_news_body(const NewNews& news) { return record_body(news); }

ApiResult<std::vector<NewsItem>> staff_news(ApiClient& client, std::uint32_t limit, std::uint32_t offset) {
  // Only the limit is clamped: limit 0 with offset 40 asks for limit=1&offset=40.
  return request_authed<std::vector<NewsItem>>(
      client, Method::get,
      fmt::format("/admin/news?limit={}&offset={}", std::clamp<std::uint32_t>(limit, 1, 100), offset), std::nullopt);
}

ApiResult<NewsItem> staff_create_news(ApiClient& client, const NewNews& news) {
  return request_authed<NewsItem>(client, Method::post, "/admin/news", new_news_body(news));
}

ApiResult<NewsItem> staff_update_news(ApiClient& client, const json::Uuid& id, const NewNews& news) {
  return request_authed<NewsItem>(client, Method::put, "/admin/news/" + id.to_string(), new_news_body(news));
}

ApiResult<void> staff_delete_news(ApiClient& client, const json::Uuid& id) {
  // The answer is read as json::Unit and dropped, leaving callers only success or an error.
  return discard(request_authed<json::Unit>(client, Method::del, "/admin/news/" + id.to_string(), std::nullopt));
}

}  // namespace qm::api
