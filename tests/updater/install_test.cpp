#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/fs.hpp"
#include "core/json/json.hpp"
#include "desktop/updater/swap.hpp"
#include "tests/updater/update_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/programs.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/system_errors.hpp"

using qm::desktop::CommandError;
using qm::test::Answer;
using qm::test::read_file;
using qm::test::ReleaseFile;
using qm::test::UpdateFixture;

namespace {

namespace fs = std::filesystem;

const CommandError no_pending{"launcher", "no update to install; check again"};

// Waits for a file that a started child writes; the child runs on its own, so this is a pause.
std::string wait_for_file(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(path) ? read_file(path) : "<never written>";
}

// "progress D/T" or "installing", in order; T is "null" when the server sent no length.
std::vector<std::string> event_summary(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const auto& value : qm::test::parsed(messages)) {
    const auto& event = *value.get<qm::json::Object>();
    const auto* data = event.find("data");
    if (!data) {
      out.push_back(*event.find("event")->get<std::string>());
      continue;
    }
    const auto& fields = *data->get<qm::json::Object>();
    out.push_back(*event.find("event")->get<std::string>() + " " + qm::json::to_text(*fields.find("downloaded")) +
                  "/" + qm::json::to_text(*fields.find("total")));
  }
  return out;
}

TEST(SelfUpdateInstall, WithoutACheckThereIsNothingToInstall) {
  UpdateFixture f;
  EXPECT_EQ(f.install(), std::unexpected(no_pending));
  EXPECT_TRUE(f.channel.messages.empty());
}

class InstalledBuild : public ::testing::Test {
 protected:
  InstalledBuild() {
    f.make_installed_build();
    fs::create_directories(f.dir_ / "tmp");
    env.set(qm::test::temp_folder_variable, qm::core::path_text(f.dir_ / "tmp"));
    env.set(qm::test::record_variable, qm::core::path_text(f.dir_ / "installer-args"));
  }

  // Offers an installer that records its arguments in "installer-args" (or other content), signed
  // by the test's key unless another signature is given.
  void offer_installer(std::optional<std::string> signature = std::nullopt,
                       std::optional<std::string> content = std::nullopt) {
    const std::string good = f.serve_signed("/setup.exe", content.value_or(installer()));
    f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), signature.value_or(good)));
    ASSERT_TRUE(f.check().has_value());
  }
  static std::string installer() { return qm::test::recording_program(); }

  UpdateFixture f;
  qm::test::ScopedEnv env;
};

TEST_F(InstalledBuild, RunsTheInstallerPassivelyAndEndsTheLauncher) {
  offer_installer();
  const qm::test::LogCapture log;
  qm::test::RecordingChannel closed(false);  // a page that has gone does not stop the install

  ASSERT_TRUE(f.install(closed).has_value());
  EXPECT_EQ(wait_for_file(f.dir_ / "installer-args"), "2\n[/P]\n[/R]\n");
  EXPECT_TRUE(fs::exists(f.dir_ / "tmp" / "Quillmarsh-update-setup.exe"));
  EXPECT_EQ(f.app->ended, std::vector<int>{0});
  // A stand-in that returns is where the shell's restart takes over.
  EXPECT_EQ(log.with_message("update installed, restarting", qm::log::Level::info).size(), 1u);
  EXPECT_EQ(f.app->restarts, 1);
  const auto events = event_summary(closed.messages);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "installing");
  EXPECT_EQ(f.install(), std::unexpected(no_pending));
}

TEST_F(InstalledBuild, ABadSignatureFailsAfterTheDownloadAndCanBeRetried) {
  offer_installer(f.key.sign("some other file"));
  const std::string size = std::to_string(installer().size());
  const CommandError mismatch{"update", "the update's signature does not match the downloaded file"};

  EXPECT_EQ(f.install(), std::unexpected(mismatch));
  EXPECT_EQ(event_summary(f.channel.messages),
            (std::vector<std::string>{"progress " + size + "/" + size, "installing"}));
  EXPECT_TRUE(f.app->ended.empty());
  EXPECT_FALSE(fs::exists(f.dir_ / "installer-args"));

  EXPECT_EQ(f.install(), std::unexpected(mismatch)) << "the update was put back for a retry";
  EXPECT_EQ(f.server.requests_to("/setup.exe").size(), 2u);
}

TEST_F(InstalledBuild, AnUnsuccessfulStatusNamesItAndKeepsTheUpdate) {
  offer_installer();
  f.server.answer("/setup.exe", Answer::with_body(404, "gone"));
  const CommandError refused{"update", "Download request failed with status: 404 Not Found"};
  EXPECT_EQ(f.install(), std::unexpected(refused));
  EXPECT_TRUE(f.channel.messages.empty());
  EXPECT_EQ(f.install(), std::unexpected(refused));
}

