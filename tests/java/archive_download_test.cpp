/*
 * Checks how a Java archive is written to disk while it arrives, and how its download moves from
 * one host to another. The ArchiveSink tests drive the sink by hand in the order open, accept,
 * close, and compare the file, the digest and the progress messages collected by the channel. The
 * failover tests run the complete download against two local servers tied together by a mirror
 * table, then look at the file, the error and the requests each server received.
 */
#include "core/java/archive_download.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/runtime_helpers.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

// Of 512 chunks only ten are reported: those that end at most 64 KiB past a multiple of 4 MiB, and
// the one that reaches the total. Hence four events at the start, the mark at 4 MiB itself with
// four more after it, and the end at 8 MiB.
TEST(ArchiveSink, EightMebibytesInSixteenKibibyteChunksSendTenEvents) {
  TempDir temp;
  RecordingChannel channel;
  const std::uint64_t total = 8 * MiB;
  core::ArchiveSink sink(temp / "17.download", total, channel);
  ASSERT_TRUE(sink.open().has_value());
  std::string whole;
  std::string chunk(16 * KiB, '\0');
  for (std::uint64_t i = 0; i < total / chunk.size(); ++i) {
    // Neighbouring chunks hold different bytes, so a lost or swapped chunk changes the digest. The
    // value repeats after 256 chunks.
    chunk.assign(chunk.size(), static_cast<char>(i));
    whole += chunk;
    ASSERT_TRUE(sink.accept(chunk));
  }
  const auto digest = sink.close();
  ASSERT_TRUE(digest.has_value());

  std::vector<std::string> expected;
  for (const std::uint64_t done :
       {16 * KiB, 32 * KiB, 48 * KiB, 64 * KiB, 4 * MiB, 4 * MiB + 16 * KiB, 4 * MiB + 32 * KiB,
        4 * MiB + 48 * KiB, 4 * MiB + 64 * KiB, 8 * MiB}) {
    expected.push_back(java_event(done, total));
  }
  EXPECT_EQ(channel.messages, expected);
  EXPECT_EQ(*digest, sha256_hex(whole));
  EXPECT_EQ(read_file(temp / "17.download"), whole);
}

TEST(ArchiveSink, StatedSizeEndsTheEventsWhereverItFalls) {
  TempDir temp;
  RecordingChannel channel;
  core::ArchiveSink sink(temp / "a", 100 * KiB, channel);
  ASSERT_TRUE(sink.open().has_value());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sink.accept(std::string(10 * KiB, 'x')));
  std::vector<std::string> expected;
  // 70, 80 and 90 KiB are more than 64 KiB past the start and stay silent. 100 KiB is reported
  // because it is the stated size, although it lies near no 4 MiB mark.
  for (const std::uint64_t done :
       {10 * KiB, 20 * KiB, 30 * KiB, 40 * KiB, 50 * KiB, 60 * KiB, 100 * KiB}) {
    expected.push_back(java_event(done, 100 * KiB));
  }
  EXPECT_EQ(channel.messages, expected);
}

TEST(ArchiveSink, OpeningEmptiesAnEarlierDownload) {
  TempDir temp;
  RecordingChannel channel;
  // The old text is longer than the new content, so a file opened without being emptied would keep
  // its tail.
  write_file(temp / "17.download", "left from an earlier attempt");
  core::ArchiveSink sink(temp / "17.download", 3, channel);
  ASSERT_TRUE(sink.open().has_value());
  ASSERT_TRUE(sink.accept(std::string("new")));
  ASSERT_TRUE(sink.close().has_value());
  EXPECT_EQ(read_file(temp / "17.download"), "new");
}

TEST(ArchiveSink, FileThatCannotBeCreatedIsIoNamingIt) {
  TempDir temp;
  RecordingChannel channel;
  // The parent folder does not exist, and the sink does not create it: open fails and reports the
  // file's own path.
  const auto file = temp / "missing" / "17.download";
  core::ArchiveSink sink(file, 3, channel);
  const auto opened = sink.open();
  ASSERT_FALSE(opened.has_value());
  const auto* io = opened.error().get<core::err::Io>();
  ASSERT_NE(io, nullptr) << opened.error().message();
  EXPECT_EQ(io->path, file);
}

