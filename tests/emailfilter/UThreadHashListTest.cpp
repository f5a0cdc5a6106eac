#include "emailfilter/UThreadHashList.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Errors.h"

using UThreadHashList::TThreadHashList;

namespace {

TEST(ThreadHashList, LooksUpWithoutRegardToLocaleCase) {
  TThreadHashList list;
  EXPECT_EQ(list.Add("Caf\xe9@Example.com", 7), 0);
  EXPECT_EQ(list.Add("other"), 1);
  EXPECT_EQ(list.IndexOf("CAF\xc9@EXAMPLE.COM"), 0);
  EXPECT_EQ(list.IndexOf("other"), 1);
  EXPECT_EQ(list.IndexOf("missing"), -1);
  EXPECT_EQ(list.Objects(0), 7);
  EXPECT_EQ(list.Strings(0), "Caf\xe9@Example.com");
}

TEST(ThreadHashList, DuplicatesAreKeptOrIgnoredAsCreated) {
  TThreadHashList plain;
  plain.Add("a");
  EXPECT_EQ(plain.Add("A"), 1);
  EXPECT_EQ(plain.Count(), 2);
  EXPECT_EQ(plain.IndexOf("a"), 0);

  TThreadHashList unique(true);
  unique.Add("x");
  unique.Add("a", 5);
  EXPECT_EQ(unique.Add("A", 9), 1);
  EXPECT_EQ(unique.Count(), 2);
  EXPECT_EQ(unique.Objects(1), 5);
}

TEST(ThreadHashList, OverwritingAnEntryMovesItsLookup) {
  TThreadHashList list;
  list.Add("old");
  list.Add("OLD");
  list.PutString(0, "new");
  EXPECT_EQ(list.IndexOf("new"), 0);
  EXPECT_EQ(list.IndexOf("old"), 1);
  list.PutString(1, "New");
  EXPECT_EQ(list.IndexOf("old"), -1);
  EXPECT_EQ(list.IndexOf("NEW"), 0);
  list.PutObject(1, 3);
  EXPECT_EQ(list.Objects(1), 3);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOf("new"), -1);
}

// Against a plain model: the smallest index of each folded text, through growth of the table,
// overwrites and a reserve in the middle.
TEST(ThreadHashList, LookupsStayRightThroughGrowthAndOverwrites) {
  TThreadHashList list;
  std::vector<std::string> texts;
  const auto expected = [&](const std::string& text) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (platform::SameTextLocale(texts[i], text)) return static_cast<int>(i);
    return -1;
  };
  for (int i = 0; i < 3000; ++i) {
    if (i == 1000) list.Reserve(5000);
    std::string text = (i % 7 == 0 ? "DUP" : "item") + std::to_string(i % 7 == 0 ? i % 50 : i);
    EXPECT_EQ(list.Add(text), i);
    texts.push_back(text);
    if (i % 11 == 0) {
      const int at = i / 2;
      texts[at] = "moved" + std::to_string(i % 40);
      list.PutString(at, texts[at]);
    }
  }
  for (const std::string& probe :
       {std::string("dup0"), std::string("DUP49"), std::string("MOVED3"), std::string("item2999"),
        std::string("item1"), std::string("none")})
    EXPECT_EQ(list.IndexOf(probe), expected(probe)) << probe;
  for (size_t i = 0; i < texts.size(); i += 13)
    EXPECT_EQ(list.IndexOf(texts[i]), expected(texts[i])) << texts[i];
}

// Texts of every length, longer than the lists' blocks of text among them, read back whole
// after growth and after a clear.
TEST(ThreadHashList, EveryTextReadsBackWhole) {
  TThreadHashList list;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
      const size_t length = i % 50 == 0 ? 70000 + i : static_cast<size_t>(i * 37 % 1500);
      texts.push_back(std::string(length, static_cast<char>('a' + i % 26)) + std::to_string(i));
      if (i % 97 == 0) texts.back().clear();
      list.Add(texts.back(), i);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(list.Strings(static_cast<int>(i)), texts[i]) << i;
      if (!texts[i].empty()) {
        EXPECT_EQ(list.IndexOf(texts[i]), static_cast<int>(i)) << i;
      }
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(texts[1]), -1);
  }
}

TEST(ThreadHashList, IndexOutOfRangeRaises) {
  TThreadHashList list;
  list.Add("a");
  EXPECT_THROW(list.Strings(1), platform::Exception);
  EXPECT_THROW(list.Objects(-1), platform::Exception);
  EXPECT_THROW(list.PutString(2, "b"), platform::Exception);
}

TEST(ThreadHashListRace, ConcurrentAddsAndLookupsKeepEveryEntry) {
  TThreadHashList list(true);
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&list] {
      // Every thread adds the same texts, so each one is contended.
      for (int i = 0; i < kEach; ++i) {
        list.Add("item" + std::to_string(i));
        EXPECT_GE(list.IndexOf("ITEM" + std::to_string(i)), 0);
        auto guard = list.EnterCritical();
        for (int j = 0; j < list.Count(); j += 97) list.Strings(j);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(list.Count(), kEach);
}

}  // namespace