TEST_F(InstalledBuild, AnInstallerThatCannotRunKeepsTheUpdate) {
  offer_installer(std::nullopt, "not a program");
  EXPECT_EQ(f.install(), std::unexpected(CommandError{"update", "could not start the installer: " +
                                                                    qm::test::not_a_program().message()}));
  EXPECT_TRUE(f.app->ended.empty());
  EXPECT_EQ(f.app->restarts, 0);

  const fs::path written = f.dir_ / "tmp" / "Quillmarsh-update-setup.exe";
  fs::remove(written);
  fs::create_directories(written);
  const auto unwritable = f.install();
  ASSERT_FALSE(unwritable.has_value()) << "the update was put back";
  EXPECT_EQ(unwritable.error(),
            (CommandError{"update", "could not write the installer: " + qm::test::folder_opened_as_file().message()}));
  EXPECT_TRUE(f.pending.take().has_value());
}

TEST(SelfUpdateInstall, ProgressCountsEveryPieceWithTheLengthWhenTheServerSendsOne) {
  for (const bool chunked : {false, true}) {
    UpdateFixture g;
    g.make_installed_build();
    const std::uint64_t size = 300'000;
    Answer answer = Answer::generated(size, [](std::uint64_t offset, std::span<char> out) {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>('a' + (offset + i) % 26);
    });
    answer.chunked = chunked;
    g.server.answer("/setup.exe", answer);
    g.serve_manifest(g.manifest("0.2.0", g.server.url("/setup.exe"), g.key.sign("not the file")));
    ASSERT_TRUE(g.check().has_value());

    ASSERT_FALSE(g.install().has_value());
    const auto events = qm::test::parsed(g.channel.messages);
    ASSERT_GE(events.size(), 3u) << "several pieces, then installing";
    std::uint64_t last = 0;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      const auto& data = *events[i].get<qm::json::Object>()->find("data")->get<qm::json::Object>();
      const std::uint64_t downloaded = *data.find("downloaded")->get<std::uint64_t>();
      EXPECT_GT(downloaded, last);
      last = downloaded;
      EXPECT_EQ(*data.find("total"), chunked ? qm::json::Value() : qm::json::Value(size)) << chunked;
    }
    EXPECT_EQ(last, size);
    EXPECT_EQ(g.channel.messages.back(), R"({"event":"installing"})");
  }
}

TEST_F(InstalledBuild, WhileAGameRunsTheUpdateWaits) {
  offer_installer();
  f.state().game_running = true;
  EXPECT_EQ(f.install(), std::unexpected(CommandError{"busy", "close the game before updating the launcher"}));
  EXPECT_TRUE(f.server.requests_to("/setup.exe").empty());
  EXPECT_TRUE(f.state().game_running.load()) << "only read, not taken";

  f.state().game_running = false;
  ASSERT_TRUE(f.install().has_value());
  EXPECT_EQ(f.app->ended, std::vector<int>{0});
}

class PortableBuild : public ::testing::Test {
 protected:
  // A new build that starts records its arguments in "new-build-ran".
  PortableBuild() {
    fs::create_directories(temp());
    env.set("TMPDIR", qm::core::path_text(temp()));
    env.set(qm::test::record_variable, qm::core::path_text(f.dir_ / "new-build-ran"));
  }
  // Where the download waits until the executable is found.
  fs::path temp() const { return f.dir_ / "tmp"; }

  // Offers a portable file with this content, signed by the test's key.
  void offer_portable(const std::string& new_build) {
    const std::string signature = f.serve_signed("/portable.exe", new_build);
    f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "installer-sig",
                                {{.url = f.https_url("/portable.exe"), .signature = signature + "\n"}}));
    ASSERT_TRUE(f.check().has_value());
  }

  UpdateFixture f;
  qm::test::ScopedEnv env;
  const qm::desktop::SwapPaths paths = qm::desktop::swap_paths(f.executable());
};

