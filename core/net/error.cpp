/*
 * Sorts HTTP failures into kinds and puts them into words. error_from_curl maps a libcurl code to
 * a kind and keeps the more exact text as the cause; to_string joins a headline for the kind, the
 * URL and the cause into one line. body_too_large makes the error for a body over its cap.
 */
#include <curl/curl.h>
#include <fmt/format.h>

#include "core/net/http.hpp"

namespace qm::net {

namespace {

std::string_view status_class(int status) {
  if (status >= 400 && status <= 499) return "client error";
  if (status >= 500 && status <= 599) return "server error";
  return "error";
}

std::string headline(const HttpError& e) {
  switch (e.kind) {
    case HttpErrorKind::request:
      return "error building request";
    // A failed connection and a time-out share a headline, so the cause has to tell them apart.
    case HttpErrorKind::connect:
    case HttpErrorKind::timeout:
      return "error sending request";
    case HttpErrorKind::status: {
      // An error of this kind without a status is worded as status 0, which status_class calls
      // plain "error".
      int status = e.status.value_or(0);
      return fmt::format("HTTP status {} ({})", status_class(status), status_text(status));
    }
    case HttpErrorKind::body:
      return "error reading response body";
    case HttpErrorKind::decode:
      return "error decoding response body";
    case HttpErrorKind::redirect:
      return "error following redirect";
  }
  return "HTTP error";
}

// The kind reflects how far the transfer got: request for set-up problems, connect for name
// lookup, proxy and TLS, body for what breaks later. A time-out found here may still become
// connect in transfer.cpp, when nothing had been sent.
HttpErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FAILED_INIT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_OUT_OF_MEMORY:
      return HttpErrorKind::request;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PROXY:
      return HttpErrorKind::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::timeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpErrorKind::redirect;
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpErrorKind::decode;
    default:
      // The connection was up: the exchange broke off (partial body, reset, nothing returned).
      return HttpErrorKind::body;
  }
}

// Line breaks inside the texts become single spaces, so the description stays one line.
std::string one_line(std::string_view text) {
  std::string out;
  bool in_break = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      in_break = true;
      continue;
    }
    // The space waits for the next ordinary character, so a run of breaks gives one space and
    // breaks at either end give none: "\r\na\r\n\nb\n" becomes "a b".
    if (in_break && !out.empty()) out += ' ';
    in_break = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t mib = 1024 * 1024;
  // Only whole multiples are shown in MiB, so no size is rounded: 3145728 gives "3 MiB", 1500000
  // gives "1500000 bytes".
  if (bytes >= mib && bytes % mib == 0) return fmt::format("{} MiB", bytes / mib);
  return fmt::format("{} bytes", bytes);
}

HttpError body_too_large(std::string url, std::size_t cap) {
  return HttpError{HttpErrorKind::body, std::move(url), std::nullopt,
                   fmt::format("the body is larger than {}", size_text(cap))};
}

std::string HttpError::to_string() const {
  std::string line = fmt::format("{} for url ({})", headline(*this), one_line(url));
  // Tested after one_line, so a cause made only of line breaks adds no trailing colon.
  if (std::string text = one_line(cause); !text.empty()) line += fmt::format(": {}", text);
  return line;
}

HttpError HttpClient::error_from_curl(int curl_code, std::string url, std::string_view detail) {
  auto code = static_cast<CURLcode>(curl_code);
  // An empty detail means libcurl left no message of its own, so its general text for the code
  // stands in.
  std::string cause = detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail);
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r')) cause.pop_back();
  return HttpError{kind_of(code), std::move(url), std::nullopt, std::move(cause)};
}

}  // namespace qm::net
