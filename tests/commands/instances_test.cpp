// The instance commands on a temporary data folder: create, list, rename and memory through the
// store, and delete with its guard check and its refusal to follow links out of the folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "core/instances/store.hpp"
#include "core/json/json.hpp"
#include "desktop/state/session.hpp"
#include "tests/support/desktop/state_fixture.hpp"
#include "tests/support/links.hpp"

namespace {

namespace fs = std::filesystem;
using qm::core::Instance;
using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::test::is_link;
using qm::test::make_file_link;
using qm::test::make_folder_link;
using qm::test::read_file;
using qm::test::StateFixture;
using qm::test::TempDir;
using qm::test::write_file;

// Reads through the store and not through a command, so a test compares a reply with what is
// really on disk. A failed read is recorded and gives a default Instance, which lets the test go
// on.
Instance read_back(const StateFixture& fixture, std::string_view id) {
  const auto instance = qm::core::read_instance(fixture.data_dir(), id);
  EXPECT_TRUE(instance) << instance.error().message();
  return instance.value_or(Instance{});
}

// The instance a successful reply carries.
Instance replied(const Answer& answer) {
  // EXPECT and an early return are used because ASSERT returns without a value and does not
  // compile in a function that returns an Instance.
  EXPECT_TRUE(std::holds_alternative<Ok>(answer)) << testing::PrintToString(answer);
  if (!std::holds_alternative<Ok>(answer)) return {};
  auto instance = qm::json::read<Instance>(std::get<Ok>(answer).json);
  EXPECT_TRUE(instance) << std::get<Ok>(answer).json;
  return instance.value_or(Instance{});
}

// Skips the create command, so a test can choose the id and last_played itself. A failed ASSERT
// leaves this helper, not the test that called it.
void put_instance(const StateFixture& fixture, Instance instance) {
  ASSERT_TRUE(qm::core::write_instance(fixture.data_dir(), instance));
}

// Name and version are pasted between quotes without escaping, so they must hold no quotes or
// backslashes. The loader is JSON already and goes in as it stands.
Answer create(StateFixture& fixture, std::string_view name, std::string_view version = "1.20.1",
              std::string_view loader = R"({"kind":"fabric","version":"0.15.11"})") {
  return fixture.call("create_instance", fmt::format(R"({{"name":"{}","version":"{}","loader":{}}})", name, version, loader));
}

// For errors whose message carries text from the operating system, where comparing the whole
// answer would tie the test to one platform.
bool is_error_with_code(const Answer& answer, std::string_view code) {
  return std::holds_alternative<CommandError>(answer) && std::get<CommandError>(answer).code == code;
}

TEST(CreateInstance, WritesTheFolderWithItsFileAndModsFolderAndTakesTheNextFreeId) {
  StateFixture fixture;
  // The lower bound for created_at. It is cut to whole seconds below, so an instance made within
  // the same second still passes.
  const auto before = std::chrono::system_clock::now();
  // The name loses its outer spaces and keeps its case and exclamation mark. The id is lower case,
  // with a dash for the inner space and no exclamation mark: "My Pack!" gives my-pack.
  const Instance made = replied(create(fixture, "  My Pack!  "));
  EXPECT_EQ(made.id, "my-pack");
  EXPECT_EQ(made.name, "My Pack!");
  EXPECT_EQ(made.version, "1.20.1");
  EXPECT_EQ(made.loader, qm::core::Loader(qm::core::loader::Fabric{"0.15.11"}));
  EXPECT_FALSE(made.memory_mb);
  EXPECT_FALSE(made.last_played);
  EXPECT_EQ(made.play_time_secs, 0u);
  EXPECT_GE(made.created_at, static_cast<std::uint64_t>(
                                 std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count()));
  // The reply must equal the stored file in every compared field, not just in those checked above.
  EXPECT_EQ(read_back(fixture, "my-pack"), made);
  EXPECT_TRUE(fs::is_directory(fixture.instance_dir("my-pack") / "minecraft" / "mods"));

  // "my pack" also leads to my-pack, which is taken, so the id gets the suffix -2.
  EXPECT_EQ(replied(create(fixture, "my pack")).id, "my-pack-2");
  // Nothing in "!!!" can be used in an id, so the fallback "instance" is taken.
  EXPECT_EQ(replied(create(fixture, "!!!", "1.20.1", R"({"kind":"vanilla"})")).id, "instance");
}

TEST(CreateInstance, RefusesBadNamesAndVersionsBeforeWritingAnything) {
  StateFixture fixture;
  const std::string name_message = "invalid setting: instance name must be 1\u201340 characters";
  // The length is judged after trimming: three spaces leave 0 characters, below the minimum of 1.
  EXPECT_EQ(create(fixture, "   "), Answer(CommandError{"core", name_message}));
  EXPECT_EQ(create(fixture, std::string(41, 'n')), Answer(CommandError{"core", name_message}));
  // The longest name allowed, one below the refused 41. This call does create an instance, so the
  // check for leftovers below looks for the folder "fine" alone.
  EXPECT_TRUE(std::holds_alternative<Ok>(create(fixture, std::string(40, 'n'), "1.20.1")));
  // A blank version is quoted back untrimmed: the message ends in the space after the colon and
  // the two that were sent.
  EXPECT_EQ(create(fixture, "Fine", "  "), Answer(CommandError{"unknown_version", "unknown Minecraft version:   "}));
  // A game version names its folder below versions/ once installed.
  EXPECT_EQ(create(fixture, "Fine", "../1.20.1"),
            Answer(CommandError{"unknown_version", "unknown Minecraft version: ../1.20.1"}));
  // Both values are bad here, and the answer is about the name, so the name is checked first.
  EXPECT_EQ(create(fixture, "", "../1.20.1"), Answer(CommandError{"core", name_message}));
  // A loader version names a folder or a library path too, and the stored text stays short.
  EXPECT_EQ(create(fixture, "Fine", "1.20.1", R"({"kind":"forge","version":"../../x"})"),
            Answer(CommandError{"unsupported_loader", "unsupported loader: bad loader version ../../x"}));
  // The echoed version is cut: of 200 sevens the message keeps 128 and adds an ellipsis.
  EXPECT_EQ(create(fixture, "Fine", std::string(200, '7')),
            Answer(CommandError{"unknown_version", "unknown Minecraft version: " + std::string(128, '7') + "\u2026"}));
  EXPECT_FALSE(fs::exists(fixture.instance_dir("fine")));

  // Loader kinds are case-sensitive. "Fabric" fails while the arguments are being read, so the
  // answer is a Refusal and not a CommandError from the command itself.
  const auto unknown_kind = create(fixture, "Fine", "1.20.1", R"({"kind":"Fabric","version":"1"})");
  ASSERT_TRUE(std::holds_alternative<qm::desktop::Refusal>(unknown_kind));
  EXPECT_TRUE(std::get<qm::desktop::Refusal>(unknown_kind).text.starts_with("invalid args `loader` for command `create_instance`: "));
}

TEST(ListInstances, GivesThePlayedFirstThenTheRestByNameLeavingOutWhatDoesNotRead) {
  StateFixture fixture;
  EXPECT_EQ(fixture.call("list_instances", "{}"), Answer(Ok{"[]"}));

  // The four are stored in an order that matches neither the play times nor the names, so the
  // expected order cannot come about by itself.
  put_instance(fixture, Instance{.id = "zed", .name = "zed", .version = "1.20.1"});
  put_instance(fixture, Instance{.id = "old", .name = "Old", .version = "1.20.1", .last_played = 100});
  put_instance(fixture, Instance{.id = "new", .name = "New", .version = "1.20.1", .last_played = 200});
  put_instance(fixture, Instance{.id = "alpha", .name = "Alpha", .version = "1.20.1"});
  // One folder has a file that is not complete JSON and the next has no instance.json at all. Both
  // are left out without failing the whole list.
  write_file(fixture.instance_dir("broken") / "instance.json", "{");
  fs::create_directories(fixture.instance_dir("vanilla") / "minecraft");

  const auto answer = fixture.call("list_instances", "{}");
  ASSERT_TRUE(std::holds_alternative<Ok>(answer)) << testing::PrintToString(answer);
  const auto listed = qm::json::read<std::vector<Instance>>(std::get<Ok>(answer).json);
  ASSERT_TRUE(listed);
  std::vector<std::string> ids;
  for (const auto& instance : *listed) ids.push_back(instance.id);
  // last_played 200 comes before 100, then the two never played follow by name, alpha before zed.
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "old", "alpha", "zed"}));
}

