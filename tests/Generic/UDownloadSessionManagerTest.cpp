/*
 * Runs a session manager on the main thread against scripted sessions and mostly fake downloads. A
 * session goes into the stored or loaded list, Start queues its pass, and the pass thread runs the
 * test's script, which posts downloads for pages and sets the session's state. A download's end
 * comes back through the main thread and brings on the next pass or the storing of the session. So
 * a test must pump the main thread until the counts it waits for are reached, and what both
 * threads touch is atomic, locked or read only after the pass has ended.
 */
#include "Generic/UDownloadSessionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Synchronize.h"
#include "support/FakeDownloadJob.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using namespace UDownloadSession;
using testsupport::TFakeDownloadJob;
using UJobManager::TCustomJob;
using UJobManager::TCustomManager;

// A crawl session whose passes run a script given by the test. Its root page has Children pages.
class TScriptedSession : public TDownloadSession {
 public:
  using TScript =
      std::function<void(TScriptedSession& S, TDownloadSessionThread* AThread, int APass)>;

  // AChildren must cover the highest index a script passes to Page, which makes no range check.
  TScriptedSession(const std::string& AUrl, TScript AScript, int AChildren = 0)
      : TDownloadSession(AUrl, nullptr), FScript(std::move(AScript)), FChildren(AChildren) {}
  ~TScriptedSession() override {
    if (OnDestroy) OnDestroy();
  }

  void InitSession() override {
    TDownloadSession::InitSession();
    SetRootItem(TDownloadItem::Create(URL()));
    for (int i = 0; i < FChildren; ++i) {
      RootItem()->AddItem(TDownloadItem::Create(URL() + std::to_string(i)));
    }
  }
  // The count is raised before the script runs, so the first pass sees APass == 1 and a pass that
  // throws is counted too.
  void Execute(TDownloadSessionThread* AThread) override { FScript(*this, AThread, ++Passes); }

  // The list lock is held only for the look-up. The returned pointer stays good because the root
  // page owns the child and the session owns the root.
  TDownloadItem* Page(int AIndex) {
    auto items = RootItem()->Items().LockList();
    return (*items)[AIndex].get();
  }
  // Posts a fake download for a page (pass thread) and keeps it for the test.
  std::shared_ptr<TFakeDownloadJob> Post(TDownloadItem* AItem, bool AWaits = true) {
    auto job = testsupport::FakeJob(AWaits);
    // The job is queued before it is recorded, so it may already be running while Job still
    // answers null. If posting throws, nothing is recorded.
    PostDownloadJob(job, AItem);
    std::lock_guard guard(FLock);
    FJobs.push_back(job);
    return job;
  }
  // Answers null for a job not posted yet, so that a pump condition can ask from the main thread
  // while the pass is still posting.
  std::shared_ptr<TFakeDownloadJob> Job(size_t AIndex) {
    std::lock_guard guard(FLock);
    return AIndex < FJobs.size() ? FJobs[AIndex] : nullptr;
  }

  std::atomic<int> Passes{0};
  // Called from the destructor of this class, on whichever thread lets go of the last reference.
  std::function<void()> OnDestroy;

 private:
  const TScript FScript;
  const int FChildren;
  std::mutex FLock;
  std::vector<std::shared_ptr<TFakeDownloadJob>> FJobs;
};
using TScriptedSessionPtr = std::shared_ptr<TScriptedSession>;

void Finish(TScriptedSession& S, TDownloadSessionThread*, int) {
  S.SetState(ssFinished);
}

class SessionManagerTest : public ::testing::Test {
 protected:
  // The three handlers only count. Tests compare the counts to tell how many reports a run gave,
  // so a handler that is replaced stops its counter.
  SessionManagerTest() {
    manager.SetOnStateChanged([this](TCustomManager*) { ++stateReports; });
    manager.SetOnSessionStateChanged([this](TCustomJob*) { ++passReports; });
    manager.SetOnDownloadJobStateChanged([this](TCustomJob*) { ++downloadReports; });
  }

