// install_modpack_files: what lands where, what is removed, what is recorded, and what a failure
// leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/instances/store.hpp"
#include "core/modpack/installed_files.hpp"
#include "core/text/lower_case.hpp"
#include "tests/modpack_install/install_fixture.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

std::string record_of(std::vector<std::pair<std::string, std::string>> entries) {
  core::InstalledFiles record;
  for (auto& [path, body] : entries) record.files.emplace(path, sha256_hex(body));
  return core::serialize_installed_files(record);
}

TEST_F(InstallFiles, AFirstInstallFetchesEveryFileRecordsEveryPathAndBindsTheInstance) {
  const Pack pack{.files = {{"mods/b.jar", "bee"}, {"config/a.toml", "a=1"}, {"mods/A.jar", "big a"}}};
  auto installed = install(pack);
  ASSERT_TRUE(installed) << installed.error().message();

  EXPECT_EQ(read_file(game("mods/b.jar")), "bee");
  EXPECT_EQ(read_file(game("config/a.toml")), "a=1");
  EXPECT_EQ(read_file(game("mods/A.jar")), "big a");
  // Keys by bytes: upper-case letters before lower-case ones; the manifest's path text unchanged.
  EXPECT_EQ(read_file(record_path()),
            fmt::format("{{\n  \"files\": {{\n    \"config/a.toml\": \"{}\",\n    \"mods/A.jar\": \"{}\",\n"
                        "    \"mods/b.jar\": \"{}\"\n  }}\n}}",
                        sha256_hex("a=1"), sha256_hex("big a"), sha256_hex("bee")));

  const core::Instance expected_instance = [&] {
    auto i = instance;
    i.version = "1.20.1";
    i.loader = core::loader::Fabric{"0.14.21"};
    i.modpack = core::ModpackRef{"skyblock", "1.0.0"};
    return i;
  }();
  EXPECT_EQ(*installed, expected_instance);
  EXPECT_EQ(core::read_instance(data, instance.id), expected_instance);

  const auto seen = events();
  ASSERT_EQ(seen.size(), 3u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, "install:files");
    EXPECT_EQ(seen[i].number("done_files"), i + 1);
    EXPECT_EQ(seen[i].number("total_files"), 3u);
    EXPECT_EQ(seen[i].number("total_bytes"), 3u + 3u + 5u);
  }
  EXPECT_EQ(seen.back().number("done_bytes"), 11u);
}

// Where an optional file lands depends on what the player's folder already holds.
TEST_F(InstallFiles, OptionalFilesKeepThePlayersChoiceAndNewOnesStartAsTheirDefaultSays) {
  struct Case {
    std::string name;
    bool optional;
    std::optional<bool> default_on;
    bool plain_before, off_before;
    bool plain_after, off_after;  // holding the new content
  };
  const std::vector<Case> cases{
      {"required", false, std::nullopt, false, false, true, false},
      {"required-over-a-switched-off-copy", false, std::nullopt, false, true, true, false},
      {"switched-on", true, false, true, false, true, false},
      {"switched-off", true, true, false, true, false, true},
      {"both-present", true, std::nullopt, true, true, true, false},
      {"new-default-off", true, false, false, false, false, true},
      {"new-default-absent", true, std::nullopt, false, false, true, false},
      {"new-default-on", true, true, false, false, true, false},
  };
  Pack pack;
  for (const auto& c : cases) {
    const std::string path = "mods/" + c.name + ".jar";
    if (c.plain_before) write_file(game(path), "old");
    if (c.off_before) write_file(game(path + ".disabled"), "old");
    pack.files.push_back({path, "new " + c.name, c.optional, c.default_on});
  }
  ASSERT_TRUE(install(pack));
  for (const auto& c : cases) {
    const std::string path = "mods/" + c.name + ".jar";
    const std::string fresh = "new " + c.name;
    EXPECT_EQ(on_disk(game(path)) && read_file(game(path)) == fresh, c.plain_after) << c.name;
    EXPECT_EQ(on_disk(game(path + ".disabled")) && read_file(game(path + ".disabled")) == fresh, c.off_after)
        << c.name;
  }
  // A switched-off copy of a file that is now required stays as it was.
  EXPECT_EQ(read_file(game("mods/required-over-a-switched-off-copy.jar.disabled")), "old");
}

