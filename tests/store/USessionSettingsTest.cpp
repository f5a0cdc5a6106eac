/*
 * Checks the settings of one extraction session and how they are kept as a row of
 * EXTRACTOR_MANAGER. A TSessionSettings needs its Database pointer set before Save or Load, and
 * the row is addressed by the id given to them. Most store tests save under id 7, then either load
 * into a second object or read the raw column to see the stored form. Port, page date and page
 * time are held as text, so a bad value shows up as EConvertError when it is converted and not
 * when it is typed. Modified compares the present values with those last saved or loaded.
 */
#include "store/USessionSettings.h"

#include <gtest/gtest.h>

#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "store/UDtmDatabase.h"
#include "support/FreshDatabase.h"

using UDtmDatabase::TDtmDatabase;
using USessionSettings::TSessionSettings;
using USql::TSqlValue;

namespace {

// Gives each test an empty database and fixed date formats, so that results do not depend on the
// machine's locale. fresh_ is declared before db_ because db_ needs its connect string, and
// because members are destroyed in reverse order, which closes the data module before the database
// under it goes away.
class SessionSettingsStore : public ::testing::Test {
 protected:
  SessionSettingsStore() {
    platform::FormatSettings f;
    f.ShortDateFormat = "dd.mm.yyyy";
    f.DateSeparator = '.';
    f.LongTimeFormat = "hh:nn:ss";
    platform::SetCurrentFormats(f);
    db_ = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  }
  // Reads one column as it is stored, bypassing Load and its conversions. The column name is
  // joined into the SQL text because a bind marker can stand only for a value; the id is bound.
  // The query object must live until the field has been read.
  std::string Column(const char* name, int id = 7) {
    UDtmDatabase::TScopedQuery q(*db_);
    db_->OpenQuery({std::string("SELECT ") + name + " FROM EXTRACTOR_MANAGER WHERE ID = ?",
                    {TSqlValue::Int(id)}},
                   q.Ref());
    return db_->FieldStrValue(q.Get(), name);
  }
  // Counts the whole table, so a stray row under another id would be noticed too.
  int Rows() { return db_->RecordCount("FROM EXTRACTOR_MANAGER"); }

