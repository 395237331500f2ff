// play_server through the dispatcher against the fake API and game services: the signed manifest
// decides where the game connects, the instance is found by the modpack's slug, and every refusal
// has its code and message with the game-session guard free again afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"
#include "tests/support/modpack/command_fixture.hpp"
#include "tests/support/modpack/modpack_fixture.hpp"
#include "tests/support/game_services.hpp"

namespace qm::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// The version goes in as raw JSON, so callers pass it with its own quotes, as in "1.0.0", or pass
// null for a server without one. The address and port differ on purpose from those in pack_at, so
// a test can tell which of the two the game was given.
std::string server_json(std::string_view slug, std::string_view name, std::string_view pinned_version) {
  return fmt::format(R"({{"slug":"{}","name":"{}","address":"record.example.net","port":1111,)"
                     R"("modpack":{{"slug":"skyblock","version":{}}}}})",
                     slug, name, pinned_version);
}

class PlayServer : public testing::Test {
 protected:
  // Every test starts signed in, because play_server refuses without a stored refresh token; the
  // test of that refusal clears it again.
  PlayServer() { shell.store->save_refresh_token("refresh-1"); }

  // The file's content names its version, so reading a.jar from an instance tells which version
  // was installed. The server's slug, address and port are part of the manifest that gets signed.
  Pack pack_at(const std::string& version) {
    return Pack{.version = version,
                .loader = {"vanilla", std::nullopt},
                .files = {{"mods/a.jar", "a of " + version}},
                .server = PackServer{"survival", "play.example.net", 25570}};
  }
  void serve_server(std::string_view slug, std::string_view name, std::string_view pinned) {
    fake.server.answer(fmt::format("/api/v1/servers/{}", slug), Answer::with_body(200, server_json(slug, name, pinned)));
  }
  desktop::Answer play(std::string_view slug) {
    return shell.call("play_server", fmt::format(R"({{"onEvent":1,"slug":"{}"}})", slug));
  }

  // The order of these two members matters: shell is built from the address and services of fake,
  // so fake must be constructed first and destroyed last.
  FakeGameServices fake;
  ModpackCommands shell{fake.server.base_url(), fake.services()};
};

TEST_F(PlayServer, JoinsTheSignedAddressAndTheNextPlayFindsTheRenamedInstanceBySlug) {
  serve_server("survival", "Survival", R"("1.0.0")");
  publish_pack(fake.server, pack_at("1.0.0"), "1.0.0");
  ASSERT_EQ(play("survival"), desktop::Answer(desktop::Ok{R"({"code":0,"crashReport":null})"}));
  const auto seen = shell.events();
  const auto runs = kind_runs(seen);
  // The size is asserted first, because building a vector from the first three entries would read
  // past the end of a shorter list.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_THAT(std::vector(runs.begin(), runs.begin() + 3),
              ElementsAre("install:metadata", "install:files", "install:metadata"));
  EXPECT_EQ(runs.back(), "exited");
  const auto out = log_lines(seen, "stdout");
  EXPECT_THAT(out, Contains("arg --quickPlayMultiplayer"));
  EXPECT_THAT(out, Contains("arg play.example.net:25570"));
  // The address in the server's own record is not signed, so it must not appear anywhere in the
  // game's output.
  EXPECT_THAT(out, Not(Contains(testing::HasSubstr("record.example.net"))));
  EXPECT_FALSE(shell.state().game_running);

  auto first = core::read_instance(shell.data_dir(), "survival");
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->name, "Survival");
  EXPECT_EQ(first->modpack, (core::ModpackRef{"skyblock", "1.0.0"}));
  // Renaming changes the shown name but not the folder, which is still "survival" when the file is
  // read at the end. After this the name no longer matches the server's, so only the modpack's
  // slug can lead to the instance.
  ASSERT_TRUE(core::rename_instance(shell.data_dir(), "survival", "My Island"));

  serve_server("survival", "Survival", R"("1.1.0")");
  publish_pack(fake.server, pack_at("1.1.0"), "1.1.0");
  ASSERT_EQ(play("survival"), desktop::Answer(desktop::Ok{R"({"code":0,"crashReport":null})"}));
  const auto instances = core::scan_instances(shell.data_dir());
  // A single instance, still called "My Island" but now at 1.1.0, shows that the second play
  // updated the old one in place and left the player's name alone.
  ASSERT_EQ(instances->size(), 1u);
  EXPECT_EQ(instances->front().name, "My Island");
  EXPECT_EQ(instances->front().modpack, (core::ModpackRef{"skyblock", "1.1.0"}));
  EXPECT_EQ(read_file(shell.data_dir() / "instances/survival/minecraft/mods/a.jar"), "a of 1.1.0");
}

