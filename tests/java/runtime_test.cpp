/*
 * Runs the installation of a Java 17 runtime from start to end against a local server: query,
 * choice of the build, download, checksum, unpacking and the final folder java/17. A test sets the
 * platform, lets serve_runtime register the query reply and the archive, and calls ensure; it then
 * checks the returned path or error, the folders on disk and the requests that arrived.
 * java/17.download and java/17.unpack are the intermediate places, and most tests look at whether
 * they are gone. The platform is a plain value in the fixture, so Windows rules can be checked on
 * Linux too.
 */
#include "core/java/runtime.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/links.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using core::ArchiveKind;

// The 17 in this path has to agree with the version that ensure asks for, otherwise the server has
// no answer for the query.
constexpr const char* query_path = "/v3/assets/latest/17/hotspot";

// Holds the server, the client and a data folder that is empty at the start of a test. Within one
// test the state carries over, so a test with several cases has to clear what would affect the
// next one.
class EnsureJavaTest : public ::testing::Test {
 protected:
  // Serves the archive as the platform's only build; the name decides its kind.
  void serve_runtime(const std::string& name, std::string bytes,
                     std::optional<std::string> checksum = std::nullopt) {
    // The link points back to the same server, so the reply to the query leads the download to the
    // second answer registered below.
    const std::string link_path = "/download/" + name;
    const auto package =
        fmt::format(R"({{"name":"{}","link":"{}","checksum":"{}","size":{}}})", name,
                    server.url(link_path), checksum.value_or(sha256_hex(bytes)), bytes.size());
    // Read at the time of the call: a test for Windows has to set `platform` before it calls this
    // method, or the build is offered for Linux and does not fit.
    const auto adoptium_os = platform.os == "windows" ? "windows" : "linux";
    server.answer(
        query_path,
        Answer::with_body(200, fmt::format(R"([{{"binary":{{"os":"{}","architecture":"x64",)"
                                           R"("image_type":"jre","package":{}}}}}])",
                                           adoptium_os, package)));
    // The bytes are moved last, since their digest and size were needed for the package record
    // above.
    server.answer(link_path, Answer::with_body(200, std::move(bytes)));
  }

  // Uses the fixture's current platform and services, so changes a test makes to them take effect
  // with the next call.
  std::expected<fs::path, core::CoreError> ensure() {
    return core::ensure_java_runtime(client, temp.path(), platform, 17, services, channel);
  }

  // The checks of a runtime's links run where runtimes hold them; elsewhere no link is ever written.
  static bool links_made_here() { return platform::runtime_archive_links_allowed(platform::current_platform()); }

  // Holds after success as well as after failure: neither the downloaded archive nor the folder it
  // was unpacked into may remain.
  void expect_no_leftovers() {
    EXPECT_FALSE(fs::exists(temp / "java" / "17.download"));
    EXPECT_FALSE(fs::exists(temp / "java" / "17.unpack"));
  }

  TempDir temp;
  FakeHttpServer server;
  net::HttpClient client;
  // Initialised from the server's address, so it has to be declared after `server`; members are
  // initialised in the order of their declaration.
  core::JavaServices services{server.base_url()};
  RecordingChannel channel;
  // A fixed platform and not the one of the machine, so the queries and names expected by the
  // tests are the same wherever they run.
  platform::Platform platform = platform::linux_x86_64();
};

// `query` is the expected query string, and `kind` has to agree with the ending of `archive_name`,
// because the ending decides how the archive is unpacked.
struct InstallCase {
  const char* name;
  platform::Platform platform;
  std::string archive_name;
  ArchiveKind kind;
  std::string query;
};

