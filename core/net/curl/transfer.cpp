/*
 * Carries one request through its redirects to a final answer, with a new libcurl handle for each
 * hop. run_transfer points the callbacks at a fresh Hop and performs the transfer. on_header
 * collects the head, finish_head either notes a redirect target or offers the head to the sink,
 * and on_body streams the chunks. next_request then rewrites the request and the loop goes round
 * again under the same deadline. The callbacks run inside curl_easy_perform, on the calling
 * thread.
 */
#include "core/net/curl/transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "core/net/headers.hpp"
#include "core/net/url.hpp"

namespace qm::net {

namespace {

constexpr int max_redirects = 10;

bool is_followed_redirect(long status) {
  // Other 3xx codes, such as 304, go to the sink as ordinary answers.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the callbacks of one hop learn about its answer.
struct Hop {
  CURL* easy;
  const BodySink& sink;
  ResponseHead head;
  bool head_done = false;
  std::optional<std::string> redirect_to;
  // Set when the sink returns false, which libcurl itself reports as just another write error.
  bool refused = false;
};

// The text belongs to the handle and is copied so that it can outlive it; a null value becomes an
// empty string.
std::string info_text(CURL* easy, CURLINFO info) {
  char* value = nullptr;
  curl_easy_getinfo(easy, info, &value);
  return value ? std::string(value) : std::string();
}

// Called at the blank line that ends a head: decides between following and delivering.
bool finish_head(Hop& hop) {
  long status = 0;
  curl_easy_getinfo(hop.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) {  // an interim answer such as 100 Continue: the real head follows
    hop.head.headers.clear();
    return true;
  }
  hop.head_done = true;
  hop.head.status = static_cast<int>(status);
  hop.head.url = info_text(hop.easy, CURLINFO_EFFECTIVE_URL);
  if (is_followed_redirect(status)) {
    // An unreadable Location leaves the redirect itself as the answer.
    auto location = hop.head.header("Location");
    auto next = location ? resolve_url(hop.head.url, *location) : std::unexpected(std::string());
    if (next) {
      // The sink is not told about a hop that is followed, so the first head it sees is the final
      // one.
      hop.redirect_to = std::move(*next);
      return true;
    }
  }
  if (hop.sink.on_head && !hop.sink.on_head(hop.head)) {
    hop.refused = true;
    return false;
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t total = size * count;
  std::string_view line(data, total);
  // A new status line starts a new head, so nothing from an earlier one is carried over.
  if (line.starts_with("HTTP/")) {
    hop.head = {};
    hop.head_done = false;
    return total;
  }
  if (hop.head_done) return total;  // trailers after the body
  // Returning a count other than the one given makes libcurl abort, so 0 is how a refusal by the
  // sink ends the transfer.
  if (line == "\r\n" || line == "\n") return finish_head(hop) ? total : 0;
  if (auto header = parse_header_line(line)) hop.head.headers.push_back(std::move(*header));
  return total;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t total = size * count;
  // Reporting the bytes as taken lets the hop finish normally instead of failing as a write error.
  if (hop.redirect_to) return total;  // the body of a redirect is not the answer
  if (hop.sink.on_chunk && !hop.sink.on_chunk(std::span<const char>(data, total))) {
    hop.refused = true;
    return 0;
  }
  return total;
}

HttpError error(HttpErrorKind kind, const std::string& url, std::string cause) {
  return HttpError{kind, url, std::nullopt, std::move(cause)};
}

void drop_headers(Request& request, auto&& should_drop) {
  std::erase_if(request.headers, [&](const Header& h) { return should_drop(h.name); });
}

// The request for the address a redirect points at, as browsers and curl rewrite it.
std::expected<Request, HttpError> next_request(const Request& previous, int status,
                                               const std::string& location) {
  auto from = parse_url(previous.url);
  auto to = parse_url(location);
  if (!from || !to || (to->scheme != "http" && to->scheme != "https")) {
    return std::unexpected(error(HttpErrorKind::redirect, previous.url,
                                 "redirect to an address that is not http or https"));
  }
  Request next = previous;
  next.url = location;
  // A 303 turns each method but HEAD into GET, while 301 and 302 do so for POST alone. A PUT
  // answered with 302 stays a PUT with its body, and 307 and 308 change nothing.
  bool to_get = (status == 303 && previous.method != "HEAD") ||
                ((status == 301 || status == 302) && previous.method == "POST");
  if (to_get) {
    next.method = "GET";
    next.body.reset();
    drop_headers(next, [](std::string_view name) {
      return same_name(name, "Content-Type") || same_name(name, "Content-Length") ||
             same_name(name, "Content-Encoding") || same_name(name, "Transfer-Encoding");
    });
  }
  // Runs after the change to GET: a POST answered with 303 has already lost its body and may go to
  // another origin, while the same POST answered with 307 is refused below.
  if (!same_origin(*from, *to)) {
    // A body is a login's password, a two-factor code or a refresh token: it stays with its origin.
    if (next.body) {
      return std::unexpected(error(HttpErrorKind::redirect, previous.url,
                                   fmt::format("a {} redirect would send the request's body from {} to {}",
                                               status, origin_text(*from), origin_text(*to))));
    }
    // The next hop starts from these headers, so one dropped here does not return even if a later
    // redirect leads back to the first origin.
    drop_headers(next, is_host_bound);
  }
  return next;
}

// A time-out before any request byte went out never reached the server: the connection attempt ran out.
HttpError failure_of(CURL* easy, CURLcode rc, const std::string& url, const char* detail) {
  HttpError failure = HttpClient::error_from_curl(rc, url, detail);
  long sent = 0;
  // If libcurl cannot tell how much was sent, the failure stays a time-out.
  bool nothing_sent = curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent == 0;
  if (failure.is_timeout() && nothing_sent) failure.kind = HttpErrorKind::connect;
  return failure;
}

using Clock = std::chrono::steady_clock;

}  // namespace

std::expected<ResponseHead, HttpError> run_transfer(const Request& request, const EasySetup& setup,
                                                    const BodySink& sink) {
  Request hop_request = request;
  std::optional<Clock::time_point> deadline;
  if (request.timeout) deadline = Clock::now() + *request.timeout;

  for (int redirects = 0;; ++redirects) {
    if (deadline) {
      // One deadline covers all hops: with 30 s allowed and 12 s used, the next handle gets 18 s.
      // The cast rounds down, so less than a millisecond left counts as none.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) {
        return std::unexpected(error(HttpErrorKind::timeout, hop_request.url,
                                     "the request ran out of time while following redirects"));
      }
      hop_request.timeout = left;
    }
    auto easy = make_easy(hop_request, setup, Redirects::left_to_caller);
    if (!easy) return std::unexpected(easy.error());

    Hop hop{easy->get(), sink, {}, false, std::nullopt, false};
    std::array<char, CURL_ERROR_SIZE> detail{};
    curl_easy_setopt(hop.easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(hop.easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(hop.easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(hop.easy, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(hop.easy, CURLOPT_ERRORBUFFER, detail.data());
    CURLcode rc = curl_easy_perform(hop.easy);

    // Must come before the check of rc: a refusal also makes rc an error, and would then be
    // reported as a broken transfer.
    if (hop.refused) {
      return std::unexpected(error(HttpErrorKind::body, hop_request.url,
                                   "the receiver of the body stopped the transfer"));
    }
    if (rc != CURLE_OK) {
      return std::unexpected(failure_of(hop.easy, rc, hop_request.url, detail.data()));
    }
    if (!hop.redirect_to) return hop.head;
    // Counts the redirects already followed, so the tenth is still followed and the eleventh ends
    // here.
    if (redirects == max_redirects) {
      return std::unexpected(error(HttpErrorKind::redirect, hop_request.url,
                                   "more than 10 redirects"));
    }
    auto next = next_request(hop_request, hop.head.status, *hop.redirect_to);
    if (!next) return std::unexpected(next.error());
    hop_request = std::move(*next);
  }
}

}  // namespace qm::net