TEST_F(PlayServer, AServerNameThatCannotNameAnInstanceStillGetsOne) {
  struct Case {
    std::string name, expected;
  };
  // A name of blanks falls back to the server's slug, and one of 45 letters is cut to its first
  // 40.
  const std::vector<Case> cases{{"  ", "survival"}, {std::string(45, 'S'), std::string(40, 'S')}};
  publish_pack(fake.server, pack_at("1.0.0"), "1.0.0");
  for (const auto& c : cases) {
    // Each case needs its own data folder: all use the modpack "skyblock", so a shared one would
    // let the second case find the first case's instance and never make a name. The fixture's
    // sign-in belongs to its own shell, so this one is given its own.
    ModpackCommands fresh{fake.server.base_url(), fake.services()};
    fresh.store->save_refresh_token("refresh-1");
    serve_server("survival", c.name, R"("1.0.0")");
    ASSERT_EQ(fresh.call("play_server", R"({"onEvent":1,"slug":"survival"})"),
              desktop::Answer(desktop::Ok{R"({"code":0,"crashReport":null})"}))
        << c.name;
    EXPECT_EQ(core::scan_instances(fresh.data_dir())->front().name, c.expected);
  }
}

TEST_F(PlayServer, EveryRefusalHasItsCodeAndMessageAndFreesTheGuard) {
  // Serves a correctly signed manifest under a version path that need not match the version inside
  // it, so a refusal comes from what the manifest says and not from its signature.
  const auto signed_pack = [&](Pack pack, std::string_view path_version) {
    fake.server.answer(manifest_api_path("skyblock", path_version),
                       Answer::with_body(200, signed_manifest_json(manifest_text(serve_pack(fake.server, pack)))));
  };
  serve_server("unpinned", "Unpinned", "null");
  serve_server("gone", "Gone", R"("1.0.0")");
  // This 404 takes the place of the record set just before, and its code and message are expected
  // to reach the caller unchanged.
  fake.server.answer("/api/v1/servers/gone", Answer::with_body(404, R"({"error":{"code":"not_found","message":"no such server"}})"));
  // Pinned to 2.0.0, signed as 2.0.1; pinned to 3.0.0, signed for another modpack.
  serve_server("versioned", "Versioned", R"("2.0.0")");
  signed_pack(pack_at("2.0.1"), "2.0.0");
  serve_server("othered", "Othered", R"("3.0.0")");
  auto other = pack_at("3.0.0");
  other.modpack = "islands";
  signed_pack(other, "3.0.0");
  // Signed without a server, and signed for "urvival1" while the UI asked for "Survival_1".
  serve_server("serverless", "Serverless", R"("4.0.0")");
  auto serverless = pack_at("4.0.0");
  serverless.server.reset();
  signed_pack(serverless, "4.0.0");
  serve_server("urvival1", "Survival One", R"("5.0.0")");
  auto sanitized = pack_at("5.0.0");
  sanitized.server->slug = "urvival1";
  signed_pack(sanitized, "5.0.0");
  serve_server("forged", "Forged", R"("6.0.0")");
  // The key id belongs to no key the launcher knows, so the refusal has a code of its own and
  // names the key.
  fake.server.answer(manifest_api_path("skyblock", "6.0.0"),
                     Answer::with_body(200, R"({"manifest":"{}","signature":"AAAA","key_id":"0123456789abcdef"})"));

  struct Case {
    std::string slug;
    desktop::CommandError error;
  };
  const std::vector<Case> cases{
      {"unpinned", {"launcher", "this server has no published version yet"}},
      {"gone", {"not_found", "no such server"}},
      {"versioned", {"launcher", "the server sent a different modpack"}},
      {"othered", {"launcher", "the server sent a different modpack"}},
      {"serverless", {"launcher", "this modpack is not signed for the server"}},
      {"Survival_1", {"launcher", "this modpack is not signed for the server"}},
      {"forged", {"manifest_key", "this launcher cannot verify modpacks: unknown signing key 0123456789abcdef"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(play(c.slug), desktop::Answer(c.error)) << c.slug;
    // Every one of these plays gets as far as announcing metadata, but none reaches the files or
    // the game.
    EXPECT_EQ(kind_runs(shell.events()), std::vector<std::string>{"install:metadata"}) << c.slug;
    EXPECT_FALSE(shell.state().game_running) << c.slug;
  }
  // The request for "Survival_1" went to "urvival1", so the capital S and the underscore were
  // dropped from the path. The signed slug is nevertheless compared with the text that was asked
  // for, or this case would have been accepted.
  EXPECT_EQ(fake.server.requests_to("/api/v1/servers/urvival1").size(), 1u);
  // No refusal may leave an instance behind: the manifest is checked before anything is created.
  EXPECT_THAT(core::scan_instances(shell.data_dir()).value(), IsEmpty());
}

TEST_F(PlayServer, TheGuardTheGateAndAMissingSignInRefuseBeforeAnyEventOrRequest) {
  serve_server("survival", "Survival", R"("1.0.0")");
  shell.state().game_running = true;
  EXPECT_EQ(play("survival"),
            desktop::Answer(desktop::CommandError{"launcher", "the game is already starting or running"}));
  // The guard still belongs to the game that is running, so a refused play must not release it;
  // releasing it here would let a second game start beside the first.
  EXPECT_TRUE(shell.state().game_running);
  shell.state().game_running = false;

  shell.state().launcher_too_old = true;
  EXPECT_EQ(play("survival"),
            desktop::Answer(desktop::CommandError{"launcher_too_old", "this launcher is too old, update it to play"}));
  // Here the guard was free before the call, so it has to be free afterwards as well, or no later
  // play could start.
  EXPECT_FALSE(shell.state().game_running);
  shell.state().launcher_too_old = false;

  shell.store->clear_refresh_token();
  EXPECT_EQ(play("survival"), desktop::Answer(desktop::CommandError{"sign_in_required", "sign in to play on our server"}));
  EXPECT_FALSE(shell.state().game_running);
  // This covers all three refusals above, none of which may have sent an event, and the check
  // below it likewise covers their requests.
  EXPECT_TRUE(shell.events().empty());
  EXPECT_THAT(fake.server.requests_to("/api/v1/servers/survival"), IsEmpty());
}

TEST_F(PlayServer, WithoutADataFolderTheSignedManifestIsCheckedFirstThenTheDiskIsRefused) {
  serve_server("survival", "Survival", R"("1.0.0")");
  publish_pack(fake.server, pack_at("1.0.0"), "1.0.0");
  // The last argument, false, makes commands that have no data folder to work in.
  ModpackCommands homeless{fake.server.base_url(), fake.services(), false};
  homeless.store->save_refresh_token("refresh-1");
  EXPECT_EQ(homeless.call("play_server", R"({"onEvent":1,"slug":"survival"})"),
            desktop::Answer(desktop::CommandError{"disk", "could not determine the user's data directory"}));
  EXPECT_EQ(kind_runs(homeless.events()), std::vector<std::string>{"install:metadata"});
  EXPECT_FALSE(homeless.state().game_running);
  // One request for the manifest shows that it was fetched before the missing folder was reported,
  // so a problem with the pack comes to light ahead of one with the disk.
  EXPECT_EQ(fake.server.requests_to(manifest_api_path("skyblock", "1.0.0")).size(), 1u);
}

TEST_F(PlayServer, ADownloadFailureLeavesTheNewBoundInstanceWhichTheNextPlayFills) {
  serve_server("survival", "Survival", R"("1.0.0")");
  const auto manifest = publish_pack(fake.server, pack_at("1.0.0"), "1.0.0");
  // Only the file's answer is replaced; the manifest stays valid, so the play passes every check
  // and creates the instance before the download fails.
  fake.server.answer("/files/1.0.0/mods/a.jar", Answer::with_body(503, ""));
  EXPECT_EQ(play("survival"),
            desktop::Answer(desktop::CommandError{
                "download", fmt::format("download failed after 3 attempts: {}", manifest.files[0].url)}));
  EXPECT_FALSE(shell.state().game_running);
  // The instance is already bound to the modpack and its version although its file is missing, and
  // this binding is what the next play finds it by.
  EXPECT_EQ(core::read_instance(shell.data_dir(), "survival")->modpack, (core::ModpackRef{"skyblock", "1.0.0"}));

  fake.server.answer("/files/1.0.0/mods/a.jar", Answer::with_body(200, "a of 1.0.0"));
  ASSERT_EQ(play("survival"), desktop::Answer(desktop::Ok{R"({"code":0,"crashReport":null})"}));
  // Still one instance: the second play filled the one left by the failure instead of making
  // another beside it.
  EXPECT_EQ(core::scan_instances(shell.data_dir())->size(), 1u);
}

}  // namespace
}  // namespace qm::test