TEST_F(InstallFiles, FilesTheNewVersionDropsGoUnlessThePlayerChangedThem) {
  write_file(game("mods/old.jar"), "old");
  write_file(game("mods/twin.jar.disabled"), "twin");
  write_file(game("mods/edited.jar"), "edited by the player");
  write_file(game("mods/kept.jar"), "kept v1");
  put_record(record_of({{"mods/old.jar", "old"},
                        {"mods/twin.jar", "twin"},
                        {"mods/edited.jar", "as installed"},
                        {"mods/already-gone.jar", "gone"},
                        {"mods/kept.jar", "kept v1"}}));

  ASSERT_TRUE(install(Pack{.files = {{"mods/kept.jar", "kept v2"}}}));
  EXPECT_FALSE(on_disk(game("mods/old.jar")));
  EXPECT_FALSE(on_disk(game("mods/twin.jar.disabled")));
  EXPECT_EQ(read_file(game("mods/edited.jar")), "edited by the player");
  // Listed by both: replaced, never removed.
  EXPECT_EQ(read_file(game("mods/kept.jar")), "kept v2");
  EXPECT_EQ(read_file(record_path()), record_of({{"mods/kept.jar", "kept v2"}}));
}

TEST_F(InstallFiles, RecordedPathsThatCouldLeaveTheGameFolderAreSkippedWithoutTouchingAnything) {
  write_file(instance_dir / "outside.txt", "x");
  write_file(temp / "abs.txt", "x");
  put_record(record_of({{"../outside.txt", "x"},
                        {"C:/outside.txt", "x"},
                        {"mods/../../outside.txt", "x"},
                        {(temp / "abs.txt").generic_string(), "x"},
                        {"mods\\..\\..\\outside.txt", "x"}}));
  ASSERT_TRUE(install(Pack{}));
  EXPECT_EQ(read_file(instance_dir / "outside.txt"), "x");
  EXPECT_EQ(read_file(temp / "abs.txt"), "x");
  EXPECT_EQ(read_file(record_path()), "{\n  \"files\": {}\n}");
}

// On the player's Windows file system "mods/Fast.jar" and "mods/fast.jar" are one file, which the
// new version has just installed: removing the old name would remove the new file.
TEST_F(InstallFiles, StaleNamesThatDifferFromInstalledOnesOnlyInLetterCaseAreKept) {
  write_file(game("mods/Fast.jar"), "same bytes");
  write_file(game("mods/Toggle.jar.disabled"), "toggle");
  write_file(game("mods/Gone.jar"), "gone");
  put_record(record_of({{"mods/Fast.jar", "same bytes"}, {"mods/Toggle.jar", "toggle"}, {"mods/Gone.jar", "gone"}}));
  ASSERT_TRUE(install(Pack{.files = {{"mods/fast.jar", "same bytes"}, {"mods/toggle.jar", "toggle", true}}}));

  // Every removed name, folded as that file system folds it, must match no installed name.
  const auto folded_listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game("mods")))
      names.push_back(text::unicode_lower(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
  }();
#if defined(_WIN32)
  // Here the file system folds case itself: each pair of names is one file.
  EXPECT_THAT(folded_listing, ElementsAre("fast.jar", "toggle.jar.disabled"));
#else
  EXPECT_THAT(folded_listing, ElementsAre("fast.jar", "fast.jar", "toggle.jar", "toggle.jar.disabled"));
#endif
  EXPECT_TRUE(on_disk(game("mods/Fast.jar")));
  EXPECT_TRUE(on_disk(game("mods/Toggle.jar.disabled")));
  EXPECT_FALSE(on_disk(game("mods/Gone.jar")));
}

TEST_F(InstallFiles, AManifestWithoutFilesSendsNoEventEmptiesTheRecordAndStillUpdatesTheInstance) {
  write_file(game("mods/old.jar"), "old");
  put_record(record_of({{"mods/old.jar", "old"}}));
  auto installed = install(Pack{.version = "2.0.0"});
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_THAT(channel.messages, IsEmpty());
  EXPECT_FALSE(on_disk(game("mods/old.jar")));
  EXPECT_EQ(read_file(record_path()), "{\n  \"files\": {}\n}");
  EXPECT_EQ(installed->modpack, (core::ModpackRef{"skyblock", "2.0.0"}));
}

