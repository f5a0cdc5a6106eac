// The crawl process of the crash test: crawls one site through the test server (as proxy) into a
// project database, or resumes the stored project, and serves the main thread until the run has
// ended. The test kills it with SIGKILL at a moment it chooses; to be killed in the middle of a
// unit of work it asks this program to stop at a write and say so ("BLOCKED"). It can also make
// the database fail at chosen writes.
//
//   quarnel_crash_crawl DATABASE PROXY_PORT SITE_URL new|resume [WRITE N [TIMES]]
//
// WRITE names the writes the last arguments count, from 1: "commit" (a unit's commit) and
// "session-store" (a crawl session's row set to finished) block at the N-th; "fail-meta" (a meta
// row) and "fail-session-store" fail from the N-th on, TIMES times (every time without TIMES);
// "delete-file" deletes the database file at the N-th commit.
//
// Prints "DONE" and exits 0 when the run has ended, "FAILED <error>" and exits 3 when it stopped
// on a database failure (as a command-line run does), exits 4 when the project cannot be opened.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Generic/UDownloadSession.h"
#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "platform/Synchronize.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"

namespace {

// The pages one commit takes at most; the test bounds the pages fetched again with it.
constexpr int kGroupPages = 3;

// Says where it stopped and waits for the kill.
[[noreturn]] void Block() {
  std::printf("BLOCKED\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string database = argv[1], port = argv[2], site = argv[3], mode = argv[4];
  const std::string blockAt = argc > 5 ? argv[5] : "";
  const int count = argc > 6 ? std::atoi(argv[6]) : 1;
  const int times = argc > 7 ? std::atoi(argv[7]) : 1 << 30;
  platform::SetMainThread();
  UExtractorSession::CFG_PostAttemptWait = 0;
  UExtractorSession::CFG_PageStepWait = 0;
  UExtractorSession::CFG_MinExecutionTime = 0;
  // Small groups: the kills meet many group commits on this small site.
  UExtractorSession::CFG_GroupCommitPages = kGroupPages;
  UDtmDatabase::CFG_WriteRetryWait = 5;

  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(database);
  int seen = 0;
  db->SetWriteHook([&](const USql::TSql* AStatement) {
    const bool commit = AStatement == nullptr;
    const bool meta = !commit && AStatement->Text.rfind("INSERT INTO EXTRACTED_META", 0) == 0;
    // The crawl session's own store once it has finished: its row set to finished.
    const bool sessionStore = !commit && AStatement->Text.rfind("UPDATE SESSION", 0) == 0 &&
                              AStatement->Values[0].IntValue() == UDownloadSession::ssFinished;
    if (blockAt == "commit" && commit && ++seen == count) Block();
    if (blockAt == "session-store" && sessionStore && ++seen == count) Block();
    if (blockAt == "delete-file" && commit && ++seen == count) ::unlink(database.c_str());
    if ((blockAt == "fail-meta" && meta) || (blockAt == "fail-session-store" && sessionStore)) {
      ++seen;
      if (seen >= count && seen < count + times) {
        throw UDtmDatabase::EDatabaseError("I/O error during write (injected)",
                                           UDtmDatabase::TErrorKind::Write);
      }
    }
  });

  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  form.UseProxy = true;
  form.ProxyAddress = "127.0.0.1";
  form.ProxyPortText = port;
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site;
  form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = form.ExtractURL = true;

  UExtractorManager::TExtractorManager manager;
  manager.SetDatabase(db.get());
  manager.SetSettingsForm(&form);
  manager.SetSessionsLimit(1);
  manager.SetDownloadJobsLimit(4);
  // A fresh database holds this one project only.
  if (mode == "resume" && !manager.Load(1)) return 4;
  manager.Start();
  platform::PumpUntil(
      [&] {
        return manager.RunFailed() || (manager.NothingToDo() && manager.TotalJobsCount() == 0 &&
                                       manager.DownloadManager()->TotalJobsCount() == 0);
      },
      std::chrono::seconds(60));
  if (manager.RunFailed()) {
    std::printf("FAILED %s\n", manager.RunError().c_str());
    std::fflush(stdout);
    return 3;
  }
  std::printf(manager.NothingToDo() ? "DONE\n" : "TIMEOUT\n");
  std::fflush(stdout);
  return manager.NothingToDo() ? 0 : 5;
}
