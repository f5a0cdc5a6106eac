#include "emailfilter/UEmailFilterOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Generic/UUtils.h"

using UEmailFilterOptions::CheckEmail;
using UEmailFilterOptions::ESkip;
using UEmailFilterOptions::TEmailFilterOptions;
using UStoredComponent::TStoredComponent;
using UStoredComponent::TStrings;
using UThreadHashList::TThreadHashList;

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(EmailFilterOptions, NewObjectWritesEverySwitchAndOnlyRemoveDuplicatesIsOn) {
  TEmailFilterOptions options;
  EXPECT_EQ(UUtils::ComponentToString(options),
            Lines({"object TEmailFilterOptions", "  GUID = '" + options.GUID() + "'",
                   "  NoDuplicateDomains = False", "  NoDuplicateURLDomains = False",
                   "  ExceptMailServices = False", "  MatchEmailAndDomain = False",
                   "  Preference = False", "  RemoveDomains = False", "  IncludeWords = False",
                   "  TitleIncludeWords = False", "  RemoveWords = False",
                   "  RemoveDuplicates = True", "  UID = 0", "end"}));
}

TEST(EmailFilterOptions, StreamsListsAndFoldersInDeclarationOrder) {
  TEmailFilterOptions options;
  options.SetGUID("");
  options.SetRemoveDuplicates(false);
  options.SetPreference(true);
  options.SetMailServicesList({"gmail.com"});
  options.SetPreferencesList({"info", "sales"});
  options.SetRemoveDomainsList({".edu"});
  options.SetRemoveWordsList({"spam"});
  options.SetIncludeWordsList({"office"});
  options.SetLastLoadFolder("/home/u/lists/");
  options.SetLastSaveFolder("/tmp/");
  options.SetTitleIncludeWordsList({"shop"});
  options.SetListColumnSIzes({"LvwInput_Email=120"});
  EXPECT_EQ(UUtils::ComponentToString(options), Lines({"object TEmailFilterOptions",
                                                       "  NoDuplicateDomains = False",
                                                       "  NoDuplicateURLDomains = False",
                                                       "  ExceptMailServices = False",
                                                       "  MatchEmailAndDomain = False",
                                                       "  Preference = True",
                                                       "  RemoveDomains = False",
                                                       "  IncludeWords = False",
                                                       "  TitleIncludeWords = False",
                                                       "  RemoveWords = False",
                                                       "  RemoveDuplicates = False",
                                                       "  MailServicesList.Strings = (",
                                                       "    'gmail.com')",
                                                       "  PreferencesList.Strings = (",
                                                       "    'info'",
                                                       "    'sales')",
                                                       "  RemoveDomainsList.Strings = (",
                                                       "    '.edu')",
                                                       "  RemoveWordsList.Strings = (",
                                                       "    'spam')",
                                                       "  IncludeWordsList.Strings = (",
                                                       "    'office')",
                                                       "  LastLoadFolder = '/home/u/lists/'",
                                                       "  LastSaveFolder = '/tmp/'",
                                                       "  TitleIncludeWordsList.Strings = (",
                                                       "    'shop')",
                                                       "  ListColumnSizes.Strings = (",
                                                       "    'LvwInput_Email=120')",
                                                       "  UID = 0",
                                                       "end"}));

  // Assign into a fresh object copies everything.
  options.SetGUID("{G}");
  TEmailFilterOptions copy;
  copy.Assign(&options);
  EXPECT_EQ(UUtils::ComponentToString(copy), UUtils::ComponentToString(options));
}

TEST(EmailFilterOptions, IsCreatedByClassNameWhenNestedInAStream) {
  TStoredComponent root;
  UUtils::StringToComponent(
      Lines({"object TStoredComponent", "  object Filter: TEmailFilterOptions",
             "    IncludeWords = True", "    IncludeWordsList.Strings = (", "      'sales')",
             "  end", "end"}),
      root);
  ASSERT_EQ(root.ComponentCount(), 1u);
  auto* filter = dynamic_cast<TEmailFilterOptions*>(&root.Components(0));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->Name(), "Filter");
  EXPECT_TRUE(filter->IncludeWords());
  EXPECT_TRUE(filter->RemoveDuplicates());
  EXPECT_EQ(filter->IncludeWordsList(), TStrings{"sales"});
}

// One call of the rule and what it should give: an empty reason keeps the address.
struct TStep {
  TStep(std::string AEmail, std::string AHost, std::string ATitle, std::string AReason,
        int AReferenceIdx = -1, std::string AReplaced = "")
      : email(std::move(AEmail)),
        host(std::move(AHost)),
        title(std::move(ATitle)),
        reason(std::move(AReason)),
        referenceIdx(AReferenceIdx),
        replaced(std::move(AReplaced)) {}
  std::string email;
  std::string host;
  std::string title;
  std::string reason;
  int referenceIdx;
  std::string replaced;  // the address replaced, empty when none was
};

