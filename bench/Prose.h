#pragma once
// The text of the benches' generated pages: sentences from a small vocabulary, in paragraphs.
#include <string>

namespace benchsite {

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

}  // namespace benchsite
