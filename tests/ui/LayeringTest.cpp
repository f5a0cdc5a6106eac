// Everything below the front end is Qt-free: no file under src/ outside src/ui includes Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

TEST(LayeringTest, NoCoreFileIncludesQt) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(QUARNEL_SOURCE_DIR) / "src";
  const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]|Qt))");
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path path = entry.path();
    if (!entry.is_regular_file() || fs::relative(path, src).begin()->string() == "ui") continue;
    const std::string ext = path.extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    ++checked;
    std::ifstream file(path);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      EXPECT_FALSE(std::regex_search(line, qtInclude)) << path << ":" << number << ": " << line;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
