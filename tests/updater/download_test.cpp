// The update's download streams into a part file of its own beside the target and is checked over
// the BLAKE2b-512 computed on the way; nothing reaches the target until the caller places it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/updater/updater.hpp"
#include "tests/support/gzip.hpp"
#include "tests/support/part_files.hpp"
#include "tests/updater/update_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qm::test::Answer;
using qm::test::UpdateFixture;

class UpdateDownload : public ::testing::Test {
 protected:
  // An offer of `bytes` at /build.exe, signed with `signature` (the test key's own by default).
  qm::desktop::AvailableUpdate offer(const std::string& bytes, std::optional<std::string> signature = {}) {
    Answer answer = Answer::with_body(200, bytes);
    answer.chunked = true;  // many small pieces, so the file is seen while it grows
    const std::string good = f.serve_signed("/build.exe", bytes, answer);
    f.serve_manifest(f.manifest("0.2.0", f.server.url("/build.exe"), signature.value_or(good)));
    EXPECT_TRUE(f.check().has_value());
    auto update = f.pending.take();
    EXPECT_TRUE(update.has_value());
    return std::move(*update);
  }

  UpdateFixture f;
  const fs::path target = f.dir_ / "placed.exe";
};

TEST_F(UpdateDownload, StreamsIntoItsOwnStagedFileAndPlacesOnlyWhenAsked) {
  std::string bytes(600'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  const auto update = offer(bytes);
  std::uint64_t downloaded = 0;
  std::vector<std::uint64_t> seen_on_disk;
  const qm::desktop::DownloadProgress progress{
      .on_piece =
          [&](std::size_t piece, std::optional<std::uint64_t>) {
            downloaded += piece;
            const auto parts = qm::test::part_files_of(target);
            seen_on_disk.push_back(parts.size() == 1 ? fs::file_size(parts[0]) : 0);
          },
      .on_complete = nullptr};

  auto part = qm::desktop::download_update(update, progress, target);
  ASSERT_TRUE(part.has_value()) << part.error().message;

  ASSERT_GE(seen_on_disk.size(), 2u);
  EXPECT_EQ(seen_on_disk.back(), bytes.size()) << "every piece was on disk as it arrived";
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(part->place().has_value());
  EXPECT_EQ(qm::test::read_file(target), bytes);
  EXPECT_TRUE(qm::test::part_files_of(target).empty());
}

TEST_F(UpdateDownload, AFailedCheckLeavesNoStagedFileAndTheTargetAsItWas) {
  qm::test::write_file(target, "the build in place");
  struct Case {
    std::string name;
    std::string signature;
    std::string message;
  };
  const std::vector<Case> cases{
      {"another file's signature", f.key.sign("another build"),
       "the update's signature does not match the downloaded file"},
      {"legacy form", f.key.sign_legacy("new build"),
       "the update signature uses minisign's legacy format, which is not accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto update = offer("new build", c.signature);
    const auto part = qm::desktop::download_update(update, {}, target);
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(part.error().message, c.message);
    EXPECT_EQ(qm::test::read_file(target), "the build in place");
    EXPECT_TRUE(qm::test::part_files_of(target).empty());
  }
}

// A manifest that also gives the download's "size".
std::string with_size(std::string manifest, std::uint64_t size) {
  return "{\"size\":" + std::to_string(size) + "," + manifest.substr(1);
}

TEST_F(UpdateDownload, ADownloadPastItsBoundStopsAndLeavesNothing) {
  constexpr std::uint64_t bound = 100'000;
  const std::string url = f.server.url("/big.exe");
  const std::string cap = "the update download from " + url + " is larger than 100000 bytes";
  const std::string declared = "the update download from " + url + " is larger than the 5000 bytes its manifest declares";
  struct Case {
    std::string name;
    std::uint64_t size;
    std::optional<std::uint64_t> manifest_size;
    bool chunked;
    bool gzipped;
    std::string message;  // empty: downloaded
  };
  const std::vector<Case> cases{
      {"exactly the bound", bound, std::nullopt, true, false, ""},
      {"a byte over, without a length", bound + 1, std::nullopt, true, false, cap},
      {"a byte over, with its length", bound + 1, std::nullopt, false, false,
       cap + ": the server declares 100001 bytes"},
      {"a small length that decodes past the bound", 10 * bound, std::nullopt, false, true, cap},
      {"past the manifest's size", 5'001, 5'000, true, false, declared},
      {"the server declaring more than the manifest", 6'000, 5'000, false, false,
       declared + ": the server declares 6000 bytes"},
      {"a manifest size above the bound", bound + 1, 10 * bound, true, false, cap},
      {"exactly the manifest's size", 5'000, 5'000, false, false, ""},
  };
  qm::test::write_file(target, "the build in place");
  f.setup.updater.max_download_size = bound;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes(c.size, 'b');
    Answer answer = Answer::with_body(200, c.gzipped ? qm::test::gzip(bytes) : bytes);
    if (c.gzipped) answer.headers.emplace_back("Content-Encoding", "gzip");
    answer.chunked = c.chunked;
    f.server.answer("/big.exe", answer);
    const std::string manifest = f.manifest("0.2.0", url, f.key.sign(bytes));
    f.serve_manifest(c.manifest_size ? with_size(manifest, *c.manifest_size) : manifest);
    ASSERT_TRUE(f.check().has_value());
    const auto update = f.pending.take();
    ASSERT_TRUE(update.has_value());
    std::uint64_t downloaded = 0;
    const qm::desktop::DownloadProgress progress{
        .on_piece = [&](std::size_t piece, std::optional<std::uint64_t>) { downloaded += piece; },
        .on_complete = nullptr};

    auto part = qm::desktop::download_update(*update, progress, target);

    if (c.message.empty()) {
      ASSERT_TRUE(part.has_value()) << part.error().message;
      EXPECT_EQ(downloaded, c.size);
      continue;
    }
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(part.error().message, c.message);
    EXPECT_LE(downloaded, c.manifest_size.value_or(bound));
    EXPECT_TRUE(qm::test::part_files_of(target).empty());
    EXPECT_EQ(qm::test::read_file(target), "the build in place");
  }
}

TEST_F(UpdateDownload, AServerDeclaringMoreThan512MiBIsRefusedBeforeAnyByteIsKept) {
  constexpr std::uint64_t declared = 600ull * 1024 * 1024;
  f.server.answer("/huge.exe", Answer::generated(declared, [](std::uint64_t, std::span<char> out) {
                    std::fill(out.begin(), out.end(), 'h');
                  }));
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/huge.exe"), f.key.sign("h")));
  ASSERT_TRUE(f.check().has_value());
  const auto update = f.pending.take();
  ASSERT_TRUE(update.has_value());
  bool piece_seen = false;
  const qm::desktop::DownloadProgress progress{
      .on_piece = [&](std::size_t, std::optional<std::uint64_t>) { piece_seen = true; }, .on_complete = nullptr};

  auto part = qm::desktop::download_update(*update, progress, target);

  ASSERT_FALSE(part.has_value());
  EXPECT_EQ(part.error().message, "the update download from " + f.server.url("/huge.exe") +
                                      " is larger than 512 MiB: the server declares 629145600 bytes");
  EXPECT_FALSE(piece_seen);
  EXPECT_TRUE(qm::test::part_files_of(target).empty());
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(UpdateDownload, ADroppedDownloadRemovesItsStagedFile) {
  const auto update = offer("new build");
  {
    auto part = qm::desktop::download_update(update, {}, target);
    ASSERT_TRUE(part.has_value()) << part.error().message;
    EXPECT_EQ(qm::test::part_files_of(target).size(), 1u);
  }
  EXPECT_TRUE(qm::test::part_files_of(target).empty());
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
