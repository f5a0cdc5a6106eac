/*
 * Checks that a thread holding the list's lock can take it again, and that two threads adding at
 * once lose no item.
 */
#include "platform/LockedList.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LockedList, TheHoldingThreadReentersWhileOthersWait) {
  platform::TThreadList<int> list;
  {
    auto held = list.LockList();
    held->push_back(1);
    list.Add(2);  // the same thread takes the lock again
    EXPECT_EQ(list.Count(), 2u);
  }
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i) list.Add(i);
  });
  for (int i = 0; i < 1000; ++i) {
    auto held = list.LockList();
    held->push_back(-i);
  }
  other.join();
  // 2 from the first scope and 1000 from each thread.
  EXPECT_EQ(list.Count(), 2002u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