TEST_F(PortableBuild, SwapsTheExecutableStartsItAndExits) {
  const std::string& new_build = qm::test::recording_program();
  offer_portable(new_build);
  const qm::test::LogCapture log;

  ASSERT_TRUE(f.install().has_value());
  EXPECT_EQ(wait_for_file(f.dir_ / "new-build-ran"), "0\n") << "started without arguments";
  EXPECT_EQ(read_file(f.executable()), new_build);
  EXPECT_EQ(read_file(paths.old_build), "the running build");
  EXPECT_FALSE(fs::exists(paths.new_build));
  EXPECT_EQ(f.app->exited, std::vector<int>{0});
  EXPECT_TRUE(f.server.requests_to("/setup.exe").empty()) << "the installer is not the portable build";
  const auto installed = log.with_message("portable update installed, restarting", qm::log::Level::info);
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].target, "quillmarsh_launcher_lib::updater");
  EXPECT_EQ(installed[0].field("path"), f.executable().string());
  const std::string size = std::to_string(new_build.size());
  EXPECT_EQ(event_summary(f.channel.messages),
            (std::vector<std::string>{"progress " + size + "/" + size, "installing"}));
  EXPECT_TRUE(fs::is_empty(temp())) << "the download was moved, not copied";
}

TEST_F(PortableBuild, WithoutASignedPortableFileTheOfferIsUsedUp) {
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "installer-sig"));
  ASSERT_TRUE(f.check().has_value());
  EXPECT_EQ(f.install(),
            std::unexpected(CommandError{
                "launcher", "this release has no signed portable build; download it from the website"}));
  EXPECT_EQ(f.install(), std::unexpected(no_pending));
  EXPECT_TRUE(f.server.requests_to("/setup.exe").empty());
}

TEST_F(PortableBuild, ASwapThatFailsKeepsTheRunningBuildAndTheUpdate) {
  const std::string& new_build = qm::test::recording_program();
  offer_portable(new_build);
  fs::create_directories(paths.old_build / "in-use");

  const auto failed = f.install();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "update");
  EXPECT_TRUE(failed.error().message.starts_with("could not replace the launcher file: "))
      << failed.error().message;
  EXPECT_EQ(read_file(f.executable()), "the running build");
  EXPECT_FALSE(fs::exists(paths.new_build));
  EXPECT_TRUE(f.app->exited.empty());

  fs::remove_all(paths.old_build);
  ASSERT_TRUE(f.install().has_value()) << "retried without a new check";
  EXPECT_EQ(read_file(f.executable()), new_build);
}

TEST_F(PortableBuild, AnExecutableThatCannotBeFoundKeepsTheUpdate) {
  offer_portable("new build");
  f.setup.executable_path = [] {
    return std::expected<fs::path, std::error_code>(
        std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)));
  };
  EXPECT_EQ(f.install(), std::unexpected(CommandError{
                             "update", "could not replace the launcher file: No such file or directory"}));
  EXPECT_TRUE(f.pending.take().has_value());
  // The executable is looked for once the download is in, "installing" sent.
  EXPECT_EQ(f.server.requests_to("/portable.exe").size(), 1u);
  EXPECT_EQ(event_summary(f.channel.messages), (std::vector<std::string>{"progress 9/9", "installing"}));
  EXPECT_TRUE(fs::is_empty(temp()));
  EXPECT_EQ(read_file(f.executable()), "the running build");
}

TEST_F(PortableBuild, ANewBuildThatCannotStartStaysInPlace) {
  offer_portable("not a program");
  EXPECT_EQ(f.install(), std::unexpected(CommandError{"update", "updated, but could not start it: " +
                                                                    qm::test::not_a_program().message() +
                                                                    "; start Quillmarsh again"}));
  EXPECT_EQ(read_file(f.executable()), "not a program");
  EXPECT_TRUE(f.app->exited.empty());
  EXPECT_EQ(f.install(), std::unexpected(no_pending));
}

TEST_F(PortableBuild, ABadSignatureKeepsTheFilesAsTheyWere) {
  const std::string signature = f.key.sign("another build");
  f.server.answer("/portable.exe", Answer::with_body(200, "new build"));
  f.serve_manifest(f.manifest("0.2.0", f.server.url("/setup.exe"), "installer-sig",
                              {{.url = f.https_url("/portable.exe"), .signature = signature}}));
  ASSERT_TRUE(f.check().has_value());

  EXPECT_EQ(f.install(),
            std::unexpected(CommandError{"update", "the update's signature does not match the downloaded file"}));
  EXPECT_EQ(event_summary(f.channel.messages), (std::vector<std::string>{"progress 9/9", "installing"}));
  EXPECT_EQ(read_file(f.executable()), "the running build");
  EXPECT_FALSE(fs::exists(paths.new_build));
  EXPECT_FALSE(fs::exists(paths.old_build));
  const auto kept = f.pending.take();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->download_url, f.server.url("/setup.exe")) << "put back as it was taken, not the portable copy";
}

}  // namespace
