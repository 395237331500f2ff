// 100 instances created and then each renamed, in a fresh data folder below the working folder (a
// real disk, where a flush costs what it costs the player). Run: build/bench/fs/bench_fs
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int instance_count = 100;

void create_and_rename(benchmark::State& state) {
  const fs::path data = fs::current_path() / "bench-fs-data";
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all(data, ignored);
    fs::create_directories(data);
    std::vector<std::string> ids;
    state.ResumeTiming();
    for (int i = 0; i < instance_count; ++i) {
      auto made = qm::core::create_instance_on_disk(data, "Survival " + std::to_string(i), "1.20.1", {});
      if (!made) {
        state.SkipWithError(made.error().message().c_str());
        return;
      }
      ids.push_back(made->id);
    }
    for (const auto& id : ids) {
      if (auto renamed = qm::core::rename_instance(data, id, "Renamed " + id); !renamed) {
        state.SkipWithError(renamed.error().message().c_str());
        return;
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(data, ignored);
  state.counters["instances"] = instance_count;
}

}  // namespace

BENCHMARK(create_and_rename)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_MAIN();
