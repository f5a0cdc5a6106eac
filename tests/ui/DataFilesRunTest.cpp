// The real program's data files after it was killed: each next run brings them up to the
// database, so after a complete resume every file holds the session's stored rows exactly once,
// in the database's order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateRuntime.h"
#include "StoredSession.h"
#include "store/UDtmDatabase.h"
#include "support/FreshDatabase.h"
#include "support/TestProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPages = 150;

std::string PageName(int AIndex) {
  return AIndex == 0 ? "" : "p" + std::to_string(AIndex) + ".html";
}

// A tree of pages: page i links to pages 2i+1 and 2i+2 and names one address of its own.
void RouteTree(testsupport::TestHttpServer& AServer) {
  for (int i = 0; i < kPages; ++i) {
    std::string body = "u" + std::to_string(i) + "@example.com ";
    for (int child : {2 * i + 1, 2 * i + 2})
      if (child < kPages) body += "<a href=\"/" + PageName(child) + "\">next</a> ";
    AServer.Route("http://www.example.com/" + PageName(i),
                  testsupport::THttpResponse::Ok(uitest::Html(body)));
  }
}

// The lines of a file without their CR LF.
std::vector<std::string> Lines(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class DataFilesRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    RouteTree(server);
    uitest::TExtract extract;
    extract.Meta = true;
    sessionId = uitest::StoreSession(fresh.ConnectString(), "Tree", server.Port(), extract);
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    db->ExecuteSql({"UPDATE EXTRACTOR_MANAGER SET SAVE_DATA_FOLDER = ?, SPIDER_IN_DEPTH = 12 "
                    "WHERE ID = ?",
                    {USql::TSqlValue::Text(folder.string(), 255), USql::TSqlValue::Int(sessionId)}},
                   true);
  }
  void TearDown() override { unsetenv("LC_ALL"); }

  static testsupport::TestProcess Resume() {
    return testsupport::TestProcess({QUARNEL_PROGRAM, "-resume", "Tree"});
  }

  // The session's stored values of AColumn in id order.
  std::vector<std::string> Stored(const std::string& ATable, const std::string& AColumn) {
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    UDtmDatabase::TScopedQuery query(*db);
    std::vector<std::string> values;
    if (!db->OpenQuery({"SELECT " + AColumn + " FROM " + ATable +
                            " WHERE EXTRACTOR_MANAGER_ID = ? ORDER BY ID",
                        {USql::TSqlValue::Int(sessionId)}},
                       query.Ref()))
      return values;
    for (; !db->Eof(query.Get()); db->Next(query.Get()))
      values.push_back(db->FieldStrValue(query.Get(), AColumn));
    return values;
  }

  // Each file's first column, line by line, against the database; a header for the ".csv" files.
  void ExpectFilesEqualTheDatabase() {
    const std::vector<std::string> emails = Stored("EXTRACTED_EMAIL", "EMAIL");
    EXPECT_EQ(emails.size(), static_cast<size_t>(kPages));
    EXPECT_EQ(Lines(folder / "emails.txt"), emails);
    auto firstColumn = [&](const char* AFile) {
      std::vector<std::string> values = Lines(folder / AFile);
      for (std::string& line : values) line = line.substr(1, line.find("\",") - 1);
      return values;
    };
    std::vector<std::string> withHeader = emails;
    withHeader.insert(withHeader.begin(), "Email");
    EXPECT_EQ(firstColumn("emails.csv"), withHeader);
    std::vector<std::string> urls = Stored("EXTRACTED_META", "URL");
    EXPECT_EQ(urls.size(), static_cast<size_t>(kPages));
    urls.insert(urls.begin(), "URL");
    EXPECT_EQ(firstColumn("metatag.csv"), urls);
  }

  uitest::PrivateRuntime runtime;
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  fs::path folder = fresh.File().parent_path() / "Data" / "tree";
  int sessionId = 0;
};

TEST_F(DataFilesRunTest, FilesEqualTheDatabaseAfterKillsAndAResume) {
  // Killed after a few pages, then further on, then while the catch-up of the run before
  // writes its files.
  for (size_t requests : {15u, 60u}) {
    testsupport::TestProcess run = Resume();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (server.RequestCount() < requests && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);  // another process: nothing to wait on but its traffic
    run.Kill();
  }
  {
    const uintmax_t before =
        fs::exists(folder / "emails.csv") ? fs::file_size(folder / "emails.csv") : 0;
    testsupport::TestProcess run = Resume();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::error_code ec;
    while ((!fs::exists(folder / "emails.csv", ec) ||
            fs::file_size(folder / "emails.csv", ec) == before) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    run.Kill();
  }
  // Half a record, as a kill between two blocks of one write leaves it.
  std::ofstream(folder / "emails.csv", std::ios::binary | std::ios::app) << "\"u9999@exa";
  testsupport::TestProcess last = Resume();
  ASSERT_EQ(last.WaitForExit(), 0);
  ExpectFilesEqualTheDatabase();
}

TEST_F(DataFilesRunTest, UnwritableFolderIsToldAndTheRunExitsTwo) {
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "a file where the folder should be";
  testsupport::TestProcess run = Resume();
  EXPECT_EQ(run.WaitForExit(), 2);
  fs::remove(folder);
  // The next run writes every row the first one stored.
  testsupport::TestProcess again = Resume();
  ASSERT_EQ(again.WaitForExit(), 0);
  ExpectFilesEqualTheDatabase();
}

}  // namespace