TEST(RenameInstance, StoresTheTrimmedNameAndNothingElse) {
  StateFixture fixture;
  const Instance made = replied(create(fixture, "First"));
  // Starting from a full copy and changing the name alone makes the comparison fail if the rename
  // alters anything else.
  Instance expected = made;
  expected.name = "Second name";
  EXPECT_EQ(replied(fixture.call("rename_instance", R"({"instanceId":"first","name":"  Second name \t"})")), expected);
  EXPECT_EQ(read_back(fixture, "first"), expected);
  // The id and the folder stay as they were at creation. A rename does not move anything.
  EXPECT_FALSE(fs::exists(fixture.instance_dir("second-name")));

  const std::string name_message = "invalid setting: instance name must be 1\u201340 characters";
  EXPECT_EQ(fixture.call("rename_instance", R"({"instanceId":"first","name":"   "})"),
            Answer(CommandError{"core", name_message}));
  // 43 characters are sent, and trimming leaves 41, still one too many.
  EXPECT_EQ(fixture.call("rename_instance", fmt::format(R"({{"instanceId":"first","name":" {} "}})", std::string(41, 'x'))),
            Answer(CommandError{"core", name_message}));
  EXPECT_EQ(read_back(fixture, "first"), expected);

  // A capital letter makes the id malformed, which is a "core" error. "nobody" below is well
  // formed but has no folder, so that one fails on the disk.
  EXPECT_EQ(fixture.call("rename_instance", R"({"instanceId":"First","name":"x"})"),
            Answer(CommandError{"core", "invalid setting: bad instance id: First"}));
  EXPECT_TRUE(is_error_with_code(fixture.call("rename_instance", R"({"instanceId":"nobody","name":"x"})"), "disk"));
}

