#pragma once
// The generated sites of the crawl benches: a root, sections and 49 pages in each (by default 40
// sections, 2,001 pages with links, e-mails, phones, faxes and meta data), served by the test
// server. Pages are made when they are asked for. Small pages are about 4 KB; realistic ones
// are 15 to 60 KB of text in paragraphs, as pages of real sites.
#include <string>

#include "store/UDtmDatabase.h"
#include "support/TestHttpServer.h"

namespace benchsite {

inline constexpr int kPagesPerSection = 49;  // with its section page, 50 pages per section
inline constexpr int kDownloads = 16;
inline const std::string kSite = "http://www.bench.example.com";

enum class TPageSize { Small, Realistic };

// About ABytes of text in paragraphs, the same for the same page number.
inline std::string Prose(int ANumber, size_t ABytes) {
  static const char* const kWords[] = {
      "the",     "company",  "offers",  "service", "for",      "customers", "in",
      "every",   "region",   "our",     "team",    "delivers", "quality",   "products",
      "with",    "care",     "and",     "support", "since",    "many",      "years",
      "contact", "us",       "today",   "about",   "prices",   "orders",    "shipping",
      "returns", "warranty", "catalog", "news",    "events",   "partners",  "history"};
  constexpr size_t kCount = sizeof(kWords) / sizeof(kWords[0]);
  std::string text;
  unsigned seed = static_cast<unsigned>(ANumber) * 2654435761u + 1;
  while (text.size() < ABytes) {
    text += "<p>";
    for (int w = 0; w < 60; ++w) {
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % kCount];
      text += w % 12 == 11 ? ". " : " ";
    }
    text += "</p>\n";
  }
  return text;
}

inline std::string Page(const std::string& ATitle, const std::string& ALinks, int ANumber,
                        TPageSize ASize = TPageSize::Small) {
  const std::string n = std::to_string(ANumber);
  std::string body =
      "<html><head><title>" + ATitle + "</title><meta name=\"description\" content=\"Page " + n +
      " of the bench site\"><meta name=\"keywords\" content=\"bench, crawl\">"
      "</head><body><h1>" +
      ATitle + "</h1>" + ALinks + "<p>Write to <a href=\"mailto:user" + n +
      "@bench.example.com\">User " + n + "</a> or sales@bench.example.com.</p>" + "<p>Tel: 555-" +
      std::to_string(100 + ANumber % 900) + "-" + std::to_string(1000 + ANumber) +
      " Fax: 555-999-" + std::to_string(1000 + ANumber) + "</p>";
  if (ASize == TPageSize::Realistic) {
    // 15 to 60 KB, spread over the pages; a page whose links alone are longer (the root of a
    // large site) gets no prose.
    const size_t bytes = (15 + static_cast<size_t>(ANumber) * 7919 % 46) * 1024;
    if (body.size() < bytes) body += Prose(ANumber, bytes - body.size());
  }
  while (body.size() < 4000) body += "<p>Some text of the page to read through. </p>";
  return body + "</body></html>";
}

// Routes every page of a generated site of about APages pages on the server.
inline void RouteSite(testsupport::TestHttpServer& AServer, const std::string& ASite = kSite,
                      int APages = 2000, TPageSize ASize = TPageSize::Small) {
  const auto route = [&](const std::string& AUrl, std::string ATitle, std::string ALinks,
                         int ANumber) {
    AServer.Route(AUrl, [=](const testsupport::THttpRequest&) {
      return testsupport::THttpResponse::Ok(Page(ATitle, ALinks, ANumber, ASize));
    });
  };
  std::string rootLinks;
  int number = 0;
  for (int s = 0; s < APages / (kPagesPerSection + 1); ++s) {
    const std::string section = "/s" + std::to_string(s) + "/";
    rootLinks += "<a href=\"" + section + "\">Section " + std::to_string(s) + "</a> ";
    std::string links;
    for (int p = 0; p < kPagesPerSection; ++p) {
      const std::string page = section + "p" + std::to_string(p) + ".html";
      links += "<a href=\"p" + std::to_string(p) + ".html\">Page</a> ";
      route(ASite + page, "Page", "<a href=\"/\">Home</a>", ++number);
    }
    route(ASite + section, "Section", links, ++number);
  }
  route(ASite + "/", "Home", rootLinks, 0);
}

// Stores 100,000 rows of session 1: 40,000 e-mails, 20,000 phones, 20,000 meta rows and 20,000
// URLs.
inline void StoreRows(UDtmDatabase::TDtmDatabase& ADb) {
  using USql::TSqlValue;
  ADb.ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (1, 'Stored')", true);
  UDtmDatabase::TDbWork work(ADb);
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, TITLE, "
         "HOST, KEYWORDS_CNT) VALUES (?, 1, ?, ?, ?, ?, ?, 0)",
         {TSqlValue::Int(i), TSqlValue::Text("user" + n + "@bench.example.com", 100),
          TSqlValue::Text("User " + n, 100), TSqlValue::Text(kSite + "/s" + n + "/p.html", 200),
          TSqlValue::Text("Page " + n + " of the bench site", 4000), TSqlValue::Text(kSite, 200)}},
        false);
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_PHONE (ID, EXTRACTOR_MANAGER_ID, PHONE, SOURCE, TAG, URL, "
         "TITLE, HOST, KEYWORDS_CNT) VALUES (?, 1, ?, ?, 'Tel', ?, ?, ?, 0)",
         {TSqlValue::Int(i), TSqlValue::Text("555100" + n, 100),
          TSqlValue::Text("555-100-" + n, 1000), TSqlValue::Text(kSite + "/s" + n + "/p.html", 200),
          TSqlValue::Text("Page " + n, 4000), TSqlValue::Text(kSite, 200)}},
        false);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
         "DESCRIPTION, KEYWORDS, PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT) VALUES "
         "(?, 1, ?, ?, 'com', ?, ?, 'bench, crawl', 4096, '45000250000', 0)",
         {TSqlValue::Int(i), TSqlValue::Text(kSite + "/s" + n + "/p.html", 190),
          TSqlValue::Text(kSite, 200), TSqlValue::Text("Page " + n, 4000),
          TSqlValue::Text("Page " + n + " of the bench site", 4000)}},
        false);
    ADb.ExecuteSql({"INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (?, 1, ?)",
                    {TSqlValue::Int(i), TSqlValue::Text(kSite + "/u" + n + ".html", 190)}},
                   false);
  }
  work.Commit();
}

}  // namespace benchsite
