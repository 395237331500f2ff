/*
 * Runs the instance store against real folders and checks both the value a call returns and the
 * files it leaves behind. The tests that touch the disk use a fresh TempDir as the data folder,
 * where an instance lives at instances/<id>/instance.json. `sample` supplies a filled-in record
 * for files written directly or through write_instance, and instance_file_text gives the exact
 * text the file has to hold. Refused creations are followed by a look for the instances folder, so
 * validation has to finish before the first write.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "core/instances/store.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;
using qm::test::TempDir;

// Whole seconds, the unit of created_at, so a creation time can be compared with two readings
// without any tolerance.
std::uint64_t now_secs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A write that cannot open its temporary file needs a descriptor limit: Windows has none to lower,
// and Wine enforces no folder permissions, so the failed write is shown on Linux only.
#if !defined(_WIN32)
// Every file opened in its lifetime fails with EMFILE; gtest runs tests on one thread.
class NoFreeFileDescriptors {
 public:
  // The current limit is read first, because the destructor can only put back what was saved here.
  NoFreeFileDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit none = saved_;
    // A new descriptor has to be numbered below the soft limit, so 0 leaves none to hand out,
    // while files already open keep working. The hard limit stays as it was: an unprivileged
    // process may raise the soft limit again only up to that value.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeFileDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  // A copy would restore the limit when it is destroyed, while the other object still counts on
  // the limit being 0.
  NoFreeFileDescriptors(const NoFreeFileDescriptors&) = delete;
  NoFreeFileDescriptors& operator=(const NoFreeFileDescriptors&) = delete;

 private:
  rlimit saved_{};
};
#endif

// The optional memory_mb, last_played and modpack are all set, so a round trip through the file
// shows whether one of them gets lost.
Instance sample(std::string id) {
  return Instance{.id = std::move(id),
                  .name = "Sample",
                  .version = "1.20.4",
                  .loader = loader::Fabric{"0.15.11"},
                  .memory_mb = 2048,
                  .created_at = 1700000000,
                  .last_played = 1700000100,
                  .play_time_secs = 60,
                  .modpack = ModpackRef{"pack", "1.0.0"}};
}

TEST(CreateInstance, WritesTheNewInstanceAndItsModsFolder) {
  TempDir data;
  // Readings on both sides of the call enclose created_at: it may equal either one, as the whole
  // call can fit into one second.
  const auto before = now_secs();
  auto created = create_instance_on_disk(data.path(), "  My Pack  ", " 1.20.1 ", loader::Quilt{"0.26.0"});
  const auto after = now_secs();
  ASSERT_TRUE(created) << created.error().message();

  // Outer spaces go first, then the id is built from what remains: "  My Pack  " becomes the name
  // "My Pack" and the id "my-pack". The version is trimmed in the same way.
  EXPECT_EQ(created->id, "my-pack");
  EXPECT_EQ(created->name, "My Pack");
  EXPECT_EQ(created->version, "1.20.1");
  EXPECT_EQ(created->loader, Loader(loader::Quilt{"0.26.0"}));
  EXPECT_EQ(created->memory_mb, std::nullopt);
  EXPECT_GE(created->created_at, before);
  EXPECT_LE(created->created_at, after);
  EXPECT_EQ(created->last_played, std::nullopt);
  EXPECT_EQ(created->play_time_secs, 0u);
  EXPECT_EQ(created->modpack, std::nullopt);

  const fs::path folder = data / "instances" / "my-pack";
  EXPECT_TRUE(fs::is_directory(folder / "minecraft" / "mods"));
  // The file is compared with the text of the returned record and then read back, which ties the
  // return value, the writer and the reader together.
  EXPECT_EQ(qm::test::read_file(folder / "instance.json"), instance_file_text(*created));
  EXPECT_EQ(read_instance(data.path(), "my-pack").value(), *created);
}

// The four names all reduce to "pack". The first gets it plain, the second gets pack-2, the third
// finds pack, pack-2 and the plain file pack-3 taken and gets pack-4, and the fourth gets pack-5.
TEST(CreateInstance, TakesTheNextFreeSuffixWhileTheIdIsTaken) {
  TempDir data;
  // Anything of that name counts as taken, a plain file as well as a folder.
  qm::test::write_file(data / "instances" / "pack-3", "not a folder");
  std::vector<std::string> ids;
  for (const char* name : {"Pack", "pack", "PACK!", "Pack"}) {
    auto created = create_instance_on_disk(data.path(), name, "1.21", loader::Vanilla{});
    ASSERT_TRUE(created) << created.error().message();
    ids.push_back(created->id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"pack", "pack-2", "pack-4", "pack-5"}));
  EXPECT_EQ(qm::test::read_file(data / "instances" / "pack-3"), "not a folder");

  // Cyrillic letters contribute nothing to an id. With nothing left, the id falls back to
  // "instance", while the name keeps its letters.
  auto unnamed = create_instance_on_disk(data.path(), "Сборка", "1.21", loader::Vanilla{});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->id, "instance");
  EXPECT_EQ(unnamed->name, "Сборка");
}

// The id "vanilla" counts as taken even in an empty data folder, so the search for a suffix starts
// at 2 without anything being on the disk.
TEST(CreateInstance, ANameLikeTheSharedVanillaFolderNeverTakesIt) {
  TempDir data;
  auto created = create_instance_on_disk(data.path(), "Vanilla", "1.21", loader::Vanilla{});
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(created->id, "vanilla-2");
  EXPECT_FALSE(fs::exists(data / "instances" / "vanilla"));
}

TEST(CreateInstance, RefusesABadNameOrABlankVersionBeforeWriting) {
  TempDir data;
  // Three spaces trim to an empty name, which is below the minimum of one character.
  auto no_name = create_instance_on_disk(data.path(), "   ", "1.21", loader::Vanilla{});
  ASSERT_FALSE(no_name);
  EXPECT_EQ(no_name.error().message(), "invalid setting: instance name must be 1\u201340 characters");

  // One character more than the longest allowed name of 40.
  auto long_name = create_instance_on_disk(data.path(), std::string(41, 'n'), "1.21", loader::Vanilla{});
  ASSERT_FALSE(long_name);
  EXPECT_TRUE(long_name.error().is<err::InvalidSetting>());

  // A blank version is reported as an unknown version, not as an invalid setting, so callers can
  // tell which input was refused.
  auto no_version = create_instance_on_disk(data.path(), "Fine", " \t", loader::Vanilla{});
  ASSERT_FALSE(no_version);
  EXPECT_TRUE(no_version.error().is<err::UnknownVersion>());

  // The version names its folder below versions/ once installed.
  for (const char* version : {"../1.21", "a/b", "..", "c:1"}) {
    auto bad_version = create_instance_on_disk(data.path(), "Fine", version, loader::Vanilla{});
    ASSERT_FALSE(bad_version) << version;
    EXPECT_EQ(bad_version.error().message(), std::string("unknown Minecraft version: ") + version);
  }
  auto bad_both = create_instance_on_disk(data.path(), "", "../1.21", loader::Vanilla{});
  ASSERT_FALSE(bad_both);
  EXPECT_TRUE(bad_both.error().is<err::InvalidSetting>()) << "the name is checked first";

  // All refused calls above share this data folder, so one check at the end covers them: not even
  // the parent folder may have been made.
  EXPECT_FALSE(fs::exists(data / "instances"));
}

// Counts pieces, not bytes: 64 times a two-byte letter gives 128 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CreateInstance, RefusesVersionsThatCannotNameAFolderOrAFileBeforeWriting) {
  // Ten million characters show that the length of the input does not carry over into the error
  // message, which has to end after 128 bytes and an ellipsis.
  const std::string huge(10'000'000, '1');
  const std::string cut = std::string(128, '1') + "\u2026";
  struct Case {
    std::string version;
    Loader loader;
    std::string message;  // empty: accepted
  };
  // Both kinds of version may have up to 128 bytes; 129 are refused. In the row with "a" and 64
  // two-byte letters, the last letter takes bytes 128 and 129, so a cut at 128 would split it and
  // the message keeps 1 + 63 * 2 = 127 bytes. An embedded NUL is refused but still shown in the
  // message. The last row has two bad versions and expects the Minecraft version to be reported.
  const std::vector<Case> cases{
      {huge, loader::Vanilla{}, "unknown Minecraft version: " + cut},
      {std::string(129, '2'), loader::Vanilla{}, "unknown Minecraft version: " + std::string(128, '2') + "\u2026"},
      {std::string(128, '3'), loader::Vanilla{}, ""},
      // Cut between whole characters: 129 bytes of "a" and two-byte letters keep 127.
      {"a" + repeated("\u00E9", 64), loader::Vanilla{}, "unknown Minecraft version: a" + repeated("\u00E9", 63) + "\u2026"},
      {"1..21", loader::Vanilla{}, "unknown Minecraft version: 1..21"},
      {std::string("1.21") + '\0' + "x", loader::Vanilla{}, std::string("unknown Minecraft version: 1.21") + '\0' + "x"},
      {"1.21", loader::Forge{"../../x"}, "unsupported loader: bad loader version ../../x"},
      {"1.21", loader::Fabric{"0.16/9"}, "unsupported loader: bad loader version 0.16/9"},
      {"1.21", loader::Quilt{"0.26\\0"}, "unsupported loader: bad loader version 0.26\\0"},
      {"1.21", loader::NeoForge{"c:21"}, "unsupported loader: bad loader version c:21"},
      {"1.21", loader::Fabric{".."}, "unsupported loader: bad loader version .."},
      {"1.21", loader::Fabric{"0..16"}, "unsupported loader: bad loader version 0..16"},
      {"1.21", loader::Fabric{""}, "unsupported loader: bad loader version "},
      {"1.21", loader::Forge{huge}, "unsupported loader: bad loader version " + cut},
      {"1.21", loader::NeoForge{std::string(129, '4')}, "unsupported loader: bad loader version " + std::string(128, '4') + "\u2026"},
      {"1.21", loader::NeoForge{std::string(128, '5')}, ""},
      {"../1.21", loader::Forge{"../x"}, "unknown Minecraft version: ../1.21"},
  };
  for (const auto& c : cases) {
    // A new folder for each row, because an accepted row creates the instances folder and would
    // spoil the check that a later refused row made none.
    TempDir data;
    const auto created = create_instance_on_disk(data.path(), "Fine", c.version, c.loader);
    // Keeps a failure report readable when the version is the ten-million-character one.
    const std::string shown = c.version.substr(0, 40);
    if (c.message.empty()) {
      // The streamed text is evaluated only when the assertion fails, so error() is not called on
      // a successful result.
      ASSERT_TRUE(created) << shown << ": " << created.error().message();
      EXPECT_EQ(created->version, c.version);
      continue;
    }
    ASSERT_FALSE(created) << shown;
    EXPECT_EQ(created.error().message(), c.message) << shown;
    EXPECT_FALSE(fs::exists(data / "instances")) << shown;
  }
}

TEST(ReadInstance, ChecksTheIdBeforeLookingAtTheDisk) {
  TempDir data;
  // A file that a loose check would reach: data/instances/../instance.json.
  qm::test::write_file(data / "instance.json", instance_file_text(sample("x")));
  // For ".." the path leads to the valid file written above, so a read without the check would
  // succeed. The other ids have no such file, and there the message shows that the id was refused
  // and not merely missing on the disk.
  for (const char* id : {"..", "../", "X", ""}) {
    auto read = read_instance(data.path(), id);
    ASSERT_FALSE(read) << id;
    EXPECT_EQ(read.error().message(), std::string("invalid setting: bad instance id: ") + id);
  }
}

TEST(ReadInstance, TheIdIsTheFolderWhateverTheFileClaims) {
  TempDir data;
  // Folder and file disagree on purpose: the folder is "copy", the file says "original". Reading
  // and scanning both have to report the folder's name, so a copied folder does not appear under
  // the id of its source.
  qm::test::write_file(data / "instances" / "copy" / "instance.json", instance_file_text(sample("original")));
  auto read = read_instance(data.path(), "copy");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->id, "copy");
  EXPECT_EQ(read->name, "Sample");

  auto scanned = scan_instances(data.path());
  ASSERT_TRUE(scanned);
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ(scanned->front().id, "copy");
}

TEST(ReadInstance, TheSharedVanillaFolderIsNoInstanceEvenWithAFile) {
  TempDir data;
  // The file is valid, so its content cannot be the reason for the refusal. Asking for this id
  // directly is an error, whereas a scan passes over the folder and still succeeds.
  qm::test::write_file(data / "instances" / "vanilla" / "instance.json", instance_file_text(sample("vanilla")));
  auto read = read_instance(data.path(), "vanilla");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "invalid setting: bad instance id: vanilla");
  auto scanned = scan_instances(data.path());
  ASSERT_TRUE(scanned);
  EXPECT_TRUE(scanned->empty());
}

TEST(ReadInstance, MissingFileIsIoWithItsPathAndAMalformedOneIsJson) {
  TempDir data;
  auto missing = read_instance(data.path(), "ghost");
  ASSERT_FALSE(missing);
  const auto* io = missing.error().get<err::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, data / "instances" / "ghost" / "instance.json");
  EXPECT_EQ(io->error, std::errc::no_such_file_or_directory);

  // The text breaks off after a comma, where a value has to follow. It is 15 bytes long, which is
  // the column in the expected message.
  qm::test::write_file(data / "instances" / "broken" / "instance.json", R"({"id":"broken",)");
  auto broken = read_instance(data.path(), "broken");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "invalid JSON: EOF while parsing a value at line 1 column 15");
}

TEST(WriteInstance, ReplacesTheFileThroughATemporaryFileAndReadsBack) {
  TempDir data;
  Instance instance = sample("sample");
  // The first write creates the folder and file, the second replaces an existing file. Two fields
  // change in between, so text left over from the first write would show in the comparison below.
  ASSERT_TRUE(write_instance(data.path(), instance));
  instance.name = "Renamed";
  instance.memory_mb.reset();
  ASSERT_TRUE(write_instance(data.path(), instance));

  const fs::path folder = data / "instances" / "sample";
  EXPECT_EQ(qm::test::read_file(folder / "instance.json"), instance_file_text(instance));
  EXPECT_FALSE(fs::exists(folder / "instance.json.part"));
  EXPECT_EQ(read_instance(data.path(), "sample").value(), instance);
  // The check above knows one temporary name; listing the folder also catches a leftover under
  // some other name. With a single entry expected, the listing order does not matter.
  std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
  EXPECT_EQ(entries, std::vector<fs::path>{folder / "instance.json"}) << "no temporary file is left";
}

#if !defined(_WIN32)
TEST(WriteInstance, AFailedWriteLeavesThePreviousFile) {
  TempDir data;
  const Instance instance = sample("kept");
  ASSERT_TRUE(write_instance(data.path(), instance));
  const fs::path folder = data / "instances" / "kept";

  Instance changed = instance;
  changed.name = "Changed";
  // Declared outside the block so that the result outlives the lowered limit. The limit has to be
  // restored before the file is read back, since that read needs a descriptor too.
  std::expected<void, CoreError> written;
  {
    const NoFreeFileDescriptors no_files;  // the temporary file cannot be opened
    written = write_instance(data.path(), changed);
  }
  ASSERT_FALSE(written);
  const auto* io = written.error().get<err::Io>();
  ASSERT_NE(io, nullptr);
  // The error names the temporary file, not instance.json. It lies in the instance's own folder,
  // so replacing the old file stays within one folder.
  EXPECT_EQ(io->path.parent_path(), folder);
  EXPECT_TRUE(io->path.filename().string().starts_with("instance.json.")) << io->path;
  EXPECT_EQ(read_instance(data.path(), "kept").value(), instance);
}
#endif

TEST(WriteInstance, RefusesABadIdAndWritesNothing) {
  TempDir data;
  // Joined without a check, this id would lead out of instances to data/escape. Testing that the
  // whole data folder is empty covers that place as well as the instances folder.
  auto written = write_instance(data.path(), sample("../escape"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "invalid setting: bad instance id: ../escape");
  EXPECT_TRUE(fs::is_empty(data.path()));
}

TEST(InstanceFolders, AreComputedBelowTheInstanceFolder) {
  // No folder is created for this test: the expected results are plain joins of path parts.
  const fs::path data = "/data";
  EXPECT_EQ(instance_game_dir(data, "my-pack"), data / "instances" / "my-pack" / "minecraft");
  EXPECT_EQ(instance_mods_dir(data, "my-pack"), data / "instances" / "my-pack" / "minecraft" / "mods");
}

}  // namespace
