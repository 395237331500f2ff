// Reading an asset index into records, against nlohmann::json building its document of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "core/json/json.hpp"

namespace {

struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
};
constexpr auto describe(qm::json::Tag<AssetObject>) {
  using namespace qm::json;
  return record<AssetObject>("AssetObject", required("hash", &AssetObject::hash),
                             required("size", &AssetObject::size));
}

struct AssetIndex {
  std::map<std::string, AssetObject> objects;
};
constexpr auto describe(qm::json::Tag<AssetIndex>) {
  using namespace qm::json;
  return record<AssetIndex>("AssetIndex", required("objects", &AssetIndex::objects));
}

const std::string& asset_index_text() {
  static const std::string text = [] {
    std::ifstream in(QM_REAL_FIXTURES "/mojang/assets-index-5.json", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return text;
}

void records(benchmark::State& state) {
  const std::string& text = asset_index_text();
  for (auto _ : state) {
    auto index = qm::json::read<AssetIndex>(text);
    if (!index || index->objects.empty()) state.SkipWithError("the asset index did not read");
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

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
BENCHMARK(held_value)->Unit(benchmark::kMicrosecond);
BENCHMARK(nlohmann_parse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