  TScriptedSessionPtr Add(TScriptedSession::TScript AScript, int AChildren = 0) {
    // The running number gives each session its own address, which the log checks rely on. The
    // session starts in the stored list, so the manager has to load it before a pass can run.
    auto session = TDownloadSession::Create<TScriptedSession>(
        "http://www.example.com/" + std::to_string(++sessions) + "/", std::move(AScript),
        AChildren);
    manager.StoredSessions().Add(session);
    return session;
  }
  // Returns false after 30 seconds, so a run that hangs becomes a failed assertion in the test.
  static bool Pump(const std::function<bool()>& ADone) { return platform::PumpUntil(ADone, 30s); }
  // Every session is finished and stored, and no pass or download is left.
  bool RunEnded() {
    return manager.NothingToDo() && manager.TotalJobsCount() == 0 &&
           manager.DownloadManager()->TotalJobsCount() == 0;
  }
  // The pass has reported its end and left the manager.
  bool PassesEnded(int APassReports) {
    // A pass that ends normally gives two reports, so one pass is 2 and two passes are 4. The
    // comparison is exact: an extra pass would make the wait time out.
    return passReports == APassReports && manager.TotalJobsCount() == 0;
  }

  // Declared before the manager and so destroyed after it: messages logged while the manager shuts
  // down still find the capture alive.
  testsupport::LogCapture log;
  TDownloadSessionManager manager;
  int sessions = 0;
  // Written by handlers on the main thread.
  int stateReports = 0, passReports = 0, downloadReports = 0;
};

TEST_F(SessionManagerTest, NewManagerRunsNothingUntilStartAndStartRunsTheLoopOnce) {
  auto session = Add(Finish);
  EXPECT_TRUE(manager.Paused());
  EXPECT_TRUE(manager.DownloadManager()->Paused());
  EXPECT_EQ(manager.LoadedSessionsLimit(), 5);
  EXPECT_EQ(manager.SessionsLimit(), 2);
  EXPECT_EQ(manager.DownloadJobsLimit(), 10);
  EXPECT_EQ(manager.TotalJobsCount(), 0);
  // A paused manager still has work as long as a stored session is unfinished.
  EXPECT_FALSE(manager.NothingToDo());

  manager.Start();
  // Nothing has been pumped yet, so this report and the counts below come from the loop that Start
  // runs itself, before it returns.
  EXPECT_EQ(stateReports, 1);
  EXPECT_EQ(manager.TotalJobsCount(), 1);
  EXPECT_EQ(manager.LoadedSessionsCount(), 1);
  EXPECT_EQ(session->DownloadManager(), manager.DownloadManager());
  EXPECT_EQ(session->SessionManager(), &manager);
  EXPECT_FALSE(manager.DownloadManager()->Paused());

  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->Passes, 1);
  EXPECT_EQ(passReports, 2);  // start and end
  EXPECT_EQ(manager.FinishedSessionsCount(), 1);
  EXPECT_EQ(manager.LoadedSessionsCount(), 0);
  // Only a lower bound: the first report came inside Start, and at least one more has to follow
  // once the pass has ended.
  EXPECT_GE(stateReports, 2);
}

TEST_F(SessionManagerTest, SessionIsFreedOnTheMainThreadOnceItsListLetsGo) {
  std::atomic<bool> destroyed{false}, onMainThread{false};
  auto session = Add(Finish);
  session->OnDestroy = [&] {
    destroyed = true;
    onMainThread = platform::IsMainThread();
  };
  // From here the manager holds the only lasting reference, so the flag shows exactly when its
  // list lets go. The hook has to be set before this, while the pointer is still there.
  session.reset();
  manager.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  // Finishing does not free a session: it stays in the stored list until that is cleared.
  EXPECT_FALSE(destroyed);
  manager.ClearStoredSessions();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(onMainThread);
  EXPECT_EQ(manager.TotalSessionsCount(), 0);
}

TEST_F(SessionManagerTest, LimitsAreSetAsTheyCome) {
  struct Case {
    int32_t value, downloads;
  };
  // Values below 1 are raised to 1, so 0 and -3 both read back as 1, while 7 is kept.
  for (const Case& c : std::vector<Case>{{0, 1}, {-3, 1}, {1, 1}, {7, 7}}) {
    manager.SetDownloadJobsLimit(c.value);
    EXPECT_EQ(manager.DownloadJobsLimit(), c.downloads) << c.value;
  }
  manager.SetSessionsLimit(0);
  EXPECT_EQ(manager.SessionsLimit(), 1000);  // the framework reads 0 as 1000
  manager.SetSessionsLimit(1);
  EXPECT_EQ(manager.SessionsLimit(), 1);
}

