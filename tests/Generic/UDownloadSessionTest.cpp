/*
 * Checks the page tree, the session that owns it and the path of a download's result into its
 * page. A page has a stored state and a read state that also depends on the pages below it;
 * look-ups by state are compared with a plain walk of the tree. The session tests post jobs into a
 * paused download manager, then kill them or start the manager and pump the main thread, and read
 * the outcome from the page and from the session's count of posted downloads.
 */
#include "Generic/UDownloadSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Synchronize.h"
#include "support/FakeDownloadJob.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using namespace UDownloadSession;
using testsupport::FakeJob;
using testsupport::TFakeDownloadJob;
using UJobManager::TCustomJob;
using UJobManager::TCustomManager;

// Adds a child page with a stored state below a parent and returns it.
TDownloadItem* Child(TDownloadItem* AParent, TDownloadItemState AState, int32_t AId = -1) {
  // The parent takes ownership, so the returned pointer is good as long as the tree lives. The
  // state is set after attaching, so the change reaches a tree that may already have been
  // searched.
  TDownloadItem* item = AParent->AddItem(TDownloadItem::Create("http://www.example.com/"));
  item->SetState(AState);
  item->SetId(AId);
  return item;
}

TEST(DownloadItemTest, NewItemHasDefaults) {
  auto item = TDownloadItem::Create("http://www.example.com/");
  EXPECT_EQ(item->Id(), -1);
  EXPECT_EQ(item->State(), disNotStartedYet);
  EXPECT_EQ(item->Url(), "http://www.example.com/");
  EXPECT_EQ(item->LastModified(), 0);
  EXPECT_EQ(item->DownloadSession(), nullptr);
  EXPECT_EQ(item->Parent(), nullptr);
  EXPECT_FALSE(item->Redirected());
  EXPECT_EQ(item->Items().Count(), 0u);
}

// The result text goes once the page is processed; why its download failed, where it was
// redirected and the attachment's name stay for the hand-over.
TEST(DownloadItemTest, ReleasingTheResultTextKeepsTheOtherTextsOfTheDownload) {
  struct TCase {
    std::string failReason, redirectUrl, attachment;
  };
  // Each text is tried alone and then none at all, so a text that gets lost or mixed up with
  // another shows in its own case.
  for (const TCase& c : {TCase{"Timed out", "", ""}, TCase{"", "http://www.example.com/b", ""},
                         TCase{"", "", "a.pdf"}, TCase{"", "", ""}}) {
    auto item = TDownloadItem::Create("http://www.example.com/");
    item->SetResourceData(std::string(5000, 'x'));
    if (!c.failReason.empty()) item->SetFailReason(c.failReason);
    if (!c.redirectUrl.empty()) item->SetRedirectUrl(c.redirectUrl);
    if (!c.attachment.empty()) item->SetAttachmentName(c.attachment);
    item->ReleaseResourceData();
    EXPECT_EQ(item->ResourceData(), "");
    // An emptied string may keep its buffer. The capacity check makes sure that the memory of the
    // 5000 characters is really given back.
    EXPECT_LT(item->ResourceData().capacity(), 5000u);
    EXPECT_EQ(item->FailReason(), c.failReason);
    EXPECT_EQ(item->RedirectUrl(), c.redirectUrl);
    EXPECT_EQ(item->AttachmentName(), c.attachment);
    item->SetResourceData("again");  // a page fetched again takes its new text
    EXPECT_EQ(item->ResourceData(), "again");
  }
}

