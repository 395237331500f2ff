// qm-invoke run as a child process against the fake community API, one content command a run,
// as a developer runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/instances/store.hpp"
#include "platform/process.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

struct DriverRun {
  int exit = -1;
  std::vector<std::string> lines;  // standard output
  std::string err;
};

class QmInvokeContent : public testing::Test {
 protected:
  QmInvokeContent() {
    write_file(data / "settings.json", R"({"proxyMode":"off"})");
    write_file(services_file, R"({"api":")" + api.base_url() + R"("})");
  }

  DriverRun invoke(std::vector<std::string> words) {
    std::vector<std::string> args{"--data", data.string(), "--services", services_file.string()};
    args.insert(args.end(), words.begin(), words.end());
    auto child = platform::start_process(platform::Command{.program = QM_INVOKE,
                                                           .args = std::move(args),
                                                           .in = platform::StreamMode::null,
                                                           .out = platform::StreamMode::pipe,
                                                           .err = platform::StreamMode::pipe});
    EXPECT_TRUE(child) << child.error().text();
    if (!child) return {};
    DriverRun run;
    auto status = child->stream_lines([&run](platform::OutputStream stream, std::string_view line) {
      if (stream == platform::OutputStream::out) {
        run.lines.emplace_back(line);
      } else {
        run.err.append(line).append("\n");
      }
    });
    EXPECT_TRUE(status) << status.error().text();
    if (status) run.exit = status->code.value_or(-1);
    return run;
  }

  FakeHttpServer api;
  TempDir temp;
  fs::path data = temp / "data";
  fs::path services_file = temp / "services.json";
};

TEST_F(QmInvokeContent, ListsServersAndModpacksFromTheApiWithTheRecordsKeysOnly) {
  api.answer("/api/v1/servers",
             Answer::with_body(200, R"([{"slug":"main","name":"Main","address":"play.example.net","port":25565,)"
                                    R"("modpack":{"slug":"sky","version":"2.0"},"region":"eu",)"
                                    R"("loader":{"kind":"fabric","version":null}}])"));
  api.answer("/api/v1/modpacks", Answer::with_body(200, R"([{"slug":"sky","name":"Sky","versions":[]}])"));

  const auto servers = invoke({"servers"});
  EXPECT_EQ(servers.exit, 0) << servers.err;
  EXPECT_THAT(servers.lines,
              ElementsAre(R"(ok [{"slug":"main","name":"Main","description":"","image_url":null,"tags":[],)"
                          R"("featured":false,"address":"play.example.net","port":25565,)"
                          R"("modpack":{"slug":"sky","version":"2.0"},"minecraft_version":null,)"
                          R"("loader":{"kind":"fabric"},"status":null}])"));

  const auto modpacks = invoke({"modpacks"});
  EXPECT_EQ(modpacks.exit, 0) << modpacks.err;
  EXPECT_THAT(modpacks.lines, ElementsAre(R"(ok [{"slug":"sky","name":"Sky","description":"","image_url":null,)"
                                          R"("listed":true,"latest":null}])"));
  EXPECT_EQ(api.requests_to("/api/v1/servers").size(), 1u);
  EXPECT_EQ(api.requests_to("/api/v1/modpacks").size(), 1u);
}

TEST_F(QmInvokeContent, ServerLocalNamesTheInstanceBoundToTheModpack) {
  core::Instance instance{.id = "sky-world", .name = "Sky World", .version = "1.21.1",
                          .loader = core::loader::Fabric{"0.16.9"}, .created_at = 1,
                          .modpack = core::ModpackRef{"sky", "2.0"}};
  ASSERT_TRUE(core::write_instance(data, instance));

  const auto found = invoke({"server_local", R"({"modpack":"sky"})"});
  EXPECT_EQ(found.exit, 0) << found.err;
  EXPECT_THAT(found.lines, ElementsAre(R"(ok {"instanceId":"sky-world","installedVersion":"2.0"})"));

  const auto none = invoke({"server_local", R"({"modpack":"other"})"});
  EXPECT_EQ(none.exit, 0) << none.err;
  EXPECT_THAT(none.lines, ElementsAre(R"(ok {"instanceId":null,"installedVersion":null})"));
  EXPECT_TRUE(api.requests().empty());
}

}  // namespace
}  // namespace qm::test
