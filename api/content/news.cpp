/*
 * Builds the query for one page of news posts and has the answer decoded into a list of records.
 */
#include "api/content/news.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/client/body.hpp"
#include "api/client/request.hpp"

namespace qm::api {

ApiResult<std::vector<NewsItem>> news(ApiClient& client, std::uint32_t limit, std::uint32_t offset) {
  // A limit of 0 becomes 1 and 200 becomes 50; offset goes out unchanged.
  return request_json<std::vector<NewsItem>>(
      client, Method::get, fmt::format("/news?limit={}&offset={}", std::clamp<std::uint32_t>(limit, 1, 50), offset),
      std::nullopt, std::nullopt);
}

}  // namespace qm::api