TEST_F(SessionManagerTest, StoredSessionIsNotLoadedBeyondTheLoadedLimit) {
  manager.SetLoadedSessionsLimit(2);
  for (int i = 0; i < 2; ++i) {
    // Both sessions share an address and go straight into the loaded list, so the IDs 10 and 11
    // are what tells them apart later.
    auto loaded = TDownloadSession::Create<TScriptedSession>("http://loaded/", Finish);
    loaded->SetState(ssWaitForItemPost);
    loaded->SetID(10 + i);
    manager.LoadedSessions().Add(loaded);
  }
  auto paused = Add(Finish);
  paused->SetPaused(true);
  auto ready = Add(Finish);
  ready->SetID(20);
  // Two loaded sessions fill the limit of 2, and neither is ready to run. The ready one stays in
  // the stored list and the answer is null.
  EXPECT_EQ(manager.GetActiveSession(), nullptr);
  EXPECT_EQ(manager.TotalSessionsCount(), 4);
  EXPECT_EQ(manager.LoadedSessionsCount(), 2);

  // The new limit leaves room for two more, but one call loads just the session it answers: the
  // count goes from 2 to 3. The paused session was added first, so it is skipped and not merely
  // behind in order.
  manager.SetLoadedSessionsLimit(4);
  EXPECT_EQ(manager.GetActiveSession(), ready);  // the paused one is passed over
  EXPECT_EQ(manager.LoadedSessionsCount(), 3);
  EXPECT_EQ(manager.GetSessionById(20), ready);
  EXPECT_EQ(manager.GetSessionById(11)->URL(), "http://loaded/");
  EXPECT_EQ(manager.GetSessionById(99), nullptr);
  // A loaded session that is ready is answered before any stored one is loaded.
  EXPECT_EQ(manager.GetActiveSession(), ready);
}

TEST_F(SessionManagerTest, SessionsLimitOneRunsOnePassAtATimeRace) {
  std::atomic<int> inside{0}, most{0};
  auto pass = [&](TScriptedSession& S, TDownloadSessionThread*, int) {
    const int now = ++inside;
    int seen = most.load();
    // Raises the maximum without a lock. A failed exchange loads the current value into seen, so
    // the loop ends as soon as another thread has stored a number at least as high as now.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(5ms);  // the pass's work, so that passes could overlap
    --inside;
    S.SetState(ssFinished);
  };
  manager.SetSessionsLimit(1);
  for (int i = 0; i < 3; ++i) Add(pass);
  manager.Start();
  // The limit does not hold back queueing, only running: the count takes in the waiting passes as
  // well as the one at work.
  EXPECT_EQ(manager.TotalJobsCount(), 3);  // all queued at once
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(most, 1);
  EXPECT_EQ(manager.FinishedSessionsCount(), 3);
}

TEST_F(SessionManagerTest, WaitForItemPostSessionRunsAgainWhenTheDownloadManagerHasRoom) {
  // With a limit of 1 the root page's download takes the only place, so the session cannot run
  // again until that download ends.
  manager.SetDownloadJobsLimit(1);
  auto session = Add([](TScriptedSession& S, TDownloadSessionThread*, int APass) {
    if (APass == 1) {
      S.Post(S.RootItem());
      S.SetState(ssWaitForItemPost);
    } else {
      S.SetState(ssFinished);
    }
  });
  manager.Start();
  // Job(0) is asked for before it is used, as it may be null. Waiting for Started makes the later
  // Finish end a download that is really running.
  ASSERT_TRUE(Pump([&] { return PassesEnded(2) && session->Job(0) && session->Job(0)->Started; }));
  EXPECT_EQ(session->State(), ssWaitForItemPost);
  EXPECT_EQ(session->Passes, 1);

  // Ending the download does two things at once: it stores the result in the page and frees the
  // place the session waits for.
  session->Job(0)->Finish();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->Passes, 2);
  EXPECT_EQ(session->RootItem()->State(), disDownloadedNotProcessed);
  EXPECT_EQ(downloadReports, 2);  // the download's start and end
}

