/*
 * Checks how a platform turns into a query address for the Java download service, and how the
 * service's reply turns into at most one package. The text builders nest: `package` goes into
 * `release`, releases go into `reply`, and `picked_name` runs the picker on the result and reduces
 * it to a name or nothing. Made-up replies cover the choice and the malformed input. A stored real
 * reply is first read as records and then rewrapped into the shape the picker takes, so no test
 * here sends a request.
 */
#include "core/java/adoptium.hpp"

#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

using core::AdoptiumBinary;
using core::AdoptiumPackage;
using platform::Platform;
using ::testing::HasSubstr;

TEST(AdoptiumQuery, NamesThePlatformAsAdoptiumDoes) {
  const core::JavaServices services{"http://127.0.0.1:8080"};
  const std::string latest = "http://127.0.0.1:8080/v3/assets/latest/";
  struct Case {
    Platform platform;
    std::uint32_t major;
    std::string url;
  };
  // The service has its own names: osx becomes mac, arm64 becomes aarch64 and x86_64 becomes x64,
  // while x86 stays as it is. A system or processor without a counterpart falls back to linux and
  // x64, as the freebsd and riscv64 row shows.
  const std::vector<Case> cases = {
      {platform::windows_x86_64(), 17,
       latest + "17/hotspot?os=windows&architecture=x64&image_type=jre&vendor=eclipse"},
      {platform::linux_x86_64(), 17,
       latest + "17/hotspot?os=linux&architecture=x64&image_type=jre&vendor=eclipse"},
      {{"osx", "arm64", {}},
       21,
       latest + "21/hotspot?os=mac&architecture=aarch64&image_type=jre&vendor=eclipse"},
      {{"linux", "x86", {}},
       8,
       latest + "8/hotspot?os=linux&architecture=x86&image_type=jre&vendor=eclipse"},
      {{"freebsd", "riscv64", {}},
       25,
       latest + "25/hotspot?os=linux&architecture=x64&image_type=jre&vendor=eclipse"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::adoptium_query_url(services, c.platform, c.major), c.url) << c.platform.os;
  }
}

TEST(AdoptiumQuery, DefaultsToThePublicService) {
  EXPECT_EQ(core::default_java_services().adoptium_base, "https://api.adoptium.net");
}

// `package` is inserted as raw JSON, so a test can pass a record, "null" or a wrong type such as
// "[]". An empty string leaves the field out altogether, which makes a missing package different
// from a null one. Doubled braces in the format stand for single ones in the output.
std::string release(std::string_view os, std::string_view arch, std::string_view image,
                    std::string_view package) {
  return fmt::format(
      R"({{"binary":{{"os":"{}","architecture":"{}","image_type":"{}"{}}},"vendor":"eclipse"}})",
      os, arch, image, package.empty() ? "" : fmt::format(R"(,"package":{})", package));
}

// The checksum "ab" and size 7 are the same for each package, so tests can tell packages apart by
// name and link only.
std::string package(std::string_view name) {
  return fmt::format(R"({{"name":"{}","link":"https://x/{}","checksum":"ab","size":7}})", name,
                     name);
}

// An empty list gives "[]", a well-formed reply without any build.
std::string reply(const std::vector<std::string>& releases) {
  return "[" + fmt::format("{}", fmt::join(releases, ",")) + "]";
}

// The picker's result has two layers: the outer one fails when the reply cannot be read, the inner
// one is empty when no build fits. The expectation records an outer failure before nothing is
// returned, so a parse error cannot pass for a row that expects no package.
std::optional<std::string> picked_name(const std::string& body, const Platform& platform) {
  auto picked = core::pick_adoptium_package(body, platform);
  EXPECT_TRUE(picked.has_value()) << picked.error().message();
  if (!picked || !*picked) return std::nullopt;
  return (*picked)->name;
}

