/*
 * Posts raw bytes within a session and decodes the answer as an Upload. The request is built once,
 * outside the callback, so a repeat after a session refresh sends the same bytes.
 */
#include "api/client/upload.hpp"

#include "api/client/request.hpp"

namespace qm::api {

ApiResult<Upload> upload_bytes(ApiClient& client, std::string_view path, std::string body,
                               std::string_view content_type) {
  const Outgoing outgoing{Method::post, std::string(path), std::move(body), std::string(content_type)};
  return with_session(client, [&](const std::string& token) -> ApiResult<Upload> {
    auto reply = send_api_request(client, outgoing, token);
    if (!reply) return std::unexpected(std::move(reply).error());
    return decode_reply<Upload>(std::move(*reply));
  });
}

}  // namespace qm::api