TEST_F(SessionManagerTest, SessionWithPostedDownloadsWaitsUntilOneEnds) {
  auto session = Add(
      [](TScriptedSession& S, TDownloadSessionThread*, int APass) {
        if (APass == 1) {
          S.Post(S.Page(0));
          S.Post(S.Page(1));
        } else {
          S.SetState(ssFinished);
        }
      },
      2);
  manager.Start();
  ASSERT_TRUE(Pump([&] { return PassesEnded(2); }));
  // The script set no state. The session reads as waiting because it has downloads posted and none
  // of them has ended.
  EXPECT_EQ(session->State(), ssWaitForItem);
  EXPECT_EQ(session->Passes, 1);

  // One ended download is enough for the next pass. The other is left running on purpose, so that
  // the session finishes while it still has a download out.
  session->Job(0)->Finish();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->Passes, 2);
  EXPECT_EQ(session->Page(0)->State(), disDownloadedNotProcessed);
  // The finished session's remaining download was dropped.
  EXPECT_EQ(session->Page(1)->State(), disDownloadErrorNotProcessed);
  EXPECT_EQ(session->Page(1)->ResultCode(), kcDataStop);
  EXPECT_FALSE(session->Page(1)->NeedRestart());
  EXPECT_TRUE(log.Contains("Lost download jobs were killed. Session: " + session->URL()));
}

TEST_F(SessionManagerTest, TerminatedSessionIsStoredWithItsDownloadsKilledRace) {
  auto session = Add(
      [](TScriptedSession& S, TDownloadSessionThread*, int) {
        S.Post(S.Page(0));
        S.Post(S.Page(1));
        // The script only asks for the end and sets no finished state; the manager brings the
        // session to ssFinished after the pass.
        S.Terminate();
      },
      2);
  manager.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->State(), ssFinished);
  EXPECT_EQ(manager.FinishedSessionsCount(), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(session->Page(i)->State(), disDownloadErrorNotProcessed);
    EXPECT_EQ(session->Page(i)->ResultCode(), kcDataStop);
  }
  // Back to 0 means that both killed downloads have delivered their end to the session.
  EXPECT_EQ(session->DownloadJobsPosted(), 0);
  EXPECT_TRUE(log.Contains("Lost download jobs were killed. Session: " + session->URL()));
  EXPECT_EQ(passReports, 2);
}

// A download whose end was on its way when the pass killed the others still owns a page of the
// session: the session is stored once that end has come.
TEST_F(SessionManagerTest, FinishedSessionIsStoredOnlyOnceItsLastDownloadHasEnded) {
  auto session = TDownloadSession::Create<TScriptedSession>("http://www.example.com/", Finish);
  manager.LoadedSessions().Add(session);
  // A session in progress is not picked by the loop inside Start, so no real pass gets in the way
  // of the steps below.
  session->SetState(ssInProgress);
  manager.Start();
  // No pass of the manager has prepared this session, so the download manager has to be set by
  // hand before anything can be posted.
  session->SetDownloadManager(manager.DownloadManager());
  auto job = session->Post(session->RootItem());
  session->SetState(ssFinished);
  // This pass object is never run. It only tells the loop which session has just ended its pass.
  auto pass = std::make_shared<TDownloadSessionThread>();
  pass->SetDownloadSession(session);
  manager.DoSessionLoop(pass.get());
  EXPECT_EQ(manager.LoadedSessionsCount(), 1);

  // The kill delivers the download's end within the call, and that end stores the session, so the
  // checks below need no pumping.
  manager.DownloadManager()->KillJob(job, kcDataStop);
  EXPECT_EQ(manager.LoadedSessionsCount(), 0);
  EXPECT_EQ(manager.FinishedSessionsCount(), 1);
}

// A manager that frees a finished session when it stores it, as the extraction engine does.
class TFreeingManager : public TDownloadSessionManager {
 public:
  // Takes the session out of the loaded list without adding it to the stored one, so it lives on
  // only as long as someone else holds a reference.
  void StoreSession(const TDownloadSessionPtr& ASession, bool, bool) override {
    auto loaded = LoadedSessions().LockList();
    loaded->erase(std::remove(loaded->begin(), loaded->end(), ASession), loaded->end());
  }
};

