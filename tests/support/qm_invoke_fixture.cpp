#include "tests/support/qm_invoke_fixture.hpp"

#include "core/fs.hpp"
#include "tests/support/game_services.hpp"

namespace qm::test {

void write_services_file(const std::filesystem::path& file, const ServiceAddresses& services) {
  std::string text = "{";
  for (const auto& [name, address] : services) {
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":\"" + address + "\"";
  }
  write_file(file, text + "}");
}

ServiceAddresses service_addresses(const FakeGameServices& fake) {
  const auto services = fake.services();
  return {{"gameManifest", services.game.version_manifest_base},
          {"gameAssets", services.game.asset_objects_base},
          {"fabricMeta", services.loaders.fabric_meta},
          {"quiltMeta", services.loaders.quilt_meta},
          {"forgeMaven", services.loaders.forge_maven},
          {"neoforgeMaven", services.loaders.neoforge_maven},
          {"adoptium", services.java.adoptium_base},
          {"api", fake.server.base_url()},
          {"update", fake.server.url("/launcher/latest.json")}};
}

QmInvokeTest::QmInvokeTest(std::filesystem::path program, std::string_view settings, EnvVars env)
    : program_(std::move(program)), env_(std::move(env)) {
  write_file(data / "settings.json", settings);
}

DriverRun QmInvokeTest::invoke_with(const std::filesystem::path& services, std::vector<std::string> words,
                                    EnvVars more_env) const {
  std::vector<std::string> args{"--data", core::path_text(data), "--services", core::path_text(services)};
  args.insert(args.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  EnvVars env = env_;
  env.insert(env.end(), std::make_move_iterator(more_env.begin()), std::make_move_iterator(more_env.end()));
  return run_qm_invoke(program_, std::move(args), std::move(env));
}

QmInvokeApiTest::QmInvokeApiTest(std::filesystem::path program, std::string_view settings, EnvVars env)
    : QmInvokeTest(std::move(program), settings, std::move(env)) {
  write_services_file(services_file, {{"api", api.base_url()}});
}

}  // namespace qm::test
