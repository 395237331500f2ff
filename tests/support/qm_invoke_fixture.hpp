#pragma once
// Fixtures of the tests that run the qm-invoke driver as a child process: a temporary data folder
// with its settings, a services file that points the driver at loopback fakes, and runs over both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fake_http_server.hpp"
#include "tests/support/qm_invoke_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

class FakeGameServices;

using EnvVars = std::vector<std::pair<std::string, std::string>>;
// Service names and their addresses, in the order the services file lists them.
using ServiceAddresses = std::vector<std::pair<std::string, std::string>>;

// Whether ctest gave this program a credential store of its own (qm_add_credential_test), the only
// kind a test may write a sign-in to, and what to do when it did not.
inline bool has_private_credential_store() { return std::getenv("QM_TEST_PRIVATE_KEYRING") != nullptr; }
inline constexpr const char* private_credential_store_hint =
    "run this program as ctest does, through tests/state/run_with_keyring.sh (on Windows "
    "run_with_credential_manager.sh): it writes the credential store";

// No session bus: the credential store holds nothing, whatever the machine's keyring has, and a
// refresh token stays in the child's memory.
inline const EnvVars without_session_bus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};

// The driver's --services file: one JSON object of these addresses.
void write_services_file(const std::filesystem::path& file, const ServiceAddresses& services);

// Every game, loader and Java service of the fake, and the community API and the update check on
// its server.
ServiceAddresses service_addresses(const FakeGameServices& fake);

class QmInvokeTest : public testing::Test {
 protected:
  // `settings` is the data folder's settings.json; `env` goes to every run.
  QmInvokeTest(std::filesystem::path program, std::string_view settings, EnvVars env = {});

  // One run of the program with --data and --services, then the words; `more_env` after the fixture's.
  DriverRun invoke(std::vector<std::string> words, EnvVars more_env = {}) const {
    return invoke_with(services_file, std::move(words), std::move(more_env));
  }
  DriverRun invoke_with(const std::filesystem::path& services, std::vector<std::string> words,
                        EnvVars more_env = {}) const;

  TempDir temp;
  std::filesystem::path data = temp / "data";
  std::filesystem::path services_file = temp / "services.json";

 private:
  std::filesystem::path program_;
  EnvVars env_;
};

// The driver against the fake community API alone.
class QmInvokeApiTest : public QmInvokeTest {
 protected:
  explicit QmInvokeApiTest(std::filesystem::path program, std::string_view settings = direct_settings,
                           EnvVars env = {});

  FakeHttpServer api;
};

}  // namespace qm::test
