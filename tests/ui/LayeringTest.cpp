// The source folders are layers: a file includes only from its own folder and the ones below it,
// and only src/ui includes Qt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// From the bottom up.
constexpr std::array<std::string_view, 8> kLayers = {
    "platform", "Generic", "parser", "emailfilter", "store", "engine", "frontend", "ui"};

// The result is the folder's rank, 0 for "platform" up to 7 for "ui". An unlisted name gives -1,
// which a caller must rule out before comparing ranks, as it would count as below every layer.
int LayerOf(const std::string& folder) {
  const auto it = std::find(kLayers.begin(), kLayers.end(), folder);
  return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

template <typename Check>
int ForEachSourceLine(Check check) {
  const fs::path src = fs::path(QUARNEL_SOURCE_DIR) / "src";
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path path = entry.path();
    const std::string ext = path.extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++checked;
    // The first part of the path below src names the layer, however deep the file lies:
    // src/ui/a/b.cpp gives "ui". A file directly in src gives its own file name.
    const std::string folder = fs::relative(path, src).begin()->string();
    std::ifstream file(path);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) check(folder, path, number, line);
  }
  return checked;
}

TEST(LayeringTest, OnlyTheWidgetsIncludeQt) {
  const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]|Qt))");
  const int checked = ForEachSourceLine(
      [&](const std::string& folder, const fs::path& path, int number, const std::string& line) {
        if (folder == "ui") return;
        EXPECT_FALSE(std::regex_search(line, qtInclude)) << path << ":" << number << ": " << line;
      });
  // Without this, a walk that found no source files would pass.
  EXPECT_GT(checked, 0);
}

TEST(LayeringTest, IncludesPointDownOnly) {
  // Only quoted includes with a folder of letters before the slash match; a bare file name is left
  // alone.
  const std::regex projectInclude(R"(^\s*#\s*include\s*"([A-Za-z]+)/)");
  ForEachSourceLine(
      [&](const std::string& folder, const fs::path& path, int number, const std::string& line) {
        std::smatch match;
        if (!std::regex_search(line, match, projectInclude)) return;
        const int from = LayerOf(folder);
        const int to = LayerOf(match[1].str());
        // A failed ASSERT leaves only this lambda, so the walk goes on with the next line.
        ASSERT_GE(from, 0) << path << ": a folder that is no layer";
        // "store" (4) may include "parser" (2) but not "engine" (5).
        EXPECT_TRUE(to >= 0 && to <= from) << path << ":" << number << ": " << line;
      });
}

}  // namespace
