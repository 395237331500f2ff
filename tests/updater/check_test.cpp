/*
 * Checks how version texts are read and how a self-update check turns a served manifest into an
 * offer, an update kept for installing, or an error. Each check test sets up an UpdateFixture,
 * serves a manifest from its fake server and runs the check; settings in f.setup must be changed
 * before that call. The offer is compared as JSON text through offer_json, while the kept update
 * is taken out of f.pending and examined separately. The running version is 0.1.43, so 0.2.0
 * stands for a newer release throughout.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/json/json.hpp"
#include "desktop/updater/version.hpp"
#include "tests/updater/update_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/recording_proxy.hpp"
#include "tests/support/scoped_env.hpp"

using qm::desktop::CommandError;
using qm::desktop::parse_launcher_version;
using qm::desktop::VersionTriple;
using qm::test::Answer;
using qm::test::ReleaseFile;
using qm::test::UpdateFixture;

namespace {

// Leading "v"s and outer white space, Unicode spaces included, are dropped, and missing pieces
// count as zero. Whatever follows the third number is ignored, so "1.2.3." is read, but "1.2." is
// refused because its third piece is empty. The two long numbers are the largest 64-bit value,
// which fits, and the one after it, which does not.
TEST(ParseLauncherVersion, ReadsUpToThreeNumericPiecesAndNothingElse) {
  const std::pair<const char*, std::optional<VersionTriple>> cases[] = {
      {"0.1.43", VersionTriple{0, 1, 43}},
      {"v0.1.44", VersionTriple{0, 1, 44}},
      {"vv1.2.3", VersionTriple{1, 2, 3}},
      {"0.1.43-beta", VersionTriple{0, 1, 43}},
      {"0.1.43+7", VersionTriple{0, 1, 43}},
      {"0.1.43.7", VersionTriple{0, 1, 43}},
      {"1.2.3.", VersionTriple{1, 2, 3}},
      {"2", VersionTriple{2, 0, 0}},
      {"2.1", VersionTriple{2, 1, 0}},
      {" \t1.2.3\n", VersionTriple{1, 2, 3}},
      {"\u00a01.2.3\u3000", VersionTriple{1, 2, 3}},
      {"18446744073709551615", VersionTriple{18446744073709551615u, 0, 0}},
      {"", std::nullopt},
      {"1..2", std::nullopt},
      {"x.1", std::nullopt},
      {"1.2.", std::nullopt},
      {"V1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"+1", std::nullopt},
      {"1. 2", std::nullopt},
      {"1.+2", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const auto& [text, triple] : cases) {
    const auto parsed = parse_launcher_version(text);
    EXPECT_EQ(parsed.has_value(), triple.has_value()) << '"' << text << '"';
    // The triples are compared only when both exist; a mismatch in presence has already been
    // reported above.
    if (parsed && triple) {
      EXPECT_TRUE(*parsed == *triple) << '"' << text << '"';
    }
  }
}

// Gives one text for each of the three outcomes: "null" when there is nothing to offer, the offer
// as an object, or the error behind the word "error", so that a failed comparison shows what
// happened.
std::string offer_json(const qm::desktop::CommandResult<std::optional<qm::desktop::UpdateOffer>>& offer) {
  if (!offer) return "error " + qm::desktop::command_error_text(offer.error());
  return qm::json::to_json(*offer);
}

TEST(SelfUpdateCheck, DescribesTheOfferAndKeepsTheUpdate) {
  UpdateFixture f;
  const std::string signature = f.key.sign("installer");
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), signature,
                              {{.url = f.https_url("/portable.exe"), .signature = "sig"}}, "  Fixes\n\tthings "));

  // The notes arrive with their white space untouched. The offer's downloadUrl names the portable
  // program, whereas the update kept below holds the address and signature of setup.exe.
  EXPECT_EQ(offer_json(f.check()),
            R"({"current":"0.1.43","version":"0.2.0","notes":"  Fixes\n\tthings ","canInstall":true,)"
            R"("downloadUrl":"https://downloads.example/launcher/Quillmarsh_x64-portable.exe"})");
  const auto kept = f.pending.take();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->version, "0.2.0");
  EXPECT_EQ(kept->download_url, f.server.url("/setup.exe"));
  EXPECT_EQ(kept->signature, signature);
  EXPECT_EQ(kept->published, "2025-06-01T12:00:00Z");
  ASSERT_EQ(f.server.requests_to("/launcher/latest.json").size(), 1u);
  // The User-Agent carries 0.1.0, a different number from the 0.1.43 that the offer gives as
  // current.
  EXPECT_EQ(f.server.requests_to("/launcher/latest.json")[0].header("User-Agent"), "Quillmarsh-Launcher/0.1.0");
}

// Notes that are absent, empty or only white space, a no-break space included, all become null. An
// installed build can install without any release files; a portable one needs a usable file among
// them.
TEST(SelfUpdateCheck, NotesAndInstallabilityDependOnTheReleaseAndTheBuild) {
  struct Case {
    std::string name;
    std::optional<std::string> notes;
    std::vector<ReleaseFile> files;
    bool installed;
    std::string expected;  // the offer's notes and canInstall
  };
  const ReleaseFile usable{.url = "https://downloads.example/p.exe", .signature = "sig"};
  const Case cases[] = {
      {"portable, no files", "Fixes", {}, false, R"("notes":"Fixes","canInstall":false)"},
      {"portable, usable file", std::nullopt, {usable}, false, R"("notes":null,"canInstall":true)"},
      {"portable, blank notes", " \n\t\u00a0", {usable}, false, R"("notes":null,"canInstall":true)"},
      {"installed, no files", "", {}, true, R"("notes":null,"canInstall":true)"},
  };
  for (const auto& c : cases) {
    UpdateFixture f;
    // The build has to be marked as installed before the check, whose canInstall depends on it.
    if (c.installed) f.make_installed_build();
    f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "sig", c.files, c.notes));
    const std::string offer = offer_json(f.check());
    // Notes and canInstall stand side by side in the JSON, so one fragment checks both and leaves
    // the other members out of it.
    EXPECT_NE(offer.find(c.expected), std::string::npos) << c.name << ": " << offer;
  }
}

TEST(SelfUpdateCheck, OnlyAnUninstallerFileMarksTheInstalledBuild) {
  UpdateFixture f;
  EXPECT_FALSE(qm::desktop::is_installed_build(f.setup.executable_path));
  std::filesystem::create_directories(f.app_dir() / "uninstall.exe");
  EXPECT_FALSE(qm::desktop::is_installed_build(f.setup.executable_path)) << "a folder of that name";
  // With the folder gone, the true result below can only come from what make_installed_build puts
  // in place.
  std::filesystem::remove(f.app_dir() / "uninstall.exe");
  f.make_installed_build();
  EXPECT_TRUE(qm::desktop::is_installed_build(f.setup.executable_path));
  // The path is passed as a function that may fail; error 2 here stands for any failure to find
  // it, and the build then counts as not installed.
  EXPECT_FALSE(qm::desktop::is_installed_build([] {
    return std::expected<std::filesystem::path, std::error_code>(
        std::unexpected(std::error_code(2, std::generic_category())));
  })) << "an executable path the system cannot tell";
}

TEST(SelfUpdateCheck, AnEmptyKeyTurnsSelfUpdateOffWithoutAsking) {
  UpdateFixture f;
  // A key of white space alone counts as empty. The manifest offers a newer version, so the "null"
  // comes from the key, and the empty request list shows that the server was not even asked.
  f.setup.updater.public_key = " \n\t";
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "sig"));
  EXPECT_EQ(offer_json(f.check()), "null");
  EXPECT_TRUE(f.server.requests().empty());
}

TEST(SelfUpdateCheck, NothingNewerLeavesTheKeptUpdateInstallable) {
  UpdateFixture f;
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "sig"));
  // This first check fills the slot with 0.2.0, which the later checks must not clear or replace.
  ASSERT_NE(offer_json(f.check()), "null");

  // The running version itself, an older one, and the running one spelled with a "v": none is
  // newer, so none is offered.
  for (const std::string_view version : {"0.1.43", "0.1.42", "v0.1.43"}) {
    f.serve_manifest(f.manifest(version, f.server.url("/setup.exe"), "sig"));
    EXPECT_EQ(offer_json(f.check()), "null") << version;
  }
  // Status 204 has no manifest to read and means that there is no update; it is not an error.
  f.server.answer("/launcher/latest.json", Answer::with_body(204, ""));
  EXPECT_EQ(offer_json(f.check()), "null") << "204";

  const auto kept = f.pending.take();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->version, "0.2.0");
}

TEST(SelfUpdateCheck, TakesTheDownloadOfTheRunningPlatform) {
  UpdateFixture f;
  // The manifest has no address at the top level, so the download must come from the entry for
  // windows-x86_64, the platform the fixture runs as. The Linux entry stands first to show that
  // order does not decide. The size, 7 * 1048576 = 7340032, belongs to the chosen entry too.
  f.serve_manifest(R"({"version":"0.2.0","platforms":{)"
                   R"("linux-x86_64":{"url":"https://downloads.example/linux","signature":"linux-sig"},)"
                   R"("windows-x86_64":{"url":"https://downloads.example/setup.exe","signature":"win-sig",)"
                   R"("size":7340032}}})");
  ASSERT_NE(offer_json(f.check()), "null");
  const auto kept = f.pending.take();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->download_url, "https://downloads.example/setup.exe");
  EXPECT_EQ(kept->signature, "win-sig");
  EXPECT_EQ(kept->size, 7340032u);
}

// A good check first keeps earlier.exe, then the bad answer replaces the manifest. The second
// check must fail with the code "update" and the exact message, and the slot must still hold
// earlier.exe. The manifest past the cap is one byte too long and made of spaces, yet the error
// speaks of its size and not of its JSON.
TEST(SelfUpdateCheck, FailuresAreCodeUpdateAndLeaveTheSlotAlone) {
  struct Case {
    std::string name;
    Answer manifest;
    std::string message;
  };
  const Case cases[] = {
      {"server error", Answer::with_body(500, "oops"),
       "the update server answered 500 Internal Server Error for @endpoint"},
      {"not json", Answer::with_body(200, "<html>"),
       "the update manifest could not be read: expected value at line 1 column 1"},
      {"no version", Answer::with_body(200, R"({"url":"https://x/","signature":"s"})"),
       "the update manifest could not be read: missing field `version`"},
      {"unreadable version", Answer::with_body(200, R"({"version":"latest","url":"https://x/","signature":"s"})"),
       "the offered version `latest` is not a version"},
      {"no download for windows",
       Answer::with_body(
           200, R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://x/","signature":"s"}}})"),
       "the update manifest could not be read: it offers no download for windows-x86_64"},
      {"a size that is not a whole number",
       Answer::with_body(200, R"({"version":"0.2.0","url":"https://x/","signature":"s","size":"7 MB"})"),
       "the update manifest could not be read: invalid type: string \"7 MB\", expected u64"},
      {"a manifest past the document cap",
       Answer::with_body(200, std::string(qm::net::default_document_cap + 1, ' ')),
       "the update manifest could not be read: it is larger than 64 MiB"},
      {"download address without a scheme",
       Answer::with_body(200, R"({"version":"0.2.0","url":"setup.exe","signature":"s"})"),
       "the update manifest could not be read: the download address is not an address: Bad scheme"},
  };
  for (const auto& c : cases) {
    UpdateFixture f;
    f.serve_manifest(f.manifest("0.2.0", "https://downloads.example/earlier.exe", "sig"));
    ASSERT_NE(offer_json(f.check()), "null");
    // Replaces the answer at the same address, so the fixture's next check reads the bad one.
    f.server.answer("/launcher/latest.json", c.manifest);

    const auto offer = f.check();
    ASSERT_FALSE(offer.has_value()) << c.name;
    EXPECT_EQ(offer.error().code, "update") << c.name;
    std::string message = c.message;
    // The endpoint is known only once the fixture's server runs, so the table holds a marker. The
    // 9 is the length of "@endpoint".
    if (const auto at = message.find("@endpoint"); at != std::string::npos) {
      message.replace(at, 9, f.setup.updater.endpoint);
    }
    EXPECT_EQ(offer.error().message, message) << c.name;
    const auto kept = f.pending.take();
    ASSERT_TRUE(kept.has_value()) << c.name;
    EXPECT_EQ(kept->download_url, "https://downloads.example/earlier.exe") << c.name;
  }
}

TEST(SelfUpdateCheck, AnUnreachableServerOrABadKeyIsCodeUpdate) {
  UpdateFixture f;
  const qm::test::RefusingPort refusing;
  f.setup.updater.endpoint = refusing.base_url() + "/launcher/latest.json";
  const auto unreachable = f.check();
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_EQ(unreachable.error().code, "update");
  // The wording of a connection failure differs between systems, so only the address in it is
  // checked.
  EXPECT_NE(unreachable.error().message.find(f.setup.updater.endpoint), std::string::npos)
      << unreachable.error().message;

  // The endpoint still refuses connections, so getting this message instead of the one above shows
  // that the key is examined before the server is asked.
  f.setup.updater.public_key = "bm90IGEga2V5";
  EXPECT_EQ(f.check(),
            std::unexpected(CommandError{"update", "the update-signing key is not a minisign public key"}));
}

// A manual proxy that is not an HTTP address is ignored with one warning, and the check goes on as
// if none were set: directly, or through the environment's proxy when there is one. That is why
// "manual socks5 with a system proxy" both warns and reaches the recording proxy. Mode off ignores
// the environment as well, without a warning.
TEST(SelfUpdateCheck, UsesTheStartUpProxyChoiceButNeverASocksProxy) {
  struct Case {
    std::string name;
    qm::net::ProxyMode mode;
    std::string proxy_url;   // "@proxy": the recording proxy's address
    bool environment_proxy;  // http_proxy names the recording proxy too
    bool through_proxy;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"manual http", qm::net::ProxyMode::manual, "@proxy", false, true, 0},
      {"manual socks5", qm::net::ProxyMode::manual, "socks5://127.0.0.1:9", false, false, 1},
      {"manual, not an address", qm::net::ProxyMode::manual, "proxy please", false, false, 1},
      {"manual socks5 with a system proxy", qm::net::ProxyMode::manual, "socks5h://127.0.0.1:9", true, true, 1},
      {"off with a system proxy", qm::net::ProxyMode::off, "", true, false, 0},
      {"system", qm::net::ProxyMode::system, "", true, true, 0},
  };
  for (const auto& c : cases) {
    UpdateFixture f;
    qm::test::RecordingProxy proxy;
    qm::test::ScopedEnv env;
    // Proxy variables of the machine running the tests would change the route, so all spellings
    // are cleared before the case sets its own.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
      env.unset(name);
    }
    if (c.environment_proxy) env.set("http_proxy", proxy.url());
    // The recording proxy's address is known only at run time, so the table marks it with
    // "@proxy".
    f.use_proxy(c.mode, c.proxy_url == "@proxy" ? proxy.url() : c.proxy_url);
    f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "sig"));
    // The capture must exist before the check runs, or the warning would be missed.
    const qm::test::LogCapture log;

    EXPECT_NE(offer_json(qm::desktop::self_update_check(f.state(), f.pending, f.setup)), "null") << c.name;
    // The count tells the two routes apart, since the check succeeds on either: one forwarded
    // request through the proxy, none when it connects directly.
    EXPECT_EQ(proxy.forwarded().size(), c.through_proxy ? 1u : 0u) << c.name;
    const auto warnings = log.with_message("self-update ignores a non-HTTP proxy", qm::log::Level::warn);
    ASSERT_EQ(warnings.size(), c.warnings) << c.name;
    for (const auto& warning : warnings) {
      EXPECT_EQ(warning.target, "quillmarsh_launcher_lib::updater");
      // The warning has no fields, so the address of the ignored proxy is not logged as one.
      EXPECT_TRUE(warning.fields.empty());
    }
  }
}

}  // namespace
