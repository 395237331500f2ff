// Every real service document reads into a held value and writes back to text that reads equal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json/json.hpp"
#include "tests/json/failure.hpp"

namespace qm::json::testing {
namespace {

// Reads the .json files found under QM_REAL_FIXTURES as raw bytes, parses them into held values,
// and requires both the compact and the pretty text of such a value to read back equal to it.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(RealDocuments, ReadAndWriteBackToAnEqualValue) {
  int documents = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QM_REAL_FIXTURES)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++documents;
    SCOPED_TRACE(entry.path().string());
    auto value = read_value(file_text(entry.path()));
    ASSERT_TRUE(value) << failure(value);
    for (Style style : {Style::compact, Style::pretty}) {
      auto again = read_value(to_text(*value, style));
      ASSERT_TRUE(again) << failure(again);
      EXPECT_EQ(*again, *value);
    }
  }
  // A walk that found no documents would pass every check above, so the count has to reach a
  // minimum.
  EXPECT_GE(documents, 19);
}

}  // namespace
}  // namespace qm::json::testing
