// The catch-up of the session data files: a session with 100,000 stored rows (40,000 e-mails,
// which feed two files, 20,000 phones, meta rows and URLs) and no file yet, as after a run killed
// before its first write. "seconds" is the time to bring the files up to the database; "heap_MB"
// the most heap it held, which stays the same whatever the number of rows because rows go to the
// files a batch at a time; "again_ms" a flush that finds nothing new.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "BenchSite.h"
#include "frontend/USessionDataFiles.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/HeapWatch.h"

namespace {

double Since(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

void BM_CatchUp(benchmark::State& state) {
  testsupport::FreshDatabase fresh;
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  benchsite::StoreRows(*db);
  USessionSettings::TSessionSettings settings;
  const std::filesystem::path folder = fresh.File().parent_path() / "Data" / "bench";
  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    auto start = std::chrono::steady_clock::now();
    {
      const testsupport::HeapWatch heap;
      USessionDataFiles::SaveCurrentData(folder, {*db, 1, settings});
      state.counters["heap_MB"] = static_cast<double>(heap.Peak()) / 1048576.0;
    }
    state.counters["seconds"] = Since(start);
    start = std::chrono::steady_clock::now();
    USessionDataFiles::SaveCurrentData(folder, {*db, 1, settings});
    state.counters["again_ms"] = Since(start) * 1000.0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      bytes += entry.file_size();
    state.counters["files_MB"] = static_cast<double>(bytes) / 1048576.0;
  }
}
BENCHMARK(BM_CatchUp)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