// The last download of a finished session whose pass has let go ends: storing the session frees
// it, but only once the download handler has read the page.
TEST(SessionManagerFreeTest, DownloadEndKeepsItsSessionUntilTheHandlerHasReadThePageRace) {
  TFreeingManager manager;
  std::atomic<bool> freed{false};
  bool freedBeforeHandler = false;
  std::string handled;
  manager.SetOnDownloadJobStateChanged([&](TCustomJob* AJob) {
    if (!AJob->EndClaimed()) return;  // the download's start
    freedBeforeHandler = freed;
    // The page belongs to the session, so its address may be read only while the session lives.
    // With the flag checked first, a session freed too early gives a failed check and not a read
    // of freed memory.
    if (!freedBeforeHandler) handled = static_cast<TDownloadItem*>(AJob->Owner())->Url();
  });
  auto session = TDownloadSession::Create<TScriptedSession>("http://www.example.com/", Finish);
  session->OnDestroy = [&] { freed = true; };
  manager.LoadedSessions().Add(session);
  session->SetState(ssInProgress);
  manager.Start();
  session->SetDownloadManager(manager.DownloadManager());
  auto job = session->Post(session->RootItem());
  session->SetState(ssFinished);
  ASSERT_TRUE(platform::PumpUntil([&] { return job->Started.load(); }, 30s));
  // Drops the test's own reference after its last use and before the download ends; otherwise
  // storing the session could not free it.
  session.reset();
  job->Finish();
  ASSERT_TRUE(platform::PumpUntil([&] { return freed.load(); }, 30s));
  EXPECT_FALSE(freedBeforeHandler);
  EXPECT_EQ(handled, "http://www.example.com/");
}

TEST_F(SessionManagerTest, PassThatThrowsFinishesItsSession) {
  auto session = Add(
      [](TScriptedSession& S, TDownloadSessionThread*, int) {
        // Posted before the throw, to show that a failed pass has its downloads killed as well.
        S.Post(S.Page(0));
        throw std::runtime_error("script failed");
      },
      1);
  manager.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_TRUE(log.Contains("Session job exception: script failed"));
  // The exception stays inside the pass: the session is terminated and finished, and the failure
  // is counted as one error.
  EXPECT_EQ(session->State(), ssFinished);
  EXPECT_TRUE(session->Terminated());
  EXPECT_EQ(manager.ErrorsCount(), 1);
  EXPECT_EQ(passReports, 1);  // no pass-end report
  EXPECT_EQ(session->Page(0)->ResultCode(), kcDataStop);
}

TEST_F(SessionManagerTest, PauseKillsEveryDownloadForARestart) {
  // Three downloads against a limit of 2 leave two working and one pending, so the pause has to
  // reach both kinds.
  manager.SetDownloadJobsLimit(2);
  std::atomic<int> restarts{0};
  auto session = Add(
      [&](TScriptedSession& S, TDownloadSessionThread*, int APass) {
        if (APass == 1) {
          for (int i = 0; i < 3; ++i) S.Post(S.Page(i));
          return;
        }
        // Each page that may be fetched again adds 1, so the sum is 3 when all of them were marked
        // for a restart.
        for (int i = 0; i < 3; ++i) restarts += S.Page(i)->NeedRestart();
        S.SetState(ssFinished);
      },
      3);
  manager.Start();
  ASSERT_TRUE(Pump([&] {
    // The order matters: an ended pass has recorded all its jobs, so Job(1) is no longer null when
    // it is used.
    return PassesEnded(2) && manager.DownloadManager()->WorkingJobsCount() == 2 &&
           session->Job(1)->Started;
  }));
  manager.Pause();
  EXPECT_TRUE(manager.Paused());
  EXPECT_TRUE(manager.DownloadManager()->Paused());
  EXPECT_EQ(manager.DownloadManager()->TotalJobsCount(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(session->Page(i)->State(), disDownloadErrorNotProcessed);
    EXPECT_EQ(session->Page(i)->ResultCode(), kcDownloadPause);
    EXPECT_TRUE(session->Page(i)->NeedRestart());
  }
  // The next pass is queued but waits for Start.
  EXPECT_EQ(manager.PendingJobsCount(), 1);
  EXPECT_EQ(session->Passes, 1);

  manager.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(restarts, 3);
}

TEST_F(SessionManagerTest, SecondPassOfARunningSessionIsRefusedRace) {
  std::mutex lock;
  std::condition_variable gate;
  bool open = false;
  std::atomic<bool> inside{false};
  auto session = Add([&](TScriptedSession& S, TDownloadSessionThread*, int) {
    inside = true;
    platform::WakeMainThread();
    std::unique_lock guard(lock);
    gate.wait(guard, [&] { return open; });
    S.SetState(ssFinished);
  });
  manager.Start();
  ASSERT_TRUE(Pump([&] { return inside.load(); }));
  // Sessions that were given no ID carry -1, so this finds the one that is running. The call
  // queues a second pass for it, and the sessions limit of 2 lets that pass start beside the
  // first.
  manager.RunSession(manager.GetSessionById(-1));
  // The refused pass leaves without a report: one job remains, and the single report is the start
  // of the first pass.
  ASSERT_TRUE(Pump([&] { return manager.TotalJobsCount() == 1 && passReports == 1; }));
  EXPECT_TRUE(log.Contains("another pass is running"));
  {
    std::lock_guard guard(lock);
    open = true;
  }
  gate.notify_all();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->Passes, 1);
}