  testsupport::FreshDatabase fresh_;
  std::unique_ptr<TDtmDatabase> db_;
};

// Fixes the values a new object starts with. The round trip test relies on them indirectly: a
// setting that was not stored would come back with its default.
TEST(SessionSettingsDefaults, MatchANewSession) {
  TSessionSettings s;
  EXPECT_EQ(s.ExtractorMode, USessionSettings::emSite);
  EXPECT_EQ(s.SearchEngineCountry, "--- USA/International ---");
  EXPECT_EQ(s.SingleURL, "http://");
  EXPECT_EQ(s.ThreadTimeout, 60);
  EXPECT_EQ(s.BlackHole, 5000);
  EXPECT_EQ(s.RecordsLimit, 10000);
  EXPECT_EQ(s.NumberLength, 9);
  EXPECT_EQ(s.OffsiteSpiderInMode, USessionSettings::smPagesAmount);
  EXPECT_TRUE(s.FilterCheckDomain);
  EXPECT_TRUE(s.KeywordsDensityPhrase);
  EXPECT_TRUE(s.FilterEmailOptions().RemoveDuplicates());
  EXPECT_EQ(s.FilterCheckDomainList.size(), 255u);
  EXPECT_EQ(s.FilterCheckDomainList.front(), ".ad");
  EXPECT_EQ(s.FilterCheckDomainList.back(), ".info");
  EXPECT_EQ(s.PhonePrefixes.size(), 10u);
  EXPECT_EQ(s.FaxPrefixes.back(), "fx");
  EXPECT_EQ(s.AgentStr, "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)");
  // The first 11 characters cover exactly two masks and their separator, so the rest of the list
  // may change without touching this test.
  EXPECT_EQ(s.ExtentionFilter.substr(0, 11), "*.zip;*.exe");
  // An untouched port reads as 0 and does not throw.
  EXPECT_EQ(s.GetProxyPort(), 0);
}

// Where a default is known from the test above, the value set here differs from it, for example
// ThreadTimeout 30 against 60 or FilterCheckDomain false against true. A column left out of Save
// or Load therefore fails the comparison. A new setting needs a line in both halves.
TEST_F(SessionSettingsStore, EverySettingSurvivesSaveAndLoad) {
  TSessionSettings s;
  s.Database = db_.get();
  // Letters beyond ASCII and single quotes must both pass through the SQL unchanged.
  s.SessionName = "Shops \xE9t\xE9 'quoted'";
  s.ExtractorMode = USessionSettings::emURLList;
  // The empty entry in the middle and the embedded quotes must survive being stored as one text.
  s.SearchKeywords = {"red shoes", "", "blue \"hats\""};
  s.SingleURL = "http://www.example.com/";
  s.URLListFileName = "/home/u/list.txt";
  s.URLListLoaded = true;
  s.SpiderInMode = USessionSettings::smPagesAmount;
  s.SpiderInDepth = 3;
  s.StayFullURL = true;
  s.SpiderInPages = 40;
  s.SaveDataFolder = "/data/x";
  // ExtractFax is left out on purpose, and the check after loading expects it to be false.
  s.ExtractMeta = s.ExtractBody = s.ExtractURL = s.ExtractEmail = s.ExtractPhone = true;
  s.ExtractURLIndex = 2;
  s.ThreadTimeout = 30;
  s.SiteTimeout = 600;
  s.BlackHole = 77;
  s.AgentStr = "agent";
  s.ExtentionFilter = "*.zip";
  s.RecordsLimit = 5;
  s.TitleSize = 1;
  s.DescriptionSize = 2;
  s.KeywordsSize = 3;
  s.BodySize = 4;
  s.PageSizeFormat = 1;
  s.ExtractSearchEngineData = true;
  s.KeywordsDensityPhrase = false;
  s.DateFormat = "yyyy-mm-dd";
  s.PhonePrefixes = {"Tel."};
  // An emptied list must load as empty and not fall back to the default prefixes.
  s.FaxPrefixes = {};
  s.NumberLength = 12;
  s.UserName = "site user";
  s.UserPassword = "site pw";
  s.UseProxy = true;
  s.ProxyAddress = "127.0.0.1";
  s.SetProxyPort(3128);
  s.ProxyUserName = "proxy user";
  s.ProxyPassword = "proxy pw";
  s.FollowOffsiteLink = true;
  s.OffsiteMode = USessionSettings::omManual;
  s.OffsiteRecursive = true;
  s.OffsiteSpiderInMode = USessionSettings::smDepth;
  s.OffsiteFullURL = true;
  s.OffsiteSpiderDepth = 2;
  s.OffsiteSpiderPages = 9;
  s.StopOnEmail = true;
  s.StopOnEmailRule = 1;
  s.OffsiteBaseURL = true;
  s.FilterPageLastModified = true;
  // The time carries seconds, so a store that kept only hours and minutes would fail the
  // comparison below.
  s.SetFilterPageLastModifiedDate(platform::EncodeDateTime({2005, 3, 15, 10, 20, 30, 0}));
  s.FilterCheckDomain = false;
  s.FilterURLInclude = {"shop"};
  s.FilterURLExclude = {"cart", "login"};
  s.FilterCheckDomainList = {".com"};
  s.FilterTextAndCondition = true;
  s.FilterTextKeywords = {"contact"};
  s.FilterDataFaxInclude = {"fax"};
  s.FilterDataPhoneInclude = {"phone"};
  s.FilterDataSiteExclude = {"example.org"};
  auto& mail = s.FilterEmailOptions();
  mail.SetNoDuplicateDomains(true);
  mail.SetExceptMailServices(true);
  // The lists of the e-mail filter get entries with a space, a comma, quotes or nothing at all,
  // the characters most likely to upset a format that joins items with delimiters.
  mail.SetMailServicesList({"hotmail.com", "a b", ""});
  mail.SetPreference(true);
  mail.SetPreferencesList({"info", "sales,x"});
  mail.SetNoDuplicateURLDomains(true);
  mail.SetMatchEmailAndDomain(true);
  mail.SetRemoveDomains(true);
  mail.SetRemoveDomainsList({"spam.com"});
  mail.SetRemoveWords(true);
  mail.SetRemoveWordsList({"abuse"});
  mail.SetIncludeWords(true);
  mail.SetIncludeWordsList({"\"quoted\""});
  mail.SetTitleIncludeWords(true);
  mail.SetTitleIncludeWordsList({"Contact us"});
  // No row with id 7 exists yet, so this save has to create it.
  s.Save(7);

  // Loads into a separate object, so nothing can be left over from the one that was saved.
  TSessionSettings r;
  r.Database = db_.get();
  r.Load(7);
  // The loading flag must be down again once Load returns.
  EXPECT_FALSE(r.Loading());
  EXPECT_EQ(r.SessionName, s.SessionName);
  EXPECT_EQ(r.ExtractorMode, s.ExtractorMode);
  EXPECT_EQ(r.SearchKeywords, s.SearchKeywords);
  EXPECT_EQ(r.SingleURL, s.SingleURL);
  EXPECT_EQ(r.URLListFileName, s.URLListFileName);
  EXPECT_TRUE(r.URLListLoaded);
  EXPECT_EQ(r.SpiderInMode, s.SpiderInMode);
  EXPECT_EQ(r.SpiderInDepth, 3);
  EXPECT_TRUE(r.StayFullURL);
  EXPECT_EQ(r.SpiderInPages, 40);
  EXPECT_EQ(r.SaveDataFolder, "/data/x");
  EXPECT_TRUE(r.ExtractMeta && r.ExtractBody && r.ExtractURL && r.ExtractEmail && r.ExtractPhone);
  EXPECT_FALSE(r.ExtractFax);
  EXPECT_EQ(r.ExtractURLIndex, 2);
  EXPECT_EQ(r.ThreadTimeout, 30);
  EXPECT_EQ(r.SiteTimeout, 600);
  EXPECT_EQ(r.BlackHole, 77);
  EXPECT_EQ(r.AgentStr, "agent");
  EXPECT_EQ(r.ExtentionFilter, "*.zip");
  EXPECT_EQ(r.RecordsLimit, 5);
  EXPECT_EQ(r.TitleSize + r.DescriptionSize + r.KeywordsSize + r.BodySize, 10);
  EXPECT_EQ(r.PageSizeFormat, 1);
  EXPECT_TRUE(r.ExtractSearchEngineData);
  EXPECT_FALSE(r.KeywordsDensityPhrase);
  EXPECT_EQ(r.DateFormat, "yyyy-mm-dd");
  EXPECT_EQ(r.PhonePrefixes, s.PhonePrefixes);
  EXPECT_TRUE(r.FaxPrefixes.empty());
  EXPECT_EQ(r.NumberLength, 12);
  EXPECT_EQ(r.UserName, "site user");
  EXPECT_EQ(r.UserPassword, "site pw");
  EXPECT_TRUE(r.UseProxy);
  EXPECT_EQ(r.ProxyAddress, "127.0.0.1");
  EXPECT_EQ(r.GetProxyPort(), 3128);
  EXPECT_EQ(r.ProxyUserName, "proxy user");
  EXPECT_EQ(r.ProxyPassword, "proxy pw");
  EXPECT_TRUE(r.FollowOffsiteLink);
  EXPECT_EQ(r.OffsiteMode, USessionSettings::omManual);
  EXPECT_TRUE(r.OffsiteRecursive);
  EXPECT_EQ(r.OffsiteSpiderInMode, USessionSettings::smDepth);
  EXPECT_TRUE(r.OffsiteFullURL);
  EXPECT_EQ(r.OffsiteSpiderDepth, 2);
  EXPECT_EQ(r.OffsiteSpiderPages, 9);
  EXPECT_TRUE(r.StopOnEmail);
  EXPECT_EQ(r.StopOnEmailRule, 1);
  EXPECT_TRUE(r.OffsiteBaseURL);
  EXPECT_TRUE(r.FilterPageLastModified);
  // Date and time form one floating-point value, so the comparison allows for tiny rounding
  // differences.
  EXPECT_DOUBLE_EQ(r.GetFilterPageLastModifiedDate(), s.GetFilterPageLastModifiedDate());
  EXPECT_FALSE(r.FilterCheckDomain);
  EXPECT_EQ(r.FilterURLInclude, s.FilterURLInclude);
  EXPECT_EQ(r.FilterURLExclude, s.FilterURLExclude);
  EXPECT_EQ(r.FilterCheckDomainList, s.FilterCheckDomainList);
  EXPECT_TRUE(r.FilterTextAndCondition);
  EXPECT_EQ(r.FilterTextKeywords, s.FilterTextKeywords);
  EXPECT_EQ(r.FilterDataFaxInclude, s.FilterDataFaxInclude);
  EXPECT_EQ(r.FilterDataPhoneInclude, s.FilterDataPhoneInclude);
  EXPECT_EQ(r.FilterDataSiteExclude, s.FilterDataSiteExclude);
  const auto& got = r.FilterEmailOptions();
  EXPECT_TRUE(got.NoDuplicateDomains() && got.ExceptMailServices() && got.Preference() &&
              got.NoDuplicateURLDomains() && got.MatchEmailAndDomain() && got.RemoveDomains() &&
              got.RemoveWords() && got.IncludeWords() && got.TitleIncludeWords());
  EXPECT_EQ(got.MailServicesList(), mail.MailServicesList());
  EXPECT_EQ(got.PreferencesList(), mail.PreferencesList());
  EXPECT_EQ(got.RemoveDomainsList(), mail.RemoveDomainsList());
  EXPECT_EQ(got.RemoveWordsList(), mail.RemoveWordsList());
  EXPECT_EQ(got.IncludeWordsList(), mail.IncludeWordsList());
  EXPECT_EQ(got.TitleIncludeWordsList(), mail.TitleIncludeWordsList());
}

// AssignSettings copies every setting and the e-mail filter whole: a list that is empty in the
// source empties the target's (the dialog's Cancel puts back what it kept this way), and what the
// target held as saved goes with it.
TEST_F(SessionSettingsStore, AssignSettingsCopiesEverySettingAndTheWholeFilter) {
  TSessionSettings kept;
  kept.Database = db_.get();
  kept.SingleURL = "http://kept.example/";
  kept.Save(7);
  TSessionSettings s;
  // s was never saved itself, yet it counts as unmodified afterwards, because the saved state of
  // the source comes along with the values. The Database pointer is copied too, as checked further
  // down.
  s.AssignSettings(kept);
  EXPECT_FALSE(s.Modified());
  s.SingleURL = "http://typed.example/";
  s.FilterTextKeywords = {"price(("};
  s.FilterEmailOptions().SetRemoveWords(true);
  s.FilterEmailOptions().SetRemoveWordsList({"spam"});
  EXPECT_TRUE(s.Modified());
  // Undoes the edits above: the URL, a list that was empty in the source, and both the switch and
  // the word list of the e-mail filter.
  s.AssignSettings(kept);
  EXPECT_EQ(s.SingleURL, "http://kept.example/");
  EXPECT_TRUE(s.FilterTextKeywords.empty());
  EXPECT_FALSE(s.FilterEmailOptions().RemoveWords());
  EXPECT_TRUE(s.FilterEmailOptions().RemoveWordsList().empty());
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(s.Database, db_.get());
  // The copy is the target's own.
  s.FilterEmailOptions().SetIncludeWordsList({"x"});
  EXPECT_TRUE(kept.FilterEmailOptions().IncludeWordsList().empty());
}

TEST_F(SessionSettingsStore, PasswordsAreStoredProtectedAndLegacyClearValuesStillRead) {
  TSessionSettings s;
  s.Database = db_.get();
  s.UserPassword = "clear-user-pw";
  s.ProxyPassword = std::string(1500, 'p');  // capped so that its sealed form fits the column
  s.Save(7);
  // The raw column must not contain the password, while UnprotectText gives it back in full.
  EXPECT_EQ(Column("USER_PASSWORD").find("clear-user-pw"), std::string::npos);
  EXPECT_EQ(platform::UnprotectText(Column("USER_PASSWORD")), "clear-user-pw");
  // Of the 1500 characters only the first 1000 are sealed and stored.
  EXPECT_EQ(platform::UnprotectText(Column("PROXY_PASSWORD")), std::string(1000, 'p'));

  // Writes an unsealed value straight into the column, which Save would not do, to stand for a row
  // from before passwords were protected. Load has to return such a value as it is.
  db_->ExecuteSql({"UPDATE EXTRACTOR_MANAGER SET USER_PASSWORD = ? WHERE ID = 7",
                   {TSqlValue::Text("legacy", 2000)}},
                  true);
  TSessionSettings r;
  r.Database = db_.get();
  r.Load(7);
  EXPECT_EQ(r.UserPassword, "legacy");

  r.UserPassword.clear();
  r.Save(7);
  // An empty password is stored as an empty text and not as a sealed empty one.
  EXPECT_EQ(Column("USER_PASSWORD"), "");
}

TEST_F(SessionSettingsStore, KnowsWhetherItHoldsUnsavedChanges) {
  TSessionSettings s;
  s.Database = db_.get();
  // An object that was neither saved nor loaded counts as modified, even with nothing but defaults
  // in it.
  EXPECT_TRUE(s.Modified());
  s.UserPassword = "pw";
  s.Save(7);
  EXPECT_FALSE(s.Modified());
  s.FilterURLInclude.push_back("shop");
  EXPECT_TRUE(s.Modified());
  // Putting the old value back makes the object unmodified again, so the answer comes from
  // comparing values and not from a flag set by edits.
  s.FilterURLInclude.clear();
  EXPECT_FALSE(s.Modified());
  s.FilterEmailOptions().SetRemoveWords(true);
  EXPECT_TRUE(s.Modified());
  s.Save(7);
  // The port is compared as text. Modified must therefore answer even while the field holds
  // something that is not a number.
  s.ProxyPortText = "x";
  EXPECT_TRUE(s.Modified());

  TSessionSettings loaded;
  loaded.Database = db_.get();
  loaded.Load(7);
  // Loading sets the point of comparison just as saving does, and this includes the password,
  // which is stored in another form than it is held.
  EXPECT_FALSE(loaded.Modified());
  loaded.UserPassword = "other";
  EXPECT_TRUE(loaded.Modified());
}

TEST_F(SessionSettingsStore, SavingAgainUpdatesTheOneRowAndCutsLongValues) {
  TSessionSettings s;
  s.Database = db_.get();
  s.Save(7);
  s.SessionName = std::string(150, 'n');
  // Each keyword takes 7 characters plus 2 for the line end, and 400 * 9 = 3600, well over the
  // 2000 the column keeps.
  s.SearchKeywords.assign(400, "keyword");  // 3,600 characters as lines
  s.Save(7);
  // The second save under the same id must update the row. Overlong values are cut without an
  // error: the name from 150 to 100 characters.
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Column("NAME"), std::string(100, 'n'));
  EXPECT_EQ(Column("SEARCH_KEYWORDS").size(), 2000u);
}