TEST(PickAdoptiumPackage, TakesTheFirstJreArchiveForThePlatformInReplyOrder) {
  const auto windows = platform::windows_x86_64();
  struct Case {
    const char* name;
    std::vector<std::string> releases;
    std::optional<std::string> picked;
  };
  // Each row is a reply for Windows on x64. A build has to match in system, processor and image
  // type, and its package name has to end in .zip or .tar.gz; the first one that does wins, and a
  // .tar.gz is accepted for Windows too. Letter case counts everywhere, including the ending, so
  // "d.ZIP" is passed over.
  const std::vector<Case> cases = {
      {"installer package passed over",
       {release("windows", "x64", "jre", package("jre.msi")),
        release("windows", "x64", "jre", package("jre.zip"))},
       "jre.zip"},
      {"null and missing package passed over",
       {release("windows", "x64", "jre", "null"), release("windows", "x64", "jre", ""),
        release("windows", "x64", "jre", package("jre.tar.gz"))},
       "jre.tar.gz"},
      {"reply order decides",
       {release("windows", "x64", "jre", package("first.zip")),
        release("windows", "x64", "jre", package("second.zip"))},
       "first.zip"},
      {"only jdk builds", {release("windows", "x64", "jdk", package("jdk.zip"))}, std::nullopt},
      {"names compared with case",
       {release("Windows", "x64", "jre", package("a.zip")),
        release("windows", "X64", "jre", package("b.zip")),
        release("windows", "x64", "JRE", package("c.zip")),
        release("windows", "x64", "jre", package("d.ZIP"))},
       std::nullopt},
      {"other platforms passed over",
       {release("linux", "x64", "jre", package("l.tar.gz")),
        release("windows", "aarch64", "jre", package("w.zip"))},
       std::nullopt},
      {"empty reply", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picked_name(reply(c.releases), windows), c.picked) << c.name;
  }
}

TEST(PickAdoptiumPackage, KeepsThePackageRecordWhole) {
  const auto body = reply({release("linux", "x64", "jre", package("jre.tar.gz"))});
  const auto picked = core::pick_adoptium_package(body, platform::linux_x86_64());
  // Both layers are checked before the double dereference below, which needs a value in each of
  // them.
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  EXPECT_EQ(**picked, (AdoptiumPackage{"jre.tar.gz", "https://x/jre.tar.gz", "ab", 7}));
}