// A processed page reads partially downloaded while a page below it, at any depth, is unfinished.
TEST(DownloadItemTest, ProcessedItemReadsPartiallyDownloadedWhileAPageBelowIsUnfinished) {
  struct Case {
    TDownloadItemState child, grandchild;
    TDownloadItemState expected;
  };
  // In the case of a downloaded child above a page not started, the child itself reads as
  // partially downloaded, and the root takes that over.
  const std::vector<Case> cases = {
      {disDownloadError, disDownloaded, disDownloaded},
      {disDownloaded, disDownloadError, disDownloaded},
      {disDownloadedNotProcessed, disDownloaded, disPartiallyDownloaded},
      {disDownloaded, disDownloadedNotProcessed, disPartiallyDownloaded},
      {disDownloaded, disNotStartedYet, disPartiallyDownloaded},
      {disDownloadError, disDownloading, disDownloaded},  // a failed page is not descended into
      {disDownloaded, disDownloadErrorNotProcessed, disPartiallyDownloaded},
  };
  for (const Case& c : cases) {
    auto root = TDownloadItem::Create("http://www.example.com/");
    root->SetState(disDownloaded);
    Child(Child(root.get(), c.child), c.grandchild);
    EXPECT_EQ(root->State(), c.expected) << c.child << "/" << c.grandchild;
  }
  auto root = TDownloadItem::Create("http://www.example.com/");
  // Only a page stored as disDownloaded looks at the pages below it; any other stored state is
  // read as it is.
  root->SetState(disDownloadedNotProcessed);
  Child(root.get(), disNotStartedYet);
  EXPECT_EQ(root->State(), disDownloadedNotProcessed);
}

TEST(DownloadItemTest, NextStateItemSearchesAWholeLevelBeforeDescending) {
  auto root = TDownloadItem::Create("http://www.example.com/");
  root->SetState(disDownloaded);
  TDownloadItem* a = Child(root.get(), disDownloaded);
  Child(a, disDownloadError);
  TDownloadItem* b = Child(root.get(), disDownloaded);
  TDownloadItem* c = Child(b, disNotStartedYet);
  // Level one is now a, b, d, with c below b. The search for a page not started takes d first,
  // although b and its child come earlier in the tree.
  TDownloadItem* d = Child(root.get(), disNotStartedYet);

  EXPECT_EQ(root->GetNextStateItem(disNotStartedYet), d);
  d->SetState(disDownloading);
  EXPECT_EQ(root->GetNextStateItem(disNotStartedYet), c);
  EXPECT_EQ(root->GetNextStateItem(disDownloadedNotProcessed), nullptr);
  // The look-up compares the state as read and starts with the page itself: b is stored as
  // downloaded, but reads as partially downloaded because of c.
  EXPECT_EQ(b->GetNextStateItem(disPartiallyDownloaded), b);
  // A page below an unprocessed page is not reached.
  d->SetState(disDownloadedNotProcessed);
  TDownloadItem* e = Child(d, disDownloadErrorNotProcessed);
  EXPECT_EQ(root->GetNextStateItem(disDownloadErrorNotProcessed), nullptr);
  // The page a search starts from is exempt: its children are searched although it is not
  // processed itself.
  EXPECT_EQ(d->GetNextStateItem(disDownloadErrorNotProcessed), e);
}

// The reading rule of a page's state as a walk of the pages below it.
TDownloadItemState StateByWalk(TDownloadItem* AItem) {
  const TDownloadItemState state = AItem->StoredState();
  // Every other state stands for itself, so the walk goes down only through downloaded pages.
  if (state != disDownloaded) return state;
  auto items = AItem->Items().LockList();
  for (const auto& child : *items) {
    const TDownloadItemState below = StateByWalk(child.get());
    // The first unfinished child decides. A failed child counts as done, and a page without
    // children keeps its stored state.
    if (below != disDownloaded && below != disDownloadError) return disPartiallyDownloaded;
  }
  return state;
}