TEST(ArchiveSink, WriteFailureStopsTheStreamAsIo) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  RecordingChannel channel;
  // This device opens normally but fails each write for lack of space, so the error appears in
  // accept and not in open. The chunk equals the stated size and would cause an event if it were
  // counted.
  core::ArchiveSink sink("/dev/full", 64 * KiB, channel);
  ASSERT_TRUE(sink.open().has_value());
  EXPECT_FALSE(sink.accept(std::string(64 * KiB, 'x')));
  // accept returns only false to stop the stream; the reason is kept in the sink and has to be
  // fetched from there.
  ASSERT_TRUE(sink.write_failure().has_value());
  const auto* io = sink.write_failure()->get<core::err::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, fs::path("/dev/full"));
  EXPECT_EQ(io->error, std::errc::no_space_on_device);
  EXPECT_TRUE(channel.messages.empty()) << "a chunk that was not written is not counted";
}

class ArchiveFailoverTest : public ::testing::Test {
 protected:
  // `base` is the host in the package link and has to be the one the table has an entry for, or no
  // mirror is tried. Size and checksum describe `body`, whatever the servers are set to answer.
  std::expected<void, core::CoreError> download(const core::MirrorTable& table, std::string base) {
    const core::AdoptiumPackage package{"jre.zip", base + "/dl/jre.zip", sha256_hex(body),
                                        body.size()};
    return core::download_runtime_archive(client, table, package, temp / "17.download", channel);
  }
  // The table text reads "host=mirror", so a link to the primary server gets the mirror as its
  // second choice.
  std::expected<void, core::CoreError> download_from_primary() {
    return download(core::build_mirror_table(primary.base_url() + "=" + mirror.base_url()),
                    primary.base_url());
  }

  TempDir temp;
  FakeHttpServer primary;
  FakeHttpServer mirror;
  net::HttpClient client;
  RecordingChannel channel;
  std::string body = std::string(100 * KiB, 'r');
};

TEST_F(ArchiveFailoverTest, MovesOnWhenAHostFailsBeforeTheBody) {
  mirror.answer("/dl/jre.zip", Answer::with_body(200, body));
  primary.answer("/dl/jre.zip", Answer::with_body(503, "busy"));
  RefusingPort refusing;
  // Two ways to fail before any body arrives: an answer of 503 and a refused connection.
  for (const std::string& first : {primary.base_url(), refusing.base_url()}) {
    SCOPED_TRACE(first);
    // Built anew in each turn, because a successful download changes the entry's active host and
    // the second turn has to begin with the first host again.
    const auto table = core::build_mirror_table(first + "=" + mirror.base_url());
    ASSERT_TRUE(download(table, first).has_value());
    EXPECT_EQ(read_file(temp / "17.download"), body);
    EXPECT_EQ(table.entries()[0].active.load(), 1u)
        << "the host that answered comes first next time";
  }
  // One request for each turn of the loop.
  EXPECT_EQ(mirror.requests_to("/dl/jre.zip").size(), 2u);
}

TEST_F(ArchiveFailoverTest, ClientErrorIsFinal) {
  // The mirror could deliver the file, so its empty request list shows that a 404 ends the attempt
  // without trying another host.
  mirror.answer("/dl/jre.zip", Answer::with_body(200, body));
  primary.answer("/dl/jre.zip", Answer::with_body(404, "no"));
  const auto result = download_from_primary();
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(result.error().is<core::err::Network>()) << result.error().message();
  EXPECT_EQ(result.error().get<core::err::Network>()->error.status, 404);
  EXPECT_TRUE(mirror.requests().empty());
}

TEST_F(ArchiveFailoverTest, LastHostServerErrorIsNetwork) {
  primary.answer("/dl/jre.zip", Answer::with_body(503, "busy"));
  mirror.answer("/dl/jre.zip", Answer::with_body(502, "bad gateway"));
  const auto result = download_from_primary();
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(result.error().is<core::err::Network>()) << result.error().message();
  // The reported status is that of the last host tried, 502, and not the earlier 503. Bodies of
  // error answers are not written, so no file appears.
  EXPECT_EQ(result.error().get<core::err::Network>()->error.status, 502);
  EXPECT_FALSE(fs::exists(temp / "17.download"));
}

}  // namespace
}  // namespace qm::test