TEST(PickAdoptiumPackage, MalformedRepliesAreJson) {
  struct Case {
    std::string body;
    std::string says;
  };
  // The rows go inwards from the outer list to the fields of the package. A size given as the
  // string "7" is refused and not converted, and an empty array in place of the package lacks the
  // four elements it needs. An empty body is an error as well, unlike the empty list "[]", which
  // simply offers no build.
  const std::vector<Case> cases = {
      {R"({"binary":{}})", "invalid type: map, expected a sequence"},
      {R"([{"vendor":"eclipse"}])", "missing field `binary`"},
      {R"([{"binary":{"os":"linux","architecture":"x64"}}])", "missing field `image_type`"},
      {R"([{"binary":"jre"}])", "expected struct Binary"},
      {"[" +
           release("linux", "x64", "jre",
                   R"({"name":"a.zip","link":"l","checksum":"c","size":"7"})") +
           "]",
       "invalid type: string \"7\", expected u64"},
      {"[" + release("linux", "x64", "jre", "[]") + "]", "expected struct Package with 4 elements"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    const auto picked = core::pick_adoptium_package(c.body, platform::linux_x86_64());
    ASSERT_FALSE(picked.has_value()) << c.body;
    ASSERT_TRUE(picked.error().is<core::err::Json>()) << picked.error().message();
    // Only the telling part of the message is compared, so the rows need not spell out the
    // position that a parser message may carry.
    EXPECT_THAT(picked.error().message(), HasSubstr(c.says));
    EXPECT_TRUE(picked.error().message().starts_with("invalid JSON: ")) << picked.error().message();
  }
}

// The feature-release endpoint lists several builds per release under "binaries"; each is the
// same Binary record as in the assets/latest reply.
struct FeatureRelease {
  std::vector<AdoptiumBinary> binaries;
};
// json::read takes the layout of FeatureRelease from this overload, selected by the type inside
// the Tag.
constexpr auto describe(json::Tag<FeatureRelease>) {
  return json::record<FeatureRelease>("FeatureRelease",
                                      json::required("binaries", &FeatureRelease::binaries));
}

// QM_REAL_FIXTURES has to expand to a string naming the folder of stored replies.
const std::string real_reply_path =
    std::string(QM_REAL_FIXTURES) + "/adoptium/feature_releases-25.json";

TEST(AdoptiumRealReply, BinariesReadAsBinaryRecords) {
  const auto releases = json::read<std::vector<FeatureRelease>>(read_file(real_reply_path));
  ASSERT_TRUE(releases.has_value()) << releases.error().to_string();
  // The counts are asserted first because front() and the index 4 below depend on them. They
  // belong to this stored reply, so replacing the fixture means adjusting them together with the
  // names and sizes.
  ASSERT_EQ(releases->size(), 6u);
  const auto& first = releases->front().binaries;
  ASSERT_EQ(first.size(), 7u);
  const AdoptiumBinary& linux = first[4];
  EXPECT_EQ(linux.os, "linux");
  EXPECT_EQ(linux.architecture, "x64");
  EXPECT_EQ(linux.image_type, "jre");
  ASSERT_TRUE(linux.package.has_value());
  EXPECT_EQ(linux.package->name, "OpenJDK25U-jre_x64_linux_hotspot_25.0.4.1_1.tar.gz");
  EXPECT_EQ(linux.package->size, 61718288u);
  // A SHA-256 digest has 32 bytes, written as 64 hex digits.
  EXPECT_EQ(linux.package->checksum.size(), 64u);
  EXPECT_TRUE(linux.package->link.ends_with("/OpenJDK25U-jre_x64_linux_hotspot_25.0.4.1_1.tar.gz"));
}

// The real builds, each wrapped as {"binary": ...} in the shape of the assets/latest reply.
std::string real_builds_as_latest_reply() {
  const auto document = json::read_value(read_file(real_reply_path), json::KeyOrder::document);
  EXPECT_TRUE(document.has_value());
  json::Array releases;
  for (const auto& release : *document->get<json::Array>()) {
    for (const auto& binary : *release.get<json::Object>()->find("binaries")->get<json::Array>()) {
      json::Object wrapped(json::KeyOrder::document);
      // The build is copied unchanged, including fields the picker does not read, so the picker
      // meets the real data and not a reduced form of it.
      wrapped.insert("binary", binary);
      releases.emplace_back(std::move(wrapped));
    }
  }
  return json::to_text(json::Value(std::move(releases)));
}

TEST(AdoptiumRealReply, PicksTheArchiveOfEachPlatform) {
  const std::string body = real_builds_as_latest_reply();
  struct Case {
    Platform platform;
    std::optional<std::string> picked;
  };
  // All six releases are in one reply, so a platform can have several fitting builds, and the
  // expected names come from the release that stands first. No build fits 32-bit Windows, which
  // gives an empty result and not an error.
  const std::vector<Case> cases = {
      {platform::windows_x86_64(), "OpenJDK25U-jre_x64_windows_hotspot_25.0.4.1_1.zip"},
      // alpine-linux comes first in the reply and is another os
      {platform::linux_x86_64(), "OpenJDK25U-jre_x64_linux_hotspot_25.0.4.1_1.tar.gz"},
      {{"linux", "arm64", {}}, "OpenJDK25U-jre_aarch64_linux_hotspot_25.0.4.1_1.tar.gz"},
      // the mac build also offers a .pkg installer, which is not its package
      {{"osx", "x86_64", {}}, "OpenJDK25U-jre_x64_mac_hotspot_25.0.4.1_1.tar.gz"},
      {{"windows", "x86", {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picked_name(body, c.platform), c.picked) << platform::platform_text(c.platform);
  }
}

}  // namespace
}  // namespace qm::test
