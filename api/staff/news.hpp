#pragma once
// The staff requests that write news posts; posts are read back as the public NewsItem.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/content/news.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// A post as staff write it: "title" and "body" always, the others only when they hold a value.
struct NewNews {
  std::string title;
  std::string body;  // Markdown
  std::optional<std::string> image_url;
  std::optional<std::string> published_at;  // passed on unparsed
  std::optional<bool> draft;
  std::optional<bool> pinned;
};
constexpr auto describe(json::Tag<NewNews>) {
  return json::record<NewNews>("NewNews", json::required("title", &NewNews::title),
                               json::required("body", &NewNews::body),
                               json::optional("image_url", &NewNews::image_url).omit_when_none(),
                               json::optional("published_at", &NewNews::published_at).omit_when_none(),
                               json::optional("draft", &NewNews::draft).omit_when_none(),
                               json::optional("pinned", &NewNews::pinned).omit_when_none());
}

json::Value new_news_body(const NewNews& news);

// GET "/admin/news?limit={limit}&offset={offset}"; `limit` kept within 1 to 100.
ApiResult<std::vector<NewsItem>> staff_news(ApiClient& client, std::uint32_t limit, std::uint32_t offset);
// POST "/admin/news".
ApiResult<NewsItem> staff_create_news(ApiClient& client, const NewNews& news);
// PUT "/admin/news/{id}".
ApiResult<NewsItem> staff_update_news(ApiClient& client, const json::Uuid& id, const NewNews& news);
// DELETE "/admin/news/{id}".
ApiResult<void> staff_delete_news(ApiClient& client, const json::Uuid& id);

}  // namespace qm::api
