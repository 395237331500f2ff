#pragma once
// Raw bytes sent as the body of a signed-in POST, the client's only request whose body is not JSON.
#include <cstdint>
#include <string>
#include <string_view>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// Where the server stored an uploaded file.
struct Upload {
  std::string url;
  std::string key;
  std::string content_type;
  std::uint64_t size = 0;
};
constexpr auto describe(json::Tag<Upload>) {
  return json::record<Upload>("Upload", json::required("url", &Upload::url), json::required("key", &Upload::key),
                              json::required("content_type", &Upload::content_type),
                              json::required("size", &Upload::size));
}

// POST {base}/api/v1{path} with the bytes unchanged and the given Content-Type; fail-over,
// headers, the one session refresh and the reading of the answer as for request_authed.
ApiResult<Upload> upload_bytes(ApiClient& client, std::string_view path, std::string body,
                               std::string_view content_type);

}  // namespace qm::api
