/*
 * Checks TSettings, a snapshot built from a TSessionSettings that later edits to the source do not
 * touch. Port and page date are converted during construction, so bad text fails there.
 */
#include "store/USettings.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

using USessionSettings::TSessionSettings;
using USettings::TSettings;

namespace {

TEST(SettingsSnapshot, KeepsItsOwnCopiesWhileTheSettingsChange) {
  TSessionSettings s;
  s.SearchKeywords = {"a", "b", "c"};
  s.UserPassword = "typed pw";
  s.SetProxyPort(8080);
  s.FilterEmailOptions().SetRemoveWordsList({"abuse"});
  TSettings snapshot(s);
  // Edits a list that had entries, one that was empty and the e-mail filter, since each needs its
  // own copy.
  s.SearchKeywords.push_back("d");
  s.FilterURLInclude = {"x"};
  s.FilterEmailOptions().SetRemoveWordsList({"changed"});
  EXPECT_EQ(snapshot.SearchKeywords, (USettings::TStrings{"a", "b", "c"}));
  EXPECT_TRUE(snapshot.FilterURLInclude.empty());
  EXPECT_EQ(snapshot.UserPassword, "typed pw");
  EXPECT_EQ(snapshot.ProxyPort, 8080);
  EXPECT_EQ(snapshot.FilterCheckDomainList.size(), 255u);
  EXPECT_EQ(snapshot.FilterEmailOptions()->RemoveWordsList(), (USettings::TStrings{"abuse"}));
}

TEST(SettingsSnapshot, DialogEditsReachTheRunAsANewCopy) {
  TSessionSettings s;
  TSettings snapshot(s);
  // Holds the options object from before the change. Setting new options must replace that object
  // and not alter it.
  const auto before = snapshot.FilterEmailOptions();
  s.FilterEmailOptions().SetRemoveWords(true);
  snapshot.SetFilterEmailOptions(s.FilterEmailOptions());
  EXPECT_TRUE(snapshot.FilterEmailOptions()->RemoveWords());
  EXPECT_FALSE(before->RemoveWords());  // a reader holding the old copy keeps it whole
}

TEST(SettingsSnapshot, FailsOnAValueThatDoesNotConvert) {
  TSessionSettings s;
  s.ProxyPortText = "eighty";
  EXPECT_THROW(TSettings snapshot(s), platform::EConvertError);
  // Repairs the port so that only the date can throw next.
  s.ProxyPortText = "80";
  s.PageDateText = "31.02.2005x";
  EXPECT_THROW(TSettings snapshot(s), platform::EConvertError);
}

}  // namespace
