#include <fmt/format.h>

#include <charconv>

#include "desktop/updater/updater.hpp"

namespace qm::desktop {

namespace {

// Only a header that is wholly an unsigned number gives a total.
std::optional<std::uint64_t> content_length(const net::ResponseHead& head) {
  const auto text = head.header("Content-Length");
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<std::string, UpdaterError> download_update(const AvailableUpdate& update,
                                                         const DownloadProgress& progress) {
  if (!update.session) return std::unexpected(UpdaterError{"the update was not offered by a check"});
  const net::Request request{.method = "GET",
                             .url = update.download_url,
                             .headers = {{"Accept", "application/octet-stream"}},
                             .body = std::nullopt,
                             .timeout = std::nullopt};
  std::optional<int> refused_status;
  std::optional<std::uint64_t> total;
  std::string bytes;
  const net::BodySink sink{
      .on_head =
          [&](const net::ResponseHead& head) {
            if (head.status < 200 || head.status > 299) {
              refused_status = head.status;
              return false;
            }
            total = content_length(head);
            return true;
          },
      .on_chunk =
          [&](std::span<const char> piece) {
            bytes.append(piece.data(), piece.size());
            if (progress.on_piece) progress.on_piece(piece.size(), total);
            return true;
          },
  };
  const auto head = update.session->stream(request, sink);
  if (refused_status) {
    return std::unexpected(
        UpdaterError{fmt::format("Download request failed with status: {}", net::status_text(*refused_status))});
  }
  if (!head) return std::unexpected(UpdaterError{head.error().to_string()});
  if (progress.on_complete) progress.on_complete();

  if (auto verified = verify_minisign(update.session->key, bytes, update.signature); !verified) {
    return std::unexpected(UpdaterError{std::move(verified).error()});
  }
  return bytes;
}

}  // namespace qm::desktop
