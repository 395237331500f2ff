// A download whose server stops sending fails like any network failure: the next mirror is tried,
// and the next attempt after that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/download/download.hpp"
#include "core/mirrors.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/part_files.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using qm::test::sha1_hex;

using namespace qm::core;
using namespace std::chrono_literals;
using qm::test::Answer;
namespace fs = std::filesystem;

// One body for both hosts: 120,000 bytes, so a single SHA-1 and size fit whichever server delivers
// the file.
const std::string body(120'000, 'b');

// The head and `sent` bytes of the body, then silence far longer than the client's bound.
Answer stalling_after(std::uint64_t sent) {
  Answer a = Answer::with_body(200, body);
  // Far beyond the 200 ms and 1 s bounds set in options(), so the client gives up long before the
  // server would go on.
  a.stall = 30s;
  a.stall_at = sent;
  return a;
}

class DownloadStall : public ::testing::Test {
 protected:
  // The table goes in through std::cref, so it must outlive the options made here. Both tests pass
  // a named table for that reason.
  DownloadOptions options(const MirrorTable& table) {
    qm::net::ClientOptions client;
    client.proxy.mode = qm::net::ProxyMode::off;
    client.stall = qm::net::StallBounds{200ms, 1s};
    return DownloadOptions{1ms, qm::net::HttpClient(client), std::cref(table), 2, 3};
  }

  // Carries the digest and size of the full body, so half a body cannot pass for the finished
  // file.
  DownloadItem item(const qm::test::FakeHttpServer& from) {
    return {from.url("/s.bin"), dir / "files" / "s.bin", sha1_hex(body), body.size()};
  }

  qm::test::FakeHttpServer server;
  qm::test::TempDir dir;
  MirrorTable no_mirrors;
  OnFileDone ignore = [](const DownloadProgress&) {};
};

TEST_F(DownloadStall, StalledItemIsTriedAgain) {
  // The first request gets 60,000 of the 120,000 bytes and then silence; the second gets the whole
  // body.
  server.answer_in_turn("/s.bin", {stalling_after(body.size() / 2), Answer::with_body(200, body)});
  const DownloadItem wanted = item(server);

  auto result = download_all({wanted}, options(no_mirrors), ignore);

  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
  EXPECT_EQ(server.requests_to("/s.bin").size(), 2u);
}

TEST_F(DownloadStall, StalledHostFailsOverToItsMirror) {
  qm::test::FakeHttpServer mirror;
  server.answer("/s.bin", stalling_after(0));
  mirror.answer("/s.bin", Answer::with_body(200, body));
  // The rule has the form `source/=target/`: a URL below the server's base is answered by the same
  // path below the mirror's.
  const MirrorTable table = build_mirror_table(server.base_url() + "/=" + mirror.base_url() + "/");
  const DownloadItem wanted = item(server);

  auto result = download_all({wanted}, options(table), ignore);

  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  EXPECT_EQ(server.requests_to("/s.bin").size(), 1u);
  EXPECT_EQ(mirror.requests_to("/s.bin").size(), 1u);
  // The server was asked before the mirror in this run, yet the mirror now leads the candidates,
  // so the stall changed the order the table gives.
  EXPECT_EQ(candidates(table, wanted.url).front().url, mirror.url("/s.bin"));
}

}  // namespace
