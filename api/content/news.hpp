/*
 * Holds one news post, ties its members to their JSON keys, and declares the request that answers
 * with a list of such posts.
 */
#pragma once
// News posts as the public list reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

struct NewsItem {
  json::Uuid id;
  std::string title;
  std::string body;  // Markdown
  std::optional<std::string> image_url;
  // Kept as the text that arrived; nothing here parses it as a date.
  std::string published_at;
  bool pinned = false;
  std::optional<std::string> status;
  std::optional<std::string> updated_at;
  std::int64_t comment_count = 0;
};
// A new member needs an entry here as well, or no JSON key is tied to it. While status or
// updated_at holds no value, its key is left out on writing instead of being written as null.
constexpr auto describe(json::Tag<NewsItem>) {
  return json::record<NewsItem>(
      "NewsItem", json::required("id", &NewsItem::id), json::required("title", &NewsItem::title),
      json::required("body", &NewsItem::body), json::optional("image_url", &NewsItem::image_url),
      json::required("published_at", &NewsItem::published_at), json::defaulted("pinned", &NewsItem::pinned),
      json::defaulted("status", &NewsItem::status).omit_when_none(),
      json::defaulted("updated_at", &NewsItem::updated_at).omit_when_none(),
      json::defaulted("comment_count", &NewsItem::comment_count));
}

// GET "/news?limit={limit}&offset={offset}" without a token; `limit` kept within 1 to 50.
ApiResult<std::vector<NewsItem>> news(ApiClient& client, std::uint32_t limit, std::uint32_t offset);

}  // namespace qm::api
