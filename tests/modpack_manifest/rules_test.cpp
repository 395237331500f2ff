// The entry checks of a manifest and its loader mapping, each as a table of texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/modpack/manifest/rules.hpp"
#include "platform/utf8_path.hpp"

namespace qm::test {
namespace {

TEST(SafeRelativePath, KeepsPlainNamesAndRefusesAnythingThatCouldLeaveTheFolder) {
  struct Case {
    std::string path;
    std::optional<std::filesystem::path> relative;  // none: "unsafe path: {path}"
  };
  const std::vector<Case> cases{
      {"mods/sodium.jar", std::filesystem::path("mods") / "sodium.jar"},
      {"config/my mod/öptions.txt", std::filesystem::path("config") / "my mod" / qm::platform::utf8_path("öptions.txt")},
      {"options.txt", std::filesystem::path("options.txt")},
      {"..foo/a..b", std::filesystem::path("..foo") / "a..b"},
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"mods/", std::nullopt},
      {"mods//a.jar", std::nullopt},
      {"./a.jar", std::nullopt},
      {"mods/./a.jar", std::nullopt},
      {"../a.jar", std::nullopt},
      {"mods/../../a.jar", std::nullopt},
      {"..", std::nullopt},
      {"mods\\a.jar", std::nullopt},
      {"C:a.jar", std::nullopt},
      {"mods/a:b", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = core::safe_relative_path(c.path);
    if (c.relative) {
      ASSERT_TRUE(result) << c.path << ": " << result.error().message();
      EXPECT_EQ(*result, *c.relative);
      EXPECT_TRUE(result->is_relative());
    } else {
      ASSERT_FALSE(result) << c.path;
      EXPECT_TRUE(result.error().is<core::err::ManifestRejected>());
      EXPECT_EQ(result.error().message(), "modpack manifest rejected: unsafe path: " + c.path);
    }
  }
}

// Windows opens a device for such a name, or writes the file under a shorter one, whatever the
// system the manifest is verified on.
TEST(SafeRelativePath, RefusesNamesThatWindowsWouldNotWriteAsNamed) {
  using namespace std::string_literals;
  const std::vector<std::string> refused{
      "CON", "mods/NUL", "aux.jar", "COM1.txt", "a.jar.", "a.jar ", "mods/a.jar\0.txt"s,
      "con", "Prn.tar.gz", "mods/LPT9/x.jar", "mods/com0.jar", "lPt0", "CON .jar", "nul.", "config/Aux",
      "mods/COM\u00B9.jar", "LPT\u00B2", "com\u00B3.txt", "mods./a.jar", "mods /a.jar",
      "a<b.jar", "a>b.jar", "a\"b.jar", "a|b.jar", "a?.jar", "a*.jar", "a\tb.jar", "a\x1f.jar",
  };
  for (const std::string& path : refused) {
    const auto result = core::safe_relative_path(path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().message(), "modpack manifest rejected: unsafe path: " + path);
  }
  // Names that only begin like a device, or number one Windows does not reserve, are plain names.
  const std::vector<std::string> kept{
      "mods/CONSOLE.jar", "mods/nul-mod.jar", "auxiliary/a.jar", "mods/COM10.jar", "mods/COM.jar",
      "mods/LPTX.jar",    "mods/COM\u2074.jar", "mods/.jar",     "mods/a.b.c.jar", " lead.jar",
  };
  for (const std::string& path : kept) {
    const auto result = core::safe_relative_path(path);
    EXPECT_TRUE(result) << path << ": " << (result ? "" : result.error().message());
  }
}

TEST(ServerHost, IsLowerCaseLabelsOfTheirAllowedLengths) {
  const std::string label63(63, 'a');
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  ASSERT_EQ(host253.size(), 253u);
  struct Case {
    std::string host;
    bool valid;
  };
  const std::vector<Case> cases{
      {"play.quillmarsh.net", true}, {"localhost", true},          {"a-b.c1", true},
      {"10.0.0.1", true},            {label63 + ".net", true},     {host253, true},
      {host253 + "b", false},        {std::string(64, 'a') + ".net", false},
      {"", false},                   {".", false},                 {"play..net", false},
      {"play.net.", false},          {".play.net", false},         {"Play.net", false},
      {"-play.net", false},          {"play-.net", false},         {"play_1.net", false},
      {"play.net:25565", false},     {"plây.net", false},
  };
  for (const Case& c : cases) EXPECT_EQ(core::is_valid_server_host(c.host), c.valid) << c.host;
}

TEST(FileUrl, IsHttpsOrPlainHttpToThisMachineOnly) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases{
      {"https://cdn.example.net/a.jar", true},
      {"https://", true},
      {"http://localhost", true},
      {"http://localhost/a.jar", true},
      {"http://localhost:8080/files/a.jar", true},
      {"http://127.0.0.1:41234/a.jar", true},
      {"http://127.0.0.1/a.jar", true},
      {"http://localhost.example.net/x.jar", false},
      {"http://127.0.0.1.example.net/x.jar", false},
      {"http://localhostile/x.jar", false},
      {"http://127.0.0.10/x.jar", false},
      {"http://cdn.example.net/a.jar", false},
      {"HTTPS://cdn.example.net/a.jar", false},
      {"http://LOCALHOST/a.jar", false},
      {"ftp://localhost/a.jar", false},
      {"", false},
      // The host is what follows any user information, and an address with some is refused.
      {"http://localhost:1@127.0.0.2:41234/f/a.jar", false},
      {"http://127.0.0.1:1@127.0.0.2/f/a.jar", false},
      {"http://localhost@cdn.example.net/a.jar", false},
      {"http://127.0.0.1@localhost/a.jar", false},
      {"https://user:secret@cdn.example.net/a.jar", false},
      {"https://cdn.example.net@other.example.net/a.jar", false},
      {"http://localhost:8080/a.jar?from=x@y", true},
  };
  for (const Case& c : cases) EXPECT_EQ(core::is_allowed_file_url(c.url), c.allowed) << c.url;
}

TEST(Sha256Text, IsSixtyFourHexDigitsOfEitherCase) {
  const std::string lower(64, 'a');
  struct Case {
    std::string digest;
    bool valid;
  };
  const std::vector<Case> cases{
      {lower, true},
      {"0123456789abcdefABCDEF0123456789abcdef0123456789ABCDEF0123456789", true},
      {std::string(63, 'a'), false},
      {std::string(65, 'a'), false},
      {std::string(63, 'a') + "g", false},
      {std::string(63, 'a') + " ", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(core::is_sha256_hex(c.digest), c.valid) << c.digest;
}

TEST(LoaderFromManifest, MapsTheFiveKindsExactlyAndNeedsAVersionBesideVanilla) {
  struct Case {
    core::ManifestLoader loader;
    std::optional<core::Loader> mapped;
    std::string error;  // the message when not mapped
  };
  const std::vector<Case> cases{
      {{"vanilla", std::nullopt}, core::loader::Vanilla{}, ""},
      {{"vanilla", "1.0"}, core::loader::Vanilla{}, ""},
      {{"fabric", "0.16.9"}, core::loader::Fabric{"0.16.9"}, ""},
      {{"quilt", "0.27.1"}, core::loader::Quilt{"0.27.1"}, ""},
      {{"neoforge", " 21.1.77 "}, core::loader::NeoForge{" 21.1.77 "}, ""},
      {{"forge", "47.3.0"}, core::loader::Forge{"47.3.0"}, ""},
      {{"fabric", std::nullopt}, std::nullopt, "modpack manifest rejected: loader version missing"},
      {{"forge", ""}, std::nullopt, "modpack manifest rejected: loader version missing"},
      {{"quilt", " \t\u3000"}, std::nullopt, "modpack manifest rejected: loader version missing"},
      {{"neoForge", "21.1.77"}, std::nullopt, "unsupported loader: neoForge"},
      {{"NeoForge", "21.1.77"}, std::nullopt, "unsupported loader: NeoForge"},
      {{"Fabric", "0.16.9"}, std::nullopt, "unsupported loader: Fabric"},
      {{"liteloader", std::nullopt}, std::nullopt, "unsupported loader: liteloader"},
  };
  for (const Case& c : cases) {
    const auto result = core::loader_from_manifest(c.loader);
    if (c.mapped) {
      ASSERT_TRUE(result) << c.loader.kind << ": " << result.error().message();
      EXPECT_EQ(*result, *c.mapped) << c.loader.kind;
    } else {
      ASSERT_FALSE(result) << c.loader.kind;
      EXPECT_EQ(result.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace qm::test