TEST_F(SessionSettingsStore, AValueThatDoesNotConvertLeavesNoRowBehind) {
  TSessionSettings s;
  s.Database = db_.get();
  s.ProxyPortText = "80a";
  EXPECT_THROW(s.Save(7), platform::EConvertError);
  // The port is made valid first, so that only the impossible hour 25 can cause the next failure.
  s.ProxyPortText = "80";
  s.PageTimeText = "25:00";
  EXPECT_THROW(s.Save(7), platform::EConvertError);
  // Neither failed save may leave a row, not even one holding defaults.
  EXPECT_EQ(Rows(), 0);
}

TEST_F(SessionSettingsStore, LoadingAnIdWithoutARowFailsOnTheEmptyDate) {
  TSessionSettings s;
  s.Database = db_.get();
  // With no row to read, the date comes back as empty text, and its conversion throws.
  EXPECT_THROW(s.Load(99), platform::EConvertError);
  // The loading flag has to be cleared on the way out of the exception as well.
  EXPECT_FALSE(s.Loading());
  EXPECT_EQ(s.SessionName, "");
  // The mode is no longer the default emSite, so fields were overwritten before the exception.
  // After a failed Load a caller cannot count on the earlier settings.
  EXPECT_EQ(s.ExtractorMode, USessionSettings::emSearchEngine);
}

