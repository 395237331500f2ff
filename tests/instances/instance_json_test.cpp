/*
 * Fixes the JSON form of an instance, both as the compact reply and as the indented file, and the
 * rules for reading it back. Two sample instances, one with every optional field set and one with
 * none, feed the writing tests and the round trips. Replies and files share their keys and key
 * order and differ in white space. Reading is looser than writing, as optional fields may be
 * absent or null and unknown keys are skipped, yet required fields and number ranges are enforced
 * with exact positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/instances/instance.hpp"

namespace {

using namespace qm;
using core::Instance;

// Every optional field is set, and the quotes in the name force the writer to escape.
Instance played_modpack_instance() {
  return Instance{.id = "skyblock-2",
                  .name = "Skyblock \"2\"",
                  .version = "1.20.1",
                  .loader = core::loader::Forge{"47.3.0"},
                  .memory_mb = 6144,
                  .created_at = 1700000000,
                  .last_played = 1700003600,
                  .play_time_secs = 5400,
                  .modpack = core::ModpackRef{"skyblock", "2.1.0"}};
}

// The loader is left at its default, which the reply below shows to be vanilla, and the play time
// starts at zero.
Instance fresh_instance() {
  return Instance{.id = "survival", .name = "Survival", .version = "1.21", .created_at = 1700000000};
}

// Optional fields are not treated alike: unset memory and last-played values are written as null,
// while an unset modpack has no key at all.
TEST(InstanceReply, WritesEveryKeyInOrderWithNullsAndModpackOnlyWhenPresent) {
  EXPECT_EQ(core::instance_reply(fresh_instance()),
            R"({"id":"survival","name":"Survival","version":"1.21","loader":{"kind":"vanilla"},)"
            R"("memoryMb":null,"createdAt":1700000000,"lastPlayed":null,"playTimeSecs":0})");
  EXPECT_EQ(core::instance_reply(played_modpack_instance()),
            R"({"id":"skyblock-2","name":"Skyblock \"2\"","version":"1.20.1",)"
            R"("loader":{"kind":"forge","version":"47.3.0"},"memoryMb":6144,"createdAt":1700000000,)"
            R"("lastPlayed":1700003600,"playTimeSecs":5400,"modpack":{"slug":"skyblock","version":"2.1.0"}})");
}

TEST(InstanceReply, SerializeInstanceWritesTheSameObjectInsideALargerDocument) {
  json::Writer writer;
  writer.begin_array();
  core::serialize_instance(writer, fresh_instance());
  core::serialize_instance(writer, played_modpack_instance());
  writer.end_array();
  // The array must equal the two replies joined by a comma, so the writer places the separator
  // itself and instance_reply adds nothing around the object.
  EXPECT_EQ(writer.take(), "[" + core::instance_reply(fresh_instance()) + "," +
                               core::instance_reply(played_modpack_instance()) + "]");
}

// The text ends at the closing brace, with no newline after it.
TEST(InstanceFile, IsIndentedByTwoSpaces) {
  EXPECT_EQ(core::instance_file_text(played_modpack_instance()),
            "{\n"
            "  \"id\": \"skyblock-2\",\n"
            "  \"name\": \"Skyblock \\\"2\\\"\",\n"
            "  \"version\": \"1.20.1\",\n"
            "  \"loader\": {\n"
            "    \"kind\": \"forge\",\n"
            "    \"version\": \"47.3.0\"\n"
            "  },\n"
            "  \"memoryMb\": 6144,\n"
            "  \"createdAt\": 1700000000,\n"
            "  \"lastPlayed\": 1700003600,\n"
            "  \"playTimeSecs\": 5400,\n"
            "  \"modpack\": {\n"
            "    \"slug\": \"skyblock\",\n"
            "    \"version\": \"2.1.0\"\n"
            "  }\n"
            "}");
}

TEST(InstanceFile, RoundTripsWithAndWithoutTheOptionalFields) {
  Instance memory_only = fresh_instance();
  memory_only.memory_mb = 1024;
  // The play time stays at 5400 while the last-played time is gone, so the two fields must be
  // stored independently of one another.
  Instance modpack_never_played = played_modpack_instance();
  modpack_never_played.last_played.reset();
  for (const Instance& instance : {fresh_instance(), played_modpack_instance(), memory_only, modpack_never_played}) {
    const auto text = core::instance_file_text(instance);
    auto read = json::read<Instance>(text);
    ASSERT_TRUE(read) << text << "\n" << read.error().to_string();
    EXPECT_EQ(*read, instance) << text;
  }
}

// The input covers both ways of having no value: lastPlayed is absent, while memoryMb and modpack
// are null. The unknown key at the end must not make the read fail.
TEST(InstanceFile, AbsentAndNullOptionalsReadAsNone) {
  auto read = json::read<Instance>(
      R"({"id":"a","name":"A","version":"1.21","loader":{"kind":"vanilla"},"createdAt":5,)"
      R"("playTimeSecs":7,"memoryMb":null,"modpack":null,"unknown":true})");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->memory_mb, std::nullopt);
  EXPECT_EQ(read->last_played, std::nullopt);
  EXPECT_EQ(read->modpack, std::nullopt);
  EXPECT_EQ(read->play_time_secs, 7u);
}

// A missing field is reported at the closing brace of the object that lacks it. The first text is
// 66 bytes long, so its column is 66, but the fabric loader closes at column 61, inside the outer
// object. A bad number is reported at its last digit: 4294967296 is one more than a u32 can hold
// and ends at column 115.
TEST(InstanceFile, RefusesMissingFieldsAndValuesOutOfRange) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"id":"a","name":"A","version":"1","createdAt":1,"playTimeSecs":0})",
       "missing field `loader` at line 1 column 66"},
      {R"({"id":"a","name":"A","version":"1","loader":{"kind":"vanilla"},"createdAt":1,"playTimeSecs":0,)"
       R"("memoryMb":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 115"},
      {R"({"id":"a","name":"A","version":"1","loader":{"kind":"fabric"},"createdAt":1,"playTimeSecs":0})",
       "missing field `version` at line 1 column 61"},
      {R"({"id":"a","name":"A","version":"1","loader":{"kind":"vanilla"},"createdAt":1,"playTimeSecs":0,)"
       R"("modpack":{"slug":"x"}})",
       "missing field `version` at line 1 column 116"},
  };
  for (const auto& c : cases) {
    auto read = json::read<Instance>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().to_string(), c.message) << c.text;
  }
}

}  // namespace
