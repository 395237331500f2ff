/*
 * Runs the download engine against a local HTTP server and checks what ends up on disk, in the
 * progress reports, in the log and in the server's request list. The tests enter at three depths:
 * download_all for lists, download_file for one item with its retries, and fetch_file with a sink
 * of the test's own. The fixture holds the server, the folder and the recorded reports, and its
 * helpers build items whose hash and size come from a given body. Timing tests rely on stalled
 * answers to make transfers overlap, so their delays and slot counts belong together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <csignal>
#include <limits>
#include <vector>

#include <sys/resource.h>

#include "core/download/download.hpp"
#include "core/mirrors.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/part_files.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/links.hpp"

namespace {

using qm::test::sha1_hex;
using qm::test::sha256_hex;
using qm::test::upper;

using namespace qm::core;
using namespace std::chrono_literals;
using qm::test::Answer;
namespace fs = std::filesystem;

// The pattern repeats every 251 bytes, which does not divide the usual power-of-two buffer sizes,
// so a block that is lost, doubled or out of place changes the content. The seed sets the first
// byte: body_of(3, 'a') is "abc". Sums beyond the range of char wrap in the cast, which does no
// harm here.
std::string body_of(std::size_t size, char seed) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(seed + i % 251);
  return body;
}

// Filters by target as well as by message and level, so the same words logged from elsewhere do
// not disturb the counts. The order of the log is kept, which lets a test match the position of a
// warning to its attempt number.
std::vector<qm::test::CapturedEvent> download_events(const qm::test::LogCapture& log,
                                                     qm::log::Level level) {
  std::vector<qm::test::CapturedEvent> out;
  for (auto& e : log.with_message("download failed", level)) {
    if (e.target == "qm_core::download") out.push_back(std::move(e));
  }
  return out;
}

// State shared by the tests below: a server, a folder and the list that the record callback fills.
// GoogleTest builds a new fixture object for each test, so reports and registered answers do not
// carry over.
class Download : public ::testing::Test {
 protected:
  DownloadOptions options_with(std::chrono::milliseconds retry_delay, std::size_t parallel = 8,
                               std::uint32_t attempts = 3, const MirrorTable* table = nullptr) {
    qm::net::ClientOptions client;
    // Requests must reach the local server directly; a proxy configured on the machine would
    // otherwise come between them.
    client.proxy.mode = qm::net::ProxyMode::off;
    // The mirror table is held by reference, so a table passed in must outlive the options. The
    // default is a member of the fixture and lives as long as the test.
    return DownloadOptions{retry_delay, qm::net::HttpClient(client),
                           std::cref(table ? *table : no_mirrors), parallel, attempts};
  }

  // Serves the body at /<name> and describes it with the target below the temporary folder.
  DownloadItem serve(const std::string& name, const std::string& body) {
    server.answer("/" + name, Answer::with_body(200, body));
    return item(name, body);
  }
  // Registers no answer, unlike serve, so a test can describe a file that the server lacks or
  // answers with something else. The hash and size are those of the body given here, whatever is
  // sent later.
  DownloadItem item(const std::string& name, const std::string& body) {
    return {server.url("/" + name), dir / "files" / name, sha1_hex(body), body.size()};
  }

  qm::test::FakeHttpServer server;
  qm::test::TempDir dir;
  MirrorTable no_mirrors;
  std::vector<DownloadProgress> reports;
  OnFileDone record = [this](const DownloadProgress& p) { reports.push_back(p); };
};

TEST_F(Download, ReplacesAStaleFileAndReportsIt) {
  const std::string body = body_of(200'000, 'a');
  auto wanted = serve("a.bin", body);
  // The old content has another digest, so the file's mere presence must not count as being
  // current.
  qm::test::write_file(wanted.path, "stale");

  ASSERT_TRUE(download_all({wanted}, options_with(1ms), record));
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].done_files, 1u);
  EXPECT_EQ(reports[0].total_files, 1u);
  EXPECT_EQ(reports[0].done_bytes, body.size());
  EXPECT_EQ(reports[0].total_bytes, body.size());
}

TEST_F(Download, DigestFollowsTheHashLengthInAnyCase) {
  const std::string body = body_of(70'000, 'h');
  const std::string hashes[] = {sha1_hex(body), upper(sha1_hex(body)), sha256_hex(body),
                                upper(sha256_hex(body))};
  server.answer("/h.bin", Answer::with_body(200, body));
  for (const auto& hash : hashes) {
    const DownloadItem wanted{server.url("/h.bin"), dir / hash, hash, body.size()};
    // With a single attempt, a digest computed by the wrong algorithm fails straight away.
    auto result = download_file(options_with(1ms, 8, 1), wanted);
    ASSERT_TRUE(result) << hash << ": " << result.error().message();
    EXPECT_EQ(qm::test::read_file(wanted.path), body);
  }
}

TEST_F(Download, EmptyBodyGivesAnEmptyFile) {
  // Chunked, so the end of the empty body is marked without a length.
  Answer empty = Answer::with_body(200, "");
  empty.chunked = true;
  server.answer("/empty", empty);
  auto wanted = item("empty", "");
  ASSERT_TRUE(download_file(options_with(1ms), wanted));
  EXPECT_TRUE(fs::is_regular_file(wanted.path));
  EXPECT_EQ(fs::file_size(wanted.path), 0u);
}

// With a base delay of 500 ms the pauses are 500 ms and 1000 ms, and none follows the last
// attempt, so the call takes at least 1500 ms. The bounds below sit 50 to 100 ms under the nominal
// values to allow for timer and arrival jitter.
TEST_F(Download, WrongBodyIsTriedThreeTimesWithDoublingPauses) {
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  server.answer_with("/w.bin", [&](const qm::test::RecordedRequest&) {
    // The handler runs while download_file is busy in the test's thread, so the list is guarded.
    std::lock_guard lock(mutex);
    arrivals.push_back(std::chrono::steady_clock::now());
    return Answer::with_body(200, "not what was promised");
  });
  auto wanted = item("w.bin", "the promised body");
  qm::test::write_file(wanted.path, "old content");
  qm::test::LogCapture log;

  const auto start = std::chrono::steady_clock::now();
  auto result = download_file(options_with(500ms), wanted);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  ASSERT_FALSE(result);
  const auto* mismatch = result.error().get<err::HashMismatch>();
  ASSERT_NE(mismatch, nullptr) << result.error().message();
  EXPECT_EQ(mismatch->path, wanted.path);
  EXPECT_EQ(mismatch->expected, wanted.hash);
  EXPECT_EQ(mismatch->actual, sha1_hex("not what was promised"));
  EXPECT_GE(elapsed, 1400ms);
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_GE(arrivals[1] - arrivals[0], 450ms);
  EXPECT_GE(arrivals[2] - arrivals[1], 950ms);

  // Each failed attempt logs one warning, numbered from 1, and the item as a whole logs one error
  // at the end. The same wrong body comes every time, so all the warnings carry the message of the
  // final error.
  auto warnings = download_events(log, qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 3u);
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_EQ(warnings[i].field("attempt"), std::to_string(i + 1));
    EXPECT_EQ(warnings[i].field("url"), wanted.url);
    EXPECT_EQ(warnings[i].field("error"), result.error().message());
  }
  auto errors = download_events(log, qm::log::Level::error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].field("url"), wanted.url);
  EXPECT_EQ(errors[0].field("error"), result.error().message());

  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
  EXPECT_EQ(qm::test::read_file(wanted.path), "old content");
}

// No answer is registered for this path. Without mirrors an attempt is one request, so three
// attempts show up as three requests and three warnings, and the error carries the count that its
// message prints.
TEST_F(Download, NotFoundFailsAfterThreeAttemptsWithoutAStagedFile) {
  auto wanted = item("missing.bin", "x");
  qm::test::LogCapture log;

  auto result = download_file(options_with(1ms), wanted);

  ASSERT_FALSE(result);
  const auto* failed = result.error().get<err::DownloadFailed>();
  ASSERT_NE(failed, nullptr) << result.error().message();
  EXPECT_EQ(failed->attempts, 3u);
  EXPECT_EQ(result.error().message(), "download failed after 3 attempts: " + wanted.url);
  EXPECT_EQ(server.requests_to("/missing.bin").size(), 3u);
  EXPECT_EQ(download_events(log, qm::log::Level::warn).size(), 3u);
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
  EXPECT_FALSE(fs::exists(wanted.path));
}

TEST_F(Download, BodyCutHalfWayNeverReachesTheTarget) {
  const std::string body = body_of(300'000, 'c');
  Answer cut = Answer::with_body(200, body);
  // The connection ends after 150,000 of the 300,000 bytes.
  cut.cut_after = body.size() / 2;
  server.answer("/cut.bin", cut);
  auto wanted = item("cut.bin", body);
  qm::test::write_file(wanted.path, "old content");

  auto result = download_file(options_with(1ms), wanted);

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<err::DownloadFailed>()) << result.error().message();
  EXPECT_EQ(qm::test::read_file(wanted.path), "old content");
  // A part file has one writer and cannot be resumed by another, so a failure removes it.
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
}

TEST_F(Download, NextAttemptStartsTheCutStagedFileOver) {
  const std::string body = body_of(300'000, 'r');
  Answer cut = Answer::with_body(200, body);
  cut.cut_after = body.size() / 2;
  // The first request gets half of the body and the second gets all of it. Had the second attempt
  // appended to the 150,000 bytes already staged, the file would hold 450,000 bytes and fail its
  // digest.
  server.answer_in_turn("/retry.bin", {cut, Answer::with_body(200, body)});
  auto wanted = item("retry.bin", body);

  ASSERT_TRUE(download_file(options_with(1ms), wanted));
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
}

TEST_F(Download, TriesEveryMirrorCandidateWithinAnAttemptAndMarksTheOneThatAnswered) {
  // A port that refuses connections plays the original host, and the table maps its prefix to the
  // working server. The item keeps the refusing address, so success is possible through the mirror
  // alone.
  qm::test::RefusingPort refusing;
  const MirrorTable table =
      build_mirror_table(refusing.base_url() + "/=" + server.base_url() + "/");
  const std::string body = "mirrored";
  server.answer("/m.bin", Answer::with_body(200, body));
  const DownloadItem wanted{refusing.base_url() + "/m.bin", dir / "m.bin", sha1_hex(body),
                            body.size()};
  qm::test::LogCapture log;

  ASSERT_TRUE(download_file(options_with(1ms, 8, 3, &table), wanted));
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  auto warnings = download_events(log, qm::log::Level::warn);
  // One warning for the refused candidate, under attempt 1, shows that the mirror was reached
  // without starting a second attempt.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].field("url"), wanted.url);
  EXPECT_EQ(warnings[0].field("attempt"), "1");
  // The host that answered is tried first from now on.
  EXPECT_EQ(candidates(table, wanted.url).front().url, server.url("/m.bin"));
}

TEST_F(Download, ClientErrorOfOneHostMovesOnToTheNextWithinTheSameAttempt) {
  // The status is part of both prefixes and of the target name, so the rounds share neither
  // request counts nor files on the server's one address.
  for (const int status : {403, 404, 410}) {
    SCOPED_TRACE(status);
    const std::string refusing = "/refusing" + std::to_string(status) + "/";
    const std::string serving = "/serving" + std::to_string(status) + "/";
    const MirrorTable table = build_mirror_table(server.url(refusing) + "=" + server.url(serving));
    const std::string body = "on the mirror " + std::to_string(status);
    server.answer(refusing + "m.bin", Answer::with_body(status, "no"));
    server.answer(serving + "m.bin", Answer::with_body(200, body));
    const DownloadItem wanted{server.url(refusing + "m.bin"), dir / std::to_string(status), sha1_hex(body),
                              body.size()};
    qm::test::LogCapture log;

    // One attempt only: the mirror must be asked within it.
    auto result = download_file(options_with(1ms, 8, 1, &table), wanted);

    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(qm::test::read_file(wanted.path), body);
    EXPECT_EQ(server.requests_to(refusing + "m.bin").size(), 1u);
    auto warnings = download_events(log, qm::log::Level::warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].field("url"), wanted.url);
    EXPECT_EQ(warnings[0].field("attempt"), "1");
    // The table is const and is passed by const reference, yet the order of its candidates has
    // changed: which host answered last is remembered inside the table and affects later lookups.
    EXPECT_EQ(candidates(table, wanted.url).front().url, server.url(serving + "m.bin"));
  }
}

// A hundred items compete for eight slots. The 20 ms stall keeps transfers open long enough to
// overlap, so the server's peak shows both that the limit holds and that more than one transfer
// runs at a time.
TEST_F(Download, NeverRunsMoreThanParallelTransfers) {
  std::vector<DownloadItem> items;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "p" + std::to_string(i);
    // Sizes run from 1000 to 1099 bytes, which makes 104,950 in all, so an item counted with
    // another's size would upset the final byte count.
    const std::string body = body_of(1000 + i, static_cast<char>('a' + i % 26));
    Answer slow = Answer::with_body(200, body);
    slow.stall = 20ms;
    server.answer("/" + name, slow);
    items.push_back(item(name, body));
  }
  std::uint64_t total_bytes = 0;
  for (const auto& i : items) total_bytes += i.size;
  const auto caller = std::this_thread::get_id();
  bool same_thread = true;
  // The callback must run on the thread that called download_all; that is why it can append to
  // reports and update a plain bool without a lock.
  OnFileDone check = [&](const DownloadProgress& p) {
    same_thread = same_thread && std::this_thread::get_id() == caller;
    reports.push_back(p);
  };

  ASSERT_TRUE(download_all(items, options_with(1ms, 8), check));

  EXPECT_LE(server.peak_in_flight(), 8u);
  EXPECT_GE(server.peak_in_flight(), 2u);
  EXPECT_EQ(server.requests().size(), 100u);
  for (const auto& i : items) EXPECT_TRUE(file_matches_hash(i.path, i.hash).value_or(false));
  EXPECT_TRUE(same_thread);
  ASSERT_EQ(reports.size(), 100u);
  // Items may finish in any order, but the count rises by exactly one per report while the totals
  // stay fixed from the first report on.
  for (std::size_t n = 0; n < reports.size(); ++n) {
    EXPECT_EQ(reports[n].done_files, n + 1);
    EXPECT_EQ(reports[n].total_files, 100u);
    EXPECT_EQ(reports[n].total_bytes, total_bytes);
  }
  EXPECT_EQ(reports.back().done_bytes, total_bytes);
}

// The first item fails its digest and waits one second before its second attempt. The five others
// take about 20 ms each on the remaining slot, roughly 100 ms together, so they are all requested
// before it returns.
TEST_F(Download, PausingItemHoldsUpNoOther) {
  std::mutex mutex;
  std::vector<std::string> arrivals;
  auto note = [&](const std::string& path, Answer answer) {
    // The path and the answer are captured by value because the handler is called long after note
    // has returned; the mutex and the list outlive it and are captured by reference.
    server.answer_with(path, [&, path, answer](const qm::test::RecordedRequest&) {
      std::lock_guard lock(mutex);
      arrivals.push_back(path);
      return answer;
    });
  };
  note("/flaky", Answer::with_body(200, "wrong"));
  std::vector<DownloadItem> items = {item("flaky", "right")};
  for (int i = 0; i < 5; ++i) {
    Answer slow = Answer::with_body(200, "other");
    slow.stall = 20ms;
    note("/other" + std::to_string(i), slow);
    items.push_back(item("other" + std::to_string(i), "other"));
  }

  auto result = download_all(items, options_with(1s, 2, 2), record);

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<err::HashMismatch>()) << result.error().message();
  // All five others were fetched on the second slot while the first item paused.
  ASSERT_EQ(arrivals.size(), 7u);
  // Two attempts of the failing item and one request for each of the five others make the seven
  // arrivals.
  EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), "/flaky"), 2);
  EXPECT_EQ(arrivals.back(), "/flaky");
  EXPECT_EQ(reports.size(), 5u);
}

// With two slots and one attempt, the stalled item holds one slot while the other meets a path
// with no answer and fails. The five later items then wait in line and must not be started,
// although the server could deliver them.
TEST_F(Download, FirstFailureEndsEverythingAndStartsNothingMore) {
  Answer slow = Answer::with_body(200, "slow");
  slow.stall = 3s;  // outlives the call unless it is abandoned
  server.answer("/slow", slow);
  std::vector<DownloadItem> items = {item("slow", "slow"), item("broken", "x")};
  for (int i = 0; i < 5; ++i) items.push_back(serve("later" + std::to_string(i), "later"));

  auto result = download_all(items, options_with(1ms, 2, 1), record);

  ASSERT_FALSE(result);
  const auto* failed = result.error().get<err::DownloadFailed>();
  ASSERT_NE(failed, nullptr) << result.error().message();
  EXPECT_EQ(failed->url, items[1].url);
  // The stalled transfer was abandoned before its end and the later items never ran, so nothing
  // was completed that could be reported.
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(fs::exists(items[0].path));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(server.requests_to("/later" + std::to_string(i)).empty()) << i;
  }
}

// Sums of declared sizes are clamped at the largest 64-bit value. The first item counts most - 10;
// adding 100 would wrap round to 89, but the count stops at most and stays there when the third
// item is added.
TEST_F(Download, ByteCountsOfHugeDeclaredSizesStopAtTheLargestCountInsteadOfWrapping) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::vector<DownloadItem> items;
  for (const std::uint64_t size : {most - 10, std::uint64_t{100}, most}) {
    const std::string body = "declared " + std::to_string(size);
    // The files are already in place with the right digest and the server has no answers for them,
    // so success shows that a declared size that differs from the real one does not trigger a
    // fetch.
    DownloadItem present = item("huge" + std::to_string(items.size()), body);
    present.size = size;
    qm::test::write_file(present.path, body);
    items.push_back(present);
  }

  // A single slot makes the items finish in list order, which the checks on individual reports
  // need.
  ASSERT_TRUE(download_all(items, options_with(1ms, 1), record));

  ASSERT_EQ(reports.size(), 3u);
  for (const auto& report : reports) {
    EXPECT_EQ(report.total_bytes, most);
    EXPECT_LE(report.done_bytes, report.total_bytes);
  }
  EXPECT_EQ(reports[0].done_bytes, most - 10);
  EXPECT_EQ(reports[1].done_bytes, most);
  EXPECT_EQ(reports[2].done_bytes, most);
}

// A file that already matches is still reported as done with its full size, so progress reaches
// the total even when nothing is transferred. The upper-case SHA-256 shows that this check reads
// hashes the same way as the check after a transfer.
TEST_F(Download, CurrentFileCostsNoRequest) {
  const std::string body = "already here";
  DownloadItem present = item("present.bin", body);
  present.hash = upper(sha256_hex(body));
  qm::test::write_file(present.path, body);

  ASSERT_TRUE(download_all({present}, options_with(1ms), record));
  EXPECT_TRUE(server.requests().empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].done_files, 1u);
  EXPECT_EQ(reports[0].done_bytes, body.size());
}

// A target whose metadata cannot be read: a link to itself. On Windows mingw's library reads every
// failure as a missing file, and Wine enforces no permissions, so there is none to make.
#if !defined(_WIN32)
TEST_F(Download, UnreadableTargetEndsTheCallWithoutARequest) {
  // The server could deliver this item, so the empty request list below shows that the call
  // stopped at the target and not at the transfer.
  auto wanted = serve("loop", "x");
  fs::create_directories(wanted.path.parent_path());
  // The link holds just its own file name, which is resolved within its folder, so following it
  // leads back to the link until the system gives up.
  qm::test::make_file_link(wanted.path.filename(), wanted.path);

  auto result = download_all({wanted}, options_with(1ms), record);

  ASSERT_FALSE(result);
  const auto* io = result.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << result.error().message();
  EXPECT_EQ(io->path, wanted.path);
  EXPECT_TRUE(server.requests().empty());
}
#endif

// With nothing to do the call succeeds and the callback is not run, not even for a closing report.
TEST_F(Download, EmptyListSucceedsWithoutReports) {
  ASSERT_TRUE(download_all({}, options_with(1ms), record));
  EXPECT_TRUE(reports.empty());
}

TEST_F(Download, SameTargetTwiceIsFetchedOnceAndCountedTwice) {
  const std::string body = body_of(50'000, 'd');
  Answer slow = Answer::with_body(200, body);
  // The stall keeps the first transfer open while the second item, which has a slot free, is
  // considered.
  slow.stall = 50ms;
  server.answer("/dup.bin", slow);
  DownloadItem first = item("dup.bin", body);
  DownloadItem second = first;
  // The extra "." makes the path different as text though it names the same file, so comparing the
  // raw paths would miss the duplicate.
  second.path = dir / "files" / "." / "dup.bin";

  ASSERT_TRUE(download_all({first, second}, options_with(1ms), record));

  EXPECT_EQ(server.requests_to("/dup.bin").size(), 1u);
  EXPECT_EQ(qm::test::read_file(first.path), body);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].done_files, 2u);
  // Both entries are counted, so the bytes reach 100,000 although 50,000 were transferred.
  EXPECT_EQ(reports[1].done_bytes, 2 * body.size());
}

TEST_F(Download, TargetNamedAgainAfterItWasPlacedIsFoundCurrent) {
  const std::string body = body_of(30'000, 'e');
  // Far apart in the list, so the first has been placed, in a folder this call made, before the
  // second starts.
  std::vector<DownloadItem> items = {serve("again.bin", body)};
  for (int i = 0; i < 12; ++i) items.push_back(serve("between" + std::to_string(i), "between"));
  // The list now has 14 entries with the first and last equal. One request but 14 reports means
  // that the last was checked on disk and counted.
  items.push_back(items.front());

  ASSERT_TRUE(download_all(items, options_with(1ms, 2), record));

  EXPECT_EQ(server.requests_to("/again.bin").size(), 1u);
  EXPECT_EQ(qm::test::read_file(items.front().path), body);
  EXPECT_EQ(reports.size(), items.size());
}

// The first request deletes the target's folder, with anything staged in it, and answers 503. The
// retry succeeds only if the folder is created for every attempt and not once per item.
TEST_F(Download, FolderRemovedAfterAFailedAttemptIsMadeAgain) {
  const std::string body = "made again";
  const fs::path folder = dir / "files" / "gone";
  std::atomic<int> served{0};
  server.answer_with("/gone.bin", [&](const qm::test::RecordedRequest&) {
    if (served++ > 0) return Answer::with_body(200, body);
    fs::remove_all(folder);
    return Answer::with_body(503, "busy");
  });
  const DownloadItem wanted{server.url("/gone.bin"), folder / "gone.bin", sha1_hex(body), body.size()};

  auto result = download_file(options_with(1ms), wanted);

  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(qm::test::read_file(wanted.path), body);
  EXPECT_EQ(served.load(), 2);
}

TEST_F(Download, SinkWriteFailureEndsTheFetchAndLeavesTheTarget) {
  // A sink that takes one chunk and then fails as a full disk would.
  class FillsUp final : public DownloadSink {
   public:
    explicit FillsUp(fs::path path) : path_(std::move(path)) {}
    std::expected<void, CoreError> open() override { return {}; }
    // The first chunk is accepted; the next call stores the error and returns false, which tells
    // the fetch to stop. The stored error is what write_failure hands back, so that a local
    // failure is told apart from a broken transfer.
    bool accept(std::span<const char>) override {
      if (taken_++ == 0) return true;
      failure_ = io_error(path_, std::make_error_code(std::errc::no_space_on_device));
      return false;
    }
    std::expected<std::string, CoreError> close() override { return std::string(); }
    const std::optional<CoreError>& write_failure() const override { return failure_; }

   private:
    fs::path path_;
    int taken_ = 0;
    std::optional<CoreError> failure_;
  };
  const std::string body = body_of(2'000'000, 'w');
  Answer chunked = Answer::with_body(200, body);
  chunked.chunked = true;
  server.answer("/full.bin", chunked);
  auto wanted = item("full.bin", body);
  qm::test::write_file(wanted.path, "old content");
  // The factory receives the path of the part file and the algorithm chosen for the item. The
  // algorithm is ignored, as this sink computes no digest.
  const SinkFactory fills_up = [](const fs::path& part, HashAlgorithm) { return std::make_unique<FillsUp>(part); };

  // Called below the retry layer, so the error seen here is that of one fetch with one candidate.
  auto result = fetch_file(options_with(1ms).client, no_mirrors, wanted, fills_up);

  ASSERT_FALSE(result);
  const auto* io = result.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << result.error().message();
  EXPECT_EQ(io->error, std::errc::no_space_on_device);
  EXPECT_EQ(qm::test::read_file(wanted.path), "old content");
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
}

// Files of this process stop growing at `limit` bytes, as on a disk that has just filled up. The
// test's own thread and the download's writer are all that write files meanwhile.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with EFBIG, which the engine can report as an error. The handler is set in the
  // initializer list, before the limit is lowered.
  explicit FileSizeLimit(rlim_t limit) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    // The hard limit stays as it was, since a process without privileges could not raise it again
    // afterwards.
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Put back after the limit, so no write can meet the small limit with the default action in
    // force.
    std::signal(SIGXFSZ, previous_handler_);
  }
  // A copy would restore the limit and the handler a second time, possibly in the middle of
  // another object's scope.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int);
};

TEST_F(Download, LocalFileThatCannotBeWrittenEndsTheItemAtOnceWithThatError) {
  // The second host has the same body, so a single request in the end shows that the mirror was
  // passed over by choice and not for want of an answer.
  const MirrorTable table = build_mirror_table(server.url("/first/") + "=" + server.url("/second/"));
  const std::string body = body_of(1'000'000, 'f');
  server.answer("/first/full.bin", Answer::with_body(200, body));
  server.answer("/second/full.bin", Answer::with_body(200, body));
  const DownloadItem wanted{server.url("/first/full.bin"), dir / "files" / "full.bin", sha1_hex(body), body.size()};
  qm::test::write_file(wanted.path, "old content");

  std::expected<void, CoreError> result;
  {
    // The limit of 65,536 bytes is far below the body's 1,000,000. The block ends before the
    // checks, so the test's own output is not subject to it.
    const FileSizeLimit full_disk(64 * 1024);
    result = download_all({wanted}, options_with(1ms, 8, 3, &table), record);
  }

  ASSERT_FALSE(result);
  const auto* io = result.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << result.error().message();
  EXPECT_EQ(io->error, std::errc::file_too_large);
  EXPECT_EQ(io->path.parent_path(), wanted.path.parent_path());
  // The error names the part file, not the target: it lies in the same folder and its name is the
  // target's followed by a dot and a suffix.
  EXPECT_TRUE(io->path.filename().string().starts_with("full.bin.")) << io->path;
  EXPECT_EQ(result.error().message(),
            "I/O error at " + io->path.string() + ": " + std::make_error_code(std::errc::file_too_large).message());
  // No other host and no other attempt: the disk is the same for all of them.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(qm::test::read_file(wanted.path), "old content");
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
}

// Equal paths with different hashes cannot be merged into one fetch. The items run one after the
// other in list order, so the peak is one transfer even with eight slots, and the second body is
// what remains on disk.
TEST_F(Download, SameTargetWithOtherContentWaitsForTheFirst) {
  const std::string old_body = body_of(40'000, 'o');
  const std::string new_body = body_of(40'000, 'n');
  Answer slow_old = Answer::with_body(200, old_body);
  slow_old.stall = 50ms;
  server.answer("/old", slow_old);
  Answer slow_new = Answer::with_body(200, new_body);
  slow_new.stall = 50ms;
  server.answer("/new", slow_new);
  DownloadItem first = item("old", old_body);
  DownloadItem second = item("new", new_body);
  second.path = first.path;

  ASSERT_TRUE(download_all({first, second}, options_with(1ms), record));

  EXPECT_EQ(server.peak_in_flight(), 1u);
  EXPECT_EQ(qm::test::read_file(first.path), new_body);
  EXPECT_EQ(reports.size(), 2u);
}

// Two separate calls share no list in which the duplicate could be noticed, so only separate part
// files and the digest check protect the target. The good body resumes about 400 ms after its
// start; the corrupt one starts at about 100 ms and stalls until about 900 ms, when the target is
// already placed.
TEST_F(Download, TwoCallsOnOneTargetOnlyEverPlaceTheVerifiedBody) {
  const std::string good = body_of(200'000, 'g');
  const std::string corrupt = body_of(200'000, 'x');
  // The good body pauses half-way while the corrupt one starts, and the corrupt one pauses until
  // the good one is done: a shared part file would end up with pieces of both.
  Answer slow_good = Answer::with_body(200, good);
  slow_good.stall_at = 50'000;
  slow_good.stall = 400ms;
  Answer late_corrupt = Answer::with_body(200, corrupt);
  late_corrupt.stall_at = 20'000;
  late_corrupt.stall = 800ms;
  std::atomic<int> served{0};
  server.answer_with("/shared.bin", [&](const qm::test::RecordedRequest&) {
    return served++ == 0 ? slow_good : late_corrupt;
  });
  const DownloadItem wanted = item("shared.bin", good);

  std::expected<void, CoreError> first, second;
  // This call must make the first request, as the handler gives the good body to whoever comes
  // first; the loop after it waits until that request has been recorded. One attempt per call
  // keeps the failing one from asking again.
  std::thread a([&] { first = download_all({wanted}, options_with(1ms, 8, 1), {}); });
  while (server.requests_to("/shared.bin").empty()) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(100ms);
  std::thread b([&] { second = download_all({wanted}, options_with(1ms, 8, 1), {}); });
  a.join();
  b.join();

  EXPECT_TRUE(first) << first.error().message();
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().is<err::HashMismatch>()) << second.error().message();
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 200,000 bytes.
  EXPECT_TRUE(qm::test::read_file(wanted.path) == good) << "the good body, whole and alone";
  EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
}

// The item declares 7 bytes and the server offers 256 MiB. The engine must hang up soon after the
// declared size instead of reading to the end, first with a body of announced length and then with
// a chunked one, where no header gives the size away.
TEST_F(Download, BodyPastItsDeclaredSizeStopsThereAndFailsItsDigest) {
  constexpr std::uint64_t served_size = 256ull * 1024 * 1024;
  std::atomic<std::uint64_t> generated{0};
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked);
    generated = 0;
    Answer huge = Answer::generated(served_size, [&](std::uint64_t offset, std::span<char> out) {
      std::fill(out.begin(), out.end(), 'z');
      // Keeps the furthest offset produced in this round, over both of its attempts, as a measure
      // of how much the server was able to send.
      generated = std::max<std::uint64_t>(generated, offset + out.size());
    });
    huge.chunked = chunked;
    server.answer("/tiny.bin", huge);
    auto wanted = item("tiny.bin", "7 bytes");
    qm::test::write_file(wanted.path, "old content");

    auto result = download_file(options_with(1ms, 8, 2), wanted);

    ASSERT_FALSE(result);
    const auto* mismatch = result.error().get<err::HashMismatch>();
    ASSERT_NE(mismatch, nullptr) << result.error().message();
    EXPECT_EQ(mismatch->path, wanted.path);
    EXPECT_EQ(mismatch->expected, wanted.hash);
    // What the socket buffers took before the connection closed, far from the whole body.
    EXPECT_LT(generated.load(), 32ull * 1024 * 1024);
    EXPECT_EQ(qm::test::read_file(wanted.path), "old content");
    EXPECT_TRUE(qm::test::part_files_of(wanted.path).empty());
  }
  // Two rounds of two attempts each.
  EXPECT_EQ(server.requests_to("/tiny.bin").size(), 4u) << "each attempt stopped the same way";
}

}  // namespace