// A generated tree changed at random, as crawls and reloads change it: pages added below any page
// (also below unprocessed ones, as after a reload), whole subtrees attached, pages moved through
// every state, pages reopened. After each change the look-up from the root gives the page the
// walk gives, and every page reads the state the walk of its subtree gives.
TEST(DownloadItemTest, StateQueuesGiveThePagesOfTheTreeWalkInTheSameOrder) {
  constexpr TDownloadItemState kLookedUp[] = {
      disNotStartedYet, disDownloading, disDownloadedNotProcessed, disDownloadErrorNotProcessed};
  // Fixed seeds make each run the same, so the seed and step in a failure message are enough to
  // reach the same tree again.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    // States drawn with the done ones more likely, so that deep reachable trees grow.
    const auto anyState = [&] {
      // The downloaded state is listed three times, so it is drawn in 3 of 9 cases and a search
      // can get past many pages.
      static constexpr TDownloadItemState kStates[] = {
          disNotStartedYet,      disDownloading, disDownloadedNotProcessed,    disDownloaded,
          disDownloaded,         disDownloaded,  disDownloadErrorNotProcessed, disDownloadError,
          disPartiallyDownloaded};
      return kStates[pick(std::size(kStates))];
    };
    auto root = TDownloadItem::Create("http://www.example.com/");
    std::vector<TDownloadItem*> pages{root.get()};
    // The first look-up builds the queues: before it the tree is changed without them.
    const size_t firstLookUp = pick(300);
    for (size_t step = 0; step < 3000; ++step) {
      switch (pick(4)) {
        // Two of the four draws add a single page, one attaches a subtree and one changes the
        // state of an existing page, so the tree grows faster than it is reworked.
        case 0:
        case 1:
          pages.push_back(Child(pages[pick(pages.size())], anyState()));
          break;
        case 2: {
          auto subtree = TDownloadItem::Create("http://www.example.com/sub");
          subtree->SetState(anyState());
          // About half of the subtrees are searched before they are attached, so joining is tried
          // both with a subtree already looked up in and with one that was not.
          if (pick(2) == 0) subtree->GetNextStateItem(disNotStartedYet);
          std::vector<TDownloadItem*> added{subtree.get()};
          // The list grows with each turn, so a new page may hang below one just added and the
          // subtree can become several levels deep.
          for (int i = 0; i < 4; ++i) added.push_back(Child(added[pick(added.size())], anyState()));
          // Moving hands over ownership but leaves the pages where they are, so the pointers in
          // added stay good. They join the page list only afterwards, so the subtree cannot be
          // attached below itself.
          pages[pick(pages.size())]->AddItem(std::move(subtree));
          pages.insert(pages.end(), added.begin(), added.end());
          break;
        }
        default:
          pages[pick(pages.size())]->SetState(anyState());
      }
      // The look-ups must not run before the chosen step, as that would end the stretch in which
      // the tree changes without queues.
      if (step < firstLookUp) continue;
      for (TDownloadItemState state : kLookedUp) {
        ASSERT_EQ(root->GetNextStateItem(state), root->WalkNextStateItem(state))
            << "seed " << seed << ", step " << step << ", state " << state;
      }
    }
    for (TDownloadItem* page : pages) ASSERT_EQ(page->State(), StateByWalk(page));
  }
}

// A crawl of a generated site of 2,000 pages: each page to fetch and each page to process is the
// one the walk would take.
TEST(DownloadItemTest, CrawlOfAGeneratedTreeTakesPagesInTheWalksOrder) {
  std::mt19937 links(11);
  auto root = TDownloadItem::Create("http://www.example.com/");
  // Every page the crawl takes goes through here, so each step is compared with the walk.
  const auto next = [&](TDownloadItemState AState) {
    TDownloadItem* page = root->GetNextStateItem(AState);
    EXPECT_EQ(page, root->WalkNextStateItem(AState));
    return page;
  };
  // The count starts at 1 because the root is already there.
  size_t pages = 1, taken = 0;
  // Looking a page up does not change it, so the first turn of the inner loop gets this same page
  // again.
  while (next(disNotStartedYet) != nullptr) {
    // Up to 16 pages fetched, then the fetched ones processed, their links becoming children.
    for (int i = 0; i < 16; ++i) {
      TDownloadItem* page = next(disNotStartedYet);
      if (page == nullptr) break;
      // About one page in seven fails. A failed page gets no links, so the tree does not grow
      // below it.
      page->SetState(links() % 7 == 0 ? disDownloadErrorNotProcessed : disDownloadedNotProcessed);
    }
    while (TDownloadItem* page = next(disDownloadedNotProcessed)) {
      // A page gets up to 11 links, and the total is capped: with 1998 pages and n at 5, two are
      // added and the loop stops at 2000.
      for (unsigned n = links() % 12; n > 0 && pages < 2000; --n, ++pages) {
        Child(page, disNotStartedYet);
      }
      page->SetState(disDownloaded);
      ++taken;
    }
    while (TDownloadItem* page = next(disDownloadErrorNotProcessed)) {
      page->SetState(disDownloadError);
      ++taken;
    }
  }
  // Each page leaves the crawl once, as processed or as failed. A page skipped or taken twice
  // would make the two counts differ.
  EXPECT_EQ(taken, pages);
  EXPECT_EQ(pages, 2000u);
  EXPECT_EQ(root->State(), disDownloaded);
}

