#include "emailfilter/UEmailFilterOptionsForm.h"

#include <gtest/gtest.h>

#include <string>

#include "Generic/UUtils.h"

using UEmailFilterOptions::TEmailFilterOptions;
using UEmailFilterOptionsForm::TFrmEmailFilterOptions;
using UStoredComponent::TStrings;

namespace {

// Every switch and list set, with values that differ from a new object's.
void FillAll(TEmailFilterOptions& AOptions) {
  AOptions.SetNoDuplicateDomains(true);
  AOptions.SetNoDuplicateURLDomains(true);
  AOptions.SetExceptMailServices(true);
  AOptions.SetMatchEmailAndDomain(true);
  AOptions.SetPreference(true);
  AOptions.SetRemoveDomains(true);
  AOptions.SetIncludeWords(true);
  AOptions.SetTitleIncludeWords(true);
  AOptions.SetRemoveWords(true);
  AOptions.SetRemoveDuplicates(false);
  AOptions.SetMailServicesList({"mail.test", ""});
  AOptions.SetPreferencesList({"info", "sales"});
  AOptions.SetRemoveDomainsList({".edu"});
  AOptions.SetRemoveWordsList({"abuse"});
  AOptions.SetIncludeWordsList({"shop"});
  AOptions.SetTitleIncludeWordsList({"Caf\xE9"});
  AOptions.SetLastLoadFolder("/data/");
  AOptions.SetLastSaveFolder("/save/");
  AOptions.SetListColumnSIzes({"LvwInput_Email=90"});
}

TEST(EmailFilterOptionsForm, BothModesRoundTripTheOptionsUnchanged) {
  for (const bool standAlone : {false, true}) {
    for (const bool filled : {false, true}) {
      TEmailFilterOptions options;
      if (filled) FillAll(options);
      const std::string before = UUtils::ComponentToString(options);
      EXPECT_TRUE(UEmailFilterOptionsForm::Setup(options, standAlone,
                                                 [](TFrmEmailFilterOptions&) { return true; }));
      EXPECT_EQ(UUtils::ComponentToString(options), before) << standAlone << filled;
    }
  }
}

TEST(EmailFilterOptionsForm, ConfirmedEditsReachTheObjectAndCancelledOnesDoNot) {
  const auto edit = [](TFrmEmailFilterOptions& f) {
    f.NoDuplicateDomains = true;
    f.Preference = true;
    f.Preferences = {"info", "", "sales"};
    f.TitleIncludeWords = true;
    f.TitleIncludeWordsList = {};
    f.RemoveDuplicates = false;
  };
  TEmailFilterOptions cancelled;
  FillAll(cancelled);
  const std::string before = UUtils::ComponentToString(cancelled);
  EXPECT_FALSE(UEmailFilterOptionsForm::Setup(cancelled, false, [&](TFrmEmailFilterOptions& f) {
    edit(f);
    return false;
  }));
  EXPECT_EQ(UUtils::ComponentToString(cancelled), before);

  TEmailFilterOptions saved;
  FillAll(saved);
  saved.SetNoDuplicateDomains(false);
  EXPECT_TRUE(UEmailFilterOptionsForm::Setup(saved, false, [&](TFrmEmailFilterOptions& f) {
    edit(f);
    return true;
  }));
  EXPECT_TRUE(saved.NoDuplicateDomains());
  EXPECT_EQ(saved.PreferencesList(), (TStrings{"info", "", "sales"}));
  EXPECT_TRUE(saved.TitleIncludeWordsList().empty());  // an emptied memo empties the list
  EXPECT_FALSE(saved.RemoveDuplicates());
  EXPECT_EQ(saved.LastLoadFolder(), "/data/");
  EXPECT_EQ(saved.ListColumnSizes(), TStrings{"LvwInput_Email=90"});
}

TEST(EmailFilterOptionsForm, TheModesDifferInCaptionsAndTheDuplicatesBox) {
  TFrmEmailFilterOptions tool(false);
  EXPECT_EQ(tool.Caption(), "Filter Option");
  EXPECT_EQ(tool.OkCaption(), "Go!");
  EXPECT_EQ(tool.PreferenceCaption(), "Preference:");
  EXPECT_TRUE(tool.RemoveDuplicatesVisible());
  TFrmEmailFilterOptions session(true);
  EXPECT_EQ(session.Caption(), "Email filter options");
  EXPECT_EQ(session.OkCaption(), "Save");
  EXPECT_EQ(session.PreferenceCaption(), "Preference (keep if duplicate): ");
  EXPECT_FALSE(session.RemoveDuplicatesVisible());
}

TEST(EmailFilterOptionsForm, MemosFollowTheirOwnBoxEvenWhenThatBoxIsDisabled) {
  TEmailFilterOptions options;
  options.SetExceptMailServices(true);
  options.SetPreference(true);
  TFrmEmailFilterOptions form(false);
  form.LoadOptions(options);
  EXPECT_FALSE(form.ExceptMailServicesEnabled());
  EXPECT_FALSE(form.PreferenceEnabled());
  EXPECT_TRUE(form.MailServicesEnabled());
  EXPECT_TRUE(form.PreferencesEnabled());
  EXPECT_FALSE(form.SpamListEnabled());
  form.RemoveWords = true;
  EXPECT_TRUE(form.SpamListEnabled());
  EXPECT_TRUE(form.RemoveWordsListEnabled());
  form.NoDuplicateDomains = true;
  EXPECT_TRUE(form.ExceptMailServicesEnabled());
}

TEST(EmailFilterOptionsForm, SpamAddsEachWordOnceAndKeepsExistingLines) {
  TFrmEmailFilterOptions form(false);
  form.RemoveWordsList = {"mine", "ABUSE"};
  form.AddSpamList();
  form.AddSpamList();
  ASSERT_EQ(form.RemoveWordsList.size(), 2 + UEmailFilterOptionsForm::SSpamList.size() - 1);
  EXPECT_EQ(form.RemoveWordsList[0], "mine");
  EXPECT_EQ(form.RemoveWordsList[1], "ABUSE");
  EXPECT_EQ(form.RemoveWordsList[2], "postmaster");
  EXPECT_EQ(form.RemoveWordsList.back(), "test");
}

}  // namespace
