/*
 * Checks that CoreError, which holds one of several err:: variants, gives the right text and keeps
 * what was put into it. A table pairs errors with their complete messages, read once through
 * message() and once through fmt. Two more tests open the variant with is<> and get<> and compare
 * the path, system error code or HTTP error inside with the values it was built from.
 */
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "core/error.hpp"
#include "core/net/http.hpp"

using qm::core::CoreError;
namespace err = qm::core::err;

namespace {

struct MessageCase {
  CoreError error;
  std::string message;
};

TEST(CoreError, EachVariantFillsItsTemplateInOrder) {
  // The wording of a system error depends on the platform, so the expected text is put together
  // from missing.message() and not written out.
  const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
  // Fields of one error get different values, so a swapped pair shows up. In HashMismatch "ABC123"
  // must land after "expected" and "def456" after "got", with the letter case kept.
  const MessageCase cases[] = {
      {err::Io{"/data/settings.json", missing},
       "I/O error at /data/settings.json: " + missing.message()},
      {err::Json{"missing field `id` at line 1 column 2"},
       "invalid JSON: missing field `id` at line 1 column 2"},
      {err::HashMismatch{"/data/libraries/a.jar", "ABC123", "def456"},
       "hash mismatch for /data/libraries/a.jar: expected ABC123, got def456"},
      {err::NoDataDir{}, "could not determine the user's data directory"},
      {err::InvalidNickname{"too short"}, "invalid nickname: too short"},
      {err::BadArchive{"/data/java/17.download", "truncated gzip input"},
       "bad archive /data/java/17.download: truncated gzip input"},
      {err::NoJavaRuntime{17, "windows-x86_64"}, "no Java 17 runtime available for windows-x86_64"},
      {err::InvalidSetting{"memory below 512 MB"}, "invalid setting: memory below 512 MB"},
      {err::UnsupportedLoader{"old installer format"}, "unsupported loader: old installer format"},
      {err::UnknownVersion{"1.99"}, "unknown Minecraft version: 1.99"},
      {err::LaunchFailed{"exit code 1"}, "could not start the game: exit code 1"},
      {err::TaskFailed{"cancelled"}, "background task failed: cancelled"},
      {err::ManifestRejected{"bad signature"}, "modpack manifest rejected: bad signature"},
      {err::ManifestKeyMissing{"no key built in"},
       "this launcher cannot verify modpacks: no key built in"},
      {err::DownloadFailed{3, "https://example.test/a.jar"},
       "download failed after 3 attempts: https://example.test/a.jar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(fmt::format("{}", c.error), c.message);
  }
}

TEST(CoreError, IoShorthandKeepsThePath) {
  const auto denied = std::make_error_code(std::errc::permission_denied);
  const CoreError error = qm::core::io_error("/data/versions/x/x.json", denied);
  // An ASSERT, because the next checks dereference get<err::Io>(); with another variant inside,
  // the test has to stop here.
  ASSERT_TRUE(error.is<err::Io>());
  EXPECT_EQ(error.get<err::Io>()->path, "/data/versions/x/x.json");
  EXPECT_EQ(error.get<err::Io>()->error, denied);
}

TEST(CoreError, NetworkKeepsTheHttpErrorWhole) {
  auto http = qm::net::status_error(404, "http://127.0.0.1:1/missing.json");
  // http is copied in, not moved, since its own text is needed for the expected message below.
  const CoreError error = err::Network{http};
  EXPECT_EQ(error.message(), "network error: " + http.to_string());
  ASSERT_TRUE(error.is<err::Network>());
  // A reference into `error`, so it is valid only while that object lives.
  const auto& kept = error.get<err::Network>()->error;
  EXPECT_EQ(kept.kind, qm::net::HttpErrorKind::status);
  EXPECT_EQ(kept.status, 404);
  EXPECT_EQ(kept.url, "http://127.0.0.1:1/missing.json");
}

}  // namespace