TEST(DownloadItemTest, FindItemByIdSearchesDepthFirstAndNeverFindsIdZero) {
  auto root = TDownloadItem::Create("http://www.example.com/");
  TDownloadItem* a = Child(root.get(), disDownloaded, 0);
  TDownloadItem* a1 = Child(a, disDownloaded, 7);
  TDownloadItem* b = Child(root.get(), disDownloaded, 7);
  TDownloadItem* b1 = Child(b, disDownloaded, 9);
  // Both a1 and b carry 7. The search goes down below a before it comes to b, unlike the look-up
  // by state, which would finish the level first.
  EXPECT_EQ(root->FindItemById(7), a1);
  EXPECT_EQ(root->FindItemById(9), b1);
  // Page a does carry the ID 0, yet it is not found: 0 counts as no ID.
  EXPECT_EQ(root->FindItemById(0), nullptr);
  EXPECT_EQ(root->FindItemById(3), nullptr);
  root->SetId(7);
  EXPECT_EQ(root->FindItemById(7), root.get());
}

TEST(DownloadItemTest, IndexFindsWhatTheTreeSearchFinds) {
  auto root = TDownloadItem::Create("http://www.example.com/");
  root->SetId(1);
  TDownloadItem* a = Child(root.get(), disDownloaded, 0);
  Child(a, disDownloaded, 7);
  TDownloadItem* b = Child(root.get(), disDownloaded, 7);
  Child(b, disDownloaded, 9);
  TDownloadItemIndex index;
  index.AddTree(root.get());
  // The IDs take in a missing one, the 0 that must not be found, and 7, which two pages share and
  // where the index must pick the same page as the search.
  for (int32_t id : {0, 1, 3, 7, 9}) EXPECT_EQ(index.Find(id), root->FindItemById(id)) << id;
  TDownloadItem* added = Child(b, disNotStartedYet, 12);
  index.Add(added);
  // A second page with the ID 9, placed after the first in the tree. The earlier entry must stay,
  // as the search also meets the one below b first.
  index.Add(Child(root.get(), disNotStartedYet, 9));
  EXPECT_EQ(index.Find(12), added);
  EXPECT_EQ(index.Find(9), root->FindItemById(9));
}

// A page type of the engine: its address setter relies on its own fields.
class TPrefixItem : public TDownloadItem {
 public:
  explicit TPrefixItem(std::string APrefix) : FPrefix(std::move(APrefix)) {}
  // Uses a field of this class, so the address may be set only after construction. Called from the
  // base constructor, the override would not be reached.
  void SetUrl(const std::string& Value) override { TDownloadItem::SetUrl(FPrefix + Value); }
  TDownloadItem* AddItem(std::unique_ptr<TDownloadItem> AItem) override {
    ++Added;
    return TDownloadItem::AddItem(std::move(AItem));
  }
  int Added = 0;

 private:
  const std::string FPrefix;
};

TEST(DownloadItemTest, DerivedItemSetsItsAddressThroughItsOwnOverride) {
  auto item = TDownloadItem::Create<TPrefixItem>("www.example.com", "http://");
  EXPECT_EQ(item->Url(), "http://www.example.com");
}

