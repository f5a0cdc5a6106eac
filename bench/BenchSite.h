#pragma once
// The generated sites of the crawl benches: a root, sections and 49 pages in each (by default 40
// sections, 2,001 pages with links, e-mails, phones, faxes and meta data), served by the test
// server. Pages are made when they are asked for. Small pages are about 4 KB; realistic ones
// are 15 to 60 KB of text in paragraphs, as pages of real sites.
#include <string>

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
    // 15 to 60 KB, spread over the pages.
    body += Prose(ANumber, (15 + static_cast<size_t>(ANumber) * 7919 % 46) * 1024 - body.size());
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

}  // namespace benchsite