struct TScenario {
  std::string name;
  std::function<void(TEmailFilterOptions&)> setup;
  std::vector<TStep> steps;
};

class CheckEmailTest : public ::testing::Test {
 protected:
  // Runs the steps against one set of bookkeeping lists, as a crawl or a filter run does.
  void Run(const TScenario& scenario) {
    TEmailFilterOptions options;
    scenario.setup(options);
    for (const TStep& step : scenario.steps) {
      int referenceIdx = 99;
      bool replace = true;
      std::string replaced = "stale";
      std::string reason;
      try {
        CheckEmail(options, step.email, step.host, step.title, uniqueEmails, uniqueURLDomains,
                   uniqueDomains, domainEmails, referenceIdx, replace, replaced);
      } catch (const ESkip& e) {
        reason = e.what();
      }
      const std::string where = scenario.name + ": " + step.email + " from '" + step.host + "'";
      EXPECT_EQ(reason, step.reason) << where;
      EXPECT_EQ(referenceIdx, step.referenceIdx) << where;
      EXPECT_EQ(replace, !step.replaced.empty()) << where;
      EXPECT_EQ(replaced, step.replaced) << where;
    }
  }

  TThreadHashList uniqueEmails{true};
  TThreadHashList uniqueURLDomains{true};
  TThreadHashList uniqueDomains{true};
  TThreadHashList domainEmails;
};

TEST_F(CheckEmailTest, EachRuleDropsWithItsReasonInRuleOrder) {
  const TScenario scenarios[] = {
      {"duplicates only",
       [](TEmailFilterOptions&) {},
       {{"a@x.com", "", "", ""}, {"A@X.COM", "", "", "Duplicate e-mail"}}},
      {"remove domains",
       [](TEmailFilterOptions& o) {
         o.SetRemoveDomains(true);
         o.SetRemoveDomainsList({"", ".EDU"});
         o.SetRemoveWords(true);
         o.SetRemoveWordsList({"uni"});
       },
       {{"b@uni.edu", "", "", "Domain from remove list"},
        {"b@uni.edu", "", "", "Duplicate e-mail"},
        {"c@x.com", "", "", ""}}},
      {"remove words",
       [](TEmailFilterOptions& o) {
         o.SetRemoveWords(true);
         o.SetRemoveWordsList({"", "spam"});
       },
       {{"SPAMmer@x.com", "", "", "Exists word from remove list"}, {"d@x.com", "", "", ""}}},
      {"include words, empty list",
       [](TEmailFilterOptions& o) { o.SetIncludeWords(true); },
       {{"e@x.com", "", "", "Does not contain include words"}}},
      {"include words",
       [](TEmailFilterOptions& o) {
         o.SetIncludeWords(true);
         o.SetIncludeWordsList({"", "sales"});
       },
       {{"Sales@x.com", "", "", ""}, {"f@x.com", "", "", "Does not contain include words"}}},
      {"title words",
       [](TEmailFilterOptions& o) {
         o.SetTitleIncludeWords(true);
         o.SetTitleIncludeWordsList({"shop"});
       },
       {{"g@x.com", "", "", "Title page does not contain include words"},
        {"h@x.com", "", "My SHOP", ""},
        {"i@x.com", "", "Other", "Title page does not contain include words"}}},
  };
  for (const TScenario& s : scenarios) {
    uniqueEmails.Clear();
    Run(s);
  }
}

TEST_F(CheckEmailTest, PageHostIsTrimmedOfSchemeWwwAndFtpInThatOrder) {
  Run({"match domain",
       [](TEmailFilterOptions& o) { o.SetMatchEmailAndDomain(true); },
       {{"a@x.com", "www.x.com", "", ""},
        {"b@y.com", "www.x.com", "", "Domain not match"},
        {"c@x.com", "http://www.x.com", "", ""},
        {"d@y.com", "http://www.x.com", "", "Domain not match"},
        {"e@x.com", "x.com", "", ""},
        {"f@x.com", "ftp.x.com", "", ""},
        {"g@X.COM", "WWW.x.com", "", ""},
        // No label boundary: more letters before the host's text still match.
        {"h@bx.com", "x.com", "", ""},
        {"i@y.com", "", "", ""}}});
  Run({"duplicate URL domains",
       [](TEmailFilterOptions& o) { o.SetNoDuplicateURLDomains(true); },
       {{"j@a.com", "", "", ""},
        {"k@a.com", "", "", "Duplicate URL domain"},
        {"l@a.com", "http://www.x.com", "", ""},
        {"m@a.com", "www.x.com", "", "Duplicate URL domain"},
        {"n@a.com", "X.com", "", "Duplicate URL domain"}}});
}