TEST(DownloadItemTest, AddedChildTakesTheParentsSessionAndParent) {
  TDownloadSession session("http://www.example.com/", nullptr);
  auto root = TDownloadItem::Create<TPrefixItem>("www.example.com", "http://");
  // Keeps a plain pointer, because the owning one is given to the session in the next step.
  TPrefixItem* rootItem = root.get();
  session.SetRootItem(std::move(root));
  TDownloadItem* child = rootItem->AddItem(TDownloadItem::Create("http://www.example.com/a"));
  EXPECT_EQ(rootItem->DownloadSession(), &session);
  EXPECT_EQ(child->DownloadSession(), &session);
  EXPECT_EQ(child->Parent(), rootItem);
  // One call for one child: the session sets its root page without going through AddItem.
  EXPECT_EQ(rootItem->Added, 1);
}

TEST(DownloadItemTest, AttachmentNameTable) {
  struct Case {
    std::string header, name;
  };
  // The name runs to the next quote, so the size after it is dropped, and without a closing quote
  // there is no name. Matching is case-sensitive, and a header that is not an attachment gives an
  // empty name.
  const std::vector<Case> cases = {
      {"attachment; filename=\"report.pdf\"", "report.pdf"},
      {"attachment; filename=\"a b.txt\"; size=3", "a b.txt"},
      {"inline; filename=\"page.html\"", ""},
      {"", ""},
      {"attachment; filename=\"unterminated", ""},
      {"attachment", ""},
      // Without the key the name is read from the tenth character on.
      {"attachment;name=\"x\"", "t;name="},
      {"ATTACHMENT; filename=\"upper.txt\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AttachmentNameOf(c.header), c.name) << c.header;
}

// A session type of the engine: its initialisation relies on its own fields.
class TRootedSession : public TDownloadSession {
 public:
  TRootedSession(const std::string& AUrl, std::string ARootUrl)
      : TDownloadSession(AUrl, nullptr), FRootUrl(std::move(ARootUrl)) {}
  // Needs FRootUrl, which is set only after the base constructor has run, so Create must call this
  // on the finished object.
  void InitSession() override {
    TDownloadSession::InitSession();
    SetRootItem(TDownloadItem::Create(FRootUrl));
  }

 private:
  const std::string FRootUrl;
};

TEST(DownloadSessionTest, DerivedSessionInitialisesThroughItsOwnOverride) {
  auto session = TDownloadSession::Create<TRootedSession>("http://www.example.com/", "root");
  EXPECT_EQ(session->ID(), -1);
  EXPECT_EQ(session->URL(), "http://www.example.com/");
  EXPECT_EQ(session->State(), ssPending);
  EXPECT_FALSE(session->Terminated());
  EXPECT_FALSE(session->ExecuteIsRunning());
  EXPECT_EQ(session->Priority(), platform::tpNormal);
  ASSERT_NE(session->RootItem(), nullptr);
  EXPECT_EQ(session->RootItem()->Url(), "root");
  EXPECT_EQ(session->RootItem()->DownloadSession(), session.get());
  // The base creates no root page.
  EXPECT_EQ(TDownloadSession::Create("http://www.example.com/", nullptr)->RootItem(), nullptr);
}

TEST(DownloadSessionTest, BaseExecuteFinishesASessionThatIsNotTerminated) {
  auto session = TDownloadSession::Create("http://www.example.com/", nullptr);
  session->Execute(nullptr);
  EXPECT_EQ(session->State(), ssFinished);
  auto stopped = TDownloadSession::Create("http://www.example.com/", nullptr);
  stopped->Terminate();
  stopped->Execute(nullptr);
  // The base pass leaves a terminated session in its state; finishing it is up to whoever runs the
  // session.
  EXPECT_EQ(stopped->State(), ssPending);
}

// A session with a page tree, posting into a paused download manager whose job ends it stores.
class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture() {
    session->SetRootItem(TDownloadItem::Create("http://www.example.com/"));
    session->SetDownloadManager(&manager);
    // Leads each ended job from its owner, the page, to the session of that page. The cast result
    // is used unchecked, so every job in this manager must have been posted for a page.
    manager.RegisterAfterJobFinishEvent([](TCustomJob* AJob) {
      auto* item = dynamic_cast<TDownloadItem*>(AJob->Owner());
      item->DownloadSession()->ProcessJobFinishEvent(AJob);
    });
  }

  TDownloadItem* Root() { return session->RootItem(); }
  std::shared_ptr<TFakeDownloadJob> Post(TDownloadItem* AItem, bool AWaits = true) {
    auto job = FakeJob(AWaits);
    session->PostDownloadJob(job, AItem);
    return job;
  }
  // Runs the manager's scheduler once and waits for the page to leave disDownloading.
  void RunUntilEnded(TDownloadItem* AItem) {
    manager.Start();
    manager.RunCycle();
    // The end is delivered on the main thread, so the wait has to pump. A failed assertion here
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(platform::PumpUntil([&] { return AItem->State() != disDownloading; }, 10s));
  }

  TDownloadManager manager{false};
  std::shared_ptr<TDownloadSession> session =
      TDownloadSession::Create("http://www.example.com/", nullptr);
};

TEST_F(SessionFixture, PostingMarksThePageAndQueuesTheJob) {
  Root()->SetRetryCount(2);
  auto job = Post(Root());
  EXPECT_EQ(Root()->State(), disDownloading);
  EXPECT_EQ(Root()->DownloadSession(), session.get());
  EXPECT_EQ(job->Owner(), Root());
  // The retry count belongs to the page and is copied to the job on posting, so it carries over to
  // a new job for the same page.
  EXPECT_EQ(job->RetryCount(), 2);
  EXPECT_EQ(job->Manager(), &manager);
  EXPECT_EQ(manager.PendingJobsCount(), 1);
  EXPECT_EQ(session->DownloadJobsPosted(), 1);
}

TEST_F(SessionFixture, PostingAPageTwiceRaisesAndChangesNothing) {
  auto first = Post(Root());
  auto second = FakeJob();
  try {
    session->PostDownloadJob(second, Root());
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Download Item already posted for download");
  }
  // The refusal comes before anything is touched: the second job has no owner, and the count and
  // the queue still hold only the first.
  EXPECT_EQ(second->Owner(), nullptr);
  EXPECT_EQ(session->DownloadJobsPosted(), 1);
  EXPECT_EQ(manager.PendingJobsCount(), 1);
}

// A manager that refuses every job.
class TRefusingManager : public TDownloadManager {
 public:
  TRefusingManager() : TDownloadManager(false) {}
  void AddJob(const UJobManager::TJobPtr&) override { throw platform::Exception("refused"); }
};

TEST_F(SessionFixture, AJobThatCannotBeQueuedLeavesThePageAsItWas) {
  TRefusingManager refusing;
  session->SetDownloadManager(&refusing);
  TDownloadItem* page = Child(Root(), disNotStartedYet);
  auto job = FakeJob();
  // The queue refuses after the posting has begun, so what was set up to then is undone: page
  // state, job owner and count are as before. A null job is refused with the same kind of error.
  EXPECT_THROW(session->PostDownloadJob(job, page), platform::Exception);
  EXPECT_THROW(session->PostDownloadJob(nullptr, page), platform::Exception);
  EXPECT_EQ(page->State(), disNotStartedYet);
  EXPECT_EQ(job->Owner(), nullptr);
  EXPECT_EQ(session->DownloadJobsPosted(), 0);
}

TEST_F(SessionFixture, SessionWaitsForItemWhileItsDownloadsArePostedAndNoneEnded) {
  auto first = Post(Child(Root(), disNotStartedYet));
  auto second = Post(Child(Root(), disNotStartedYet));
  EXPECT_EQ(session->State(), ssWaitForItem);
  // Even a killed download counts as ended. One is still posted, but the session no longer reads
  // as waiting and shows its stored state again.
  manager.KillJob(first, UJobManager::kcUserStop);
  EXPECT_EQ(session->DownloadJobsPosted(), 1);
  EXPECT_EQ(session->State(), ssPending);
  // Clearing the flag brings back the condition for waiting. The stored ssWaitForItemPost is still
  // read unchanged, so waiting for an item does not hide it.
  session->SetDownloadItemAvailable(false);
  session->SetState(ssWaitForItemPost);
  EXPECT_EQ(session->State(), ssWaitForItemPost);
}

TEST_F(SessionFixture, SuccessfulDownloadStoresItsResultInThePage) {
  auto job = FakeJob(false);
  job->Result.ResourceData = "<html>page</html>";
  job->Result.ResourceType = rtFile;
  job->Result.DownloadedSize = 5'000'000'000;  // clamped to the page's 32-bit size
  job->Result.LastModified = 45000.5;
  job->Result.Redirected = true;
  job->Result.RedirectUrl = "http://www.example.com/moved";
  job->Result.ContentDisposition = "attachment; filename=\"list.csv\"";
  session->PostDownloadJob(job, Root());
  RunUntilEnded(Root());
  EXPECT_EQ(Root()->State(), disDownloadedNotProcessed);
  EXPECT_EQ(Root()->ResourceData(), "<html>page</html>");
  EXPECT_EQ(Root()->ResourceType(), rtFile);
  EXPECT_EQ(Root()->Size(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Root()->LastModified(), 45000.5);
  EXPECT_TRUE(Root()->Redirected());
  EXPECT_EQ(Root()->RedirectUrl(), "http://www.example.com/moved");
  EXPECT_EQ(Root()->AttachmentName(), "list.csv");
  EXPECT_EQ(Root()->ResultCode(), 0);
  EXPECT_TRUE(session->DownloadItemAvailable());
  EXPECT_EQ(session->DownloadJobsPosted(), 0);
}

TEST_F(SessionFixture, FailedDownloadMarksThePageFailedWithoutRestart) {
  auto job = FakeJob(false);
  job->Succeeds = false;
  // A failed download's text must not reach the page, so the job is given one that would show.
  job->Result.ResourceData = "not taken";
  session->PostDownloadJob(job, Root());
  RunUntilEnded(Root());
  EXPECT_EQ(Root()->State(), disDownloadErrorNotProcessed);
  EXPECT_EQ(Root()->ResourceData(), "");
  EXPECT_FALSE(Root()->NeedRestart());
}

// How a download was killed decides its page's result code and whether it is fetched again.
TEST_F(SessionFixture, KillCodeTable) {
  enum How { kKill, kCleanUp, kTimeOut };
  struct Case {
    How how;
    int32_t code;
    int32_t maxRetries;
    bool restart;
  };
  // A restart needs either the pause code or, after a time-out, a retry left: with code 0, no
  // retries give no restart and one retry gives one. A stop code rules it out.
  const std::vector<Case> cases = {
      {kCleanUp, kcDownloadPause, 0, true},
      {kKill, kcDownloadPause, 0, true},
      {kKill, kcDataStop, 0, false},
      {kKill, kcUserStop, 0, false},
      {kTimeOut, 0, 0, false},
      {kTimeOut, 0, 1, true},
      {kCleanUp, kcDataStop, 1, false},  // a clean-up leaves no retries
  };
  for (const Case& c : cases) {
    // A new page for each case, so the result of one kill cannot show up in the next.
    TDownloadItem* page = Child(Root(), disNotStartedYet);
    auto job = FakeJob();
    job->SetMaxRetries(c.maxRetries);
    session->PostDownloadJob(job, page);
    switch (c.how) {
      case kKill:
        manager.KillJob(job, c.code);
        break;
      case kCleanUp:
        manager.CleanUp(true, c.code);
        break;
      case kTimeOut:
        manager.KillJob(job, false);
        break;
    }
    EXPECT_EQ(page->State(), disDownloadErrorNotProcessed) << c.how << " " << c.code;
    EXPECT_EQ(page->ResultCode(), c.code) << c.how << " " << c.code;
    EXPECT_EQ(page->NeedRestart(), c.restart) << c.how << " " << c.code;
  }
  EXPECT_EQ(session->DownloadJobsPosted(), 0);
}

// A page whose processed state cannot be stored.
class TRefusingItem : public TDownloadItem {
 public:
  void SetState(TDownloadItemState Value) override {
    // Only this one state is refused, so the page can still be marked as failed afterwards.
    if (Value == disDownloadedNotProcessed) throw std::runtime_error("state refused");
    TDownloadItem::SetState(Value);
  }
};

TEST_F(SessionFixture, AFailureWhileStoringTheResultMarksThePageFailedAndLogs) {
  testsupport::LogCapture log;
  TDownloadItem* page = Root()->AddItem(TDownloadItem::Create<TRefusingItem>("http://x/"));
  auto job = Post(page, false);
  RunUntilEnded(page);
  EXPECT_EQ(page->State(), disDownloadErrorNotProcessed);
  // The flag is raised even though storing failed; without it the session could go on waiting for
  // an end that has already come.
  EXPECT_TRUE(session->DownloadItemAvailable());
  EXPECT_TRUE(log.Contains("state refused"));
}

TEST_F(SessionFixture, KillDownloadJobsKillsOnlyThisSessionsDownloads) {
  EXPECT_FALSE(session->KillDownloadJobs());
  auto other = TDownloadSession::Create("http://www.example.org/", nullptr);
  other->SetRootItem(TDownloadItem::Create("http://www.example.org/"));
  other->SetDownloadManager(&manager);
  auto otherJob = FakeJob();
  // Both sessions share one manager, so the kill has to pick its jobs by session and cannot simply
  // empty the queue.
  other->PostDownloadJob(otherJob, other->RootItem());

  TDownloadItem* a = Child(Root(), disNotStartedYet);
  TDownloadItem* b = Child(Root(), disNotStartedYet);
  Post(a);
  Post(b);
  EXPECT_TRUE(session->KillDownloadJobs());
  for (TDownloadItem* page : {a, b}) {
    EXPECT_EQ(page->State(), disDownloadErrorNotProcessed);
    EXPECT_EQ(page->ResultCode(), kcDataStop);
    EXPECT_FALSE(page->NeedRestart());
  }
  EXPECT_EQ(manager.PendingJobsCount(), 1);
  EXPECT_FALSE(otherJob->Killed());
  // The killed downloads no longer count as posted, so a second call finds nothing to kill.
  EXPECT_FALSE(session->KillDownloadJobs());
  // Ends the other session's job while its page still exists: that session is a local and goes
  // before the fixture's manager does.
  manager.CleanUp(false, 0);
}

// A real download hands its response to the page: text, size, date, redirect and attachment.
TEST_F(SessionFixture, DownloadJobResultReachesThePage) {
  testsupport::ProgramHome home;
  testsupport::TestHttpServer server;
  // The text is five bytes long with its line end, which is the size expected below.
  auto response = testsupport::THttpResponse::Ok("a,b\r\n", "text/csv");
  response.headers.push_back({"Content-Disposition", "attachment; filename=\"list.csv\""});
  response.headers.push_back({"Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT"});
  server.Route("/list", response);
  server.Route("/old", testsupport::THttpResponse::Redirect(302, "/list"));
  auto job = manager.CreateJob(server.Url("/old"));
  session->PostDownloadJob(job, Root());
  RunUntilEnded(Root());
  EXPECT_EQ(Root()->State(), disDownloadedNotProcessed);
  EXPECT_EQ(Root()->ResourceType(), rtData);
  EXPECT_EQ(Root()->ResourceData(), "a,b\r\n");
  EXPECT_EQ(Root()->Size(), 5);
  EXPECT_EQ(Root()->AttachmentName(), "list.csv");
  EXPECT_GT(Root()->LastModified(), 34000);
  EXPECT_TRUE(Root()->Redirected());
  // The server redirects to the relative "/list", but the page holds the full address.
  EXPECT_EQ(Root()->RedirectUrl(), server.Url("/list"));
}

}  // namespace
