#pragma once
// The process's one HTTP client: libcurl over a shared connection cache, with the user agent and
// proxy mode fixed when it is built. Every failure is an HttpError value that keeps its kind,
// the status and the URL, so callers can tell a refused connection from a 404.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;  // NOLINT: libcurl's own handle type

namespace qm::net {

enum class ProxyMode : std::uint8_t { system = 0, off = 1, manual = 2 };

struct ProxyConfig {
  ProxyMode mode = ProxyMode::system;
  std::string url;  // used when mode is manual
};

enum class HttpErrorKind {
  request,  // the request could not be built (bad URL, bad header value)
  connect,  // connection refused, name not resolved, TLS handshake failed
  timeout,
  status,   // the server answered with an error status (only where a caller asks for that)
  body,     // the body broke off or could not be read
  decode,   // the body is not what the caller asked for
  redirect, // too many redirects, or a redirect to an address that cannot be followed
};

struct HttpError {
  HttpErrorKind kind;
  std::string url;
  std::optional<int> status;  // for kind status
  std::string cause;          // the underlying failure's own text (libcurl's, the decoder's)

  // One line, e.g. "error sending request for url (http://x/): Connection refused" or
  // "HTTP status client error (404 Not Found) for url (http://x/a)".
  std::string to_string() const;
  bool is_connect() const { return kind == HttpErrorKind::connect; }
  bool is_timeout() const { return kind == HttpErrorKind::timeout; }
};

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  std::optional<std::chrono::milliseconds> timeout;  // whole request; none by default
};

struct ResponseHead {
  int status = 0;
  std::vector<Header> headers;
  std::string url;  // after redirects

  std::optional<std::string_view> header(std::string_view name) const;  // ASCII case ignored
};

struct Response : ResponseHead {
  std::string body;
};

// Receives a streamed body: head first, then every chunk in order. Returning false stops the
// transfer (the call then fails with kind body, saying the receiver stopped it).
struct BodySink {
  std::function<bool(const ResponseHead&)> on_head;
  std::function<bool(std::span<const char>)> on_chunk;
};

// Bounds on a transfer that stops making progress, set on every handle the client makes; nothing
// bounds a whole request, so big files on slow links still finish. Either ends the transfer with
// CURLE_OPERATION_TIMEDOUT; send and stream report a connection attempt that ran out as kind
// connect (no request byte left, so another host may be tried) and a silent transfer as timeout.
struct StallBounds {
  std::chrono::milliseconds connect{30'000};  // each connection attempt, TLS handshake included
  std::chrono::seconds silence{60};           // receiving nothing; libcurl counts whole seconds
};

inline constexpr std::size_t default_document_cap = 64 * 1024 * 1024;

struct ClientOptions {
  std::string user_agent;
  ProxyConfig proxy;
  StallBounds stall{};
  std::size_t document_cap = default_document_cap;  // decoded bytes send() and gather() hold in memory
};

class HttpClient {
 public:
  // A client with libcurl's defaults and the system proxy. The system proxy's environment
  // variables are read once, when the client is built.
  HttpClient();
  explicit HttpClient(ClientOptions options);

  // Sends the request and gathers the body. Any status is a response; only transport failures are
  // errors, and a decoded body past the client's document cap (kind body).
  std::expected<Response, HttpError> send(const Request& request) const;
  // Sends the request and streams the body to the sink; nothing is buffered whole.
  std::expected<ResponseHead, HttpError> stream(const Request& request, const BodySink& sink) const;
  // Sends the request and gathers the body into `body`, under the document cap as send() does;
  // `on_head` sees the head first. For callers that keep an answer whose body then failed.
  std::expected<ResponseHead, HttpError> gather(const Request& request, std::string& body,
                                                const std::function<bool(const ResponseHead&)>& on_head = {}) const;

  // For callers that drive many transfers on one curl multi handle themselves: an easy handle set
  // up exactly as send() sets one up (user agent, proxy, redirects, gzip, shared connections,
  // stall bounds).
  // The caller installs its own write and header callbacks and owns the handle. libcurl follows
  // the redirects here, so a request that carries credentials (Authorization, X-Reauth-Token,
  // Cookie, Proxy-Authorization) is refused: those would follow a redirect to any host.
  struct EasyDeleter {
    std::shared_ptr<const void> keep;  // what the handle points into: connection cache, header list
    void operator()(CURL* handle) const;
  };
  using Easy = std::unique_ptr<CURL, EasyDeleter>;
  std::expected<Easy, HttpError> prepare(const Request& request) const;
  // Turns the result code of a finished transfer into the error value send() would have given,
  // except that any time-out stays kind timeout: the code alone cannot tell a connection attempt.
  static HttpError error_from_curl(int curl_code, std::string url, std::string_view detail);

  const ClientOptions& options() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The error status as an HttpError (kind status), as callers that refuse 4xx/5xx report it.
HttpError status_error(int status, std::string url);
// 4xx and 5xx: the statuses a request for a document refuses.
bool is_error_status(int status);
// The answer to a request for a document, or its error status as status_error naming `url`, the
// address the caller asked for (a mirror may have given the answer).
std::expected<Response, HttpError> require_success(Response response, std::string_view url);
// Kind body: the decoded body went past `cap` bytes.
HttpError body_too_large(std::string url, std::size_t cap);
// "64 MiB" for whole mebibytes, else "1000 bytes".
std::string size_text(std::uint64_t bytes);

// "404 Not Found"; an unknown status gives its number and "<unknown status code>".
std::string status_text(int status);
// The standard reason phrase, or nullopt.
std::optional<std::string_view> reason_phrase(int status);

// Whether the text is a proxy address libcurl can use: http, https, socks5 or socks5h with a host.
// On failure gives the parser's reason, which never repeats a user name or password.
std::expected<void, std::string> check_proxy_address(std::string_view url);

}  // namespace qm::net