TEST(RenameInstance, WritesIntoTheFolderItReadEvenWhenTheFileNamesAnotherId) {
  StateFixture fixture;
  const Instance original = replied(create(fixture, "Original"));
  // A copy of the folder under a new name still says "original" inside.
  fs::copy(fixture.instance_dir("original"), fixture.instance_dir("copy"), fs::copy_options::recursive);

  const Instance renamed = replied(fixture.call("rename_instance", R"({"instanceId":"copy","name":"Copy"})"));
  // The id comes from the folder asked for, not from the file. Trusting the file would send the
  // write to "original" and overwrite the wrong instance.
  EXPECT_EQ(renamed.id, "copy");
  EXPECT_EQ(read_back(fixture, "copy").name, "Copy");
  EXPECT_EQ(read_back(fixture, "original"), original);
}

TEST(SetInstanceMemory, ChecksTheRangeFirstAndNullOrAbsenceRemovesTheLimit) {
  StateFixture fixture;
  replied(create(fixture, "Mem"));
  const Answer out_of_range = CommandError{"launcher", "memory is out of range"};
  // Both ends of the range, 1024 and 32768, are accepted. The null and the absent value each
  // follow a call that set a limit, so there is something for them to remove.
  const std::pair<std::string, std::optional<std::uint32_t>> accepted[] = {
      {R"({"instanceId":"mem","memoryMb":1024})", 1024},
      {R"({"instanceId":"mem","memoryMb":32768})", 32768},
      {R"({"instanceId":"mem","memoryMb":null})", std::nullopt},
      {R"({"instanceId":"mem","memoryMb":6144})", 6144},
      {R"({"instanceId":"mem"})", std::nullopt},
  };
  for (const auto& [args, memory] : accepted) {
    EXPECT_EQ(replied(fixture.call("set_instance_memory", args)).memory_mb, memory) << args;
    EXPECT_EQ(read_back(fixture, "mem").memory_mb, memory) << args;
  }
  // The first two are one step outside the range. The last two also name a missing and a malformed
  // instance, yet get the range error, because the range is checked before the id.
  for (const char* args : {R"({"instanceId":"mem","memoryMb":1023})", R"({"instanceId":"mem","memoryMb":32769})",
                           R"({"instanceId":"nobody","memoryMb":0})", R"({"instanceId":"BAD","memoryMb":99999})"}) {
    EXPECT_EQ(fixture.call("set_instance_memory", args), out_of_range) << args;
  }
  // The last accepted call removed the limit, so a value here would mean that a refused call had
  // written one.
  EXPECT_FALSE(read_back(fixture, "mem").memory_mb);
  EXPECT_TRUE(is_error_with_code(fixture.call("set_instance_memory", R"({"instanceId":"nobody","memoryMb":2048})"), "disk"));
}

