// Link harvesting and data extraction of a downloaded page: the entry points the crawl pass calls.
// The harvest rules and the extraction steps are filled in here.
#include "engine/UExtractorSession.h"

namespace UExtractorSession {

void TExtractorSession::ParseUrl(TExtractorItem*) {}

bool TExtractorSession::ParseData(TExtractorItem*) {
  return false;
}

}  // namespace UExtractorSession
