/*
 * Checks how a mod loader is written to and read from JSON as an object whose "kind" selects one
 * of five types. The tag may stand anywhere in the object, so fields met before it have to be kept
 * until the type is known. Errors are checked on two routes: reading from text, where the message
 * ends in a line and column, and reading from a value already parsed, where it has no position.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/instances/loader.hpp"

namespace {

using namespace qm;
using core::Loader;

// Gives a fixed text when the read succeeds, so that an input accepted by mistake shows up as a
// plain mismatch instead of an access to a missing error.
std::string failure(std::string_view text) {
  auto loader = json::read<Loader>(text);
  return loader ? std::string("<no failure>") : loader.error().to_string();
}

// Each text is also read back and compared with the loader it came from, so writer and reader
// cannot drift apart.
TEST(LoaderJson, WritesTheKindFirstAndAVersionForAllButVanilla) {
  const struct {
    Loader loader;
    std::string json;
  } cases[] = {
      {core::loader::Vanilla{}, R"({"kind":"vanilla"})"},
      {core::loader::Fabric{"0.15.11"}, R"({"kind":"fabric","version":"0.15.11"})"},
      {core::loader::Quilt{"0.26.0"}, R"({"kind":"quilt","version":"0.26.0"})"},
      {core::loader::NeoForge{"21.1.77"}, R"({"kind":"neoForge","version":"21.1.77"})"},
      {core::loader::Forge{"1.20.1-47.3.0"}, R"({"kind":"forge","version":"1.20.1-47.3.0"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_json(c.loader), c.json);
    auto read = json::read<Loader>(c.json);
    ASSERT_TRUE(read) << c.json << ": " << read.error().to_string();
    EXPECT_EQ(*read, c.loader);
  }
}

TEST(LoaderJson, ReadsTheTagWhereverItStandsAndSkipsOtherKeys) {
  // The version and an unrelated nested array both come before the tag. The version must still
  // reach the Fabric value, and the array must be skipped whole.
  EXPECT_EQ(json::read<Loader>(R"({"version":"0.15","extra":[1,{"a":2}],"kind":"fabric"})").value(),
            Loader(core::loader::Fabric{"0.15"}));
  // Vanilla has no fields, so even a version beside it is ignored.
  EXPECT_EQ(json::read<Loader>(R"({"kind":"vanilla","version":"1"})").value(), Loader(core::loader::Vanilla{}));
}

TEST(LoaderJson, RefusesWhatIsNotOneOfTheFiveKinds) {
  // The columns show when a fault is noticed. A bad or repeated tag is reported on the spot: the
  // second "kind" key ends at column 22. Faults in the other fields surface only at the closing
  // brace, once the type is known, so the repeated version is reported at 44 and the number 47 at
  // 29. Kinds are case-sensitive, which is why "neoforge" is refused although "neoForge" exists.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"kind":"neoforge","version":"1"})",
       "unknown variant `neoforge`, expected one of `vanilla`, `fabric`, `quilt`, `neoForge`, `forge` "
       "at line 1 column 18"},
      {R"({"kind":"liteloader"})",
       "unknown variant `liteloader`, expected one of `vanilla`, `fabric`, `quilt`, `neoForge`, `forge` "
       "at line 1 column 20"},
      {R"({"kind":"fabric"})", "missing field `version` at line 1 column 17"},
      {R"({"version":"1"})", "missing field `kind` at line 1 column 15"},
      {R"({})", "missing field `kind` at line 1 column 2"},
      {R"({"kind":"forge","kind":"forge","version":"1"})", "duplicate field `kind` at line 1 column 22"},
      {R"({"kind":"forge","version":"1","version":"2"})", "duplicate field `version` at line 1 column 44"},
      {R"({"kind":"forge","version":47})",
       "invalid type: integer `47`, expected a string at line 1 column 29"},
      {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {R"("fabric")",
       "invalid type: string \"fabric\", expected internally tagged enum Loader at line 1 column 8"},
      {R"(null)", "invalid type: null, expected internally tagged enum Loader at line 1 column 4"},
      {R"({"kind":"fabric","version":"1")", "EOF while parsing an object at line 1 column 30"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;
}

TEST(LoaderJson, HeldValuesGiveTheSameMessagesWithoutPositions) {
  // An empty message marks the one text that must be read successfully.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"kind":"forge","version":"47.3.0"})", ""},
      {R"({"kind":"optifine"})",
       "unknown variant `optifine`, expected one of `vanilla`, `fabric`, `quilt`, `neoForge`, `forge`"},
      {R"({"kind":"quilt"})", "missing field `version`"},
      {R"({"version":"1"})", "missing field `kind`"},
      {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"([1])", "invalid type: sequence, expected internally tagged enum Loader"},
  };
  for (const auto& c : cases) {
    // The texts are all well-formed JSON, so this first parse succeeds and the refusal can only
    // come from turning the held value into a loader.
    const auto held = json::read_value(c.text, json::KeyOrder::document).value();
    auto loader = json::read_from<Loader>(held);
    if (c.message.empty()) {
      EXPECT_EQ(loader.value(), Loader(core::loader::Forge{"47.3.0"}));
    } else {
      ASSERT_FALSE(loader) << c.text;
      EXPECT_EQ(loader.error().to_string(), c.message);
    }
  }
}

}  // namespace