TEST(DeleteInstance, RemovesTheWholeFolderOnceAndRefusesBadIds) {
  StateFixture fixture;
  replied(create(fixture, "Gone"));
  // A file several folders deep, so the delete has to work recursively.
  write_file(fixture.instance_dir("gone") / "minecraft" / "saves" / "world" / "level.dat", "world");
  EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"gone"})"), Answer(Ok{"null"}));
  EXPECT_FALSE(fs::exists(fixture.instance_dir("gone")));

  // Deleting twice is an error and not a silent success. The rest of the message depends on the
  // path and the system, so its start is enough.
  const auto again = fixture.call("delete_instance", R"({"instanceId":"gone"})");
  ASSERT_TRUE(is_error_with_code(again, "disk")) << testing::PrintToString(again);
  EXPECT_TRUE(std::get<CommandError>(again).message.starts_with("I/O error at ")) << std::get<CommandError>(again).message;

  replied(create(fixture, "Kept"));
  // As part of a path, ".." would climb out of the instances folder, and "kept/../kept" would lead
  // back to a real instance. Ids are therefore judged as text, before they become a path.
  for (const char* id : {"Kept", "..", "kept/../kept", ""}) {
    EXPECT_EQ(fixture.call("delete_instance", fmt::format(R"({{"instanceId":"{}"}})", id)),
              Answer(CommandError{"core", fmt::format("invalid setting: bad instance id: {}", id)}))
        << id;
  }
  EXPECT_TRUE(fs::exists(fixture.instance_dir("kept") / "instance.json"));

  // A well-formed id that names a plain file gets past the id check and fails on the disk, with
  // the file left in place.
  write_file(fixture.instance_dir("plain"), "not a folder");
  EXPECT_TRUE(is_error_with_code(fixture.call("delete_instance", R"({"instanceId":"plain"})"), "disk"));
  EXPECT_EQ(read_file(fixture.instance_dir("plain")), "not a folder");
}

