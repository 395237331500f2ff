#include <gtest/gtest.h>

#include <future>

#include "desktop/dispatcher/dispatcher.hpp"
#include "tests/updater/update_fixture.hpp"

using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::desktop::Refusal;

namespace {

// The two commands as the dispatcher runs them, on its pool, with the page's payload.
class UpdateCommands {
 public:
  explicit UpdateCommands(qm::test::UpdateFixture& f)
      : dispatcher_(qm::desktop::CommandTable(qm::desktop::update_commands(
                        f.shared_state(), std::make_shared<qm::desktop::PendingUpdate>(),
                        std::make_shared<const qm::desktop::SelfUpdateSetup>(f.setup))),
                    qm::desktop::CommandEnv{nullptr, qm::platform::windows_x86_64()}, pool_, queue_) {}

  Answer call(std::string name, std::string payload) {
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    dispatcher_.invoke(qm::desktop::Invocation{std::move(name), qm::desktop::JsonPayload{std::move(payload)},
                                               [&](Answer a) { answered.set_value(std::move(a)); }});
    return answer.get();
  }
  std::vector<qm::desktop::ChannelMessage> events() {
    std::vector<qm::desktop::ChannelMessage> out;
    queue_->drain([&](const qm::desktop::ChannelMessage& m) { out.push_back(m); });
    return out;
  }

 private:
  std::shared_ptr<qm::desktop::EventQueue> queue_ = std::make_shared<qm::desktop::EventQueue>();
  qm::desktop::TaskPool pool_{2};
  qm::desktop::Dispatcher dispatcher_;
};

TEST(SelfUpdateCommands, AreDispatchedByNameWithTheirChannel) {
  qm::test::UpdateFixture f;
  f.make_installed_build();
  // A Linux target has no installer, so an install stops right after the download.
  f.setup.updater.target = qm::platform::linux_x86_64();
  const std::string signature = f.serve_signed("/setup.exe", "x");
  f.serve_manifest(R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":")" + f.server.url("/setup.exe") +
                   R"(","signature":")" + signature + R"("}}})");
  UpdateCommands commands(f);

  EXPECT_EQ(commands.call("self_update_install", R"({"onEvent":7})"),
            Answer(CommandError{"launcher", "no update to install; check again"}));
  EXPECT_EQ(commands.call("self_update_install", "{}"),
            Answer(Refusal{"invalid args `onEvent` for command `self_update_install`: "
                           "command self_update_install missing required key onEvent"}));
  const Answer offer = commands.call("self_update_check", "{}");
  ASSERT_TRUE(std::holds_alternative<Ok>(offer));
  EXPECT_TRUE(std::get<Ok>(offer).json.starts_with(R"({"current":"0.1.43","version":"0.2.0",)"))
      << std::get<Ok>(offer).json;

  EXPECT_EQ(commands.call("self_update_install", R"({"onEvent":7})"),
            Answer(CommandError{"update", "only the Windows build is updated by an installer"}));
  const auto events = commands.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0],
            (qm::desktop::ChannelMessage{{7}, R"({"event":"progress","data":{"downloaded":1,"total":1}})"}));
  EXPECT_EQ(events[1], (qm::desktop::ChannelMessage{{7}, R"({"event":"installing"})"}));
}

}  // namespace
