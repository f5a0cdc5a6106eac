#pragma once
// Reads a worksheet back through the spreadsheet program: soffice converts it headless (with its
// own profile folder, so no other instance or earlier run is involved) to comma-separated UTF-8
// text, which ReadCsv splits into cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/TestProcess.h"

namespace testsupport {

inline std::string FindProgram(const std::string& AName) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (::access((folder + "/" + AName).c_str(), X_OK) == 0) return folder + "/" + AName;
  return {};
}

// The cells of a comma-separated text as the converter writes it: fields in double quotes when
// they need them, inner quotes doubled, one line per row.
inline std::vector<std::vector<std::string>> ReadCsv(const std::string& AText) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (quoted) {
      if (c == '"' && i + 1 < AText.size() && AText[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      rows.back().push_back(std::move(cell));
      cell.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      cell += c;
    }
  }
  if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Converts ASheet to "<stem>.csv" in AFolder and returns its cells; a failed conversion fails the
// test and gives no rows.
inline std::vector<std::vector<std::string>> ReadBackWorksheet(
    const std::filesystem::path& ASheet, const std::filesystem::path& AFolder) {
  const std::string soffice = FindProgram("soffice");
  EXPECT_FALSE(soffice.empty()) << "soffice is missing: scripts/deps installs it";
  if (soffice.empty()) return {};
  TestProcess convert({soffice, "-env:UserInstallation=file://" + (AFolder / "profile").string(),
                       "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                       "--outdir", AFolder.string(), ASheet.string()});
  EXPECT_EQ(convert.WaitForExit(std::chrono::seconds(120)), 0);
  const std::filesystem::path csv = AFolder / (ASheet.stem().string() + ".csv");
  EXPECT_TRUE(std::filesystem::exists(csv));
  return ReadCsv(ReadFile(csv));
}

}  // namespace testsupport
