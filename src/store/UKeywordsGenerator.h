#pragma once
// The keyword generator without its window: four columns of words combined into search phrases.
// The window shows the columns and the result as memos and calls these steps; ShowKeywordsGenerator
// is the whole routine behind the session settings' "Generate keywords" button. Main thread only.
#include <array>
#include <functional>

#include "Generic/UStoredComponent.h"
#include "store/UAppSettings.h"

namespace UKeywordsGenerator {

using UAppSettings::TAppSettings;
using UStoredComponent::TStrings;

// Above this many phrases Generate shows the progress window with Cancel.
constexpr size_t kLargeKeywordCount = 100000;

class TfrmKeywordsGenerator {
 public:
  std::array<TStrings, 4> Columns;  // mem1 to mem4, "Words column 1" to "Words column 4"
  TStrings Keywords;                // memKeywords

  // The columns take the settings' Keywords1 to Keywords4, and back.
  void Load(const TAppSettings& AAppSettings);
  void Save(TAppSettings& AAppSettings) const;
  // btnClearClick: empties the columns and the keywords.
  void Clear();
  // btnGenerateClick: closes gaps between the columns in one pass from left to right (an empty
  // column takes the lines of the next), then the keywords become every combination of one
  // trimmed line from each non-empty leading column, joined by blanks, sorted without regard to
  // case, each spelling only once (the first generated wins). When the user cancels the
  // progress window the keywords stay as they were and the result is false.
  bool Generate();
};

// Shows the generator through AShowModal (true: OK). On OK the settings keep the four columns
// and AStrings (the session's keyword list) takes the keywords as they stand; on Cancel nothing
// changes.
void ShowKeywordsGenerator(TAppSettings& AAppSettings, TStrings& AStrings,
                           const std::function<bool(TfrmKeywordsGenerator&)>& AShowModal);

}  // namespace UKeywordsGenerator
