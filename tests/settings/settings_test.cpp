/*
 * Runs the load, store, update and nickname checks against real files in temporary folders and
 * pins both the bytes written and the exact error texts. Tables of cases use a null error for
 * input that must succeed, and the loop below each table picks its branch from that. Loading is
 * lenient about ranges while storing enforces them, so a file can load and still be refused when
 * stored again. A store that passes its checks moves a file that does not read to
 * settings.json.bad; a refused store and an update both leave it in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace fs = std::filesystem;
using qm::core::CoreError;
using qm::core::Settings;
using qm::net::ProxyMode;

namespace {

// The comparison is byte for byte, so key order, the two-space indent and the lack of a final
// newline all count. A changed default has to be changed here too.
constexpr std::string_view default_file =
    "{\n"
    "  \"nickname\": \"\",\n"
    "  \"memoryMb\": 4096,\n"
    "  \"concurrency\": 8,\n"
    "  \"lastVersion\": null,\n"
    "  \"proxyMode\": \"system\",\n"
    "  \"proxyUrl\": \"\"\n"
    "}";

std::string message(const CoreError& e) { return e.message(); }

// A missing file is not an error: it loads as the defaults, with no version chosen yet.
TEST(Settings, MissingFileGivesDefaultsAndStoringThemIsByteExact) {
  qm::test::TempDir dir;
  auto loaded = qm::core::load_settings(dir.path());
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // result that holds a value.
  ASSERT_TRUE(loaded) << message(loaded.error());
  EXPECT_EQ(*loaded, Settings{});
  EXPECT_EQ(loaded->memory_mb, 4096u);
  EXPECT_EQ(loaded->concurrency, 8u);
  EXPECT_FALSE(loaded->last_version);

  // Neither folder exists yet, so the store has to create the whole path before it can write.
  auto data = dir / "nested" / "data";
  ASSERT_TRUE(qm::core::store_settings(data, *loaded));
  EXPECT_EQ(qm::test::read_file(data / "settings.json"), default_file);
  EXPECT_FALSE(fs::exists(data / "settings.json.part"));
}

TEST(Settings, StoredValuesReadBackInKeyOrder) {
  qm::test::TempDir dir;
  // The leading space and the capitals in the proxy address pass the store's check and must come
  // back unchanged: the check does not tidy the value it accepts.
  Settings s{"Steve_01", 2048, 4, "1.20.1", ProxyMode::manual, " HTTP://127.0.0.1:7890"};
  ASSERT_TRUE(qm::core::store_settings(dir.path(), s));
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"),
            "{\n  \"nickname\": \"Steve_01\",\n  \"memoryMb\": 2048,\n  \"concurrency\": 4,\n"
            "  \"lastVersion\": \"1.20.1\",\n  \"proxyMode\": \"manual\",\n"
            "  \"proxyUrl\": \" HTTP://127.0.0.1:7890\"\n}");
  auto back = qm::core::load_settings(dir.path());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

// One text for settings.json and what loading it must give; shared by the plain reading test and
// the byte order mark test.
struct ReadCase {
  const char* file;
  const char* error;  // nullptr: reads
};

// Unknown keys are skipped at any depth, absent keys keep their defaults, and an array fills the
// fields by position. A repeated key, a wrong type or anything after the value is an error.
TEST(Settings, ReadingRules) {
  // Columns count from 1 and point at the last character read. In {"memoryMb": -1} the value fills
  // columns 14 and 15, so the error says 15. In the seven-element array the extra 7 stands at
  // column 30, because there are only six fields to fill. 4294967296 is the first number too large
  // for 32 bits.
  const ReadCase cases[] = {
      {"{}", nullptr},
      {"{\"theme\": {\"deep\": [1, [2, {\"x\": null}]]}}", nullptr},
      {"{\"memoryMb\": 512, \"concurrency\": 0}", nullptr},
      {"{\"lastVersion\": null}", nullptr},
      {"{\"proxyMode\": {\"off\": null}}", nullptr},
      {"[\"Alex\", 2048]", nullptr},
      {"{\"nickname\": \"a\"}\n", nullptr},
      {"", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"null", "invalid JSON: invalid type: null, expected struct Settings at line 1 column 4"},
      {"{} x", "invalid JSON: trailing characters at line 1 column 4"},
      {"{\"proxyMode\": \"Manual\"}",
       "invalid JSON: unknown variant `Manual`, expected one of `system`, `off`, `manual` at line 1 column 22"},
      {"{\"memoryMb\": -1}", "invalid JSON: invalid value: integer `-1`, expected u32 at line 1 column 15"},
      {"{\"memoryMb\": 4294967296}",
       "invalid JSON: invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
      {"{\"memoryMb\": 1.5}", "invalid JSON: invalid type: floating point `1.5`, expected u32 at line 1 column 16"},
      {"{\"memoryMb\": \"4096\"}", "invalid JSON: invalid type: string \"4096\", expected u32 at line 1 column 19"},
      {"{\"nickname\": null}", "invalid JSON: invalid type: null, expected a string at line 1 column 17"},
      {"{\"nickname\": \"a\", \"nickname\": \"b\"}", "invalid JSON: duplicate field `nickname` at line 1 column 28"},
      {"[\"a\", 1, 2, null, \"off\", \"\", 7]", "invalid JSON: trailing characters at line 1 column 30"},
  };
  for (const auto& c : cases) {
    qm::test::TempDir dir;
    qm::test::write_file(dir / "settings.json", c.file);
    auto loaded = qm::core::load_settings(dir.path());
    if (c.error == nullptr) {
      EXPECT_TRUE(loaded) << c.file << ": " << message(loaded.error());
    } else {
      // This has to be fatal, because the next lines call error(), which is only valid on a failed
      // load.
      ASSERT_FALSE(loaded) << c.file;
      EXPECT_TRUE(loaded.error().is<qm::core::err::Json>()) << c.file;
      EXPECT_EQ(message(loaded.error()), c.error) << c.file;
    }
  }
}

// Each text is loaded with and without the mark, and both must give the same settings. Only one
// mark at the very start is tried.
TEST(Settings, ALeadingByteOrderMarkIsSkipped) {
  // The UTF-8 form of U+FEFF, three bytes long.
  const std::string bom = "\xEF\xBB\xBF";
  const ReadCase cases[] = {
      {"{\"nickname\": \"Alex\", \"memoryMb\": 2048}", nullptr},
      {"", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"garbage", "invalid JSON: expected value at line 1 column 1"},
      {"{} x", "invalid JSON: trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    qm::test::TempDir plain;
    qm::test::TempDir marked;
    qm::test::write_file(plain / "settings.json", c.file);
    qm::test::write_file(marked / "settings.json", bom + c.file);
    auto expected = qm::core::load_settings(plain.path());
    auto loaded = qm::core::load_settings(marked.path());
    if (c.error == nullptr) {
      ASSERT_TRUE(loaded) << c.file << ": " << message(loaded.error());
      ASSERT_TRUE(expected);
      EXPECT_EQ(*loaded, *expected) << c.file;
    } else {
      ASSERT_FALSE(loaded) << c.file;
      EXPECT_TRUE(loaded.error().is<qm::core::err::Json>()) << c.file;
      // The expected columns are those of the text without its mark: "garbage" fails at column 1
      // although three bytes come before it.
      EXPECT_EQ(message(loaded.error()), c.error) << c.file;
    }
  }
  // The array form must also work behind a mark, so the skip cannot depend on the text starting
  // with a brace.
  qm::test::TempDir dir;
  qm::test::write_file(dir / "settings.json", bom + "[\"Alex\", 2048]");
  auto loaded = qm::core::load_settings(dir.path());
  ASSERT_TRUE(loaded) << message(loaded.error());
  EXPECT_EQ(loaded->nickname, "Alex");
  EXPECT_EQ(loaded->memory_mb, 2048u);
}

// 512 is below the 1024 that storing demands, yet it loads as it stands. The two-element array
// sets only the first two fields, and the others keep their defaults. Storing the same settings
// then fails.
TEST(Settings, ReadValuesAreNotRangeChecked) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "settings.json", "[\"Alex\", 512]");
  auto loaded = qm::core::load_settings(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->nickname, "Alex");
  EXPECT_EQ(loaded->memory_mb, 512u);
  EXPECT_EQ(loaded->concurrency, 8u);
  EXPECT_EQ(loaded->proxy_mode, ProxyMode::system);
  auto stored = qm::core::store_settings(dir.path(), *loaded);
  ASSERT_FALSE(stored);
  EXPECT_EQ(message(stored.error()), "invalid setting: memory must be 1024\u201332768 MiB");
}

TEST(Settings, UnreadableFileIsAnIoError) {
  qm::test::TempDir dir;
  // A folder under the file's name exists but cannot be read as a file, which sets this apart from
  // a missing file, where loading gives defaults.
  fs::create_directories(dir / "settings.json");
  auto loaded = qm::core::load_settings(dir.path());
  ASSERT_FALSE(loaded);
  // get gives a null pointer when the error is of another kind, so it is checked before the path
  // is read.
  const auto* io = loaded.error().get<qm::core::err::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, dir / "settings.json");
}

struct StoreCase {
  Settings settings;
  const char* error;  // nullptr: stored
};

// Gives the defaults with one change applied, so a case names only the fields it is about. The
// callable must take Settings by reference, or its change would be lost.
Settings with(auto change) {
  Settings s;
  change(s);
  return s;
}

// The nickname is checked before memory, and memory before parallel downloads: with memory 100 and
// concurrency 0, only the memory error is reported. The default nickname is empty and still
// stores, although validate_nickname refuses an empty one.
TEST(Settings, StoreChecksLimitsInOrder) {
  const char* memory = "invalid setting: memory must be 1024\u201332768 MiB";
  const char* parallel = "invalid setting: parallel downloads must be 1\u201332";
  const char* proxy = "invalid setting: proxy must look like http://127.0.0.1:7890 or socks5://127.0.0.1:1080";
  // Captures only the pointer, which is enough because the callers pass string literals.
  auto manual = [](const char* url) {
    return with([url](Settings& s) { s.proxy_mode = ProxyMode::manual; s.proxy_url = url; });
  };
  // Limits are tried on both sides: 1024 and 32768 pass, 1023 and 32769 do not. The proxy address
  // is checked only in manual mode, so nonsense is stored when the mode is off or system. Space
  // around the address is accepted, even the wide U+3000, but space inside it is not.
  const StoreCase cases[] = {
      {with([](Settings& s) { s.memory_mb = 1024; }), nullptr},
      {with([](Settings& s) { s.memory_mb = 32768; }), nullptr},
      {with([](Settings& s) { s.memory_mb = 1023; }), memory},
      {with([](Settings& s) { s.memory_mb = 32769; }), memory},
      {with([](Settings& s) { s.concurrency = 1; }), nullptr},
      {with([](Settings& s) { s.concurrency = 32; }), nullptr},
      {with([](Settings& s) { s.concurrency = 0; }), parallel},
      {with([](Settings& s) { s.concurrency = 33; }), parallel},
      {with([](Settings& s) { s.nickname = "ab"; s.memory_mb = 100; }),
       "invalid nickname: length must be 3\u201316, got 2"},
      {with([](Settings& s) { s.memory_mb = 100; s.concurrency = 0; }), memory},
      {manual(" HTTP://127.0.0.1:7890"), nullptr},
      {manual("socks5h://127.0.0.1:1080\u3000"), nullptr},
      {manual("http://"), proxy},
      {manual("127.0.0.1:7890"), proxy},
      {manual("socks4://127.0.0.1:1080"), proxy},
      {manual("http://127.0.0.1 :7890"), proxy},
      {manual(""), proxy},
      {with([](Settings& s) { s.proxy_mode = ProxyMode::off; s.proxy_url = "not a proxy"; }), nullptr},
      {with([](Settings& s) { s.proxy_url = "socks4://x"; }), nullptr},
  };
  for (const auto& c : cases) {
    qm::test::TempDir dir;
    auto stored = qm::core::store_settings(dir.path(), c.settings);
    if (c.error == nullptr) {
      ASSERT_TRUE(stored) << message(stored.error());
      auto back = qm::core::load_settings(dir.path());
      ASSERT_TRUE(back);
      // Equality also covers the accepted addresses with outer space, which must not be trimmed on
      // the way to disk or back.
      EXPECT_EQ(*back, c.settings);
    } else {
      ASSERT_FALSE(stored) << c.error;
      EXPECT_EQ(message(stored.error()), c.error);
      EXPECT_FALSE(fs::exists(dir / "settings.json")) << "a refused store writes nothing";
      EXPECT_FALSE(fs::exists(dir / "settings.json.part"));
    }
  }
}

// The bytes are compared rather than the loaded values, so a rewrite with the same meaning but
// another layout would also fail.
TEST(Settings, RefusedStoreKeepsThePreviousFile) {
  qm::test::TempDir dir;
  Settings good;
  good.nickname = "Alex";
  ASSERT_TRUE(qm::core::store_settings(dir.path(), good));
  const auto before = qm::test::read_file(dir / "settings.json");
  Settings bad = good;
  bad.concurrency = 99;
  EXPECT_FALSE(qm::core::store_settings(dir.path(), bad));
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"), before);
}

// Differs from the defaults in two fields, so a failed load replaced by value_or(Settings{})
// cannot pass for these settings.
Settings alex() {
  return with([](Settings& s) { s.nickname = "Alex"; s.memory_mb = 2048; });
}

// What settings.json is before the store, given its folder.
struct BrokenCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture; the path comes in as
  // the argument.
  void (*make)(const fs::path& settings_file);
};

// Storing tests whether the old file reads, moves it aside if not, and then writes. The folder
// case holds a file, to show that the move takes the contents along.
TEST(Settings, StoringOverAnUnreadableFileKeepsItAsBadAndWritesAGoodFile) {
  const BrokenCase cases[] = {
      {"cut-off JSON", [](const fs::path& f) { qm::test::write_file(f, "{\"memoryMb\": "); }},
      {"a mark and garbage", [](const fs::path& f) { qm::test::write_file(f, "\xEF\xBB\xBFgarbage"); }},
      {"a value out of type", [](const fs::path& f) { qm::test::write_file(f, "{\"memoryMb\": \"4096\"}"); }},
      {"a folder", [](const fs::path& f) {
         fs::create_directories(f);
         qm::test::write_file(f / "inside", "kept");
       }},
  };
  for (const auto& c : cases) {
    qm::test::TempDir dir;
    const auto file = dir / "settings.json";
    c.make(file);
    // Must be asked before the store, since afterwards a regular file stands at this path.
    const bool folder = fs::is_directory(file);
    const auto before = folder ? std::string() : qm::test::read_file(file);

    auto stored = qm::core::store_settings(dir.path(), alex());
    ASSERT_TRUE(stored) << c.name << ": " << message(stored.error());
    auto back = qm::core::load_settings(dir.path());
    ASSERT_TRUE(back) << c.name << ": " << message(back.error());
    EXPECT_EQ(*back, alex()) << c.name;
    if (folder) {
      EXPECT_EQ(qm::test::read_file(dir / "settings.json.bad" / "inside"), "kept") << c.name;
    } else {
      EXPECT_EQ(qm::test::read_file(dir / "settings.json.bad"), before) << c.name;
    }
  }
}

// Only the latest broken file is kept. The folder case matters because renaming a file onto a
// folder fails, so a non-empty older folder has to be removed first.
TEST(Settings, ANewerBrokenFileReplacesAnOlderBadOne) {
  for (const bool older_is_folder : {false, true}) {
    qm::test::TempDir dir;
    if (older_is_folder) {
      fs::create_directories(dir / "settings.json.bad");
      qm::test::write_file(dir / "settings.json.bad" / "inside", "older");
    } else {
      qm::test::write_file(dir / "settings.json.bad", "older");
    }
    // Not JSON, so the store treats this as a broken file and moves it.
    qm::test::write_file(dir / "settings.json", "newer");
    auto stored = qm::core::store_settings(dir.path(), alex());
    ASSERT_TRUE(stored) << message(stored.error());
    EXPECT_EQ(qm::test::read_file(dir / "settings.json.bad"), "newer");
    EXPECT_EQ(qm::core::load_settings(dir.path()).value_or(Settings{}), alex());
  }
}

// Whether a file is broken depends on reading alone: ["Alex", 512] is out of range but reads, so
// it is overwritten without a copy.
TEST(Settings, StoringOverAGoodOrMissingFileMakesNoBadAndLeavesAnOlderOneAlone) {
  const char* files[] = {nullptr, "{}", "\xEF\xBB\xBF{\"nickname\": \"Steve\"}", "[\"Alex\", 512]"};
  for (const char* contents : files) {
    qm::test::TempDir dir;
    if (contents != nullptr) qm::test::write_file(dir / "settings.json", contents);
    ASSERT_TRUE(qm::core::store_settings(dir.path(), alex())) << (contents ? contents : "no file");
    EXPECT_FALSE(fs::exists(dir / "settings.json.bad")) << (contents ? contents : "no file");
    EXPECT_EQ(qm::core::load_settings(dir.path()).value_or(Settings{}), alex());

    // By now settings.json is good, so a second store has nothing to move and must not touch the
    // older copy.
    qm::test::write_file(dir / "settings.json.bad", "older");
    ASSERT_TRUE(qm::core::store_settings(dir.path(), Settings{}));
    EXPECT_EQ(qm::test::read_file(dir / "settings.json.bad"), "older");
  }
}

// The limits are checked before the broken file is moved; otherwise a refused store would leave
// the folder with no settings.json at all.
TEST(Settings, ARefusedStoreLeavesABrokenFileWhereItIs) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "settings.json", "{\"memoryMb\": ");
  Settings bad = alex();
  bad.concurrency = 99;
  EXPECT_FALSE(qm::core::store_settings(dir.path(), bad));
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"), "{\"memoryMb\": ");
  EXPECT_FALSE(fs::exists(dir / "settings.json.bad"));
}

// An update has to load, change and store as one step. If two threads both read 1100, both would
// write 1101 and one increment would be gone.
TEST(Settings, UpdatesFromManyThreadsAreNeverLost) {
  qm::test::TempDir dir;
  Settings start;
  // Starts at the lower limit; 200 increments end at 1224, far below the upper limit, so no update
  // is refused for its range.
  start.memory_mb = 1024;
  ASSERT_TRUE(qm::core::store_settings(dir.path(), start));
  constexpr int threads = 4;
  constexpr int rounds = 50;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        // A failed assertion here leaves only this worker's lambda; the other threads run on, and
        // the final sum comes out short.
        ASSERT_TRUE(qm::core::update_settings(dir.path(), [](Settings& s) {
          s.memory_mb += 1;
          return true;
        }));
      }
    });
  }
  // All workers must finish before the file is read, and before the folder they use by reference
  // goes away.
  for (auto& worker : workers) worker.join();
  auto loaded = qm::core::load_settings(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->memory_mb, 1024u + threads * rounds);
}

// The callback's result decides: true asks for a store, false leaves the file as it is and still
// counts as success.
TEST(Settings, AnUpdateLeavesAnUnreadableFileAndAnUnchangedOneAlone) {
  qm::test::TempDir dir;
  qm::test::write_file(dir / "settings.json", "{\"memoryMb\": ");
  bool called = false;
  // The assignment also yields true, so if the callback did run, it would ask for a store as well
  // as set the flag.
  auto broken = qm::core::update_settings(dir.path(), [&](Settings&) { return called = true; });
  ASSERT_FALSE(broken);
  EXPECT_FALSE(called);
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"), "{\"memoryMb\": ");
  EXPECT_FALSE(fs::exists(dir / "settings.json.bad"));

  // Spaced unlike anything the store writes, so even a rewrite with equal values would show.
  const std::string hand_written = R"({ "nickname" : "Steve" })";
  qm::test::write_file(dir / "settings.json", hand_written);
  EXPECT_TRUE(qm::core::update_settings(dir.path(), [](Settings&) { return false; }));
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"), hand_written);

  // A change past the limits writes nothing.
  EXPECT_FALSE(qm::core::update_settings(dir.path(), [](Settings& s) {
    s.concurrency = 99;
    return true;
  }));
  EXPECT_EQ(qm::test::read_file(dir / "settings.json"), hand_written);
}

// Length is counted in characters: the sixteen Cyrillic letters take 32 bytes in UTF-8, yet the
// error names the first letter and not the length. Both ends of the range, 3 and 16, are accepted.
TEST(Nickname, LengthCountsCharactersAndTheFirstBadOneIsNamed) {
  struct Case {
    const char* nickname;
    const char* error;
  };
  const Case cases[] = {
      {"Notch", nullptr},
      {"abc", nullptr},
      {"A_b_C_0123456789", nullptr},
      {"ab", "invalid nickname: length must be 3\u201316, got 2"},
      {"", "invalid nickname: length must be 3\u201316, got 0"},
      {"abcdefghijklmnopq", "invalid nickname: length must be 3\u201316, got 17"},
      {"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b\u043c\u043d\u043e\u043f",
       "invalid nickname: character '\u0430' is not allowed"},
      {"ab-c", "invalid nickname: character '-' is not allowed"},
      {" abc", "invalid nickname: character ' ' is not allowed"},
  };
  for (const auto& c : cases) {
    auto ok = qm::core::validate_nickname(c.nickname);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.nickname;
    } else {
      ASSERT_FALSE(ok) << c.nickname;
      EXPECT_EQ(message(ok.error()), c.error);
    }
  }
}

}  // namespace