TEST_F(InstallFiles, WhenTheThirdOfTenDownloadsFailsTheRecordAndInstanceFileStayAsTheyWere) {
  ASSERT_TRUE(install(Pack{.files = {{"mods/stale.jar", "stale"}}}));
  const std::string record_before = read_file(record_path());
  const std::string instance_before = read_file(instance_dir / "instance.json");

  Pack next{.version = "2.0.0"};
  for (int i = 1; i <= 10; ++i) next.files.push_back({fmt::format("mods/m{:02}.jar", i), fmt::format("mod {}", i)});
  auto manifest = serve_pack(files, next);
  files.answer("/files/2.0.0/mods/m03.jar", Answer::with_body(404, "gone"));
  auto failed = install(manifest, 1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            fmt::format("download failed after 3 attempts: {}", files.url("/files/2.0.0/mods/m03.jar")));

  EXPECT_EQ(read_file(record_path()), record_before);
  EXPECT_EQ(read_file(instance_dir / "instance.json"), instance_before);
  EXPECT_EQ(read_file(game("mods/m01.jar")), "mod 1");
  EXPECT_EQ(read_file(game("mods/m02.jar")), "mod 2");
  EXPECT_FALSE(on_disk(game("mods/m04.jar")));
  EXPECT_EQ(read_file(game("mods/stale.jar")), "stale");

  // The next run fetches only what is missing.
  files.answer("/files/2.0.0/mods/m03.jar", Answer::with_body(200, "mod 3"));
  const auto before = files.requests().size();
  ASSERT_TRUE(install(manifest, 1));
  EXPECT_EQ(files.requests().size() - before, 8u);
  EXPECT_FALSE(on_disk(game("mods/stale.jar")));
}

TEST_F(InstallFiles, NoMoreDownloadsThanTheConcurrencyAreInFlightAndZeroMeansOne) {
  for (const std::uint64_t concurrency : {0u, 1u, 3u}) {
    FakeHttpServer server;
    Pack pack{.version = fmt::format("c{}", concurrency)};
    for (int i = 0; i < 8; ++i) pack.files.push_back({fmt::format("mods/{}.jar", i), fmt::format("{} of {}", i, pack.version)});
    auto manifest = serve_pack(server, pack);
    for (const auto& file : pack.files) {
      Answer slow = Answer::with_body(200, file.body);
      slow.stall = std::chrono::milliseconds(60);
      server.answer(fmt::format("/files/{}/{}", pack.version, file.path), slow);
    }
    ASSERT_TRUE(install(manifest, concurrency)) << concurrency;
    EXPECT_EQ(server.peak_in_flight(), std::max<std::uint64_t>(concurrency, 1)) << concurrency;
  }
}

TEST_F(InstallFiles, APathListedTwiceIsFetchedOnceFromItsLaterEntryWhichIsTheOneRecorded) {
  auto manifest = serve_pack(files, Pack{.files = {{"mods/a.jar", "first"}, {"mods/b.jar", "bee"}}});
  auto later = serve_pack(files, Pack{.version = "again", .files = {{"mods/a.jar", "second"}}});
  manifest.files.push_back(later.files[0]);
  ASSERT_TRUE(install(manifest));

  EXPECT_THAT(files.requests_to("/files/1.0.0/mods/a.jar"), IsEmpty());
  EXPECT_EQ(files.requests_to("/files/again/mods/a.jar").size(), 1u);
  EXPECT_EQ(read_file(game("mods/a.jar")), "second");
  EXPECT_EQ(read_file(record_path()), record_of({{"mods/a.jar", "second"}, {"mods/b.jar", "bee"}}));
  EXPECT_EQ(events().back().number("total_files"), 2u);
}

