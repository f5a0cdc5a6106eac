// Speed and memory of the export of a result table: 100,000 e-mail rows (65,536 for the worksheet,
// which holds no more) written in every format. "MB/s" is output written per second; "heap_KB"
// is the most heap the export held above what the table itself holds, which stays the same
// whatever the number of rows because rows are written one at a time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "frontend/USaveExtractedData.h"
#include "platform/MemTable.h"
#include "support/HeapWatch.h"
#include "support/TempFolder.h"

namespace {

using namespace USaveExtractedData;
using platform::TFieldDef;
using platform::TFieldType;
using platform::TMemTable;

// Each value depends only on the row's index, so two tables of the same row count hold the same
// text and their exports can be compared. The values given to Append follow the order of the field
// list.
std::unique_ptr<TMemTable> EmailTable(int ARows) {
  auto table = std::make_unique<TMemTable>(
      std::vector<TFieldDef>{{"Email", TFieldType::ftString, 255, ""},
                             {"Name", TFieldType::ftString, 100, ""},
                             {"URL", TFieldType::ftString, 5000, ""},
                             {"Title", TFieldType::ftString, 5000, ""},
                             {"Host", TFieldType::ftString, 200, ""},
                             {"KeywordsCnt", TFieldType::ftInteger, 0, "Keywords density"},
                             {"Keywords1", TFieldType::ftString, 100, "Keywords"}});
  for (int i = 0; i < ARows; ++i) {
    const std::string host = "www.site" + std::to_string(i % 997) + ".example.com";
    table->Append({"person" + std::to_string(i) + "@" + host.substr(4), "Person \"P\" Name",
                   "http://" + host + "/contact/page" + std::to_string(i) + ".html?a=1&b=2",
                   "Contact us - Site " + std::to_string(i % 997) + ", caf\xE9 <family>", host,
                   i % 5, "widgets,gadgets"});
  }
  return table;
}

// Takes the place of the save dialog: it fills the form with the format and delimiter of the
// benchmark's arguments and returns at once, so the measured time holds no wait for a user.
class Answer : public ISaveDataView {
 public:
  Answer(int AFormat, int ADelimiter) : FFormat(AFormat), FDelimiter(ADelimiter) {}
  bool ShowModal(TSaveExtractedDataForm& AForm) override {
    AForm.Format = FFormat;
    AForm.TextSettings = FDelimiter;
    return true;
  }
  void SetBusy(bool) override {}

 private:
  int FFormat, FDelimiter;
};

// The table, folder and answer are made before the loop and stay out of the measured time.
void BM_Export(benchmark::State& AState) {
  // The three ranges are read by position and must keep the order of the Args lists below.
  const int format = static_cast<int>(AState.range(0));
  const int delimiter = static_cast<int>(AState.range(1));
  const int rows = static_cast<int>(AState.range(2));
  const auto table = EmailTable(rows);
  testsupport::TempFolder folder;
  const std::filesystem::path file = folder.Path() / "export.out";
  Answer answer(format, delimiter);
  long long extra = 0;
  for (auto _ : AState) {
    // Made anew in each round, once the table exists; the largest peak of all rounds is kept.
    const testsupport::HeapWatch heap;
    if (!SaveExtractedData("Emails", nullptr, *table, file, false, false, &answer))
      AState.SkipWithError("export failed");
    extra = std::max<long long>(extra, heap.Peak());
  }
  // Read once, after the last round. Multiplying by the iterations relies on each round leaving a
  // file of the same size at this path.
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  AState.SetBytesProcessed(bytes * static_cast<int64_t>(AState.iterations()));
  AState.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  AState.counters["heap_KB"] = static_cast<double>(extra) / 1e3;
}

// format, delimiter, rows
BENCHMARK(BM_Export)
    ->ArgNames({"format", "delimiter", "rows"})
    ->Args({TextCSVFormat, CSVDelimiter, 100000})
    ->Args({TextCSVFormat, CSVDelimiter, 10000})
    ->Args({TextCSVFormat, TabDelimiter, 100000})
    ->Args({TextCSVFormat, OtherDelimiter, 100000})
    ->Args({TextCSVFormat, LineDelimiter, 100000})
    ->Args({TextLineFormat, CSVDelimiter, 100000})
    ->Args({HTMLFormat, LineDelimiter, 100000})
    ->Args({HTMLFormat, LineDelimiter, 10000})
    ->Args({ExcelFormat, LineDelimiter, 65535})
    ->Args({ExcelFormat, LineDelimiter, 6553})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
