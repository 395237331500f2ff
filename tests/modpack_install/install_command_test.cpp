// The install_modpack command through the dispatcher: its events, its reply, every refusal with
// its code and message, and the game-session guard free again after each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/instances/store.hpp"
#include "core/json/value.hpp"
#include "core/modpack/modpack_instance.hpp"
#include "tests/support/modpack/command_fixture.hpp"
#include "tests/support/modpack/modpack_fixture.hpp"

namespace qm::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The server must be declared before the shell, whose initialiser reads its address: members are
// built in the order they stand.
class InstallModpack : public testing::Test {
 protected:
  desktop::Answer install(std::string json) { return shell.call("install_modpack", std::move(json)); }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    // The events are those of the latest call: three installs in a row each give only their own
    // four.
    for (const auto& event : shell.events()) out.push_back(event.kind);
    return out;
  }

  FakeHttpServer api;
  ModpackCommands shell{api.base_url(), core::Services{}};
  Pack pack{.version = "3.2.1", .files = {{"mods/a.jar", "aaa"}, {"mods/b.jar", "bbb"}}};
};

TEST_F(InstallModpack, InstallsTheLatestVersionIntoANewInstanceWithMetadataFilesThenDone) {
  publish_pack(api, pack, "latest");
  // A null, an empty and an absent version mean the same: the request goes to the path for latest.
  for (const std::string version : {R"("version":null,)", R"("version":"",)", ""}) {
    const auto answer =
        install(R"({"onEvent":1,"slug":"skyblock",)" + version + R"("instanceId":null,"name":"Sky Block"})");
    const auto* ok = std::get_if<desktop::Ok>(&answer);
    ASSERT_TRUE(ok) << testing::PrintToString(answer);
    const auto reply = json::read_value(ok->json, json::KeyOrder::document);
    ASSERT_TRUE(reply && reply->get<json::Object>());
    const auto* id = reply->get<json::Object>()->find("id");
    ASSERT_NE(id, nullptr);
    const auto instance = *core::read_instance(shell.data_dir(), *id->get<std::string>());
    // The reply must match the instance as it was written to disk, text for text.
    EXPECT_EQ(ok->json, core::instance_reply(instance));
    // The stored version is the one named in the manifest, 3.2.1, not the word latest that was
    // asked for.
    EXPECT_EQ(instance.modpack, (core::ModpackRef{"skyblock", "3.2.1"}));
    EXPECT_EQ(instance.loader, core::Loader(core::loader::Fabric{"0.14.21"}));
    EXPECT_EQ(read_file(shell.data_dir() / "instances" / instance.id / "minecraft/mods/b.jar"), "bbb");
    EXPECT_THAT(kinds(), ElementsAre("install:metadata", "install:files", "install:files", "install:done"));
    EXPECT_FALSE(shell.state().game_running);
  }
  EXPECT_EQ(api.requests_to(manifest_api_path("skyblock", "latest")).size(), 3u);
  // Three calls for a new instance: three instances.
  EXPECT_EQ(core::scan_instances(shell.data_dir())->size(), 3u);
}

TEST_F(InstallModpack, AGivenInstanceIsUpdatedAndOneWithoutAModpackIsConverted) {
  auto plain = core::create_instance_on_disk(shell.data_dir(), "Mine", "1.19.2", core::loader::Vanilla{});
  ASSERT_TRUE(plain);
  publish_pack(api, pack, "3.2.1");
  // The id mine comes from the name Mine. The name x in the call is not applied to an existing
  // instance, while its game version moves from 1.19.2 to 1.20.1.
  const auto answer = install(R"({"onEvent":1,"slug":"skyblock","version":"3.2.1","instanceId":"mine","name":"x"})");
  ASSERT_TRUE(std::holds_alternative<desktop::Ok>(answer)) << testing::PrintToString(answer);
  auto stored = core::read_instance(shell.data_dir(), "mine");
  EXPECT_EQ(stored->name, "Mine");
  EXPECT_EQ(stored->version, "1.20.1");
  EXPECT_EQ(stored->modpack, (core::ModpackRef{"skyblock", "3.2.1"}));
  EXPECT_EQ(core::scan_instances(shell.data_dir())->size(), 1u);
}

