// The e-mail filtering tool over one million addresses (10% of them repeated): load the CSV file,
// filter with the default options (duplicates removed) and save the filtered list with all its
// fields, next to `sort -u` on the same file in the same run. The file is
// QUARNEL_BENCH_CORPUS/emails.csv when that exists, else generated in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "emailfilter/UEmailFilterSave.h"
#include "emailfilter/UEmailFilterTool.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAddresses = 1000000;

class Corpus {
 public:
  Corpus() {
    if (const char* folder = std::getenv("QUARNEL_BENCH_CORPUS"); folder && *folder) {
      const fs::path given = fs::path(folder) / "emails.csv";
      if (fs::exists(given)) {
        Input = given;
        Output = fs::temp_directory_path() / ("filter_bench_out_" + std::to_string(getpid()));
        fs::create_directories(Output);
        return;
      }
    }
    Folder = fs::temp_directory_path() / ("filter_bench_" + std::to_string(getpid()));
    fs::create_directories(Folder);
    Output = Folder;
    Input = Folder / "emails.csv";
    Generate();
  }
  ~Corpus() {
    std::error_code ignored;
    if (!Folder.empty()) fs::remove_all(Folder, ignored);
    if (Output != Folder) fs::remove_all(Output, ignored);
  }

  fs::path Folder, Input, Output;

 private:
  // 900,000 different addresses and 100,000 repeats of earlier ones, in random order; each line
  // "address","page URL","page title" as the session's e-mail files hold them.
  void Generate() {
    std::mt19937 rng(20261217);
    static const char* const names[] = {"info", "sales", "office", "contact", "support", "j.smith"};
    static const char* const titles[] = {"Contact us", "Impressum", "Our team", "Caf\xE9 Berlin"};
    std::vector<std::string> lines;
    lines.reserve(kAddresses);
    for (int i = 0; i < kAddresses * 9 / 10; ++i) {
      const std::string domain = "site" + std::to_string(i / 3) + ".com";
      lines.push_back("\"" + std::string(names[rng() % 6]) + std::to_string(i % 3) + "@" + domain +
                      "\",\"http://www." + domain + "/contact.html\",\"" + titles[rng() % 4] +
                      "\"");
    }
    for (int i = 0; i < kAddresses / 10; ++i) lines.push_back(lines[rng() % lines.size()]);
    std::shuffle(lines.begin(), lines.end(), rng);
    std::ofstream out(Input, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_ToolLoadFilterSave(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  size_t filtered = 0;
  for (auto _ : state) {
    UEmailFilterOptions::TEmailFilterOptions options;
    UEmailFilterTool::TFrmEmailFilterMain tool(options);
    tool.LoadFromFile(corpus.Input);
    tool.Filter();
    UEmailFilterSave::TfrmEmailFilterSave save("Filtered");
    save.SetFileName(corpus.Output / "filtered_emails.csv");
    save.SetFormat(UEmailFilterSave::sfAllFields);
    const auto list = UEmailFilterTool::TEmailList::elFiltered;
    if (!save.SaveToFile(tool.Items(list), tool.ColumnCount(list)))
      state.SkipWithError("save failed");
    filtered = tool.Items(list).size();
  }
  state.counters["kept"] = static_cast<double>(filtered);
  state.SetItemsProcessed(state.iterations() * kAddresses);
}
BENCHMARK(BM_ToolLoadFilterSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SortUnique(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const std::string command = "LC_ALL=C sort -u '" + corpus.Input.string() + "' -o '" +
                              (corpus.Output / "sorted.csv").string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort -u failed");
  state.SetItemsProcessed(state.iterations() * kAddresses);
}
BENCHMARK(BM_SortUnique)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
