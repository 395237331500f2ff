/*
 * Reads addresses through libcurl's URL API and copies the results into plain strings. parse_url
 * and resolve_url both refuse NUL bytes, load a handle that UrlHandle frees on every return, and
 * report failures as libcurl's own error text. parse_url lower-cases scheme and host and fills in
 * a known default port, which is what lets same_origin compare strings directly.
 */
#include "core/net/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace qm::net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

std::expected<std::string, std::string> get_part(CURLU* handle, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  CURLUcode rc = curl_url_get(handle, part, &value, flags);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  // The text belongs to libcurl's allocator, so it is copied and then released with curl_free.
  std::string out(value);
  curl_free(value);
  return out;
}

bool has_part(CURLU* handle, CURLUPart part) {
  char* value = nullptr;
  // Any error counts as absent. On success the string was allocated even though just its existence
  // matters, so it still has to be freed.
  if (curl_url_get(handle, part, &value, 0) != CURLUE_OK) return false;
  curl_free(value);
  return true;
}

}  // namespace

std::expected<UrlParts, std::string> parse_url(std::string_view url,
                                               std::string_view default_scheme) {
  // The parser wants a terminated string and would cut at an embedded NUL.
  if (url.find('\0') != std::string_view::npos) return std::unexpected("the address holds a NUL byte");
  std::string text(url);
  if (!default_scheme.empty() && text.find("://") == std::string::npos) {
    text = std::string(default_scheme) + "://" + text;
  }
  UrlHandle handle(curl_url());
  if (!handle) return std::unexpected("out of memory");
  // The flag admits schemes libcurl cannot transfer, such as socks5, which the proxy check passes
  // in.
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));

  auto scheme = get_part(handle.get(), CURLUPART_SCHEME, 0);
  if (!scheme) return std::unexpected(scheme.error());
  auto host = get_part(handle.get(), CURLUPART_HOST, 0);
  if (!host) return std::unexpected(host.error());
  // An unknown scheme has no default port: keep the port empty then.
  auto port = get_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  const bool user_info = has_part(handle.get(), CURLUPART_USER) || has_part(handle.get(), CURLUPART_PASSWORD) ||
                         has_part(handle.get(), CURLUPART_OPTIONS);
  return UrlParts{lower(*scheme), lower(*host), port ? *port : std::string(), user_info};
}

std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference) {
  if (base.find('\0') != std::string_view::npos || reference.find('\0') != std::string_view::npos) {
    return std::unexpected("the address holds a NUL byte");
  }
  UrlHandle handle(curl_url());
  if (!handle) return std::unexpected("out of memory");
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc == CURLUE_OK) {
    // Setting a relative address on a handle that holds one resolves it, as a redirect does.
    rc = curl_url_set(handle.get(), CURLUPART_URL, std::string(reference).c_str(),
                      CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  }
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  return get_part(handle.get(), CURLUPART_URL, 0);
}

bool same_origin(const UrlParts& a, const UrlParts& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

std::string origin_text(const UrlParts& parts) {
  std::string text = parts.scheme + "://" + parts.host;
  // The port is empty for a scheme without a known default; the test avoids a dangling colon.
  if (!parts.port.empty()) text += ":" + parts.port;
  return text;
}

}  // namespace qm::net