TEST_F(InstallModpack, EveryRefusalHasItsCodeAndMessageSendsNoDoneAndFreesTheGuard) {
  publish_pack(api, pack, "latest");
  api.answer(manifest_api_path("skyblock", "1"),
             Answer::with_body(200, signed_manifest_json(manifest_text(serve_pack(api, Pack{.modpack = "other"})))));
  // The request goes out with the slug reduced; the manifest then names another slug than the one asked.
  publish_pack(api, Pack{.modpack = "skyblock", .version = "9"}, "9");
  api.answer(manifest_api_path("skyblock", "unsigned"),
             Answer::with_body(200, R"({"manifest":"{}","signature":"AAAA","key_id":"0000000000000000"})"));
  api.answer(manifest_api_path("skyblock", "forged"),
             Answer::with_body(200, [] {
               // Signs a manifest with format 1 and then changes the 1 to a 2 in the finished
               // body, so the signature is well formed but no longer fits the text.
               std::string body = signed_manifest_json(R"({"format":1})");
               // The manifest travels as a string inside JSON, so its quotes are escaped in the
               // body and the search text has to be escaped too.
               const std::string_view signed_text = R"({\"format\":1})";
               body.replace(body.find(signed_text), signed_text.size(), R"({\"format\":2})");
               return body;
             }()));
  api.answer(manifest_api_path("skyblock", "missing"),
             Answer::with_body(404, R"({"error":{"code":"not_found","message":"no such version"}})"));
  // This instance is bound to alpha, so installing skyblock into it must be refused.
  auto other = core::create_modpack_instance(
      shell.data_dir(), "Other", core::Manifest{.modpack = "alpha", .minecraft = "1.20.1", .loader = {"vanilla", {}}});
  ASSERT_TRUE(other);
  Pack broken = pack;
  broken.version = "broken";
  auto manifest = publish_pack(api, broken, "broken");
  // This answer replaces the one set when the pack was published. The first file can still be
  // fetched, so the failure comes after install:files has been sent.
  api.answer("/files/broken/mods/b.jar", Answer::with_body(404, ""));

  struct Case {
    std::string args;
    desktop::CommandError error;
    std::vector<std::string> events;
  };
  // These refusals come after the first event, even those for the bad instance id and the blank
  // name.
  const std::vector<std::string> metadata{"install:metadata"};
  const std::vector<Case> cases{
      {R"("slug":"skyblock","version":"1")", {"launcher", "the server sent a different modpack"}, metadata},
      {R"("slug":"sky block","version":"9")", {"launcher", "the server sent a different modpack"}, metadata},
      {R"("slug":"skyblock","version":"unsigned")",
       {"manifest_key", "this launcher cannot verify modpacks: unknown signing key 0000000000000000"},
       metadata},
      {R"("slug":"skyblock","version":"forged")", {"corrupt", "modpack manifest rejected: bad signature"}, metadata},
      {R"("slug":"skyblock","version":"missing")", {"not_found", "no such version"}, metadata},
      {R"("slug":"skyblock","instanceId":")" + other->id + R"(")",
       {"corrupt", "modpack manifest rejected: instance holds modpack alpha, not skyblock"},
       metadata},
      {R"("slug":"skyblock","instanceId":"Bad_ID")", {"core", "invalid setting: bad instance id: Bad_ID"}, metadata},
      {R"("slug":"skyblock","name":"   ")", {"core", "invalid setting: instance name must be 1\u201340 characters"},
       metadata},
      {R"("slug":"skyblock","version":"broken")",
       {"download", fmt::format("download failed after 3 attempts: {}", manifest.files[1].url)},
       {"install:metadata", "install:files"}},
  };
  for (const auto& c : cases) {
    // The rows leave out the name unless it is what they test. Adding it to a row that has one
    // would repeat the key in the request.
    const std::string name = c.args.find("\"name\"") == std::string::npos ? R"(,"name":"Sky")" : "";
    const auto answer = install(R"({"onEvent":1,)" + c.args + name + "}");
    EXPECT_EQ(answer, desktop::Answer(c.error)) << c.args;
    EXPECT_EQ(kinds(), c.events) << c.args;
    // A guard still held here would turn the next row's answer into the refusal for a running
    // game.
    EXPECT_FALSE(shell.state().game_running) << c.args;
  }
}

TEST_F(InstallModpack, ABusyGuardOrNoDataFolderIsRefusedBeforeAnyEventOrRequest) {
  shell.state().game_running = true;
  EXPECT_EQ(install(R"({"onEvent":1,"slug":"skyblock","name":"Sky"})"),
            desktop::Answer(desktop::CommandError{"launcher", "the game is already starting or running"}));
  // The refused call did not take the guard, so it must not free it: it still stands for the
  // running game.
  EXPECT_TRUE(shell.state().game_running);
  EXPECT_THAT(kinds(), IsEmpty());

  // The last argument takes away the data folder. This shell has its own state, so its guard is
  // free and the refusal comes from the missing folder.
  ModpackCommands homeless{api.base_url(), core::Services{}, false};
  EXPECT_EQ(homeless.call("install_modpack", R"({"onEvent":1,"slug":"skyblock","name":"Sky"})"),
            desktop::Answer(desktop::CommandError{"disk", "could not determine the user's data directory"}));
  EXPECT_FALSE(homeless.state().game_running);
  EXPECT_TRUE(homeless.events().empty());
  // Both shells use the same server, so this covers both calls.
  EXPECT_THAT(api.requests(), IsEmpty());
}

TEST_F(InstallModpack, AFailedFirstInstallLeavesABoundInstanceThatTheNextCallCompletes) {
  Pack first = pack;
  // The pack is published under latest, but its files lie under its own version, which is why the
  // path below holds latest-broken.
  first.version = "latest-broken";
  auto manifest = publish_pack(api, first, "latest");
  api.answer("/files/latest-broken/mods/b.jar", Answer::with_body(500, ""));
  ASSERT_TRUE(std::holds_alternative<desktop::CommandError>(install(R"({"onEvent":1,"slug":"skyblock","name":"Sky"})")));
  const auto left = core::read_instance(shell.data_dir(), "sky");
  ASSERT_TRUE(left);
  // The instance is bound to the pack before its files are complete. The file record, checked
  // next, is not left behind by a failed install.
  EXPECT_EQ(left->modpack, (core::ModpackRef{"skyblock", "latest-broken"}));
  EXPECT_FALSE(std::filesystem::exists(shell.data_dir() / "instances/sky/modpack-files.json"));

  api.answer("/files/latest-broken/mods/b.jar", Answer::with_body(200, "bbb"));
  // No version is given, so latest is asked for again. The instance id makes this call finish the
  // first instance; without it a second one would be made.
  ASSERT_TRUE(std::holds_alternative<desktop::Ok>(
      install(R"({"onEvent":1,"slug":"skyblock","instanceId":"sky","name":"Sky"})")));
  EXPECT_EQ(read_file(shell.data_dir() / "instances/sky/minecraft/mods/b.jar"), "bbb");
  EXPECT_EQ(core::scan_instances(shell.data_dir())->size(), 1u);
}

}  // namespace
}  // namespace qm::test
