#pragma once
// What data extraction found on a page: held by the page from its extraction until the main
// window takes it, then part of the page's copy there.
#include <cstdint>
#include <string>
#include <vector>

namespace UFindings {

struct TFindings {
  std::vector<std::string> Emails, Metas, Phones, Faxes, Urls, OtherUrls;
  std::string Title, Description, Keywords, Keywords1, Body;
  int32_t SearchKeywordsCnt = 0;
};

}  // namespace UFindings
