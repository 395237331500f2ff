// The one command table against the names the page may call: exactly these 90, each answering a
// call through the developer driver with a result, a {code, message} error or a plain refusal of
// its arguments, never "not found".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/commands/table.hpp"
#include "desktop/services.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/qm_invoke_fixture.hpp"
#include "tests/support/qm_invoke_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// A new command has to be added here and to the count of 90 below, or the table test fails. As
// this is a set, a name entered twice would collapse into one, and the count check would then
// notice it.
const std::set<std::string> known_names = {
    "app_info", "offline_uuid", "open_external", "get_settings", "save_settings", "minecraft_versions",
    "loader_versions", "launcher_update", "self_update_check", "self_update_install", "play", "play_instance",
    "repair_instance", "list_instances", "create_instance", "rename_instance", "set_instance_memory",
    "delete_instance", "list_mods", "set_mod_enabled", "server_status",
    "account_me", "account_login", "account_register", "account_logout", "account_change_nickname",
    "account_sessions", "account_revoke_session", "account_revoke_all", "account_history", "account_reauth",
    "account_totp_setup", "account_totp_enable", "account_totp_disable", "account_send_email_code",
    "account_verify_email", "account_forgot_password", "account_reset_password", "account_change_password",
    "shop_balance", "shop_claim_daily", "shop_products", "shop_buy", "shop_orders", "shop_ledger",
    "shop_coin_packs", "shop_topup", "shop_entitlements",
    "news", "news_comments", "post_comment", "edit_comment", "delete_comment", "servers", "server_local",
    "play_server", "staff_servers", "staff_rcon", "modpacks", "modpack", "install_modpack",
    "staff_users", "staff_user", "staff_revoke_user_sessions", "staff_set_nickname", "staff_ban", "staff_unban",
    "staff_set_role", "staff_user_balance", "staff_adjust_balance", "staff_grant", "staff_refund",
    "staff_revoke_entitlement", "staff_products", "staff_save_product", "staff_coin_packs",
    "staff_save_coin_pack", "staff_news", "staff_create_news", "staff_update_news", "staff_delete_news",
    "staff_comments", "staff_set_comment_hidden", "staff_delete_comment", "staff_modpacks",
    "staff_save_modpack", "staff_publish_version", "staff_upload_image", "staff_stats", "staff_audit",
};

// Adds nothing to ApiTest; it gives the test below the client that the state is built over.
class CommandTableTest : public qm::test::ApiTest {};

TEST_F(CommandTableTest, HoldsExactlyTheNinetyNamesThePageMayCall) {
  ASSERT_EQ(known_names.size(), 90u);
  auto state = qm::test::state_over(client);
  const auto table = qm::desktop::build_command_table(state, "0.1.0", nullptr);
  // Finding each known name shows that none is missing, and the equal size on the next line then
  // rules out extras. Neither check is enough alone: a table with one name swapped for another
  // would still have 90 entries.
  for (const std::string& name : known_names) EXPECT_NE(table.find(name), nullptr) << name;
  EXPECT_EQ(table.size(), known_names.size()) << "the table holds a name the page may not call";
}

// Every name reaches its command: with empty arguments the answer is the command's own result or
// error, or the shell's refusal of a missing argument; never the refusal of an unknown name.
TEST(CommandTable, EveryNameAnswersThroughTheDriver) {
  qm::test::TempDir data;
  qm::test::FakeHttpServer api;  // answers 404 to everything: no command may reach the real services
  const auto services = data.path() / "services.json";
  qm::test::ServiceAddresses addresses;
  // Each service is pointed at the fake server by its key. A service left out of this list would
  // not be redirected, so a new one belongs here too.
  for (const char* name : {"gameManifest", "gameAssets", "fabricMeta", "quiltMeta", "forgeMaven", "neoforgeMaven",
                           "adoptium", "api"}) {
    addresses.emplace_back(name, api.base_url());
  }
  // The update address names a whole document, not a base that paths are added to, so it takes a
  // full URL.
  addresses.emplace_back("update", api.url("/update.json"));
  qm::test::write_services_file(services, addresses);
  const auto image = data.path() / "image.bin";
  qm::test::write_file(image, "not an image");
  for (const std::string& name : known_names) {
    SCOPED_TRACE(name);
    // All the names share one data folder, so whatever a command leaves there is seen by those
    // after it. The set gives them in byte order, not in the order listed above.
    std::vector<std::string> args = {"--data", (data.path() / "data").string(), "--services", services.string(), name};
    if (name == "staff_upload_image") {
      // This command takes its input as raw bytes from a file. The content is no image, and an
      // error about that still counts as an answer.
      args.insert(args.end(), {"--bytes", image.string()});
    } else if (name == "open_external" || name == "shop_topup") {
      args.push_back(R"({"url":"http://not-https.invalid","packId":"not-a-uuid"})");  // refused before opening
    }
    auto run = qm::test::run_qm_invoke(QM_INVOKE, args, qm::test::without_session_bus);
    // back() on an empty list is undefined, so this must be an ASSERT. It also ends the loop,
    // leaving the remaining names untried.
    ASSERT_FALSE(run.lines.empty()) << run.err;
    const std::string& last = run.lines.back();
    // The prefixes are strict about form: "error {" accepts an error only when an object follows,
    // so a bare text message would fail.
    const bool answered = last.starts_with("ok ") || last.starts_with("error {") || last.starts_with("refused ");
    EXPECT_TRUE(answered) << last;
    // The refusal of an unknown name also starts with "refused " and so passes the check above.
    // Only this comparison with its exact text tells it apart from a refusal of the arguments.
    EXPECT_NE(last, "refused Command " + name + " not found") << run.err;
  }
}

}  // namespace
