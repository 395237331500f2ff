/*
 * Checks how failures are turned into the code and message pair of a CommandError, and how that
 * pair is written as JSON. Core errors go through command_error_from_core and API errors through
 * command_error_from_api, and each result is compared as a whole value. Most inputs are built by
 * hand, while one test makes a real connection fail so that the HTTP client supplies the error
 * itself. The last test fixes the exact JSON text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>

#include "core/net/http.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "tests/support/fake_http_server.hpp"

using qm::api::ApiError;
using qm::core::CoreError;
using qm::desktop::CommandError;
using qm::desktop::command_error_from_api;
using qm::desktop::command_error_from_core;
using qm::net::HttpError;
using qm::net::HttpErrorKind;
namespace err = qm::core::err;

namespace {

// Builds a transport failure without any traffic. The status stays empty by default because these
// kinds stand for requests that got no usable answer; status failures in the table come from
// status_error instead.
HttpError http_error(HttpErrorKind kind, std::optional<int> status = std::nullopt) {
  return HttpError{kind, "http://127.0.0.1:9/a.jar", status, "cause"};
}

// Holds no expected message, since the test takes that from the error itself.
struct CoreCase {
  CoreError error;
  std::string code;
};

TEST(CommandErrorFromCore, EveryVariantGetsItsCodeAndTheCoreMessage) {
  const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
  // The Network rows show that the code depends on both kind and status: connect and timeout give
  // offline, a 404 gives not_found, and 403, 500 and the remaining kinds listed give download.
  const CoreCase cases[] = {
      {err::Network{http_error(HttpErrorKind::connect)}, "offline"},
      {err::Network{http_error(HttpErrorKind::timeout)}, "offline"},
      {err::Network{qm::net::status_error(404, "http://127.0.0.1:9/a.jar")}, "not_found"},
      {err::Network{qm::net::status_error(403, "http://127.0.0.1:9/a.jar")}, "download"},
      {err::Network{qm::net::status_error(500, "http://127.0.0.1:9/a.jar")}, "download"},
      {err::Network{http_error(HttpErrorKind::body)}, "download"},
      {err::Network{http_error(HttpErrorKind::redirect)}, "download"},
      {err::Network{http_error(HttpErrorKind::request)}, "download"},
      {err::Network{http_error(HttpErrorKind::decode)}, "download"},
      {err::Io{"/data/settings.json", missing}, "disk"},
      {err::Json{"trailing characters at line 1 column 3"}, "corrupt"},
      {err::HashMismatch{"/data/a.jar", "aa", "bb"}, "corrupt"},
      {err::NoDataDir{}, "disk"},
      {err::InvalidNickname{"length must be 3–16, got 2"}, "core"},
      {err::BadArchive{"/data/j.zip", "truncated"}, "corrupt"},
      {err::NoJavaRuntime{17, "windows-x86_64"}, "java"},
      {err::InvalidSetting{"parallel downloads must be 1–32"}, "core"},
      {err::UnsupportedLoader{"forge 1.2"}, "unsupported_loader"},
      {err::UnknownVersion{"1.99"}, "unknown_version"},
      {err::LaunchFailed{"no java"}, "launch"},
      {err::TaskFailed{"cancelled"}, "core"},
      {err::ManifestRejected{"bad signature"}, "corrupt"},
      {err::ManifestKeyMissing{"no key"}, "manifest_key"},
      {err::DownloadFailed{3, "https://x/a.jar"}, "download"},
  };
  for (const auto& c : cases) {
    // Both sides use the same message() text, so this pins that the message passes through
    // unchanged, not how it is worded.
    const std::string message = c.error.message();
    EXPECT_EQ(command_error_from_core(c.error), (CommandError{c.code, message})) << message;
  }
}

// Spells the message out, because swapped hashes would go unnoticed in the table test, where the
// message is compared with itself.
TEST(CommandErrorFromCore, HashMismatchCarriesPathAndBothHashes) {
  EXPECT_EQ(command_error_from_core(err::HashMismatch{"/data/a.jar", "aa11", "bb22"}),
            (CommandError{"corrupt", "hash mismatch for /data/a.jar: expected aa11, got bb22"}));
}

TEST(CommandErrorFromCore, ARealRefusedConnectionIsOffline) {
  std::string url;
  {
    // The inner block destroys the server before the request is sent, so the URL names a port that
    // was just in use and now has no listener. The URL is copied to the outer string to outlive
    // it.
    qm::test::FakeHttpServer gone;
    url = gone.url("/version_manifest_v2.json");
  }
  const qm::net::HttpClient client;
  qm::net::Request request;
  request.url = url;
  auto sent = client.send(request);
  // Must stop the test on failure, since error() may not be read from a result that holds a value.
  ASSERT_FALSE(sent.has_value());
  const auto mapped = command_error_from_core(err::Network{sent.error()});
  EXPECT_EQ(mapped.code, "offline");
  EXPECT_EQ(mapped.message, "network error: " + sent.error().to_string());
}

TEST(CommandErrorFromApi, VariantsGiveTheirCodesAndDisplayTexts) {
  const auto refused = http_error(HttpErrorKind::connect);
  struct Case {
    ApiError error;
    CommandError expected;
  };
  // The HTTP status is not carried over: 403 with "banned" yields just that code and text. Empty
  // code and text stay empty, with no fallback put in.
  const Case cases[] = {
      {ApiError::not_signed_in(), {"signed_out", "not signed in"}},
      {ApiError::network(refused),
       {"network", "cannot reach the Quillmarsh server: " + refused.to_string()}},
      {ApiError::api(403, "banned", "you are banned until Monday"), {"banned", "you are banned until Monday"}},
      {ApiError::api(401, "unauthorized", "token expired"), {"unauthorized", "token expired"}},
      {ApiError::api(502, "http", "HTTP 502 Bad Gateway"), {"http", "HTTP 502 Bad Gateway"}},
      {ApiError::api(200, "decode", "missing field `id` at line 1 column 2"),
       {"decode", "missing field `id` at line 1 column 2"}},
      {ApiError::api(400, "", ""), {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(command_error_from_api(c.error), c.expected);
}

TEST(CommandErrorJson, ListsCodeBeforeMessageAndEscapes) {
  // The expected text is a raw literal, so its \n is a backslash and a letter: the newline byte
  // must come out escaped.
  EXPECT_EQ(qm::desktop::command_error_text({"launcher", "say \"hi\"\n"}),
            R"({"code":"launcher","message":"say \"hi\"\n"})");
  EXPECT_EQ(qm::desktop::command_error_text(qm::desktop::launcher_error("")),
            R"({"code":"launcher","message":""})");
}

}  // namespace
