// Reading an asset index into records: our reader against simdjson's ondemand, rapidjson and
// nlohmann::json building the same records from the same bytes. After the benchmark table it times
// ours and simdjson's in alternating rounds and prints their ratio, the goal's figure.
// Run: build/bench/json/bench_json (--benchmark_filter=none for the ratio lines alone).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json/json.hpp"

namespace {

// Four readers turn the same asset index into an AssetIndex, and two scans only add up hash
// lengths and sizes, which separates the cost of parsing from that of building records. The
// benchmark table runs them through run_records and run_scan. main then times ours and simdjson
// again with alternating_medians, compares the records both left behind and prints the ratios. The
// text, its padded copy and the simdjson parser are function statics, made on first use and shared
// by all passes.
struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
  friend bool operator==(const AssetObject&, const AssetObject&) = default;
};
// The parameter only selects the overload by type. Since AssetObject is the tag's template
// argument, argument-dependent lookup also covers this unnamed namespace, so code in qm::json can
// find the function.
constexpr auto describe(qm::json::Tag<AssetObject>) {
  using namespace qm::json;
  return record<AssetObject>("AssetObject", required("hash", &AssetObject::hash),
                             required("size", &AssetObject::size));
}

// The map keeps its names sorted, so two indexes compare equal whatever order their objects were
// inserted in.
struct AssetIndex {
  std::map<std::string, AssetObject> objects;
};
constexpr auto describe(qm::json::Tag<AssetIndex>) {
  using namespace qm::json;
  return record<AssetIndex>("AssetIndex", required("objects", &AssetIndex::objects));
}

