// The texts of statuses and errors, and how libcurl's failures are sorted into kinds.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "core/net/http.hpp"

namespace qm::net {
namespace {

// Checks the wording that callers and logs get to see and the mapping from libcurl's result codes
// to error kinds, without sending a request. The status texts feed the messages of status errors,
// the kind of an error picks the opening words of its message, and the cause follows after the
// URL. error_from_curl ties these together by building such an error from a code, a URL and an
// optional detail.
TEST(StatusText, GivesNumberAndStandardPhrase) {
  // 299 and 599 lie in valid classes but have no registered phrase, so they get the placeholder
  // and not the phrase of a neighbour.
  const std::vector<std::pair<int, std::string>> cases{
      {200, "200 OK"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {503, "503 Service Unavailable"},
      {511, "511 Network Authentication Required"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
  // The placeholder belongs to status_text; reason_phrase itself reports an unknown code as empty.
  EXPECT_EQ(reason_phrase(599), std::nullopt);
}

TEST(ErrorText, IsOneLineNamedByItsKind) {
  // Connect and timeout share the words "error sending request", so code that must tell them apart
  // has to look at the kind. Line breaks in a cause are folded to keep the message on one line:
  // "transfer closed\r\nearly\n" becomes "transfer closed early", with one space for the CR LF
  // pair and nothing for the break at the end.
  const std::vector<std::pair<HttpError, std::string>> cases{
      {status_error(404, "http://x/a"), "HTTP status client error (404 Not Found) for url (http://x/a)"},
      {status_error(503, "http://x/a"),
       "HTTP status server error (503 Service Unavailable) for url (http://x/a)"},
      {HttpError{HttpErrorKind::connect, "http://x/", std::nullopt, "Connection refused"},
       "error sending request for url (http://x/): Connection refused"},
      {HttpError{HttpErrorKind::timeout, "http://x/", std::nullopt, "Operation timed out"},
       "error sending request for url (http://x/): Operation timed out"},
      {HttpError{HttpErrorKind::body, "http://x/", std::nullopt, "transfer closed\r\nearly\n"},
       "error reading response body for url (http://x/): transfer closed early"},
      {HttpError{HttpErrorKind::decode, "http://x/", std::nullopt, "bad gzip"},
       "error decoding response body for url (http://x/): bad gzip"},
      {HttpError{HttpErrorKind::request, "x", std::nullopt, "bad header"},
       "error building request for url (x): bad header"},
      {HttpError{HttpErrorKind::redirect, "http://x/", std::nullopt, "more than 10 redirects"},
       "error following redirect for url (http://x/): more than 10 redirects"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
}

TEST(ErrorText, StatusErrorKeepsTheStatus) {
  HttpError e = status_error(404, "http://x/a");
  EXPECT_EQ(e.kind, HttpErrorKind::status);
  // The number is kept as a field of its own, so callers need not take it out of the text.
  EXPECT_EQ(e.status, 404);
  EXPECT_FALSE(e.is_connect());
}

TEST(ErrorFromCurl, SortsResultCodesIntoKinds) {
  // Failed lookups, also of a proxy, and TLS failures count as connect, next to a refused
  // connection. An empty reply counts as body although not a single byte arrived.
  const std::vector<std::pair<CURLcode, HttpErrorKind>> cases{
      {CURLE_COULDNT_CONNECT, HttpErrorKind::connect},
      {CURLE_COULDNT_RESOLVE_HOST, HttpErrorKind::connect},
      {CURLE_COULDNT_RESOLVE_PROXY, HttpErrorKind::connect},
      {CURLE_PEER_FAILED_VERIFICATION, HttpErrorKind::connect},
      {CURLE_SSL_CONNECT_ERROR, HttpErrorKind::connect},
      {CURLE_OPERATION_TIMEDOUT, HttpErrorKind::timeout},
      {CURLE_PARTIAL_FILE, HttpErrorKind::body},
      {CURLE_RECV_ERROR, HttpErrorKind::body},
      {CURLE_GOT_NOTHING, HttpErrorKind::body},
      {CURLE_BAD_CONTENT_ENCODING, HttpErrorKind::decode},
      {CURLE_TOO_MANY_REDIRECTS, HttpErrorKind::redirect},
      {CURLE_URL_MALFORMAT, HttpErrorKind::request},
      {CURLE_UNSUPPORTED_PROTOCOL, HttpErrorKind::request},
  };
  for (const auto& [code, kind] : cases) {
    // Names the code in a failure's output, as the comparison below prints only the kind.
    SCOPED_TRACE(curl_easy_strerror(code));
    EXPECT_EQ(HttpClient::error_from_curl(code, "http://x/", "").kind, kind);
  }
}

TEST(ErrorFromCurl, PrefersTheDetailOverTheCodesText) {
  // The detail loses its trailing line break already here, when the error is built, and not only
  // in to_string().
  EXPECT_EQ(HttpClient::error_from_curl(CURLE_COULDNT_CONNECT, "u", "Failed to connect to h port 1\n").cause,
            "Failed to connect to h port 1");
  // An empty detail must not leave the error without a cause, so libcurl's general text for the
  // code steps in.
  EXPECT_EQ(HttpClient::error_from_curl(CURLE_COULDNT_CONNECT, "u", "").cause,
            curl_easy_strerror(CURLE_COULDNT_CONNECT));
}

}  // namespace
}  // namespace qm::net
