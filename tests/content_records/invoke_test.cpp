// qm-invoke run as a child process against the fake community API, one content command a run,
// as a developer runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instances/store.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

using testing::ElementsAre;

// Hands QM_INVOKE to the shared fixture; the cases below get api, data and invoke from it.
class QmInvokeContent : public QmInvokeApiTest {
 protected:
  QmInvokeContent() : QmInvokeApiTest(QM_INVOKE) {}
};

// Each answer both lacks keys and carries extra ones, so the printed line shows what reading and
// writing back do to it: region and the empty versions list vanish, an absent description becomes
// "", and an absent status becomes null.
TEST_F(QmInvokeContent, ListsServersAndModpacksFromTheApiWithTheRecordsKeysOnly) {
  api.answer("/api/v1/servers",
             Answer::with_body(200, R"([{"slug":"main","name":"Main","address":"play.example.net","port":25565,)"
                                    R"("modpack":{"slug":"sky","version":"2.0"},"region":"eu",)"
                                    R"("loader":{"kind":"fabric","version":null}}])"));
  api.answer("/api/v1/modpacks", Answer::with_body(200, R"([{"slug":"sky","name":"Sky","versions":[]}])"));

  const auto servers = invoke({"servers"});
  EXPECT_EQ(servers.exit, 0) << servers.err;
  // The two null rules differ: the loader's null version is left out, while minecraft_version and
  // status are written as null.
  EXPECT_THAT(servers.lines,
              ElementsAre(R"(ok [{"slug":"main","name":"Main","description":"","image_url":null,"tags":[],)"
                          R"("featured":false,"address":"play.example.net","port":25565,)"
                          R"("modpack":{"slug":"sky","version":"2.0"},"minecraft_version":null,)"
                          R"("loader":{"kind":"fabric"},"status":null}])"));

  const auto modpacks = invoke({"modpacks"});
  EXPECT_EQ(modpacks.exit, 0) << modpacks.err;
  EXPECT_THAT(modpacks.lines, ElementsAre(R"(ok [{"slug":"sky","name":"Sky","description":"","image_url":null,)"
                                          R"("listed":true,"latest":null}])"));
  // Counted after both runs, so neither command asks for the other's list or asks twice.
  EXPECT_EQ(api.requests_to("/api/v1/servers").size(), 1u);
  EXPECT_EQ(api.requests_to("/api/v1/modpacks").size(), 1u);
}

TEST_F(QmInvokeContent, ServerLocalNamesTheInstanceBoundToTheModpack) {
  core::Instance instance{.id = "sky-world", .name = "Sky World", .version = "1.21.1",
                          .loader = core::loader::Fabric{"0.16.9"}, .created_at = 1,
                          .modpack = core::ModpackRef{"sky", "2.0"}};
  // Asserted, since without the instance in place the lookup below would have nothing to find.
  ASSERT_TRUE(core::write_instance(data, instance));

  const auto found = invoke({"server_local", R"({"modpack":"sky"})"});
  EXPECT_EQ(found.exit, 0) << found.err;
  EXPECT_THAT(found.lines, ElementsAre(R"(ok {"instanceId":"sky-world","installedVersion":"2.0"})"));

  // A modpack that no instance is bound to is not a failure: exit 0, with both keys present and
  // null.
  const auto none = invoke({"server_local", R"({"modpack":"other"})"});
  EXPECT_EQ(none.exit, 0) << none.err;
  EXPECT_THAT(none.lines, ElementsAre(R"(ok {"instanceId":null,"installedVersion":null})"));
  // Covers both runs: the answer comes from the stored instances alone, even when nothing matches.
  EXPECT_TRUE(api.requests().empty());
}

}  // namespace
}  // namespace qm::test