// A real download posted by a pass: its status reports reach the download handler, and its end
// brings the next pass, which finds the page fetched.
TEST_F(SessionManagerTest, DownloadJobRunsThroughTheSessionManager) {
  testsupport::ProgramHome home;
  testsupport::TestHttpServer server;
  server.Route("/", testsupport::THttpResponse::Ok("<html>start</html>"));
  std::string fetched;
  auto session = Add([&](TScriptedSession& S, TDownloadSessionThread*, int APass) {
    if (APass == 1) {
      // The real job comes from the session's own download manager and is posted directly, as Post
      // makes fakes only. Returning without a new state leaves the session waiting for the page.
      S.PostDownloadJob(S.DownloadManager()->CreateJob(server.Url("/")), S.RootItem());
      return;
    }
    fetched = S.RootItem()->ResourceData();
    S.SetState(ssFinished);
  });
  manager.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(session->Passes, 2);
  EXPECT_EQ(fetched, "<html>start</html>");
  EXPECT_GT(downloadReports, 2);  // start, status reports, end
}

TEST_F(SessionManagerTest, StateHandlerErrorIsLoggedAndPassedOn) {
  manager.SetOnStateChanged([](TCustomManager*) { throw std::runtime_error("handler failed"); });
  // The error passes two handlers that log it and throw it on, which is why both messages are
  // expected and Start still throws.
  EXPECT_THROW(manager.Start(), std::runtime_error);
  EXPECT_TRUE(log.Contains("TDownloadSessionManager.DoStateChanged exception: handler failed"));
  EXPECT_TRUE(log.Contains("Session loop exception: handler failed"));
}

// A manager that answers a session chosen by the test.
class TAnsweringManager : public TDownloadSessionManager {
 public:
  // Hands the answer out once and then null, so a later run of the loop does not meet the same
  // session again.
  TDownloadSessionPtr GetActiveSession() override { return std::exchange(Answer, nullptr); }
  TDownloadSessionPtr Answer;
};

TEST(SessionManagerAnswerTest, ActiveSessionInsideExecuteIsRefused) {
  testsupport::LogCapture log;
  TAnsweringManager manager;
  std::mutex lock;
  std::condition_variable gate;
  bool open = false;
  std::atomic<bool> inside{false};
  auto session = TDownloadSession::Create<TScriptedSession>(
      "http://www.example.com/", [&](TScriptedSession& S, TDownloadSessionThread*, int) {
        inside = true;
        platform::WakeMainThread();
        std::unique_lock guard(lock);
        gate.wait(guard, [&] { return open; });
        S.SetState(ssFinished);
      });
  manager.LoadedSessions().Add(session);
  manager.Start();
  // Queues the pass directly. Answer is still null at this point, so Start found no session to
  // run.
  manager.RunSession(session);
  ASSERT_TRUE(platform::PumpUntil([&] { return inside.load(); }, 30s));

  manager.Answer = session;
  try {
    manager.DoSessionLoop(nullptr);
    // Records the failure without leaving the test. A return here would skip the opening of the
    // gate, and the pass would wait in it for good.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "GetActiveSession returns Session which is executed now!!");
  }
  EXPECT_TRUE(log.Contains("Session loop exception: GetActiveSession returns Session"));
  {
    std::lock_guard guard(lock);
    open = true;
  }
  gate.notify_all();
  ASSERT_TRUE(platform::PumpUntil([&] { return manager.NothingToDo(); }, 30s));
  EXPECT_EQ(session->Passes, 1);
}