TEST(SessionSettingsConversions, PageSizeDateFormatAndPageDate) {
  platform::FormatSettings f;
  f.ShortDateFormat = "dd.mm.yyyy";
  f.DateSeparator = '.';
  f.DecimalSeparator = '.';
  platform::SetCurrentFormats(f);
  TSessionSettings s;
  // Format 1 gives kilobytes with at most three decimals and no trailing zeros: 64 / 1024 = 0.0625
  // becomes "0.062", 1000 / 1024 = 0.9765625 becomes "0.977", and 1024 gives "1". Format 0 gives
  // the plain byte count.
  const std::pair<long long, const char*> kbytes[] = {
      {64, "0.062"}, {1536, "1.5"}, {1000, "0.977"}, {1024, "1"}, {0, "0"}};
  s.PageSizeFormat = 1;
  for (const auto& [bytes, text] : kbytes) EXPECT_EQ(s.ConvertPageSize(bytes), text) << bytes;
  s.PageSizeFormat = 0;
  EXPECT_EQ(s.ConvertPageSize(1536), "1536");

  const auto day = platform::EncodeDate(2005, 3, 15);
  s.DateFormat = "yyyy-MM-dd";
  EXPECT_EQ(s.ConvertDateToStringFormat(day), "2005-03-15");

  // The month may be given as a short or a full English name although the short date format uses
  // digits. 18:00 is 18 / 24 = 0.75 of a day, added to the day number.
  s.PageDateText = "15.Mar.2005";
  s.PageTimeText = "18:00";
  EXPECT_DOUBLE_EQ(s.GetFilterPageLastModifiedDate(), day + 0.75);
  s.PageDateText = "15.march.2005";
  EXPECT_DOUBLE_EQ(s.GetFilterPageLastModifiedDate(), day + 0.75);
  // A name that merely begins like a month is rejected, so names are matched whole and not by
  // prefix.
  s.PageDateText = "15.Mars.2005";
  EXPECT_THROW(s.GetFilterPageLastModifiedDate(), platform::EConvertError);
}

}  // namespace
