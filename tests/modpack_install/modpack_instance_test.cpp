// A new instance for a manifest, and the name a game server gives it.
#include <gtest/gtest.h>

#include "core/instances/store.hpp"
#include "core/modpack/modpack_instance.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

core::Manifest manifest_of(core::ManifestLoader loader) {
  return core::Manifest{.format = 1, .modpack = "skyblock", .version = "2.1.0", .minecraft = "1.20.1",
                        .loader = std::move(loader)};
}

TEST(CreateModpackInstance, TakesTheManifestsVersionAndLoaderAndIsBoundToItsModpack) {
  TempDir temp;
  auto created = core::create_modpack_instance(temp.path(), " Sky Block ", manifest_of({"quilt", "0.20.0"}));
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(created->id, "sky-block");
  EXPECT_EQ(created->name, "Sky Block");
  EXPECT_EQ(created->version, "1.20.1");
  EXPECT_EQ(created->loader, core::Loader(core::loader::Quilt{"0.20.0"}));
  EXPECT_EQ(created->modpack, (core::ModpackRef{"skyblock", "2.1.0"}));
  EXPECT_EQ(core::read_instance(temp.path(), "sky-block"), *created);
}

TEST(CreateModpackInstance, ABadLoaderOrNameCreatesNothing) {
  struct Case {
    std::string name;
    core::ManifestLoader loader;
    std::string message;
  };
  const std::vector<Case> cases{
      {"Sky", {"rift", "1"}, "unsupported loader: rift"},
      {"Sky", {"neoforge", std::nullopt}, "modpack manifest rejected: loader version missing"},
      {"   ", {"vanilla", std::nullopt}, "invalid setting: instance name must be 1\u201340 characters"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    auto created = core::create_modpack_instance(temp.path(), c.name, manifest_of(c.loader));
    ASSERT_FALSE(created) << c.message;
    EXPECT_EQ(created.error().message(), c.message);
    EXPECT_TRUE(core::scan_instances(temp.path())->empty()) << c.message;
  }
}

TEST(ModpackInstanceName, IsTheTrimmedServerNameCutToFortyCharactersOrTheSlugWhenBlank) {
  struct Case {
    std::string name, slug, expected;
  };
  const std::string forty(40, 'n');
  const std::vector<Case> cases{
      {"  Survival  ", "survival", "Survival"},
      {forty + "xyz", "survival", forty},
      // Cut by characters, not bytes.
      {std::string(39, 'a') + "\xc3\xa9\xc3\xa9", "s", std::string(39, 'a') + "\xc3\xa9"},
      // A cut that ends on white space loses it.
      {std::string(39, 'a') + " b", "s", std::string(39, 'a')},
      {" \t\u3000", " creative ", "creative"},
      {"", "creative", "creative"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::modpack_instance_name(c.name, c.slug), c.expected) << c.name;
    TempDir temp;
    EXPECT_TRUE(core::create_modpack_instance(temp.path(), core::modpack_instance_name(c.name, c.slug),
                                              manifest_of({"vanilla", std::nullopt})))
        << c.name;
  }
}

}  // namespace
}  // namespace qm::test
