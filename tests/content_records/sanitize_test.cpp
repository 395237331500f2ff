// The two reductions a slug or version goes through before it becomes a segment of an API path,
// character by character over Unicode scalar values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/client/path_text.hpp"

namespace qm::test {
namespace {

struct Case {
  std::string text;
  std::string segment;  // sanitize_path_segment
  std::string slug;     // sanitize_server_slug
};

TEST(PathSanitizers, KeepOnlyTheirCharactersInOrder) {
  const std::vector<Case> cases{
      {"My Pack!", "MyPack", "yack"},
      {"1.2.0+build.5", "1.2.0+build.5", "120build5"},
      {"1.2/3", "1.23", "123"},
      {"../..", "....", ""},
      {"Survival_1", "Survival_1", "urvival1"},
      {"main-server", "main-server", "main-server"},
      {"Ü", "", ""},
      {"", "", ""},
      {" \t/\\?#%", "", ""},
      {"Émile-ß_𝔸z~", "mile-_z", "mile-z"},
      {"a\u00a0b\u3000c", "abc", "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api::sanitize_path_segment(c.text), c.segment) << c.text;
    EXPECT_EQ(api::sanitize_server_slug(c.text), c.slug) << c.text;
  }
}

}  // namespace
}  // namespace qm::test