// On the player's Windows file system both names are one file: the record names the one written.
TEST_F(InstallFiles, TwoPathsEqualButForLetterCaseAreFetchedAndRecordedOnceFromTheLaterEntry) {
  ASSERT_TRUE(install(Pack{.files = {{"mods/Fast.jar", "upper"}, {"mods/b.jar", "bee"}, {"mods/fast.jar", "lower"}}}));

  EXPECT_THAT(files.requests_to("/files/1.0.0/mods/Fast.jar"), IsEmpty());
  EXPECT_EQ(read_file(game("mods/fast.jar")), "lower");
  EXPECT_FALSE(on_disk(game("mods/Fast.jar")));
  EXPECT_EQ(read_file(record_path()), record_of({{"mods/b.jar", "bee"}, {"mods/fast.jar", "lower"}}));
  EXPECT_EQ(events().back().number("total_files"), 2u);
}

TEST_F(InstallFiles, AnUpperCaseDigestIsRecordedAndComparedInLowerCase) {
  auto manifest = serve_pack(files, Pack{.files = {{"mods/a.jar", "aaa"}}});
  for (auto& c : manifest.files[0].sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(install(manifest));
  EXPECT_EQ(read_file(record_path()), record_of({{"mods/a.jar", "aaa"}}));
  const auto before = files.requests().size();
  ASSERT_TRUE(install(manifest));
  EXPECT_EQ(files.requests().size(), before);
}

TEST_F(InstallFiles, ReinstallingTheSameVersionFetchesOnlyWhatIsMissingOrAltered) {
  const Pack pack{.files = {{"mods/a.jar", "aaa"}, {"mods/b.jar", "bbb"}, {"mods/c.jar", "ccc", true}}};
  ASSERT_TRUE(install(pack));
  write_file(game("mods/a.jar"), "edited");
  fs::remove(game("mods/b.jar"));
  fs::rename(game("mods/c.jar"), game("mods/c.jar.disabled"));
  const auto before = files.requests().size();
  ASSERT_TRUE(install(pack));
  EXPECT_EQ(files.requests().size() - before, 2u);
  EXPECT_EQ(read_file(game("mods/a.jar")), "aaa");
  EXPECT_EQ(read_file(game("mods/b.jar")), "bbb");
  EXPECT_FALSE(on_disk(game("mods/c.jar")));
}

TEST_F(InstallFiles, RefusalsComeBeforeAnyFileChanges) {
  const auto bound_to = [&](std::string slug) {
    auto i = instance;
    i.modpack = core::ModpackRef{std::move(slug), "1.0.0"};
    return i;
  };
  struct Case {
    std::string name;
    core::Instance stored;
    Pack pack;
    std::string message;
  };
  const std::vector<Case> cases{
      {"another modpack", bound_to("alpha"), Pack{.modpack = "beta", .files = {{"mods/a.jar", "a"}}},
       "modpack manifest rejected: instance holds modpack alpha, not beta"},
      {"unknown loader", instance, Pack{.loader = {"liteloader", "1"}, .files = {{"mods/a.jar", "a"}}},
       "unsupported loader: liteloader"},
      {"loader without version", instance, Pack{.loader = {"forge", " "}, .files = {{"mods/a.jar", "a"}}},
       "modpack manifest rejected: loader version missing"},
      {"unsafe path after a safe one", instance, Pack{.files = {{"mods/a.jar", "a"}, {"../evil.jar", "e"}}},
       "modpack manifest rejected: unsafe path: ../evil.jar"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(core::write_instance(data, c.stored));
    const std::string stored_text = read_file(instance_dir / "instance.json");
    auto refused = install(c.pack);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().message(), c.message) << c.name;
    EXPECT_THAT(files.requests(), IsEmpty()) << c.name;
    EXPECT_FALSE(on_disk(record_path())) << c.name;
    EXPECT_EQ(read_file(instance_dir / "instance.json"), stored_text) << c.name;
  }
}

TEST_F(InstallFiles, ABrokenRecordFailsTheInstallAndAnUnknownInstanceFailsAsReadingItDoes) {
  put_record("{}");
  auto broken = install(Pack{.files = {{"mods/a.jar", "a"}}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "invalid JSON: missing field `files` at line 1 column 2");

  RecordingChannel quiet;
  auto bad_id = core::install_modpack_files(client, data, "Bad_ID", serve_pack(files, Pack{}), 1, quiet);
  ASSERT_FALSE(bad_id);
  EXPECT_EQ(bad_id.error().message(), "invalid setting: bad instance id: Bad_ID");
}

}  // namespace
}  // namespace qm::test
