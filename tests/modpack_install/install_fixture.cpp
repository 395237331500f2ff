#include "tests/modpack_install/install_fixture.hpp"

#include "core/instances/store.hpp"
#include "core/paths.hpp"

namespace qm::test {

InstallFiles::InstallFiles() : client(net::ClientOptions{"Quillmarsh-Test/1", {net::ProxyMode::off, {}}}) {
  auto created = core::create_instance_on_disk(data, "Sky Island", "1.19.4", core::loader::Vanilla{});
  EXPECT_TRUE(created) << created.error().message();
  if (created) instance = *created;
  instance_dir = data / "instances" / instance.id;
  game_dir = core::instance_game_dir(data, instance.id);
}

std::expected<core::Instance, core::CoreError> InstallFiles::install(const core::Manifest& manifest,
                                                                     std::uint64_t concurrency) {
  return core::install_modpack_files(client, data, instance.id, manifest, concurrency, channel);
}

bool on_disk(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace qm::test
