// Throughput of the page parser over a corpus of pages: the folder QUARNEL_BENCH_CORPUS (every
// file in it is one page) or, when that is unset, at least 20 MB of generated, varied HTML.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "parser/UHTTPDocument.h"
#include "parser/UWebParser.h"

namespace {

// A page of varied HTML: head with meta data, style and script, then paragraphs of text with
// links of every form the scanner reads, images, tables, forms and the odd server block.
std::string GeneratePage(std::mt19937& rng, size_t targetSize) {
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const words[] = {"contact", "office",  "price",   "service", "support",
                                      "the",     "and",     "quality", "order",   "delivery",
                                      "Kontakt", "caf\xE9", "news",    "about",   "team"};
  const auto text = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      if (i > 0) s += ' ';
      s += words[pick(15)];
    }
    return s;
  };
  const int site = pick(1000);
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>" + text(5) +
      "</title>\r\n<meta name=\"keywords\" content=\"" + text(8) +
      "\">\r\n<meta name=\"description\" content=\"" + text(12) +
      "\">\r\n<link rel=\"stylesheet\" href=\"/css/site.css\">\r\n"
      "<style>\r\nbody { background: url(/img/bg" +
      std::to_string(pick(9)) +
      ".gif) }\r\n.nav { color: #333; }\r\n</style>\r\n"
      "<script type=\"text/javascript\">\r\nfunction go() { window.location.replace('/next" +
      std::to_string(pick(50)) +
      ".html'); }\r\nMM_preloadImages('/img/a.gif','/img/b.gif');\r\n</script>\r\n"
      "</head>\r\n<body onload=\"MM_preloadImages('/img/on1.gif','/img/on2.gif')\">\r\n";
  while (page.size() < targetSize) {
    switch (pick(10)) {
      case 0:
        page += "<table width=\"100%\" background=\"/img/t" + std::to_string(pick(20)) +
                ".gif\"><tr><td class=\"c\">" + text(6) + "</td><td background='/img/cell.gif'>" +
                text(4) + "</td></tr></table>\r\n";
        break;
      case 1:
        page += "<p><img src=\"/images/photo" + std::to_string(pick(500)) + ".jpg\" alt=\"" +
                text(3) + "\" width=120 height=80> " + text(20) + "</p>\r\n";
        break;
      case 2:
        page += "<div class=\"contact\">Mail <a href=\"mailto:info" + std::to_string(pick(99)) +
                "@site" + std::to_string(site) + ".com\">info@site" + std::to_string(site) +
                ".com</a>, phone +1 (555) " + std::to_string(100 + pick(900)) + "-" +
                std::to_string(1000 + pick(9000)) + ", fax 555-" +
                std::to_string(1000 + pick(9000)) + "</div>\r\n";
        break;
      case 3:
        page += "<ul>\r\n";
        for (int i = 0; i < 6; ++i)
          page += "  <li><a href=/dir" + std::to_string(pick(30)) + "/page" +
                  std::to_string(pick(2000)) + ".html?id=" + std::to_string(pick(100)) +
                  "&amp;s=" + std::to_string(pick(9)) + ">" + text(2) + "</a></li>\r\n";
        page += "</ul>\r\n";
        break;
      case 4:
        page += "<p>" + text(30) + " <a href='http://www.partner" + std::to_string(pick(300)) +
                ".com/'>" + text(2) + "</a> " + text(10) + ".</p>\r\n";
        break;
      case 5:
        page += "<form action=\"/search\" method=\"get\"><input type=\"text\" name=\"q\" value=\"" +
                text(1) + "\"><input type=submit></form>\r\n";
        break;
      case 6:
        page +=
            "<script>\r\nvar n = " + std::to_string(pick(1000)) +
            ";\r\nif (n > 3 && n < 900) { document.write('<b>' + n + '</b>'); }\r\n</script>\r\n";
        break;
      case 7:
        page += "<h2>" + text(4) + "</h2>\r\n<p>" + text(60) + "</p>\r\n";
        break;
      case 8:
        page += "<iframe src=\"/frames/f" + std::to_string(pick(40)) +
                ".html\" width=300></iframe><embed src=\"/media/m" + std::to_string(pick(40)) +
                ".swf\">\r\n";
        break;
      default:
        page += "<span>" + text(8) + "</span> <A HREF = '../up/" + text(1) + ".htm' >" + text(1) +
                "</A><br>\r\n";
    }
  }
  page += "</body>\r\n</html>\r\n";
  return page;
}