TEST_F(EnsureJavaTest, InstallsTheRuntimeOfEachArchiveKind) {
  const std::vector<InstallCase> cases = {
      {"linux tar.gz", platform::linux_x86_64(), "OpenJDK17U-jre_x64_linux_hotspot_17.0.9_9.tar.gz",
       ArchiveKind::tar_gz, "os=linux&architecture=x64&image_type=jre&vendor=eclipse"},
      {"linux zip", platform::linux_x86_64(), "jre.zip", ArchiveKind::zip,
       "os=linux&architecture=x64&image_type=jre&vendor=eclipse"},
      {"windows zip", platform::windows_x86_64(), "OpenJDK17U-jre_x64_windows_hotspot_17.0.9_9.zip",
       ArchiveKind::zip, "os=windows&architecture=x64&image_type=jre&vendor=eclipse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Without this the runtime of the previous case would be found as installed, and nothing would
    // be requested or unpacked.
    fs::remove_all(temp / "java", ec);
    channel.messages.clear();
    platform = c.platform;
    const std::string exe(platform::java_executable_name(platform));
    const std::string bytes = make_archive(c.kind, runtime_entries("jdk-17.0.9+9-jre", exe));
    serve_runtime(c.archive_name, bytes);

    const auto java = ensure();
    ASSERT_TRUE(java.has_value()) << java.error().message();
    // The archive keeps its files below "jdk-17.0.9+9-jre", yet the result lies directly in
    // java/17: that top folder is dropped, so the path does not depend on its name.
    EXPECT_EQ(*java, temp / "java" / "17" / "bin" / exe);
    // Where files have no modes (Windows) only a name of that system's programs makes one.
    if (platform::current_platform().os != "windows" || exe.ends_with(".exe")) {
      EXPECT_NE(fs::status(*java).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
    expect_no_leftovers();
    // The server keeps the requests of earlier cases, so the last one belongs to this case.
    EXPECT_EQ(server.requests_to(query_path).back().query, c.query);
    ASSERT_FALSE(channel.messages.empty());
    // The final event reports the full size, so a listener can tell that the download is complete.
    EXPECT_EQ(channel.messages.back(), java_event(bytes.size(), bytes.size()));
  }
}

TEST_F(EnsureJavaTest, InstalledRuntimeIsFoundWithoutAnyRequest) {
  // The second layout is that of a macOS bundle. It is recognised although the platform is Linux,
  // so the search goes by the files present.
  for (const fs::path layout : {"bin/java", "Contents/Home/bin/java"}) {
    SCOPED_TRACE(layout.string());
    std::error_code ec;
    fs::remove_all(temp / "java", ec);
    write_file(temp / "java" / "17" / layout, "installed");
    const auto java = ensure();
    ASSERT_TRUE(java.has_value()) << java.error().message();
    EXPECT_EQ(*java, temp / "java" / "17" / layout);
  }
  // Checked after both layouts, so neither of them may have caused a request or a progress event.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(channel.messages.empty());
}

TEST_F(EnsureJavaTest, AnInstalledRuntimeIsTheOneOfThePlatform) {
  // Only a Windows executable is present. It satisfies the first call; for Linux the same folder
  // counts as not installed, because bin/java is missing, and a runtime is fetched.
  write_file(temp / "java" / "17" / "bin" / "java.exe", "windows runtime");
  platform = platform::windows_x86_64();
  EXPECT_EQ(ensure().value(), temp / "java" / "17" / "bin" / "java.exe");
  platform = platform::linux_x86_64();
  serve_runtime("jre.tar.gz", make_archive(ArchiveKind::tar_gz, runtime_entries("jdk")));
  EXPECT_EQ(ensure().value(), temp / "java" / "17" / "bin" / "java");
  // A single query for two calls: the Windows one was answered from the disk.
  EXPECT_EQ(server.requests_to(query_path).size(), 1u);
}

TEST_F(EnsureJavaTest, FolderWhereTheExecutableShouldBeIsReinstalled) {
  // A folder named like the executable must not pass for an installed runtime, and it must not
  // block the new one from taking its place.
  fs::create_directories(temp / "java" / "17" / "bin" / "java");
  serve_runtime("jre.zip", make_archive(ArchiveKind::zip, runtime_entries("jdk")));
  const auto java = ensure();
  ASSERT_TRUE(java.has_value()) << java.error().message();
  EXPECT_TRUE(fs::is_regular_file(*java));
  EXPECT_EQ(server.requests_to(query_path).size(), 1u);
}

TEST_F(EnsureJavaTest, ChecksumIsComparedIgnoringCase) {
  const std::string bytes = make_archive(ArchiveKind::zip, runtime_entries("jdk"));
  std::string upper = sha256_hex(bytes);
  // toupper is defined for values of unsigned char, hence the cast before the call.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  serve_runtime("jre.zip", bytes, upper);
  EXPECT_TRUE(ensure().has_value());
}

TEST_F(EnsureJavaTest, ChecksumMismatchDeletesTheDownload) {
  const std::string bytes = make_archive(ArchiveKind::zip, runtime_entries("jdk"));
  // A well-formed digest of other content, so the comparison fails and not the reading of the
  // checksum.
  const std::string wrong = sha256_hex("something else");
  serve_runtime("jre.zip", bytes, wrong);
  const auto java = ensure();
  ASSERT_FALSE(java.has_value());
  const auto* mismatch = java.error().get<core::err::HashMismatch>();
  ASSERT_NE(mismatch, nullptr) << java.error().message();
  EXPECT_EQ(mismatch->path, temp / "java" / "17.download");
  EXPECT_EQ(mismatch->expected, wrong);
  // The error carries both digests: the one promised by the service and the one computed from the
  // received bytes.
  EXPECT_EQ(mismatch->actual, sha256_hex(bytes));
  EXPECT_FALSE(fs::exists(temp / "java" / "17.download"));
  EXPECT_FALSE(fs::exists(temp / "java" / "17"));
}

TEST_F(EnsureJavaTest, ArchiveWithoutJavaLeavesItsContentAndSaysSo) {
  // The only entry is a file at the top, so there is no enclosing folder to drop and it lands
  // directly in java/17.
  serve_runtime("jre.tar.gz",
                make_archive(ArchiveKind::tar_gz, {ArchiveEntry::file("readme.txt", "hi")}));
  const auto java = ensure();
  ASSERT_FALSE(java.has_value());
  EXPECT_EQ(java.error().message(), "no Java 17 runtime available for archive has no bin/java");
  // A well-formed archive without java is treated differently from a damaged one: its content
  // stays in java/17, while the download and the unpack folder are removed.
  EXPECT_EQ(read_file(temp / "java" / "17" / "readme.txt"), "hi");
  expect_no_leftovers();
}

// The archive's java resolves, through a link it makes later, to a java outside the data folder.
TEST_F(EnsureJavaTest, AJavaLinkedOutsideTheDataFolderIsRefused) {
  if (!links_made_here()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // The data folder lies one level deeper than usual, so "outside" is next to it and still inside
  // the temporary folder.
  const fs::path data = temp / "data";
  write_file(temp / "outside" / "java", "#!/bin/sh\necho not ours\n");
  // Read as text, the java link stays inside: bin/x/y/z/b/../../../outside/java shortens to
  // bin/x/outside/java. On disk, b leads four levels up from bin/x/y/z to the runtime folder
  // data/java/17, and the three steps up from there pass java and data and end at
  // temp/outside/java. The target therefore has to be judged by following the links, after all of
  // them exist.
  serve_runtime("jre.tar.gz",
                make_archive(ArchiveKind::tar_gz,
                             {ArchiveEntry::symlink("jdk/bin/java", "x/y/z/b/../../../outside/java"),
                              ArchiveEntry::symlink("jdk/bin/x/y/z/b", "../../../.."),
                              ArchiveEntry::file("jdk/release", "JAVA_VERSION=\"17.0.9\"\n")}));
  // Called directly because ensure would pass the temporary folder itself as the data folder, and
  // "outside" would then lie within it.
  const auto java = core::ensure_java_runtime(client, data, platform, 17, services, channel);
  ASSERT_FALSE(java.has_value()) << "runs " << java->string();
  const auto* bad = java.error().get<core::err::BadArchive>();
  ASSERT_NE(bad, nullptr) << java.error().message();
  EXPECT_TRUE(bad->error.contains("\"bin/java\"")) << bad->error;
  EXPECT_FALSE(fs::exists(data / "java" / "17"));
  EXPECT_FALSE(fs::exists(data / "java" / "17.unpack"));
  // A later search must not find the refused runtime either, or it would be run without being
  // checked again.
  EXPECT_FALSE(core::find_installed_java(data, 17, platform));
  // The listing shows that nothing was written through the links into the outer folder.
  std::vector<fs::path> outside;
  for (const auto& e : fs::recursive_directory_iterator(temp / "outside")) outside.push_back(e.path());
  EXPECT_EQ(outside, std::vector<fs::path>{temp / "outside" / "java"});
}

TEST_F(EnsureJavaTest, ATarWithInnerLinksInstallsWithItsLinks) {
  if (!links_made_here()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // bin/java leads to ../current/bin/java, and current leads to versions/17, so the executable is
  // versions/17/bin/java. Both links come before their targets in the archive, so a link whose
  // target is still missing must not be refused at that point.
  serve_runtime("jre.tar.gz",
                make_archive(ArchiveKind::tar_gz,
                             {ArchiveEntry::symlink("jdk/bin/java", "../current/bin/java"),
                              ArchiveEntry::symlink("jdk/current", "versions/17"),
                              ArchiveEntry::file("jdk/versions/17/bin/java", "#!/bin/sh\necho runtime\n", 0755),
                              ArchiveEntry::file("jdk/legal/java.base/LICENSE", "GPL"),
                              ArchiveEntry::symlink("jdk/legal/java.xml/LICENSE", "../java.base/LICENSE")}));
  const auto java = ensure();
  ASSERT_TRUE(java.has_value()) << java.error().message();
  EXPECT_EQ(*java, temp / "java" / "17" / "bin" / "java");
  // The link itself has to survive; a copy of its target would have the same content and pass the
  // next check.
  EXPECT_TRUE(fs::is_symlink(*java));
  EXPECT_EQ(read_file(*java), "#!/bin/sh\necho runtime\n");
  EXPECT_TRUE(fs::is_symlink(temp / "java" / "17" / "legal" / "java.xml" / "LICENSE"));
  EXPECT_EQ(read_file(temp / "java" / "17" / "legal" / "java.xml" / "LICENSE"), "GPL");
  expect_no_leftovers();
}

// The runtime's platform decides the rule: a Windows runtime holds no links, so one with a link
// is refused however harmless the link is.
TEST_F(EnsureJavaTest, AWindowsRuntimeWithALinkIsRefused) {
  platform = platform::windows_x86_64();
  // Apart from the added link this is a complete Windows runtime, so the link alone causes the
  // refusal. Its target jdk/release stays inside the archive's folder. No link gets written, which
  // is why this test needs no skip on systems without them.
  auto entries = runtime_entries("jdk", "java.exe");
  entries.push_back(ArchiveEntry::symlink("jdk/legal/LICENSE", "../release"));
  serve_runtime("jre.zip", make_archive(ArchiveKind::zip, entries));
  const auto java = ensure();
  ASSERT_FALSE(java.has_value()) << "runs " << java->string();
  const auto* bad = java.error().get<core::err::BadArchive>();
  ASSERT_NE(bad, nullptr) << java.error().message();
  // The message shows the entry with its path in the archive, including the top folder "jdk", so
  // it can be looked up there.
  EXPECT_TRUE(bad->error.starts_with("link \"jdk/legal/LICENSE\" to \"../release\" refused")) << bad->error;
  EXPECT_FALSE(fs::exists(temp / "java" / "17"));
  EXPECT_FALSE(core::find_installed_java(temp.path(), 17, platform));
  expect_no_leftovers();
}

TEST_F(EnsureJavaTest, NoFittingBuildNamesThePlatformAndWritesNothing) {
  // The system and processor fit, but the image type is wrong and the package is null, so no build
  // remains.
  server.answer(query_path,
                Answer::with_body(200, R"([{"binary":{"os":"linux","architecture":"x64",)"
                                       R"("image_type":"jdk","package":null}}])"));
  const auto java = ensure();
  ASSERT_FALSE(java.has_value());
  EXPECT_EQ(java.error().message(), "no Java 17 runtime available for linux-x86_64");
  // The build is chosen before any folder is made, so a platform without a runtime leaves no trace
  // in the data folder.
  EXPECT_FALSE(fs::exists(temp / "java"));
}

TEST_F(EnsureJavaTest, QueryFailures) {
  struct Case {
    const char* name;
    Answer answer;
    std::optional<int> status;  // for Network; nullopt means Json
  };
  const std::vector<Case> cases = {
      {"not found", Answer::with_body(404, "[]"), 404},
      {"server error", Answer::with_body(503, "[]"), 503},
      {"object instead of a list", Answer::with_body(200, R"({"binary":{}})"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the answer of the previous row. No archive is registered, as a failed query must
    // not lead to a download.
    server.answer(query_path, c.answer);
    const auto java = ensure();
    ASSERT_FALSE(java.has_value());
    if (c.status) {
      const auto* network = java.error().get<core::err::Network>();
      ASSERT_NE(network, nullptr) << java.error().message();
      EXPECT_EQ(network->error.status, c.status);
    } else {
      EXPECT_TRUE(java.error().is<core::err::Json>()) << java.error().message();
    }
    EXPECT_FALSE(fs::exists(temp / "java"));
  }
}

TEST_F(EnsureJavaTest, UnreachableServiceIsNetwork) {
  RefusingPort refusing;
  // Changed after construction, which works because ensure passes `services` anew with each call.
  // The port object has to live until that call is over.
  services.adoptium_base = refusing.base_url();
  const auto java = ensure();
  ASSERT_FALSE(java.has_value());
  const auto* network = java.error().get<core::err::Network>();
  ASSERT_NE(network, nullptr) << java.error().message();
  EXPECT_TRUE(network->error.is_connect());
}

TEST_F(EnsureJavaTest, ArchiveDownloadFailures) {
  const std::string bytes = make_archive(ArchiveKind::tar_gz, runtime_entries("jdk"));
  serve_runtime("jre.tar.gz", bytes);

  // Takes the place of the archive registered above while the query still succeeds, so the failure
  // comes from the download step.
  server.answer("/download/jre.tar.gz", Answer::with_body(404, "gone"));
  auto java = ensure();
  ASSERT_FALSE(java.has_value());
  ASSERT_TRUE(java.error().is<core::err::Network>()) << java.error().message();
  EXPECT_EQ(java.error().get<core::err::Network>()->error.status, 404);
  EXPECT_FALSE(fs::exists(temp / "java" / "17.download")) << "an error status writes no file";

  Answer cut = Answer::with_body(200, bytes);
  // The server stops after half of the body. The status is 200 by then, so the error is reported
  // as a failure of the body and not as a status.
  cut.cut_after = bytes.size() / 2;
  server.answer("/download/jre.tar.gz", cut);
  java = ensure();
  ASSERT_FALSE(java.has_value());
  ASSERT_TRUE(java.error().is<core::err::Network>()) << java.error().message();
  EXPECT_EQ(java.error().get<core::err::Network>()->error.kind, net::HttpErrorKind::body);
  EXPECT_FALSE(fs::exists(temp / "java" / "17"));
}

// `kind` tells expect_failure_naming which sort of archive error to expect.
struct BadArchiveCase {
  const char* name;
  std::string archive_name;
  std::string bytes;
  ArchiveKind kind;
};

TEST_F(EnsureJavaTest, BadArchivesFailAndLeaveNoRuntimeBehind) {
  // Complete archives, cut in half below. The served checksum is computed from the cut bytes, so
  // the checksum passes and the damage is met while unpacking.
  const std::string zip = make_archive(ArchiveKind::zip, runtime_entries("jdk"));
  const std::string tar = make_archive(ArchiveKind::tar_gz, runtime_entries("jdk"));
  const std::vector<BadArchiveCase> cases = {
      {"truncated zip", "jre.zip", zip.substr(0, zip.size() / 2), ArchiveKind::zip},
      {"truncated tar.gz", "jre.tar.gz", tar.substr(0, tar.size() / 2), ArchiveKind::tar_gz},
      {"zip entry upwards", "jre.zip",
       make_archive(ArchiveKind::zip, {ArchiveEntry::file("jdk/bin/java", "j", 0755),
                                       ArchiveEntry::file("../x", "escaped")}),
       ArchiveKind::zip},
      {"tar entry upwards", "jre.tar.gz",
       make_archive(ArchiveKind::tar_gz, {ArchiveEntry::file("jdk/bin/java", "j", 0755),
                                          ArchiveEntry::file("../x", "escaped")}),
       ArchiveKind::tar_gz},
  };
  const fs::path archive = temp / "java" / "17.download";
  // Nothing is cleared between the rows: each failure has to leave the folder in a state from
  // which the next attempt starts afresh.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_runtime(c.archive_name, c.bytes);
    const auto java = ensure();
    ASSERT_FALSE(java.has_value());
    expect_failure_naming(java.error(), c.kind, archive);
    // In the rows with an upward entry a usable java comes first in the archive. It may already be
    // unpacked when the bad entry is reached, and still no runtime may appear.
    EXPECT_FALSE(fs::exists(temp / "java" / "17"));
    // This is where "../x" would land, one level above a folder inside java.
    EXPECT_FALSE(fs::exists(temp / "java" / "x"));
    EXPECT_FALSE(fs::exists(archive));
  }
}

TEST_F(EnsureJavaTest, EveryProgressEventFollowsTheRule) {
  // Large enough to cross a 4 MiB mark; curl decides the chunk sizes here.
  std::vector<ArchiveEntry> entries = runtime_entries("jdk");
  std::string big(6 * 1024 * 1024, '\0');
  // The bytes vary instead of repeating in short runs, so compression could save little and the
  // archive stays larger than 4 MiB.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  entries.push_back(ArchiveEntry::file("jdk/lib/big", big));
  const std::string bytes = make_archive(ArchiveKind::zip, entries);
  serve_runtime("jre.zip", bytes);
  ASSERT_TRUE(ensure().has_value());

  ASSERT_GE(channel.messages.size(), 2u);
  std::uint64_t previous = 0;
  for (const auto& message : channel.messages) {
    const auto value = json::read_value(message);
    ASSERT_TRUE(value.has_value());
    const auto* data = value->get<json::Object>()->find("data")->get<json::Object>();
    const auto done = *data->find("done")->get<std::uint64_t>();
    // The message is rebuilt from the number it contains and the known size, which checks its
    // other parts exactly.
    EXPECT_EQ(message, java_event(done, bytes.size()));
    // Starting from 0, this rules out an event for zero bytes as well as a repeated or falling
    // count.
    EXPECT_GT(done, previous);
    // The rule leaves room for chunks of unknown size: 4 MiB + 50 KiB has a remainder of 50 KiB
    // and may be reported, 5 MiB has one of 1 MiB and may not unless it is the total.
    EXPECT_TRUE(done == bytes.size() || done % (4 * 1024 * 1024) <= 64 * 1024) << done;
    previous = done;
  }
  // The last event has to be the one for the full size; the loop alone would also accept a series
  // that ends early.
  EXPECT_EQ(previous, bytes.size());
}

}  // namespace
}  // namespace qm::test
