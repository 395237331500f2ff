#include "core/download/transfer.hpp"

#include <curl/curl.h>

namespace qm::core {

Transfer::Transfer(net::HttpClient::Easy easy, std::string url, TransferTarget target, const SinkFactory& sink)
    : easy_(std::move(easy)),
      url_(std::move(url)),
      target_(std::move(target)),
      body_(target_.path, algorithm_for(target_.expected_hash), target_.declared_size, sink),
      curl_error_(std::make_unique<char[]>(CURL_ERROR_SIZE)) {}

std::expected<std::unique_ptr<Transfer>, CoreError> Transfer::prepare(const net::HttpClient& client,
                                                                      std::string url,
                                                                      TransferTarget target,
                                                                      const SinkFactory& sink) {
  const auto folder = target.path.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec) {
    return std::unexpected(io_error(folder, ec));
  }
  net::Request request;
  request.url = url;
  auto easy = client.prepare(request);
  if (!easy) return std::unexpected(err::Network{std::move(easy.error())});

  std::unique_ptr<Transfer> transfer(
      new Transfer(std::move(*easy), std::move(url), std::move(target), sink));
  CURL* handle = transfer->handle();
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->curl_error_.get());
  transfer->curl_error_[0] = '\0';
  return transfer;
}

std::size_t Transfer::on_header(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  auto accepted = transfer->accept_chunk({data, length});
  if (accepted && *accepted) return length;
  if (accepted) {
    transfer->oversized_ = true;
  } else {
    transfer->stopped_by_ = std::move(accepted.error());
  }
  return 0;
}

std::expected<bool, CoreError> Transfer::accept_chunk(std::span<const char> chunk) {
  if (!checked_status_) {
    if (auto refused = refused_status()) return std::unexpected(std::move(*refused));
    checked_status_ = true;
  }
  return body_.accept(chunk);
}

std::optional<CoreError> Transfer::refused_status() const {
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400 && status <= 599) {
    return err::Network{net::status_error(static_cast<int>(status), url_)};
  }
  return std::nullopt;
}

std::expected<void, CoreError> Transfer::finish(int curl_code) {
  if (stopped_by_) return std::unexpected(std::move(*stopped_by_));
  if (!oversized_) {
    if (curl_code != CURLE_OK) {
      return std::unexpected(
          err::Network{net::HttpClient::error_from_curl(curl_code, url_, curl_error_.get())});
    }
    if (auto refused = refused_status()) return std::unexpected(std::move(*refused));
  }
  auto actual = body_.finish();
  if (!actual) return std::unexpected(std::move(actual.error()));
  return body_.place_if_matches(target_.expected_hash, *actual);
}

}  // namespace qm::core
