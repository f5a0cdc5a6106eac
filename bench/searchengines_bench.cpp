// Reading a long search-engine list at start-up: the hosts of every template, without repeats.
// Each line names an engine of its own host, in one of 50 country groups; a tenth of the lines
// repeat an earlier host in upper case. Reports lines per second.
#include <benchmark/benchmark.h>

#include <string>

#include "store/USearchEngines.h"
#include "support/TempFolder.h"

namespace {

void WriteList(const testsupport::ProgramHome& AHome, int ALines) {
  std::string text;
  for (int i = 0; i < ALines; ++i) {
    const int host = i % 10 == 9 ? i - 9 : i;
    std::string name = "engine" + std::to_string(host) + ".example.com";
    if (host != i) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    text += "\"Group " + std::to_string(i % 50) + "\", \"Engine " + std::to_string(i) +
            "\", \"http://" + name + "/search?q={SEARCH_KEYWORD}\", \"1\",\r\n";
  }
  AHome.Write("SearchEngines.txt", text);
}

void BM_SearchEngineHosts(benchmark::State& state) {
  const testsupport::ProgramHome home;
  const int lines = static_cast<int>(state.range(0));
  WriteList(home, lines);
  size_t hosts = 0;
  for (auto _ : state) hosts = USearchEngines::GetSearchEngineHosts().size();
  state.counters["hosts"] = static_cast<double>(hosts);
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * lines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchEngineHosts)
    ->Arg(40000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