TEST(InstanceCommands, RefuseTheSharedVanillaFolderAndKeepItsWorlds) {
  StateFixture fixture;
  const fs::path world = fixture.instance_dir("vanilla") / "saves" / "world" / "level.dat";
  write_file(world, "world");
  const Answer refused = CommandError{"core", "invalid setting: bad instance id: vanilla"};
  // "vanilla" is made of valid characters but reserved, so each command that takes an instance id
  // has to turn it away. A new command of that kind belongs in this table.
  const std::pair<const char*, const char*> calls[] = {
      {"delete_instance", R"({"instanceId":"vanilla"})"},
      {"rename_instance", R"({"instanceId":"vanilla","name":"Mine"})"},
      {"set_instance_memory", R"({"instanceId":"vanilla","memoryMb":2048})"},
      {"list_mods", R"({"instanceId":"vanilla"})"},
      {"set_mod_enabled", R"({"instanceId":"vanilla","fileName":"a.jar","enabled":true})"},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(fixture.call(name, args), refused) << name;
  EXPECT_EQ(read_file(world), "world");
  EXPECT_FALSE(fs::exists(fixture.instance_dir("vanilla") / "instance.json"));
}

TEST(DeleteInstance, RemovesLinksInsideTheFolderWithoutTouchingWhatTheyPointAt) {
  StateFixture fixture;
  TempDir outside;
  write_file(outside / "worlds" / "precious" / "level.dat", "keep me");
  write_file(outside / "mod.jar", "keep me too");
  replied(create(fixture, "Linked"));
  const fs::path game = fixture.instance_dir("linked") / "minecraft";
  // A recursive delete that followed this link would empty the player's folder outside the data
  // folder.
  make_folder_link(outside / "worlds", game / "saves");
  make_file_link(outside / "mod.jar", game / "mods" / "mod.jar");

  EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"linked"})"), Answer(Ok{"null"}));
  // fs::exists follows links and is false for a dangling one, so is_link is asked as well to show
  // that nothing is left.
  EXPECT_FALSE(is_link(fixture.instance_dir("linked")) || fs::exists(fixture.instance_dir("linked")));
  ASSERT_TRUE(fs::exists(outside / "worlds" / "precious" / "level.dat"));
  EXPECT_EQ(read_file(outside / "worlds" / "precious" / "level.dat"), "keep me");
  ASSERT_TRUE(fs::exists(outside / "mod.jar"));
  EXPECT_EQ(read_file(outside / "mod.jar"), "keep me too");
}

TEST(DeleteInstance, AnInstanceFolderThatIsALinkLosesOnlyTheLink) {
  StateFixture fixture;
  TempDir outside;
  write_file(outside / "instance.json", "{}");
  write_file(outside / "minecraft" / "options.txt", "keep");
  // No create command has run in this test, so the parent folder must be made before a link can be
  // placed in it.
  fs::create_directories(fixture.data_dir() / "instances");
  // Here the instance folder itself is the link, unlike the test above, where the links lie inside
  // a real folder.
  make_folder_link(outside.path(), fixture.instance_dir("elsewhere"));

  EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"elsewhere"})"), Answer(Ok{"null"}));
  EXPECT_FALSE(is_link(fixture.instance_dir("elsewhere")) || fs::exists(fixture.instance_dir("elsewhere")));
  ASSERT_TRUE(fs::exists(outside / "minecraft" / "options.txt"));
  EXPECT_EQ(read_file(outside / "minecraft" / "options.txt"), "keep");
}

TEST(DeleteInstance, IsRefusedWhileTheGameSessionGuardIsHeldAndWorksAfterwards) {
  StateFixture fixture;
  replied(create(fixture, "Busy"));
  {
    // The guard marks a game session as running until this block ends, with no game started.
    const auto guard = qm::desktop::GameSessionGuard::take(fixture.state());
    ASSERT_TRUE(guard);
    const Answer wait = CommandError{"launcher", "wait until the game is closed"};
    EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"busy"})"), wait);
    // The flag is looked at before the id.
    EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"NOT VALID"})"), wait);
    EXPECT_TRUE(fs::exists(fixture.instance_dir("busy") / "instance.json"));
    // The other instance commands go on while a game runs.
    EXPECT_TRUE(std::holds_alternative<Ok>(fixture.call("rename_instance", R"({"instanceId":"busy","name":"Still"})")));
  }
  // The same call that was refused above succeeds, because the guard was destroyed at the end of
  // the block.
  EXPECT_EQ(fixture.call("delete_instance", R"({"instanceId":"busy"})"), Answer(Ok{"null"}));
  EXPECT_FALSE(fs::exists(fixture.instance_dir("busy")));
}

}  // namespace
