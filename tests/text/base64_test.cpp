// The strict base64 reader behind signatures and pinned keys: exactly one spelling per byte string.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text/base64.hpp"

namespace qm::test {
namespace {

struct Case {
  std::string text;
  std::optional<std::string> bytes;  // none: refused
};

TEST(StrictBase64, AcceptsOnlyTheCanonicalForm) {
  const std::vector<Case> cases{
      {"", std::string()},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"AA==", std::string(1, '\0')},
      {"Zh==", std::nullopt},       // leftover bits in the last character
      {"Zm9=", std::nullopt},       // leftover bits with one "="
      {"Zg", std::nullopt},         // padding left off
      {"Zg=", std::nullopt},
      {"Zg===", std::nullopt},
      {"Z===", std::nullopt},
      {"====", std::nullopt},
      {"=Zg=", std::nullopt},
      {"Zg==Zg==", std::nullopt},   // padding inside
      {"Zm 9v", std::nullopt},
      {"Zm9v\n", std::nullopt},     // callers trim; the decoder does not
      {"Zm-v", std::nullopt},       // the URL-safe alphabet
      {"Zm_v", std::nullopt},
      {"Zm9\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::decode_base64_strict(c.text), c.bytes) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace qm::test
