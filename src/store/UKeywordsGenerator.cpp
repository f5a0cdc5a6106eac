/*
 * Combines up to four columns of words into search phrases. Load copies the columns out of the
 * settings; Generate shifts them left over gaps, builds every combination of the trimmed words and
 * reduces it to a sorted list; Save copies the columns back. ShowKeywordsGenerator works on a form
 * of its own, so the settings stay unchanged until the callback returns true.
 */
#include "store/UKeywordsGenerator.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/Splash.h"

namespace UKeywordsGenerator {

namespace {

// Polls for Cancel this often while phrases are collected.
constexpr size_t kCancelCheck = 4096;

// With columns a, empty, b, c the single pass gives a, b, c, empty: each move empties its source,
// which the next step can then fill.
void CloseGaps(std::array<TStrings, 4>& AColumns) {
  for (size_t i = 0; i + 1 < AColumns.size(); ++i)
    if (AColumns[i].empty() && !AColumns[i + 1].empty()) {
      AColumns[i] = std::move(AColumns[i + 1]);
      AColumns[i + 1].clear();
    }
}

// Needs at least one word in each counted column, because n is a divisor. Four columns of 100,000
// words would make 10^20 phrases, more than size_t holds, so the result stays at the maximum
// instead of wrapping round.
size_t SaturatingProduct(const std::array<TStrings, 4>& AWords, size_t ACount) {
  size_t total = 1;
  for (size_t c = 0; c < ACount; ++c) {
    const size_t n = AWords[c].size();
    total = total > std::numeric_limits<size_t>::max() / n ? std::numeric_limits<size_t>::max()
                                                           : total * n;
  }
  return total;
}

// Every combination of one word per column, the last column changing fastest; nullopt when the
// user cancelled the progress window.
std::optional<TStrings> CrossProduct(const std::array<TStrings, 4>& AWords, size_t ACount) {
  TStrings phrases;
  if (ACount == 0) return phrases;
  const size_t total = SaturatingProduct(AWords, ACount);
  const bool large = total > kLargeKeywordCount;
  std::optional<platform::TSplashGuard> splash;
  if (large) {
    splash.emplace();
    platform::InvokeSplash("Generating", "Please wait..", 100, true);
  }
  // The cap of 1,048,576 keeps a huge total from claiming its memory before the user can cancel.
  phrases.reserve(std::min<size_t>(total, size_t{1} << 20));
  std::array<size_t, 4> at{};
  int percent = 0;
  for (;;) {
    std::string phrase = AWords[0][at[0]];
    for (size_t c = 1; c < ACount; ++c) (phrase += ' ') += AWords[c][at[c]];
    phrases.push_back(std::move(phrase));
    if (large && phrases.size() % kCancelCheck == 0) {
      // StepSplash gets the increase, not the total: for 200,000 phrases the first two polls
      // compute 2 and 4 percent and step by 2 each.
      const int now = static_cast<int>(phrases.size() * 100 / total);
      platform::StepSplash("Please wait..", now - percent);
      percent = now;
      if (platform::SplashCancelled()) return std::nullopt;
    }
    // Counts like an odometer: with sizes 2 and 3, indexes 0,2 become 1,0; after 1,2 both wrap, c
    // reaches 0 and the loop ends.
    size_t c = ACount;
    while (c > 0 && ++at[c - 1] == AWords[c - 1].size()) at[--c] = 0;
    if (c == 0) break;
  }
  return phrases;
}

}  // namespace

void TfrmKeywordsGenerator::Load(const TAppSettings& AAppSettings) {
  Columns = {AAppSettings.Keywords1, AAppSettings.Keywords2, AAppSettings.Keywords3,
             AAppSettings.Keywords4};
}

void TfrmKeywordsGenerator::Save(TAppSettings& AAppSettings) const {
  AAppSettings.Keywords1 = Columns[0];
  AAppSettings.Keywords2 = Columns[1];
  AAppSettings.Keywords3 = Columns[2];
  AAppSettings.Keywords4 = Columns[3];
}

void TfrmKeywordsGenerator::Clear() {
  for (TStrings& column : Columns) column.clear();
  Keywords.clear();
}

bool TfrmKeywordsGenerator::Generate() {
  CloseGaps(Columns);
  // Only the leading run of filled columns combines: the words of a column after an empty one
  // take no part.
  size_t count = 0;
  std::array<TStrings, 4> words;
  while (count < Columns.size() && !Columns[count].empty()) {
    for (const std::string& line : Columns[count]) words[count].push_back(UUtils::Trim(line));
    ++count;
  }
  std::optional<TStrings> phrases = CrossProduct(words, count);
  // A cancelled run leaves Keywords alone, but the columns stay shifted.
  if (!phrases) return false;
  // A stable sort keeps equal phrases in the order made, so the first spelling stays.
  std::stable_sort(phrases->begin(), phrases->end(),
                   [](const std::string& a, const std::string& b) {
                     return platform::CompareTextLocale(a, b) < 0;
                   });
  // unique drops only neighbours, so it relies on the sort having put equal phrases side by side.
  phrases->erase(std::unique(phrases->begin(), phrases->end(),
                             [](const std::string& a, const std::string& b) {
                               return platform::SameTextLocale(a, b);
                             }),
                 phrases->end());
  Keywords = std::move(*phrases);
  return true;
}

void ShowKeywordsGenerator(TAppSettings& AAppSettings, TStrings& AStrings,
                           const std::function<bool(TfrmKeywordsGenerator&)>& AShowModal) {
  TfrmKeywordsGenerator form;
  form.Load(AAppSettings);
  if (!AShowModal(form)) return;
  form.Save(AAppSettings);
  AStrings = form.Keywords;
}

}  // namespace UKeywordsGenerator
