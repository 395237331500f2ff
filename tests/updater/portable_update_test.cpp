/*
 * Checks how portable_update turns an update that describes the installer into one that describes
 * the portable build, using the "files" list of the manifest. update_with wraps manifest text in
 * an otherwise fixed update, and answer reduces the result to one string that a table of cases can
 * compare. The other two tests call portable_update directly, because they look at the fields that
 * are carried over and at the size.
 */
#include <gtest/gtest.h>

#include "core/json/value.hpp"
#include "desktop/updater/portable.hpp"

using qm::desktop::AvailableUpdate;
using qm::desktop::portable_update;

namespace {

// The address and signature set here differ from those of the portable entries below, so a result
// that merely kept the installer's would not pass. Manifest text that does not parse fails the
// test with that text, and a default value takes its place so that the rest can still run.
AvailableUpdate update_with(std::string_view manifest) {
  auto value = qm::json::read_value(manifest);
  EXPECT_TRUE(value.has_value()) << manifest;
  return AvailableUpdate{.version = "0.2.0",
                         .current_version = "0.1.43",
                         .notes = "notes",
                         .published = std::nullopt,
                         .download_url = "https://downloads.example/setup.exe",
                         .signature = "installer-sig",
                         .size = std::nullopt,
                         .manifest = value.value_or(qm::json::Value()),
                         .session = nullptr};
}

// "url|signature" of the answer, or "none".
std::string answer(std::string_view manifest) {
  const auto portable = portable_update(update_with(manifest));
  return portable ? portable->download_url + "|" + portable->signature : "none";
}

TEST(PortableUpdate, TheFirstPortableWindowsEntryDecides) {
  struct Case {
    std::string name;
    std::string manifest;
    std::string expected;
  };
  const std::string good =
      R"({"kind":"portable","platform":"windows","url":"https://d.example/p.exe","signature":"sig"})";
  // Kind and platform select the entry and are compared with their letter case. The first match is
  // final: if its address or signature is unusable, a later good entry does not replace it. The
  // signature is judged after trimming, so " sig\n" becomes "sig" while " \n " counts as empty.
  const Case cases[] = {
      {"no files", R"({"version":"0.2.0"})", "none"},
      {"files not a list", R"({"files":{"kind":"portable"}})", "none"},
      {"manifest not an object", "[" + good + "]", "none"},
      {"empty list", R"({"files":[]})", "none"},
      {"the one entry", R"({"files":[)" + good + "]}", "https://d.example/p.exe|sig"},
      {"after another kind",
       R"({"files":[{"kind":"installer","platform":"windows","url":"https://d.example/i.exe","signature":"i"},)" +
           good + "]}",
       "https://d.example/p.exe|sig"},
      {"after another platform",
       R"({"files":[{"kind":"portable","platform":"linux","url":"https://d.example/l","signature":"l"},)" + good +
           "]}",
       "https://d.example/p.exe|sig"},
      {"kind in other letter case",
       R"({"files":[{"kind":"Portable","platform":"windows","url":"https://d.example/P.exe","signature":"s"}]})",
       "none"},
      {"platform in other letter case",
       R"({"files":[{"kind":"portable","platform":"Windows","url":"https://d.example/P.exe","signature":"s"}]})",
       "none"},
      {"after elements that are no entries",
       R"({"files":[1,"portable",null,{"platform":"windows"},{"kind":7,"platform":"windows"},)" + good + "]}",
       "https://d.example/p.exe|sig"},
      {"signature trimmed",
       R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe","signature":" sig\n"}]})",
       "https://d.example/p.exe|sig"},
      {"plain http first",
       R"({"files":[{"kind":"portable","platform":"windows","url":"http://d.example/p.exe","signature":"s"},)" +
           good + "]}",
       "none"},
      {"empty signature first",
       R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe","signature":""},)" +
           good + "]}",
       "none"},
      {"blank signature first",
       R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe","signature":" \n "},)" +
           good + "]}",
       "none"},
      {"unparsable url first",
       R"({"files":[{"kind":"portable","platform":"windows","url":"p.exe","signature":"s"},)" + good + "]}",
       "none"},
      {"url not text", R"({"files":[{"kind":"portable","platform":"windows","url":5,"signature":"s"}]})", "none"},
      {"no signature", R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe"}]})",
       "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.manifest), c.expected) << c.name;
}

TEST(PortableUpdate, KeepsEverythingElseOfTheUpdate) {
  const auto update = update_with(
      R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe","signature":"sig"}]})");
  const auto portable = portable_update(update);
  // Stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(portable.has_value());
  EXPECT_EQ(portable->version, update.version);
  EXPECT_EQ(portable->current_version, update.current_version);
  EXPECT_EQ(portable->notes, update.notes);
  EXPECT_EQ(portable->manifest, update.manifest);
  EXPECT_EQ(update.download_url, "https://downloads.example/setup.exe") << "the update itself is not changed";
}

TEST(PortableUpdate, TheEntrysSizeReplacesTheInstallersAndMustBeAWholeNumber) {
  struct Case {
    std::string size;  // the entry's "size" value as JSON text, empty for none
    // The outer optional says whether there is a portable update, the inner one is that update's
    // size. An empty inner value therefore means an update of unknown size, not a refused one.
    std::optional<std::optional<std::uint64_t>> expected;  // none: no portable update
  };
  // A missing size and a JSON null both mean unknown, and 0 is a size like others. A quoted
  // number, a negative one and a fraction make the whole entry unusable.
  const Case cases[] = {
      {"", std::optional<std::uint64_t>()},
      {"7340032", std::optional<std::uint64_t>(7'340'032)},
      {"0", std::optional<std::uint64_t>(0)},
      {"\"7340032\"", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"null", std::optional<std::uint64_t>()},
  };
  for (const auto& c : cases) {
    // The text goes in unquoted, so the case itself decides the JSON type: 7340032 becomes a
    // number and "7340032" with its quotes a string.
    const std::string size = c.size.empty() ? "" : R"(,"size":)" + c.size;
    auto update = update_with(R"({"files":[{"kind":"portable","platform":"windows","url":"https://d.example/p.exe",)"
                              R"("signature":"sig")" + size + "}]}");
    // With a value already set, the cases without a size show that it is cleared: they expect an
    // empty size, not 999.
    update.size = 999;  // the installer's
    const auto portable = portable_update(update);
    // Once both sides agree, a portable update implies that c.expected holds a value, which the
    // dereference below relies on.
    ASSERT_EQ(portable.has_value(), c.expected.has_value()) << c.size;
    if (portable) {
      EXPECT_EQ(portable->size, *c.expected) << c.size;
    }
  }
}

}  // namespace