std::vector<std::string> LoadCorpus() {
  std::vector<std::string> pages;
  if (const char* folder = std::getenv("QUARNEL_BENCH_CORPUS"); folder && *folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      pages.push_back(bytes.str());
    }
    return pages;
  }
  std::mt19937 rng(20261216);
  size_t total = 0;
  while (total < 20u * 1024 * 1024) {
    pages.push_back(GeneratePage(rng, 20000 + rng() % 80000));
    // Half the pages end their lines with LF alone, as many servers send them.
    if (rng() % 2 == 0) std::erase(pages.back(), '\r');
    total += pages.back().size();
  }
  return pages;
}

// The corpus, made once for every benchmark of this program.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> pages = LoadCorpus();
  return pages;
}

int64_t CorpusBytes() {
  int64_t total = 0;
  for (const std::string& page : Corpus()) total += static_cast<int64_t>(page.size());
  return total;
}

// The link scan of every page, as the crawl runs it: one document per page, Parse, read the list.
void BM_LinkScan(benchmark::State& state) {
  const auto& pages = Corpus();
  for (auto _ : state) {
    for (const std::string& page : pages) {
      UHTTPDocument::THTTPDocument doc;
      doc.HTML = page;
      doc.Parse();
      benchmark::DoNotOptimize(doc.HREFList().Count());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_LinkScan)->Unit(benchmark::kMillisecond);

// Everything the crawl takes from one page: its links, meta data, body text, e-mails, phones and
// faxes.
void ParseWholePage(const std::string& page) {
  UHTTPDocument::THTTPDocument doc;
  doc.HTML = page;
  doc.Parse();
  benchmark::DoNotOptimize(doc.HREFList().Count());
  UWebParser::TWebParser parser(page);
  UWebParser::TStrings list;
  std::string title, description, keywords, updated;
  parser.ExtractUrl(false, list);
  parser.ExtractImageUrl("*.gif;*.jpg", list, "http://www.site.com",
                         "http://www.site.com/a/b.html");
  parser.ExtractMetaTag(title, description, keywords, updated);
  parser.ExtractEmail({}, {}, list);
  parser.ExtractPhone(7, {}, list, "Phone,Tel", "Fax");
  parser.ExtractFax(7, {}, list, "Fax");
  benchmark::DoNotOptimize(list);
}

// Reports the slowest page per byte against the median page (best of three runs each).
double WorstToMedianPerByte(const std::vector<std::string>& pages) {
  std::vector<double> perByte;
  for (const std::string& page : pages) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      ParseWholePage(page);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    perByte.push_back(best / static_cast<double>(std::max<size_t>(page.size(), 1)));
  }
  std::sort(perByte.begin(), perByte.end());
  return perByte.back() / perByte[perByte.size() / 2];
}

void BM_WholePage(benchmark::State& state) {
  const auto& pages = Corpus();
  for (auto _ : state) {
    for (const std::string& page : pages) ParseWholePage(page);
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["worst_vs_median_per_byte"] = WorstToMedianPerByte(pages);
}
BENCHMARK(BM_WholePage)->Unit(benchmark::kMillisecond);

// The processor time of one page's parse when the thread rests idle_ms before each page, as a
// paced crawl's pass does, against none (idle_ms 0): what the same work costs this machine once
// the processor has been idle (caches, power states), which no change to the crawl can take away.
void BM_PageAfterIdle(benchmark::State& state) {
  const auto& corpus = Corpus();
  const std::vector<std::string> pages(corpus.begin(),
                                       corpus.begin() + std::min<size_t>(corpus.size(), 150));
  const auto idle = std::chrono::milliseconds(state.range(0));
  double total = 0;
  for (auto _ : state) {
    double cpu = 0;
    for (const std::string& page : pages) {
      if (idle.count() > 0) std::this_thread::sleep_for(idle);
      const double start = benchsite::Seconds(CLOCK_THREAD_CPUTIME_ID);
      ParseWholePage(page);
      cpu += benchsite::Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
    }
    state.SetIterationTime(cpu);
    total += cpu;
  }
  state.counters["cpu_us_per_page"] =
      total * 1e6 / (static_cast<double>(pages.size()) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PageAfterIdle)
    ->ArgName("idle_ms")
    ->Arg(0)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Pages that would make a plain search slow, for the e-mail rule: 1 MB of letters (0), the same
// ending in "@" (1), and a mail link that is never closed before 1 MB of text with addresses (2).
void BM_HostilePage(benchmark::State& state) {
  std::string page(1 << 20, 'a');
  if (state.range(0) == 1) page += "@";
  if (state.range(0) == 2) {
    page = "<a href=\"mailto:x@y.com\">";
    while (page.size() < (1 << 20)) page += "text a@b.com <b>x</b> ";
  }
  for (auto _ : state) {
    UWebParser::TWebParser parser(page);
    UWebParser::TStrings list;
    parser.ExtractEmail({}, {}, list);
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_HostilePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
