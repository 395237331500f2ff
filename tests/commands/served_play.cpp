/*
 * Judges one finished `play` run by three records: the lines it printed, the files in its data
 * folder and the requests the fake server received. The printed lines are first split into events
 * and a closing answer, and the later checks build on those events. The classpath the game printed
 * is then held against the library paths requested from the server, less those the version
 * document names only as natives. Most mismatches are recorded and the checks go on. A run without
 * output or with a stray line gives back no events, and one without a classpath line ends the
 * checks early.
 */
#include "tests/commands/served_play.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <set>
#include <string>
#include <string_view>

#include "core/fs.hpp"
#include "core/game/version.hpp"
#include "core/java/adoptium.hpp"
#include "platform/utf8_path.hpp"

namespace qm::test {

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The library files that the served document names only as natives to unpack, never for the classpath.
std::set<std::string> natives_only_files(const std::string& version_json) {
  // Gathers the classifier paths of every system, not just this one. A document that does not
  // parse fails the test and gives an empty set, so nothing is then filtered out.
  std::set<std::string> files;
  const auto version = core::parse_version_details(version_json);
  EXPECT_TRUE(version) << version.error().to_string();
  if (!version) return files;
  for (const auto& library : version->libraries) {
    if (!library.downloads.classifiers) continue;
    for (const auto& [classifier, artifact] : *library.downloads.classifiers) {
      if (artifact.path) files.insert(*artifact.path);
    }
  }
  return files;
}

}  // namespace

std::vector<SeenEvent> expect_served_version_played(const DriverRun& played, const FakeGameServices& fake,
                                                    const fs::path& data, const fs::path& game_dir, int code) {
  const auto platform = qm::platform::current_platform();
  const bool windows = platform.os == "windows";
  EXPECT_EQ(played.exit, 0) << played.err;
  // back() below and the loop's `line + 1` both need at least one line.
  if (played.lines.empty()) {
    ADD_FAILURE() << "the play printed nothing: " << played.err;
    return {};
  }
  EXPECT_EQ(played.lines.back(), fmt::format(R"(ok {{"code":{},"crashReport":null}})", code));
  std::vector<std::string> messages;
  // Stops before the last line, which is the answer checked above and no event.
  for (auto line = played.lines.begin(); line + 1 != played.lines.end(); ++line) {
    if (!line->starts_with("event ")) {
      ADD_FAILURE() << "a line of the play that is no event: " << *line;
      return {};
    }
    // Drops "event ", six characters, and leaves the JSON.
    messages.push_back(line->substr(6));
  }
  const auto seen = read_events(messages);
  // Events of one kind in a row count as a single run, so the many log lines appear as one "log".
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done", "started", "log", "exited"}));

  // The runtime of this system, as its archive kind, unpacked with its own launcher name.
  const auto asked = fake.server.requests_to("/v3/assets/latest/17/hotspot");
  EXPECT_EQ(asked.size(), 1u);
  // A loop rather than asked[0], so that a run that never asked fails the count above without
  // reading past the end.
  for (const auto& request : asked) {
    EXPECT_THAT(request.query, HasSubstr(fmt::format("os={}&architecture={}", core::adoptium_os(platform),
                                                     core::adoptium_architecture(platform))));
  }
  const auto requested = fake.requested_paths();
  EXPECT_THAT(requested, Contains(windows ? "/java/jre17.zip" : "/java/jre17.tar.gz"));
  EXPECT_TRUE(fs::is_regular_file(data / "java/17/bin" / qm::platform::java_executable_name(platform)));
  // This system's natives and no other's; every asset object.
  const fs::path natives = data / "versions" / game_version / "natives";
  for (const char* name : {"lwjgl", "lwjgl-glfw", "legacy64"}) {
    EXPECT_TRUE(fs::is_regular_file(natives / native_library_file(name, platform))) << name;
  }
  // Looks at the requests rather than the folder, so a foreign archive that was fetched but not
  // unpacked would show as well.
  for (const auto& path : requested) {
    for (const auto& foreign : foreign_natives_classifiers(platform)) EXPECT_THAT(path, Not(HasSubstr(foreign)));
  }
  std::size_t objects = 0;
  // Adds 1 for a file and 0 for a directory. Minecraft names these files by content hash, so
  // assets with equal content count once.
  for (const auto& entry : fs::recursive_directory_iterator(data / "assets/objects")) objects += entry.is_regular_file();
  EXPECT_EQ(objects, distinct_assets);

  // The game saw, between the separators of this system's JDK (not the launcher's idea of them),
  // each library fetched for the classpath once and then the game jar.
  const auto out = log_lines(seen, "stdout");
  const auto classpath = std::ranges::find_if(out, [](const std::string& line) { return line.starts_with("classpath "); });
  if (classpath == out.end()) {
    ADD_FAILURE() << "the game printed no classpath";
    return seen;
  }
  std::vector<std::string> entries;
  // Ten characters are "classpath " with its space. The pieces are copied into strings of their
  // own.
  for (const auto entry : std::views::split(std::string_view(*classpath).substr(10), windows ? ';' : ':')) {
    entries.emplace_back(entry.begin(), entry.end());
  }
  const auto natives_only = natives_only_files(fake.version_json);
  std::vector<std::string> libraries;
  for (const auto& path : requested) {
    // Eleven characters are "/libraries/"; what follows is the path relative to the libraries
    // folder, the form natives_only holds.
    if (!path.starts_with("/libraries/") || natives_only.contains(path.substr(11))) continue;
    libraries.push_back(core::path_text(data / "libraries" / qm::platform::utf8_path(path.substr(11))));
  }
  // Keeps the comparisons below from passing on an empty list.
  EXPECT_GT(libraries.size(), 10u);
  EXPECT_THAT(libraries, Contains(core::path_text(data / "libraries" / game_guava)));
  // Together with the two checks that follow, this rules out extras and repeats: 12 libraries must
  // give 13 entries, with each library among them and the game jar last.
  EXPECT_EQ(entries.size(), libraries.size() + 1) << *classpath;
  const std::set<std::string> listed(entries.begin(), entries.end());
  for (const auto& library : libraries) EXPECT_TRUE(listed.contains(library)) << library << " is not on the classpath";
  for (const auto& entry : entries) EXPECT_TRUE(fs::is_regular_file(qm::platform::utf8_path(entry))) << entry;
  EXPECT_EQ(entries.back(), core::path_text(data / "versions" / game_version / (std::string(game_version) + ".jar")));
  EXPECT_THAT(out, Contains("arg " + core::path_text(game_dir)));
  EXPECT_EQ(out.back(), "bye");
  // Compared apart from stdout, since the order between the two streams is not fixed.
  EXPECT_EQ(log_lines(seen, "stderr"), (std::vector<std::string>{"warning one", "warning two"}));
  EXPECT_EQ(messages.back(), fmt::format(R"({{"event":"exited","data":{{"code":{},"crashReport":null}}}})", code));
  return seen;
}

}  // namespace qm::test