// The file is read once, on the first call, and later calls return the same string, so passes that
// call this do not measure disk access. A file that cannot be opened gives an empty text here, and
// the failure shows only when a reader refuses it.
const std::string& asset_index_text() {
  static const std::string text = [] {
    std::ifstream in(QM_REAL_FIXTURES "/mojang/assets-index-5.json", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return text;
}

// Every reader below fills these records and refuses a document without both fields of an object.
bool read_ours(const std::string& text, AssetIndex& out) {
  out.objects.clear();  // as the others do, so that each reuses the memory just freed
  // The records are built in a new index and moved into out, so no map is copied. A failed read
  // leaves out empty, whereas the readers below fill it in place and may leave part of the
  // objects.
  auto index = qm::json::read<AssetIndex>(text);
  if (!index) return false;
  out = std::move(*index);
  return true;
}

// The objects of an asset index through simdjson: `sink.object(name)` gives where an object's fields
// go, `sink.hash` and `sink.size` take them; an object without both fails.
template <class Sink>
bool walk_simdjson(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, Sink& sink) {
  simdjson::ondemand::document doc;
  // On-demand parsing is lazy: values are decoded as the walk reaches them, so malformed text may
  // show up at any later step. Each get returns an error code that is true on failure, which is
  // why every one is tested.
  if (parser.iterate(text).get(doc)) return false;
  simdjson::ondemand::object objects;
  if (doc["objects"].get_object().get(objects)) return false;
  for (auto member : objects) {
    std::string_view name;
    simdjson::ondemand::object fields;
    // The key is taken before the value because the parser moves forward through the text. The
    // name is a view that does not own its characters, so a sink that keeps it must copy it.
    if (member.unescaped_key().get(name) || member.value().get_object().get(fields)) return false;
    // A reference, because the sink may hand back a map entry to fill or, as the scan does,
    // itself.
    auto& object = sink.object(name);
    // Set once the field has been read. Other keys are passed over, and an object such as
    // {"hash":"ab"} leaves size false and fails the whole document.
    bool hash = false;
    bool size = false;
    for (auto field : fields) {
      std::string_view key;
      if (field.unescaped_key().get(key)) return false;
      if (key == "hash") {
        std::string_view value;
        if (field.value().get_string().get(value)) return false;
        sink.hash(object, value);
        hash = true;
      } else if (key == "size") {
        std::uint64_t value = 0;
        if (field.value().get_uint64().get(value)) return false;
        sink.size(object, value);
        size = true;
      }
    }
    if (!hash || !size) return false;
  }
  return true;
}

bool read_simdjson(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, AssetIndex& out) {
  out.objects.clear();
  // The sink that builds records. operator[] creates the entry before its fields are known, and a
  // map entry's address stays valid while others are added, so the reference lasts through the
  // object's fields.
  struct Records {
    AssetIndex& out;
    AssetObject& object(std::string_view name) { return out.objects[std::string(name)]; }
    void hash(AssetObject& object, std::string_view value) { object.hash.assign(value); }
    void size(AssetObject& object, std::uint64_t value) { object.size = value; }
  } records{out};
  return walk_simdjson(parser, text, records);
}

bool read_rapidjson(const std::string& text, AssetIndex& out) {
  out.objects.clear();
  rapidjson::Document doc;
  // Parses into a tree without changing the text, and the records are then copied out of it. The
  // tree is freed on return, so building and freeing it are both part of the measured pass.
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return false;
  const auto objects = doc.FindMember("objects");
  if (objects == doc.MemberEnd() || !objects->value.IsObject()) return false;
  for (const auto& member : objects->value.GetObject()) {
    if (!member.value.IsObject()) return false;
    const auto hash = member.value.FindMember("hash");
    const auto size = member.value.FindMember("size");
    // IsUint64 also refuses negative numbers and fractions, which matches the unsigned size field.
    // The tests for a missing member come first, since an end iterator must not be read.
    if (hash == member.value.MemberEnd() || !hash->value.IsString() || size == member.value.MemberEnd() ||
        !size->value.IsUint64())
      return false;
    AssetObject& object = out.objects[std::string(member.name.GetString(), member.name.GetStringLength())];
    object.hash.assign(hash->value.GetString(), hash->value.GetStringLength());
    object.size = size->value.GetUint64();
  }
  return true;
}

bool read_nlohmann(const std::string& text, AssetIndex& out) {
  out.objects.clear();
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is tested on the next line.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  const auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_object()) return false;
  for (const auto& [name, value] : objects->items()) {
    // find on a value that is not an object returns end(), so such a member is refused here
    // without the separate type test that rapidjson needs.
    const auto hash = value.find("hash");
    const auto size = value.find("size");
    if (hash == value.end() || !hash->is_string() || size == value.end() || !size->is_number_unsigned())
      return false;
    AssetObject& object = out.objects[name];
    object.hash = hash->get<std::string>();
    object.size = size->get<std::uint64_t>();
  }
  return true;
}

// The bare scan, records not built: each reader visits every key and value of the objects.
bool scan_ours(const std::string& text, std::uint64_t& total) {
  qm::json::Reader reader(text);
  // Runs once per asset and visits its fields. {"hash":"abcd","size":10} adds 4 for the string's
  // length and 10 for the number, 14 in all.
  auto object = [&](std::string_view) {
    if (reader.peek() != '{') return qm::json::Result<void>(std::unexpected(reader.mismatch("a map")));
    return reader.each_member([&](std::string_view key) -> qm::json::Result<void> {
      // Only a string under "hash" is measured by length; any other value is read as an unsigned
      // integer, so a further text field would fail the scan.
      if (key == "hash" && reader.peek() == '"') {
        auto value = reader.string();
        if (!value) return std::unexpected(std::move(value).error());
        total += value->size();
        return {};
      }
      std::uint64_t value = 0;
      QM_JSON_TRY(qm::json::Kind<std::uint64_t>::read(reader, value));
      total += value;
      return {};
    });
  };
  // Walks the top level and hands each member's entries to the callback above. The key is not
  // compared with "objects", so every top-level member has to be a map of such objects.
  auto done = reader.each_member([&](std::string_view) {
    if (reader.peek() != '{') return qm::json::Result<void>(std::unexpected(reader.mismatch("a map")));
    return reader.each_member(object);
  });
  return done && reader.finish();
}

bool scan_simdjson(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, std::uint64_t& total) {
  // The sink that builds nothing: object returns the sink itself, so walk_simdjson runs the same
  // steps and checks as for the records, and only the storing differs.
  struct Sums {
    std::uint64_t& total;
    Sums& object(std::string_view) { return *this; }
    void hash(Sums&, std::string_view value) { total += value.size(); }
    void size(Sums&, std::uint64_t value) { total += value; }
  } sums{total};
  return walk_simdjson(parser, text, sums);
}

// One parser for all passes, so its buffers are reused instead of being allocated each time. It
// serves one document at a time: a new iterate invalidates the document before it.
simdjson::ondemand::parser& simdjson_parser() {
  static simdjson::ondemand::parser parser;
  return parser;
}

// simdjson may read some bytes past the end of the text, so it needs a copy with padding behind
// it.
const simdjson::padded_string& padded_text() {
  static const simdjson::padded_string text(asset_index_text());
  return text;
}

template <class Read>
void run_records(benchmark::State& state, Read read) {
  // Fetched before the loop, so that loading the file is not timed.
  const std::string& text = asset_index_text();
  // Kept across passes, so each reader's clear() frees the previous pass's records inside the
  // timed loop.
  AssetIndex index;
  for (auto _ : state) {
    // An index without objects counts as a failure too, since a reader that found nothing would
    // look very fast.
    if (!read(index) || index.objects.empty()) state.SkipWithError("the asset index did not read");
    benchmark::DoNotOptimize(index);
  }
  // The unpadded text's size counts for every reader, so the throughput figures share one base.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void records(benchmark::State& state) {
  run_records(state, [](AssetIndex& out) { return read_ours(asset_index_text(), out); });
}
void simdjson_records(benchmark::State& state) {
  run_records(state, [](AssetIndex& out) { return read_simdjson(simdjson_parser(), padded_text(), out); });
}
void rapidjson_records(benchmark::State& state) {
  run_records(state, [](AssetIndex& out) { return read_rapidjson(asset_index_text(), out); });
}
void nlohmann_records(benchmark::State& state) {
  run_records(state, [](AssetIndex& out) { return read_nlohmann(asset_index_text(), out); });
}

// The sum starts at 0 in each pass, and DoNotOptimize makes it count as used, so the compiler
// cannot drop the work behind it.
template <class Scan>
void run_scan(benchmark::State& state, Scan scan) {
  const std::string& text = asset_index_text();
  for (auto _ : state) {
    std::uint64_t total = 0;
    if (!scan(total)) state.SkipWithError("the asset index did not read");
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void scan(benchmark::State& state) {
  run_scan(state, [](std::uint64_t& total) { return scan_ours(asset_index_text(), total); });
}
void simdjson_scan(benchmark::State& state) {
  run_scan(state, [](std::uint64_t& total) { return scan_simdjson(simdjson_parser(), padded_text(), total); });
}

// Reads into a general value instead of records, the counterpart of nlohmann_parse. The value is
// destroyed at the end of each pass, so freeing it is timed as well.
void held_value(benchmark::State& state) {
  const std::string& text = asset_index_text();
  for (auto _ : state) {
    auto value = qm::json::read_value(text);
    if (!value) state.SkipWithError("the asset index did not read");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmann_parse(benchmark::State& state) {
  const std::string& text = asset_index_text();
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) state.SkipWithError("the asset index did not parse");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(records)->Unit(benchmark::kMicrosecond);
BENCHMARK(simdjson_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(rapidjson_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(scan)->Unit(benchmark::kMicrosecond);
BENCHMARK(simdjson_scan)->Unit(benchmark::kMicrosecond);
BENCHMARK(held_value)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_parse)->Unit(benchmark::kMicrosecond);

// Seconds per pass of `pass`, the median of rounds that alternate with the other reader's.
struct Pair {
  // Seconds per pass, or -1 when any round of that reader failed.
  double ours = 0;
  double theirs = 0;
};

// Each round times 40 passes of one reader and then 40 of the other, so a slow spell of the
// machine tends to hit both. Dividing by the passes gives the time of one: 0.02 s for a round is
// 0.0005 s a pass.
template <class Ours, class Theirs>
Pair alternating_medians(Ours ours, Theirs theirs) {
  constexpr int rounds = 15;
  constexpr int passes = 40;
  auto time = [](auto& pass) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) {
      // A failed pass makes the whole round -1, a value no real time can have.
      if (!pass()) return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
  };
  std::vector<double> a;
  std::vector<double> b;
  for (int round = 0; round < rounds; ++round) {
    a.push_back(time(ours));
    b.push_back(time(theirs));
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    // After sorting, a failed round's -1 stands first, so one look at the front finds it. With 15
    // rounds index 7 is the exact middle, and no mean of two is needed.
    return v.front() < 0 ? -1.0 : v[v.size() / 2];
  };
  return {median(a), median(b)};
}

void print_ratio(const char* what, const Pair& pair) {
  const double bytes = static_cast<double>(asset_index_text().size());
  // Tested before the division, as two failures of -1 would otherwise print a plausible ratio of
  // 1.00.
  if (pair.ours < 0 || pair.theirs < 0) {
    fmt::print("{}: a reader failed on the asset index\n", what);
    return;
  }
  // Seconds times 1e9 over the text's size gives nanoseconds a byte: 0.0005 s for 500,000 bytes is
  // 1.00.
  fmt::print("{}: ours / simdjson ondemand = {:.2f} ({:.2f} against {:.2f} ns a byte)\n", what,
             pair.ours / pair.theirs, pair.ours * 1e9 / bytes, pair.theirs * 1e9 / bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the benchmark flags it knows out of argv, so whatever is left for the next check is a
  // mistyped or foreign argument and ends the run.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Declared outside the lambdas so that the last pass's records survive the timing and can be
  // compared below.
  AssetIndex ours;
  AssetIndex theirs;
  const auto records_pair = alternating_medians([&] { return read_ours(asset_index_text(), ours); },
                                                [&] { return read_simdjson(simdjson_parser(), padded_text(), theirs); });
  std::uint64_t total = 0;
  const auto scan_pair = alternating_medians([&] { return scan_ours(asset_index_text(), total); },
                                             [&] { return scan_simdjson(simdjson_parser(), padded_text(), total); });
  // Comes before the ratios, so none is printed for readers that built different records. Two
  // empty maps compare equal, and a failure of both is then left to print_ratio to report.
  if (ours.objects != theirs.objects) {
    fmt::print("ours and simdjson's records differ\n");
    return 1;
  }
  print_ratio("records (goal at most 1.20)", records_pair);
  print_ratio("scan only, records not built", scan_pair);
  return 0;
}