// A small crawl: each pass processes the ended pages (harvesting links on the first level), posts
// the pages not started while the download manager has room, and finishes the session once every
// page is done. The main thread pauses and restarts the run while it goes on.
void Crawl(TScriptedSession& S, TDownloadSessionThread* AThread, int) {
  TDownloadItem* root = S.RootItem();
  // Every turn must give the page a new state, or the same page would be found again and the loop
  // would not end.
  while (TDownloadItem* page = root->GetNextStateItem(disDownloadedNotProcessed)) {
    // A page of the first level links to two pages of its own.
    if (page->Parent() == root) {
      // With six first-level pages a full crawl has 1 + 6 + 12 = 19 pages: the root has no parent
      // and the second level hangs below other pages, so neither gets links here.
      for (int i = 0; i < 2; ++i) page->AddItem(TDownloadItem::Create(page->Url() + "/"));
    }
    page->SetState(disDownloaded);
  }
  while (TDownloadItem* page = root->GetNextStateItem(disDownloadErrorNotProcessed)) {
    // A download killed by a pause is put back for another fetch; any other failure is final.
    page->SetState(page->NeedRestart() ? disNotStartedYet : disDownloadError);
  }
  TDownloadManager* downloads = S.DownloadManager();
  while (TDownloadItem* page = root->GetNextStateItem(disNotStartedYet)) {
    if (AThread->Terminated()) return;
    // Pending downloads count too, so the sessions together keep about as many posted as may run.
    // The state set here asks for another pass once there is room.
    if (downloads->Paused() || downloads->TotalJobsCount() >= downloads->JobsLimit()) {
      S.SetState(ssWaitForItemPost);
      return;
    }
    S.Post(page, false);
  }
  // While a page below is still downloading, the root reads as partially downloaded. No state is
  // set then, and the session waits for a download to end.
  const TDownloadItemState state = root->State();
  if (state == disDownloaded || state == disDownloadError) S.SetState(ssFinished);
}

TEST_F(SessionManagerTest, CrawlWithPausesEndsWithEveryPageDownloadedRace) {
  manager.SetDownloadJobsLimit(3);
  std::vector<TScriptedSessionPtr> crawled;
  for (int i = 0; i < 4; ++i) crawled.push_back(Add(Crawl, 6));
  manager.Start();
  for (int i = 0; i < 5; ++i) {
    // The condition is never true, so this just lets the run go on for 3 ms before the pause cuts
    // in wherever it happens to be.
    platform::PumpUntil([] { return false; }, 3ms);
    manager.Pause();
    platform::PumpUntil([] { return false; }, 1ms);
    manager.Start();
  }
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  for (const auto& session : crawled) {
    EXPECT_EQ(session->RootItem()->State(), disDownloaded);  // and so every page below it
    // Exactly two children show that the page was harvested once, however often its download was
    // restarted.
    EXPECT_EQ(session->Page(5)->Items().Count(), 2u);
  }
}

TEST(SessionManagerShutdownTest, DestroyingTheManagerMidRunJoinsPassesAndDownloadsRace) {
  auto manager = std::make_unique<TDownloadSessionManager>();
  std::atomic<bool> inside{false};
  auto session = TDownloadSession::Create<TScriptedSession>(
      "http://www.example.com/",
      [&](TScriptedSession& S, TDownloadSessionThread* AThread, int) {
        // This fake waits for an end that the test never gives, so the shutdown itself has to end
        // it.
        S.Post(S.Page(0));
        inside = true;
        platform::WakeMainThread();
        // The pass works until it is told to stop.
        while (!AThread->Terminated()) std::this_thread::sleep_for(1ms);
      },
      1);
  manager->StoredSessions().Add(session);
  manager->Start();
  ASSERT_TRUE(platform::PumpUntil([&] { return inside.load(); }, 30s));
  manager.reset();
  EXPECT_FALSE(session->ExecuteIsRunning());
  EXPECT_TRUE(session->Job(0)->EndClaimed());
  // The download may have been stopped before or after its start; what is ruled out is one that
  // started and is still running.
  EXPECT_FALSE(session->Job(0)->Started && !session->Job(0)->Finished());
}

}  // namespace
