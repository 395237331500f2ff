// Checksum URLs of the libraries a profile leaves without SHA-1, and the checksum files accepted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/loaders/checksums.hpp"

namespace {

using namespace qm::core;

// Checks, without any HTTP client, the two steps around a checksum download: checksum_url turns a
// library's coordinate and repository into the address of its hash, and checksum_from_file takes
// the hash out of the text found there. Success has two forms in the first step, an address or
// nullopt for a library that needs none. The constants give one hash as published and as it must
// come back, in lower case.
constexpr const char* digits = "0123456789abcdefABCDEF0123456789abcdef01";
constexpr const char* lower_digits = "0123456789abcdefabcdef0123456789abcdef01";
// Passed along only so that a rejected file can be named in the error; nothing is fetched from it.
constexpr const char* url = "https://maven.example/x.jar.sha1";

Library loader_style(std::string name, std::optional<std::string> url, std::optional<std::string> sha1 = {}) {
  Library library;
  library.name = std::move(name);
  library.url = std::move(url);
  library.sha1 = std::move(sha1);
  return library;
}

TEST(ChecksumUrl, OnlyLibrariesWithAUrlAndNoSha1GetOne) {
  const struct {
    const char* what;
    Library library;
    std::optional<std::string> url;
  } cases[] = {
      {"plain repository", loader_style("net.fabricmc:intermediary:1.20.4", "https://maven.fabricmc.net/"),
       "https://maven.fabricmc.net/net/fabricmc/intermediary/1.20.4/intermediary-1.20.4.jar.sha1"},
      {"trailing slashes dropped", loader_style("a.b:c:1", "http://h/repo///"), "http://h/repo/a/b/c/1/c-1.jar.sha1"},
      {"no trailing slash", loader_style("a.b:c:1", "http://h/repo"), "http://h/repo/a/b/c/1/c-1.jar.sha1"},
      {"classifier and extension", loader_style("a:c:1:natives@zip", "http://h"), "http://h/a/c/1/c-1-natives.zip.sha1"},
      {"sha1 already there", loader_style("a.b:c:1", "http://h", "ab"), std::nullopt},
      {"no url", loader_style("a.b:c:1", std::nullopt), std::nullopt},
      {"no url and a bad name", loader_style("not a coordinate", std::nullopt), std::nullopt},
      {"sha1 and a bad name", loader_style("a:b", "http://h", "ab"), std::nullopt},
  };
  for (const auto& c : cases) {
    // The result is nested: the outer level fails on a bad coordinate, the inner optional is empty
    // when no checksum is needed. The bad names in the table pass because the coordinate matters
    // only when a URL is present and the SHA-1 absent.
    const auto made = checksum_url(c.library);
    ASSERT_TRUE(made) << c.what << ": " << made.error().message();
    EXPECT_EQ(*made, c.url) << c.what;
  }
}

TEST(ChecksumUrl, ANameThatIsNoCoordinateIsAnUnsupportedLoader) {
  // In turn: too few parts, too many, an empty group, a version that would climb out of the
  // repository path, and nothing at all.
  for (const char* name : {"a:b", "a:b:c:d:e", ":b:c", "a:b:../..", ""}) {
    const auto made = checksum_url(loader_style(name, "http://h/"));
    ASSERT_FALSE(made) << name;
    ASSERT_TRUE(made.error().is<err::UnsupportedLoader>()) << made.error().message();
    EXPECT_EQ(made.error().message(), std::string("unsupported loader: bad coordinate ") + name);
  }
}

TEST(ChecksumFile, FirstWordOfFortyHexDigitsInLowerCase) {
  const std::string d = digits;
  // The last two bodies use a no-break space and an em space in UTF-8, so the word ends at Unicode
  // white space too.
  for (const std::string& body : {d, d + "\n", d + "  fabric-loader-0.15.6.jar\n", "\r\n\t " + d + "\t*x.jar",
                                  d + "\xC2\xA0x.jar", "\xE2\x80\x83" + d}) {
    const auto checksum = checksum_from_file(body, url);
    ASSERT_TRUE(checksum) << body << ": " << checksum.error().message();
    EXPECT_EQ(*checksum, lower_digits) << body;
  }
}

TEST(ChecksumFile, AnythingElseIsABadChecksumFile) {
  const std::string d = digits;
  // The accented letter makes 40 characters but 41 bytes, and the lone 0xFF makes 40 bytes, so
  // neither way of counting may replace the check for hex digits.
  for (const std::string& body : {d.substr(0, 39), d + "0", d.substr(0, 39) + "g", std::string(), std::string(" \n"),
                                  "x " + d, d.substr(0, 20) + " " + d.substr(20), d.substr(0, 39) + "\xC3\xA9",
                                  d.substr(0, 39) + "\xff"}) {
    const auto checksum = checksum_from_file(body, url);
    ASSERT_FALSE(checksum) << body;
    ASSERT_TRUE(checksum.error().is<err::LaunchFailed>()) << checksum.error().message();
    EXPECT_EQ(checksum.error().message(), std::string("could not start the game: bad checksum file ") + url);
  }
}

}  // namespace
