/*
 * Checks file_matches_hash against known digests of a short, a large and an empty file, then
 * against paths that hold no regular file. The answer has two layers: an outer result that fails
 * when the file's metadata cannot be read, and inside it a bool that says whether the digest
 * agrees. Comparing the result with true or false therefore also demands that the outer layer
 * succeeded.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "core/download/digest.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/links.hpp"

namespace {

using qm::test::upper;

using qm::core::file_matches_hash;

constexpr const char* abc_sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* abc_sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(FileMatchesHash, ChoosesTheDigestByLengthAndIgnoresCase) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "abc", "abc");
  struct Case {
    std::string expected;
    bool matches;
  };
  // A digest of 40 characters selects SHA-1 and one of 64 selects SHA-256. The 39-character prefix
  // fits neither and must give a plain false, not an error; the next row differs from the real
  // digest in its last digit alone.
  const Case cases[] = {
      {abc_sha1, true},
      {upper(abc_sha1), true},
      {abc_sha256, true},
      {upper(abc_sha256), true},
      // The SHA-1 digest padded to 64 characters is read as SHA-256 and fails.
      {std::string(abc_sha1) + std::string(24, '0'), false},
      {std::string(abc_sha1).substr(0, 39), false},
      {"a9993e364706816aba3e25717850c26c9cd0d89e", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto result = file_matches_hash(dir / "abc", c.expected);
    ASSERT_TRUE(result) << c.expected;
    EXPECT_EQ(*result, c.matches) << c.expected;
  }
}

// Both digests are taken over the same million bytes, so a read loop that lost or repeated a chunk
// would turn either answer to false.
TEST(FileMatchesHash, ReadsFilesLargerThanOneChunk) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "million", std::string(1'000'000, 'a'));
  EXPECT_EQ(file_matches_hash(dir / "million", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"), true);
  EXPECT_EQ(file_matches_hash(dir / "million",
                              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"),
            true);
}

TEST(FileMatchesHash, EmptyFileHasTheEmptyDigest) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "empty", "");
  EXPECT_EQ(file_matches_hash(dir / "empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709"), true);
}

TEST(FileMatchesHash, AbsentOrNonRegularPathsAreFalse) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "file", "abc");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(file_matches_hash(dir / "missing", abc_sha1), false);
  EXPECT_EQ(file_matches_hash(dir / "folder", abc_sha1), false);
  // Here a regular file stands where a folder is needed, which the system reports differently from
  // a missing name, yet the answer is the same false.
  EXPECT_EQ(file_matches_hash(dir / "file" / "below", abc_sha1), false);
}

// A metadata failure other than a missing file: a link to itself. On Windows mingw's library reads
// every failure as a missing file, and Wine enforces no permissions, so there is none to make.
#if !defined(_WIN32)
TEST(FileMatchesHash, MetadataFailureIsIoWithThePath) {
  qm::test::TempDir dir;
  qm::test::make_file_link("loop", dir / "loop");
  auto result = file_matches_hash(dir / "loop", abc_sha1);
  ASSERT_FALSE(result);
  // The typed lookup gives a null pointer when the error is of another kind, so it is asserted
  // before the path is read through it.
  const auto* io = result.error().get<qm::core::err::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, dir / "loop");
}
#endif

}  // namespace
