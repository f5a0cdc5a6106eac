#pragma once
// A project for engine tests: a fresh database, the test HTTP server as the session's proxy (so
// virtual hosts are reached without DNS), the session settings and an extractor manager. The
// pass waits are shrunk while the fixture lives.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "platform/Synchronize.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/TestHttpServer.h"

namespace enginetest {

using namespace std::chrono_literals;
using UExtractorManager::TExtractorManager;
using UExtractorSession::TExtractorItem;
using UExtractorSession::TExtractorSession;

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    UExtractorSession::CFG_PostAttemptWait = 0;
    UExtractorSession::CFG_PageStepWait = 0;
    UExtractorSession::CFG_MinExecutionTime = 0;
    db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    form.Database = db.get();
    form.UseProxy = true;
    form.ProxyAddress = "127.0.0.1";
    form.ProxyPortText = std::to_string(server.Port());
  }
  ~EngineTest() override {
    manager.reset();
    UExtractorSession::CFG_PostAttemptWait = 10;
    UExtractorSession::CFG_PageStepWait = 1;
    UExtractorSession::CFG_MinExecutionTime = 1000;
    // The values a test may shrink for its scenario go back to the program's.
    UExtractorSession::CFG_GroupCommitWait = 100;
    UExtractorSession::CFG_GroupCommitPages = 64;
    UExtractorSession::CFG_HandOverInterval = 250;
  }

  // A manager for the project; without a scheduler nothing runs until the test runs a cycle.
  TExtractorManager& MakeManager(bool ARunScheduler = true) {
    manager = std::make_unique<TExtractorManager>(ARunScheduler);
    manager->SetDatabase(db.get());
    manager->SetSettingsForm(&form);
    manager->SetSessionsLimit(1);
    return *manager;
  }

  static bool Pump(const std::function<bool()>& ADone,
                   std::chrono::milliseconds ATimeout = std::chrono::seconds(30)) {
    return platform::PumpUntil(ADone, ATimeout);
  }
  bool RunEnded() {
    return manager->NothingToDo() && manager->TotalJobsCount() == 0 &&
           manager->DownloadManager()->TotalJobsCount() == 0 && manager->LoadedSessionsCount() == 0;
  }

  // Every row of a query, each as its columns' text.
  std::vector<std::vector<std::string>> Rows(const USql::TSql& ASql,
                                             const std::vector<std::string>& AColumns) {
    std::vector<std::vector<std::string>> rows;
    UDtmDatabase::TScopedQuery query(*db);
    EXPECT_TRUE(db->OpenQuery(ASql, query.Ref()));
    for (; !db->Eof(query.Get()); db->Next(query.Get())) {
      std::vector<std::string> row;
      for (const std::string& column : AColumns)
        row.push_back(db->FieldStrValue(query.Get(), column));
      rows.push_back(row);
    }
    return rows;
  }
  int Count(const std::string& AFromWhere) { return db->RecordCount(AFromWhere); }

  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  std::unique_ptr<UDtmDatabase::TDtmDatabase> db;
  USessionSettings::TSessionSettings form;
  // Freed first: it stops its passes and downloads while the rest still exists.
  std::unique_ptr<TExtractorManager> manager;
};

}  // namespace enginetest
