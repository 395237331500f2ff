#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "core/download/files/body_file.hpp"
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

// A Content-Length counts the bytes as sent; only an unencoded body has that many decoded bytes.
bool is_encoded(const net::ResponseHead& head) {
  const auto encoding = head.header("Content-Encoding");
  return encoding && !encoding->empty() && *encoding != "identity";
}

// The most bytes the download may bring, and how an error names that bound.
struct SizeBound {
  std::uint64_t bytes;
  std::string text;
};

SizeBound size_bound(const AvailableUpdate& update) {
  const std::uint64_t configured = update.session->config.max_download_size;
  if (update.size && *update.size < configured) {
    return {*update.size, fmt::format("the {} bytes its manifest declares", *update.size)};
  }
  return {configured, net::size_text(configured)};
}

std::expected<MinisignPrehash, UpdaterError> prehash_of(core::BodyFile& body) {
  auto hex = body.finish();
  if (!hex) return std::unexpected(UpdaterError{hex.error().message()});
  const auto bytes = core::bytes_of_hex(*hex);
  MinisignPrehash hash{};
  if (!bytes || bytes->size() != hash.size()) return std::unexpected(UpdaterError{"the installer's digest is not BLAKE2b-512"});
  std::copy_n(bytes->begin(), hash.size(), reinterpret_cast<char*>(hash.data()));
  return hash;
}

}  // namespace

std::expected<core::StagedFile, UpdaterError> download_update(const AvailableUpdate& update,
                                                            const DownloadProgress& progress,
                                                            const std::filesystem::path& target) {
  if (!update.session) return std::unexpected(UpdaterError{"the update was not offered by a check"});
  const net::Request request{.method = "GET",
                             .url = update.download_url,
                             .headers = {{"Accept", "application/octet-stream"}},
                             .body = std::nullopt,
                             .timeout = std::nullopt};
  const core::SinkFactory plain_file;
  core::BodyFile body(target, core::HashAlgorithm::blake2b512, plain_file);
  const SizeBound bound = size_bound(update);
  std::optional<int> refused_status;
  std::optional<std::string> too_large;
  std::optional<core::CoreError> write_failure;
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  const net::BodySink sink{
      .on_head =
          [&](const net::ResponseHead& head) {
            if (head.status < 200 || head.status > 299) {
              refused_status = head.status;
              return false;
            }
            total = content_length(head);
            if (total && *total > bound.bytes && !is_encoded(head)) {
              too_large = fmt::format("the update download from {} is larger than {}: the server declares {} bytes",
                                      request.url, bound.text, *total);
              return false;
            }
            return true;
          },
      .on_chunk =
          [&](std::span<const char> piece) {
            if (piece.size() > bound.bytes - received) {
              too_large = fmt::format("the update download from {} is larger than {}", request.url, bound.text);
              return false;
            }
            received += piece.size();
            if (auto accepted = body.accept(piece); !accepted) {
              write_failure = std::move(accepted).error();
              return false;
            }
            if (progress.on_piece) progress.on_piece(piece.size(), total);
            return true;
          },
  };
  const auto head = update.session->stream(request, sink);
  if (refused_status) {
    return std::unexpected(
        UpdaterError{fmt::format("Download request failed with status: {}", net::status_text(*refused_status))});
  }
  if (too_large) return std::unexpected(UpdaterError{std::move(*too_large)});
  if (write_failure) return std::unexpected(UpdaterError{write_failure->message()});
  if (!head) return std::unexpected(UpdaterError{head.error().to_string()});
  if (progress.on_complete) progress.on_complete();

  const auto hash = prehash_of(body);
  if (!hash) return std::unexpected(hash.error());
  if (auto verified = verify_minisign_prehashed(update.session->key, *hash, update.signature); !verified) {
    return std::unexpected(UpdaterError{std::move(verified).error()});
  }
  return std::move(body.part());
}

}  // namespace qm::desktop
