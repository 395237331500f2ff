#include <gtest/gtest.h>

#include <string>

#include "core/paths.hpp"
#include "core/instances/instance_name.hpp"
#include "core/text/lower_case.hpp"

namespace {

using namespace qm::core;

TEST(InstanceId, AcceptsOnlyLowerCaseLettersDigitsAndDashesUpTo64) {
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"my-pack", true},
      {"a", true},
      {"-", true},
      {"vanilla", false},  // the shared folder of plain play is no instance
      {"vanilla-2", true},
      {"vanillas", true},
      {std::string(64, 'z'), true},
      {std::string(65, 'z'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"My-Pack", false},
      {"my pack", false},
      {"my_pack", false},
      {"a/b", false},
      {"a\\b", false},
      {"c:", false},
      {"pack\xc3\xa9", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_instance_id(c.id), c.valid) << c.id;
}

TEST(InstanceId, RefusalNamesTheIdAsGiven) {
  const auto refused = check_instance_id("../Up");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid setting: bad instance id: ../Up");
  EXPECT_TRUE(check_instance_id("ok-1"));
}

TEST(InstanceId, CheckedFolderIsBelowTheInstancesFolder) {
  const std::filesystem::path data = "/data";
  EXPECT_EQ(instance_dir(data, "my-pack").value(), data / "instances" / "my-pack");
  EXPECT_FALSE(instance_dir(data, ".."));
}

TEST(InstanceName, IsTrimmedAndCountedInCharacters) {
  const struct {
    std::string given;
    std::string kept;
  } accepted[] = {
      {"  Survival  ", "Survival"},
      {"\t\u3000Сборка\u00a0\n", "Сборка"},  // Unicode white space at both ends
      {"a", "a"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {"  " + std::string(40, 'x') + "  ", std::string(40, 'x')},
  };
  for (const auto& c : accepted) {
    const auto name = validate_instance_name(c.given);
    ASSERT_TRUE(name) << c.given;
    EXPECT_EQ(*name, c.kept);
  }

  // 40 Cyrillic letters are 80 bytes, still 40 characters.
  std::string cyrillic;
  for (int i = 0; i < 40; ++i) cyrillic += "ж";
  EXPECT_TRUE(validate_instance_name(cyrillic));
  EXPECT_FALSE(validate_instance_name(cyrillic + "ж"));

  for (const std::string& refused : {std::string(), std::string("   "), std::string("\u2003"), std::string(41, 'x')}) {
    const auto name = validate_instance_name(refused);
    ASSERT_FALSE(name) << refused;
    EXPECT_EQ(name.error().message(), "invalid setting: instance name must be 1\u201340 characters");
  }
}

TEST(InstanceIdFromName, IsALowerCaseSlugOfAsciiLettersAndDigits) {
  const struct {
    std::string name;
    std::string id;
  } cases[] = {
      {"My Pack", "my-pack"},
      {"Survival 1.20!", "survival-1-20"},
      {"--Hello__World--", "hello-world"},
      {"a  &  b", "a-b"},
      {"Сборка 2", "2"},
      {"Сборка", "instance"},
      {"!!!", "instance"},
      {"\u212Aey", "key"},                 // the Kelvin sign lower-cases to an ASCII k
      {"\u0130stanbul", "i-stanbul"},      // "İ" lower-cases to "i" and a combining dot
      {"Caf\u00c9 Mods", "caf-mods"},
      {std::string(60, 'A'), std::string(48, 'a')},
      // Cut after the trailing dashes are gone, so a cut can end on the dash of a gap.
      {std::string(47, 'a') + " b", std::string(47, 'a') + "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(instance_id_from_name(c.name), c.id) << c.name;
}

TEST(UnicodeLower, MapsCapitalsOfEveryScriptAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string lower;
  } cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"\u00c0\u00de\u00d7", "\u00e0\u00fe\u00d7"},        // Latin-1, the multiplication sign stays
      {"\u0100\u0101\u0178", "\u0101\u0101\u00ff"},        // Latin Extended-A, Ÿ outside its block
      {"\u0391\u03a9\u03a3", "\u03b1\u03c9\u03c3"},        // Greek
      {"\u0401\u0416\u042f\u0460", "\u0451\u0436\u044f\u0461"},  // Cyrillic, Ё and a historic letter
      {"\u1e9e", "\u00df"},                                 // capital sharp s
      {"\uff21", "\uff41"},                                 // fullwidth
      {"\U00010400", "\U00010428"},                         // Deseret, four bytes
      {"\u0130", "i\u0307"},
      {"\u212a\u2126", "k\u03c9"},                          // Kelvin and ohm signs
      {"\xff" "A\xc3", "\xff" "a\xc3"},                     // malformed bytes kept as they are
  };
  for (const auto& c : cases) EXPECT_EQ(qm::text::unicode_lower(c.text), c.lower) << c.text;
}

}  // namespace
