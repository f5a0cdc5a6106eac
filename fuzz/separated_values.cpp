// Splits arbitrary text the ways the program does and checks that Csv and CsvCount agree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Generic/UUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the separators; the rest is the text.
  const std::string seps = (data[0] & 1) ? "," : ";,|";
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int count = UUtils::CsvCount(text, seps);
  for (int i = 0; i <= count && i < 64; ++i) {
    const std::string item = UUtils::Csv(text, i, seps);
    if (i == count && !item.empty()) std::abort();
  }
  std::vector<std::string> items;
  const int found = UUtils::ExtractStringsEx(UUtils::CharSet(seps), UUtils::CharSet(" \t"), text,
                                             &items, '\'', (data[0] & 2) != 0);
  if (found < 0 || static_cast<size_t>(found) > items.size()) std::abort();
  return 0;
}