TEST_F(CheckEmailTest, DuplicateDomainsKeepOneAddressPerDomain) {
  Run({"domains",
       [](TEmailFilterOptions& o) { o.SetNoDuplicateDomains(true); },
       {{"a@x.com", "", "", "", 0},
        {"b@X.com", "", "", "Duplicate domain"},
        {"c@y.com", "", "", "", 1},
        {"a@b@z.com", "", "", "", 2},
        {"q@b@z.com", "", "", "Duplicate domain"}}});
  EXPECT_EQ(domainEmails.Strings(2), "a@b@z.com");
  EXPECT_EQ(uniqueDomains.IndexOf("b@z.com"), 2);
}

TEST_F(CheckEmailTest, StringsThatAreNoAddressAreDroppedFirstAndRecordedNowhere) {
  Run({"no address",
       [](TEmailFilterOptions& o) {
         o.SetNoDuplicateURLDomains(true);
         o.SetNoDuplicateDomains(true);
       },
       {{"user@", "x.com", "", "No domain"},
        {"user@", "x.com", "", "No domain"},
        {"@x.com", "x.com", "", "No local part"},
        {"x@y", "x.com", "", "Domain without dot"},
        {"photo016@2x.jpg", "x.com", "", "File name, not an e-mail"},
        {"a@x.com", "x.com", "", "", 0}}});
  EXPECT_EQ(uniqueEmails.Count(), 1);
  EXPECT_EQ(uniqueURLDomains.Count(), 1);
  EXPECT_EQ(uniqueDomains.Count(), 1);
}

TEST_F(CheckEmailTest, MailServicesPassWithoutBeingRecorded) {
  Run({"mail services",
       [](TEmailFilterOptions& o) {
         o.SetNoDuplicateDomains(true);
         o.SetExceptMailServices(true);
         o.SetMailServicesList({"", "gmail.com"});
       },
       {{"a@gmail.com", "", "", "", 0},
        {"b@GMAIL.com", "", "", "", -1},
        {"c@x.com", "", "", "", 1},
        {"d@x.com", "", "", "Duplicate domain"}}});
  EXPECT_EQ(domainEmails.Count(), 2);
  EXPECT_EQ(domainEmails.Strings(0), "a@gmail.com");
}

TEST_F(CheckEmailTest, PreferredBeginningsReplaceTheKeptAddress) {
  Run({"preference",
       [](TEmailFilterOptions& o) {
         o.SetNoDuplicateDomains(true);
         o.SetPreference(true);
         o.SetPreferencesList({"info", "sales"});
       },
       {{"joe@x.com", "", "", "", 0},
        {"sales@x.com", "", "", "", 0, "joe@x.com"},
        {"info@x.com", "", "", "", 0, "sales@x.com"},
        {"sales2@x.com", "", "", "Duplicate domain"},
        {"info2@x.com", "", "", "Duplicate domain"},
        {"bob@x.com", "", "", "Duplicate domain"},
        {"sales@y.com", "", "", "", 1},
        {"INFO@y.com", "", "", "", 1, "sales@y.com"}}});
  EXPECT_EQ(domainEmails.Strings(0), "info@x.com");
  EXPECT_EQ(uniqueDomains.Objects(uniqueDomains.IndexOf("x.com")), 0);
  EXPECT_EQ(domainEmails.IndexOf("joe@x.com"), -1);
}

TEST_F(CheckEmailTest, ListsKeepWhatEarlierRulesRecordedForADroppedAddress) {
  Run({"recorded before the drop",
       [](TEmailFilterOptions& o) {
         o.SetNoDuplicateURLDomains(true);
         o.SetNoDuplicateDomains(true);
       },
       {{"a@x.com", "one.com", "", "", 0},
        {"b@x.com", "two.com", "", "Duplicate domain"},
        {"c@y.com", "two.com", "", "Duplicate URL domain"},
        {"b@x.com", "three.com", "", "Duplicate e-mail"}}});
  EXPECT_EQ(uniqueEmails.Count(), 3);
  EXPECT_EQ(uniqueURLDomains.Count(), 2);
  EXPECT_EQ(domainEmails.Count(), 1);
}

TEST_F(CheckEmailTest, ErrorsOfTheListsPassThrough) {
  TEmailFilterOptions options;
  options.SetNoDuplicateDomains(true);
  options.SetPreference(true);
  options.SetPreferencesList({"info"});
  uniqueDomains.Add("x.com", 5);  // points past the end of domainEmails
  int referenceIdx;
  bool replace;
  std::string replaced;
  EXPECT_THROW(CheckEmail(options, "info@x.com", "", "", uniqueEmails, uniqueURLDomains,
                          uniqueDomains, domainEmails, referenceIdx, replace, replaced),
               platform::Exception);
  try {
    CheckEmail(options, "info2@x.com", "", "", uniqueEmails, uniqueURLDomains, uniqueDomains,
               domainEmails, referenceIdx, replace, replaced);
  } catch (const ESkip&) {
    ADD_FAILURE() << "a list error was reported as a drop";
  } catch (const platform::Exception&) {
  }
}

}  // namespace
