/*
 * Carries one HTTP GET from a prepared curl handle to a file body whose verdict the caller can ask
 * for. prepare() ties curl's callbacks to the object, and on_body() passes each chunk to
 * accept_chunk(), which starts the body at the first one and hands the bytes to the writer.
 * stopped_by_ and oversized_ keep the callback's reason for stopping, because curl itself sees
 * only a short count. end() weighs them against curl's result and, if nothing failed, finishes the
 * body.
 */
#include "core/download/transfer.hpp"

#include <curl/curl.h>

namespace qm::core {

Transfer::Transfer(net::HttpClient::Easy easy, std::string url, TransferTarget target, const SinkFactory& sink,
                   BodyWriter& writer)
    : easy_(std::move(easy)),
      url_(std::move(url)),
      target_(std::move(target)),
      sink_(sink),
      writer_(writer),
      curl_error_(std::make_unique<char[]>(CURL_ERROR_SIZE)) {}

std::expected<std::unique_ptr<Transfer>, CoreError> Transfer::prepare(const net::HttpClient& client,
                                                                      std::string url,
                                                                      TransferTarget target,
                                                                      const SinkFactory& sink,
                                                                      BodyWriter& writer) {
  net::Request request;
  request.url = url;
  auto easy = client.prepare(request);
  if (!easy) return std::unexpected(err::Network{std::move(easy.error())});

  std::unique_ptr<Transfer> transfer(
      new Transfer(std::move(*easy), std::move(url), std::move(target), sink, writer));
  CURL* handle = transfer->handle();
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  // curl keeps this raw pointer, so the object lives on the heap, where moving the unique_ptr
  // leaves its address unchanged.
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->curl_error_.get());
  // curl may leave the buffer untouched when it has no detail to give, so it must start as an
  // empty string.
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
  // For a non-empty chunk, a count of 0 makes curl abort with a write error; end() tells the real
  // reason from the two members set above.
  return 0;
}

// False once the body went past its declared size: the transfer stops there.
std::expected<bool, CoreError> Transfer::accept_chunk(std::span<const char> chunk) {
  if (!body_) {
    if (auto refused = refused_status()) return std::unexpected(std::move(*refused));
    start_body();
  }
  if (auto written = body_->write(chunk); !written) return std::unexpected(std::move(written).error());
  // With a declared size of 100, chunks of 60 and 40 pass, and one more byte makes fed_ 101 and
  // the result false.
  fed_ += chunk.size();
  // The chunk that went past the size is kept whole: the digest then names what was sent.
  return target_.declared_size == 0 || fed_ <= target_.declared_size;
}

void Transfer::start_body() {
  // The expected hash decides the digest's algorithm, so that the two can be compared.
  body_.emplace(writer_.start(BodyFile(target_.path, algorithm_for(target_.expected_hash), sink_)));
}

std::optional<CoreError> Transfer::refused_status() const {
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (net::is_error_status(static_cast<int>(status))) {
    return err::Network{net::status_error(static_cast<int>(status), url_)};
  }
  return std::nullopt;
}

std::expected<void, CoreError> Transfer::end(int curl_code) {
  // This comes before curl's code, which would only show the write error that the callback caused.
  if (stopped_by_) return std::unexpected(std::move(*stopped_by_));
  // For an oversized body curl's code is just the abort asked for by on_body(), so it is passed
  // over and the body goes on to be checked against its hash.
  if (!oversized_) {
    if (curl_code != CURLE_OK) {
      return std::unexpected(
          err::Network{net::HttpClient::error_from_curl(curl_code, url_, curl_error_.get())});
    }
    // An error status with an empty body is noticed only here, as no chunk ever came to
    // accept_chunk().
    if (auto refused = refused_status()) return std::unexpected(std::move(*refused));
  }
  // An empty body never reached the body callback.
  if (!body_) start_body();
  body_->finish(target_.expected_hash);
  return {};
}

// body_ must hold a value, which a successful end() ensures even for an empty body.
std::optional<std::expected<void, CoreError>> Transfer::verdict() { return body_->verdict(); }

}  // namespace qm::core
