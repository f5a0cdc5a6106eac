/*
 * Moves session settings between memory and their EXTRACTOR_MANAGER row through one table of
 * columns, each pairing a way to work out the stored value with a way to read it back. Load runs
 * the readers, Save runs the value functions and builds its SQL from them, and both finish by
 * taking an image of the same values, which Modified compares with a fresh one. The proxy port and
 * the page date are kept as typed text and converted on demand, so a mistyped one raises when it
 * is asked for. Database must be set before Load or Save.
 */
#include "store/USessionSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"

namespace USessionSettings {

const char* const SDefaultSearchEngineCountry = "--- USA/International ---";
const char* const SDefaultAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
// The pieces join into one text with nothing added between them, so each piece but the last must
// end with ";" or two masks would run together.
const char* const SDefaultExtentionsList =
    "*.zip;*.exe;*.swf;*.pdf;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.tiff;*.tif;*.xbm;*.mpg;*.avi;*.ani;"
    "*.mpeg;*.mov;*.wav;*.riff;*.mp3;*.mid;*.mp2;*.arc;*.gz;*.z;*.arj;*.lha;*.bh;*.tar;*.jar;"
    "*.cab;*.rar;*.tar;*.ace;*.class;*.cla;*.js;*.css;*.ico;*.rmi;*.doc";

// The list is built on the first call, so a session object constructed during static
// initialization can already take its default from here.
const TStrings& DefaultPhonePrefixes() {
  static const TStrings list{"tel",       "Tel", "phone", "Phone",     "telephone",
                             "Telephone", "ph",  "Ph",    "toll-free", "toll free"};
  return list;
}

const TStrings& DefaultFaxPrefixes() {
  static const TStrings list{"fax", "Fax", "facsimilie", "Facsimilie", "Fx", "fx"};
  return list;
}

const TStrings& DefaultCheckDomainList() {
  static const TStrings list = [] {
    TStrings domains;
    // Each piece ends with a space because the compiler joins them directly: without it "br" and
    // "bs" would become one domain, ".brbs". Keep single spaces between words, since a second one
    // would add a bare "." to the list.
    const char* const kCountries =
        "ad ae af ag ai al am an ao aq ar as at au aw az ba bb bd be bf bg bh bi bj bm bn bo br "
        "bs bt bv bw by bz ca cc cf cg ch ci ck cl cm cn co cr cs cu cv cx cy cz de dj dk dm do "
        "dz ec ee eg eh er es et eu fi fj fk fm fo fr fx ga gb gd ge gf gh gi gl gm gn gp gq gr "
        "gs gt gu gw gy hk hm hn hr ht hu id ie il in io iq ir is it jm jo jp ke kg kh ki km kn "
        "kp kr kw ky kz la lb lc li lk lr ls lt lu lv ly ma mc md mg mh mk ml mm mn mo mp mq mr "
        "ms mt mu mv mw mx my mz na nc ne nf ng ni nl no np nr nt nu nz om pa pe pf pg ph pk pl "
        "pm pn pr pt pw py qa re ro ru rw sa sb sc sd se sg sh si sj sk sl sm sn so sr st su sv "
        "sy sz tc td tf tg th tj tk tm tn to tp tr tt tv tw tz ua ug uk um us uy uz va vc ve vg "
        "vi vn vu wf ws ye yt yu za zm zr zw com edu gov net org int mil arpa nato biz info";
    std::string word;
    // The loop has no end condition because the terminating zero has work to do: it closes the
    // last word, giving ".info", before the break. A plain test for the end would lose that word.
    for (const char* p = kCountries;; ++p) {
      if (*p == ' ' || *p == '\0') {
        domains.push_back("." + word);
        word.clear();
        if (*p == '\0') break;
      } else {
        word += *p;
      }
    }
    return domains;
  }();
  return list;
}

namespace {

using platform::FormatSettings;
using UDtmDatabase::TDbQuery;
using UDtmDatabase::TDtmDatabase;
using USql::TSqlValue;
using S = TSessionSettings;
using E = TEmailFilterOptions;

constexpr int kTextWidth = kTextColumnWidth;

// One column of the session's row: how its value is worked out for saving and how it is read
// back. The table below lists them in the row's column order.
struct TColumn {
  // Used both to build the SQL of Save and to find the value in Load's result, so it must be the
  // exact column name. Only the pointer is kept, here and in the readers, so the text must live as
  // long as the program, as a literal does.
  const char* Name;
  // May raise when the setting is typed text that does not convert; Save and Modified both rely on
  // that happening here.
  std::function<TSqlValue(const S&)> Value;
  std::function<void(S&, TDtmDatabase&, TDbQuery*)> Read;
};

// Takes a pointer to member, not to a field of some object, so the one shared table serves every
// settings object passed to it.
TColumn IntColumn(const char* name, int S::*field) {
  return {
      name, [field](const S& s) { return TSqlValue::Int(s.*field); },
      [name, field](S& s, TDtmDatabase& db, TDbQuery* q) { s.*field = db.FieldIntValue(q, name); }};
}

TColumn BoolColumn(const char* name, bool S::*field) {
  return {name, [field](const S& s) { return TSqlValue::Int(s.*field ? 1 : 0); },
          [name, field](S& s, TDtmDatabase& db, TDbQuery* q) {
            // Only 1 reads as true; 0 and any other number read as false.
            s.*field = db.FieldIntValue(q, name) == 1;
          }};
}

template <class T>
TColumn EnumColumn(const char* name, T S::*field) {
  // The row holds the enumerator's number, so renumbering TExtractorMode, TSpiderInMode or
  // TOffsiteMode would change the meaning of rows already saved.
  return {name, [field](const S& s) { return TSqlValue::Int(static_cast<int>(s.*field)); },
          [name, field](S& s, TDtmDatabase& db, TDbQuery* q) {
            s.*field = static_cast<T>(db.FieldIntValue(q, name));
          }};
}

// The width goes with the value on saving only; reading takes whatever text the row holds.
TColumn TextColumn(const char* name, std::string S::*field, int width = kTextWidth) {
  return {
      name, [field, width](const S& s) { return TSqlValue::Text(s.*field, width); },
      [name, field](S& s, TDtmDatabase& db, TDbQuery* q) { s.*field = db.FieldStrValue(q, name); }};
}

// Lists held directly by the session are stored as lines, while those of the e-mail filter are
// stored as comma text (EmailListColumn). Moving a column from one helper to the other would
// misread the rows already saved.
TColumn LinesColumn(const char* name, TStrings S::*field) {
  return {
      name,
      [field](const S& s) { return TSqlValue::Text(UDbValues::EncodeLines(s.*field), kTextWidth); },
      [name, field](S& s, TDtmDatabase& db, TDbQuery* q) {
        s.*field = UDbValues::DecodeLines(db.FieldStrValue(q, name));
      }};
}

// Passwords are stored protected; a stored value that does not open is the password itself.
// Sealing happens when the row is written (SealSecrets), so a column's value stays comparable.
TColumn SecretColumn(const char* name, std::string S::*field) {
  return {name,
          [field](const S& s) {
            // The value is marked Secret but still clear here: Save uses the mark to know what to
            // protect, and Image compares the clear text. The cut to kMaxPasswordLength comes
            // before protection, because cutting the protected form would make it impossible to
            // open.
            return TSqlValue::Secret((s.*field).substr(0, kMaxPasswordLength), kTextWidth);
          },
          [name, field](S& s, TDtmDatabase& db, TDbQuery* q) {
            s.*field = platform::UnprotectText(db.FieldStrValue(q, name));
          }};
}

// The filter's values are reached through getters and setters, and the filter object is looked up
// at each call. The table therefore stays valid after NewFilterEmailOptions or AssignSettings has
// replaced that object.
TColumn EmailBoolColumn(const char* name, bool (E::*get)() const, void (E::*set)(bool)) {
  return {name,
          [get](const S& s) { return TSqlValue::Int((s.FilterEmailOptions().*get)() ? 1 : 0); },
          [name, set](S& s, TDtmDatabase& db, TDbQuery* q) {
            (s.FilterEmailOptions().*set)(db.FieldIntValue(q, name) == 1);
          }};
}

TColumn EmailListColumn(const char* name, const TStrings& (E::*get)() const,
                        void (E::*set)(const TStrings&)) {
  return {name,
          [get](const S& s) {
            return TSqlValue::Text(UDbValues::EncodeCommaText((s.FilterEmailOptions().*get)()),
                                   kTextWidth);
          },
          [name, set](S& s, TDtmDatabase& db, TDbQuery* q) {
            (s.FilterEmailOptions().*set)(UDbValues::DecodeCommaText(db.FieldStrValue(q, name)));
          }};
}

// Load, Save and Image all walk this table, so a setting missing from it is neither stored nor
// noticed by Modified. ID is left out because Save adds it itself. Values are bound by position
// but columns are found by name, so the order here need not match the database's.
const std::vector<TColumn>& Columns() {
  static const std::vector<TColumn> columns{
      TextColumn("NAME", &S::SessionName, 100),
      EnumColumn("MODE", &S::ExtractorMode),
      TextColumn("SEARCH_ENGINE_COUNTRY", &S::SearchEngineCountry),
      LinesColumn("SEARCH_KEYWORDS", &S::SearchKeywords),
      TextColumn("SAVE_DATA_FOLDER", &S::SaveDataFolder),
      BoolColumn("EXTRACT_META", &S::ExtractMeta),
      BoolColumn("EXTRACT_BODY", &S::ExtractBody),
      BoolColumn("EXTRACT_URL", &S::ExtractURL),
      IntColumn("EXTRACT_URL_INDEX", &S::ExtractURLIndex),
      BoolColumn("EXTRACT_EMAIL", &S::ExtractEmail),
      BoolColumn("EXTRACT_PHONE", &S::ExtractPhone),
      BoolColumn("EXTRACT_FAX", &S::ExtractFax),
      TextColumn("SINGLE_URL", &S::SingleURL),
      EnumColumn("SPIDER_IN_MODE", &S::SpiderInMode),
      IntColumn("SPIDER_IN_DEPTH", &S::SpiderInDepth),
      BoolColumn("STAY_FULL_URL", &S::StayFullURL),
      IntColumn("SPIDER_IN_PAGES", &S::SpiderInPages),
      TextColumn("URL_LIST_FILENAME", &S::URLListFileName),
      BoolColumn("URL_LIST_LOADED", &S::URLListLoaded),
      BoolColumn("FOLLOW_OFFSITE_LINK", &S::FollowOffsiteLink),
      EnumColumn("OFFSITE_MODE", &S::OffsiteMode),
      BoolColumn("OFFSITE_RECURSIVE", &S::OffsiteRecursive),
      EnumColumn("OFFSITE_SPIDER_IN_MODE", &S::OffsiteSpiderInMode),
      BoolColumn("OFFSITE_FULL_URL", &S::OffsiteFullURL),
      IntColumn("OFFSITE_SPIDER_DEPTH", &S::OffsiteSpiderDepth),
      IntColumn("OFFSITE_SPIDER_PAGES", &S::OffsiteSpiderPages),
      BoolColumn("STOP_ON_EMAIL", &S::StopOnEmail),
      IntColumn("STOP_ON_EMAIL_RULE", &S::StopOnEmailRule),
      BoolColumn("OFFSITE_BASE_URL", &S::OffsiteBaseURL),
      BoolColumn("FILTER_PAGE_LAST_MODIFIED", &S::FilterPageLastModified),
      {"FILTER_PAGE_LAST_MODIFIED_DATE",
       [](const S& s) {
         // Converts the two typed texts, so an invalid date or time stops Save here, before any
         // SQL runs.
         return TSqlValue::Text(UDbValues::ConvertDateToStr(s.GetFilterPageLastModifiedDate()),
                                kTextWidth);
       },
       [](S& s, TDtmDatabase& db, TDbQuery* q) {
         // Goes through the setter, which rewrites both texts in the user's current formats: a
         // date typed with a month name may come back in another form.
         s.SetFilterPageLastModifiedDate(
             UDbValues::ConvertStrToDate(db.FieldStrValue(q, "FILTER_PAGE_LAST_MODIFIED_DATE")));
       }},
      BoolColumn("FILTER_CHECK_DOMAIN", &S::FilterCheckDomain),
      LinesColumn("FILTER_URL_INCLUDE", &S::FilterURLInclude),
      LinesColumn("FILTER_URL_EXCLUDE", &S::FilterURLExclude),
      LinesColumn("FILTER_CHECK_DOMAIN_LIST", &S::FilterCheckDomainList),
      BoolColumn("FILTER_TEXT_AND_CONDITION", &S::FilterTextAndCondition),
      LinesColumn("FILTER_TEXT_KEYWORDS", &S::FilterTextKeywords),
      EmailBoolColumn("FILTER_DATA_EMAIL_DUP_DOMAINS", &E::NoDuplicateDomains,
                      &E::SetNoDuplicateDomains),
      EmailBoolColumn("FILTER_DATA_EMAIL_EXCEPT_SRV", &E::ExceptMailServices,
                      &E::SetExceptMailServices),
      EmailListColumn("FILTER_DATA_EMAIL_EXCSRV_LST", &E::MailServicesList,
                      &E::SetMailServicesList),
      EmailBoolColumn("FILTER_DATA_EMAIL_PREFERENCE", &E::Preference, &E::SetPreference),
      EmailListColumn("FILTER_DATA_EMAIL_PREF_LST", &E::PreferencesList, &E::SetPreferencesList),
      EmailBoolColumn("FILTER_DATA_EMAIL_DUP_URL_DOM", &E::NoDuplicateURLDomains,
                      &E::SetNoDuplicateURLDomains),
      EmailBoolColumn("FILTER_DATA_EMAIL_MATCH_DOM", &E::MatchEmailAndDomain,
                      &E::SetMatchEmailAndDomain),
      EmailBoolColumn("FILTER_DATA_EMAIL_REMOVE_DOM", &E::RemoveDomains, &E::SetRemoveDomains),
      EmailListColumn("FILTER_DATA_EMAIL_RMV_DOM_LST", &E::RemoveDomainsList,
                      &E::SetRemoveDomainsList),
      EmailBoolColumn("FILTER_DATA_EMAIL_REMOVE_WRDS", &E::RemoveWords, &E::SetRemoveWords),
      EmailListColumn("FILTER_DATA_EMAIL_RMV_WRD_LST", &E::RemoveWordsList, &E::SetRemoveWordsList),
      EmailBoolColumn("FILTER_DATA_EMAIL_INCL_WRDS", &E::IncludeWords, &E::SetIncludeWords),
      EmailListColumn("FILTER_DATA_EMAIL_INCL_WRD_LST", &E::IncludeWordsList,
                      &E::SetIncludeWordsList),
      EmailBoolColumn("FILTER_DATA_EMAIL_TITLE_WRDS", &E::TitleIncludeWords,
                      &E::SetTitleIncludeWords),
      EmailListColumn("FILTER_DATA_EMAIL_TTL_WRD_LST", &E::TitleIncludeWordsList,
                      &E::SetTitleIncludeWordsList),
      LinesColumn("FILTER_DATA_FAX_INCLUDE", &S::FilterDataFaxInclude),
      LinesColumn("FILTER_DATA_PHONE_INCLUDE", &S::FilterDataPhoneInclude),
      LinesColumn("FILTER_DATA_SITE_EXCLUDE", &S::FilterDataSiteExclude),
      IntColumn("THREAD_TIMEOUT", &S::ThreadTimeout),
      IntColumn("SITE_TIMEOUT", &S::SiteTimeout),
      IntColumn("BLACK_HOLE", &S::BlackHole),
      TextColumn("AGENT", &S::AgentStr, 100),
      TextColumn("EXTENTION_FILTER", &S::ExtentionFilter),
      IntColumn("RECORDS_LIMIT", &S::RecordsLimit),
      IntColumn("TITLE_SIZE", &S::TitleSize),
      IntColumn("DESCRIPTION_SIZE", &S::DescriptionSize),
      IntColumn("KEYWORDS_SIZE", &S::KeywordsSize),
      IntColumn("BODY_SIZE", &S::BodySize),
      IntColumn("PAGE_SIZE_FORMAT", &S::PageSizeFormat),
      BoolColumn("EXTRACT_SEARCH_ENGINE_DATA", &S::ExtractSearchEngineData),
      BoolColumn("KEYWORDS_DENSITY_PHRASE", &S::KeywordsDensityPhrase),
      TextColumn("DATE_FORMAT", &S::DateFormat),
      LinesColumn("PHONE_PREFIXES", &S::PhonePrefixes),
      LinesColumn("FAX_PREFIXES", &S::FaxPrefixes),
      IntColumn("NUMBER_LENGTH", &S::NumberLength),
      TextColumn("USER_NAME", &S::UserName),
      SecretColumn("USER_PASSWORD", &S::UserPassword),
      BoolColumn("USE_PROXY", &S::UseProxy),
      TextColumn("PROXY_ADDRESS", &S::ProxyAddress),
      {"PROXY_PORT", [](const S& s) { return TSqlValue::Int(s.GetProxyPort()); },
       [](S& s, TDtmDatabase& db, TDbQuery* q) {
         // The text is rebuilt from the number, so a port typed as "+80" is saved as 80 and comes
         // back as "80".
         s.SetProxyPort(db.FieldIntValue(q, "PROXY_PORT"));
       }},
      TextColumn("PROXY_USER_NAME", &S::ProxyUserName),
      SecretColumn("PROXY_PASSWORD", &S::ProxyPassword),
  };
  return columns;
}

// Accepts the text only when the whole of it is a number that fits an int. from_chars takes no
// leading "+", so it is skipped first: "+80" gives 80, while "", "+", "80a" and "9999999999" give
// false.
bool IsInteger(std::string_view text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return first != last && ec == std::errc() && end == last;
}

// A date field as a number: an integer stays; a month name (short or long) becomes its month
// number, a weekday name its day number (Sunday 1); a later match overrides an earlier one.
std::string StrToNumber(const std::string& AStr, const FormatSettings& formats) {
  int value = 0;
  // A number is returned as typed, so leading zeros survive: "05" stays "05".
  if (IsInteger(AStr, value)) return AStr;
  // A text that matches no name is returned unchanged, which leaves it to StrToDate to accept or
  // refuse it.
  std::string result = AStr;
  // Compares AStr and never result, so a number found in one pass is not looked up again. With
  // English names "Mar" and "March" both give "3".
  for (int i = 0; i < 12; ++i)
    if (platform::SameTextLocale(AStr, formats.ShortMonthNames[i]) ||
        platform::SameTextLocale(AStr, formats.LongMonthNames[i]))
      result = std::to_string(i + 1);
  for (int i = 0; i < 7; ++i)
    if (platform::SameTextLocale(AStr, formats.ShortDayNames[i]) ||
        platform::SameTextLocale(AStr, formats.LongDayNames[i]))
      result = std::to_string(i + 1);
  return result;
}

}  // namespace

TSessionSettings::TSessionSettings() {
  DateFormat = platform::CurrentFormats().ShortDateFormat;
  // Fills both page date texts; left empty they would not convert, and a new session could not be
  // saved.
  SetFilterPageLastModifiedDate(platform::Now());
}

TDtmDatabase& TSessionSettings::Db() const {
  if (Database == nullptr) throw platform::Exception("The session settings have no database");
  return *Database;
}

void TSessionSettings::Load(int AId) {
  // Clears the flag in its destructor, so Loading() goes back to false even when a column's reader
  // or the query raises.
  struct TLoadingFlag {
    bool& flag;
    explicit TLoadingFlag(bool& f) : flag(f) { flag = true; }
    ~TLoadingFlag() { flag = false; }
  } loading(FLoading);
  TDtmDatabase& db = Db();
  UDtmDatabase::TScopedQuery query(db);
  if (!db.OpenQuery({"SELECT * FROM EXTRACTOR_MANAGER WHERE ID = ?", {TSqlValue::Int(AId)}},
                    query.Ref()))
    throw UDtmDatabase::EDatabaseError("No connection to the database");
  // An error here skips the image below, so Modified goes on comparing with the image of the last
  // successful Load or Save.
  for (const TColumn& column : Columns()) column.Read(*this, db, query.Get());
  // Taken from the fields and not from the row, so values that were normalized while reading do
  // not count as changes: a flag stored as 2 reads as false and enters the image as "0".
  FSavedImage = Image();
}

std::string TSessionSettings::Image() const {
  std::string image;
  for (const TColumn& column : Columns()) {
    const TSqlValue value = column.Value(*this);
    image += value.Kind() == TSqlValue::TKind::Int ? std::to_string(value.IntValue())
                                                   : value.TextValue();
    // Closes each value so that neighbours cannot blend: without it 1 followed by 23 would give
    // the same image as 12 followed by 3.
    image += '\x1F';
  }
  return image;
}

// FSavedImage starts empty while an image has at least one separator per column, which is why a
// new object counts as changed.
bool TSessionSettings::Modified() const {
  try {
    return Image() != FSavedImage;
  } catch (const platform::EConvertError&) {
    return true;  // a value that does not convert was typed after the last save
  }
}

void TSessionSettings::Save(int AId) {
  TDtmDatabase& db = Db();
  std::vector<TSqlValue> values;
  std::string names, markers, assignments;
  for (const TColumn& column : Columns()) {
    TSqlValue value = column.Value(*this);
    // Protection happens only on the way to the database. An empty password is stored empty, not
    // as a protected empty text.
    if (value.Kind() == TSqlValue::TKind::Secret && !value.TextValue().empty())
      value = TSqlValue::Secret(platform::ProtectText(value.TextValue()), kTextWidth);
    values.push_back(std::move(value));
    names += std::string(", ") + column.Name;
    markers += ", ?";
    // For NAME and MODE the three texts become ", NAME, MODE", ", ?, ?" and "NAME = ?, MODE = ?".
    // The first two keep their leading comma because ID comes before them in the insert.
    assignments += std::string(assignments.empty() ? "" : ", ") + column.Name + " = ?";
  }
  // The id is bound last to match the "WHERE ID = ?" that ends the update.
  values.push_back(TSqlValue::Int(AId));
  const bool exists =
      db.RecordCount({"FROM EXTRACTOR_MANAGER WHERE ID = ?", {TSqlValue::Int(AId)}}) > 0;
  if (exists) {
    db.ExecuteSql({"UPDATE EXTRACTOR_MANAGER SET " + assignments + " WHERE ID = ?", values}, true);
  } else {
    // The id goes first in an insert: move it from the end to the front.
    values.insert(values.begin(), values.back());
    values.pop_back();
    db.ExecuteSql(
        {"INSERT INTO EXTRACTOR_MANAGER(ID" + names + ") VALUES(?" + markers + ")", values}, true);
  }
  // Reached only when the write did not raise, so after a failed save the settings still count as
  // modified.
  FSavedImage = Image();
}

std::string TSessionSettings::ConvertPageSize(long long ABytes) const {
  // Any format other than 0 gives KBytes.
  if (PageSizeFormat == 0) return std::to_string(ABytes);
  // Three decimals, ties to the even one, in the shortest form.
  const double kbytes = std::nearbyint(static_cast<double>(ABytes) / 1024 * 1000) / 1000;
  // 1536 bytes give "1.5" and 1000 bytes give 0.9765625, rounded to "0.977"; 64 bytes give 0.0625,
  // a tie that goes to "0.062". %.15g drops trailing zeros, so 2048 bytes give "2".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", kbytes);
  std::string text = buf;
  const char separator = platform::CurrentFormats().DecimalSeparator;
  for (char& c : text)
    if (c == '.') c = separator;
  return text;
}

std::string TSessionSettings::ConvertDateToStringFormat(platform::TDateTime ADate) const {
  const FormatSettings formats = platform::CurrentFormats();
  return platform::FormatDateTime(DateFormat.empty() ? formats.ShortDateFormat : DateFormat, ADate,
                                  formats);
}

int TSessionSettings::GetProxyPort() const {
  int port = 0;
  if (!IsInteger(ProxyPortText, port))
    throw platform::EConvertError("'" + ProxyPortText + "' is not a valid integer value");
  return port;
}

void TSessionSettings::SetProxyPort(int AValue) {
  ProxyPortText = std::to_string(AValue);
}

platform::TDateTime TSessionSettings::GetFilterPageLastModifiedDate() const {
  // One copy of the formats serves splitting, joining and parsing, so the separator cannot differ
  // between the steps.
  const FormatSettings formats = platform::CurrentFormats();
  const std::string separator(1, formats.DateSeparator);
  std::string date;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) date += separator;
    // Translates each of the three fields in place, keeping their order: with "/" as separator and
    // English names, "Mar/5/2004" becomes "3/5/2004", which StrToDate then reads by the user's
    // field order.
    date += StrToNumber(UUtils::Csv(PageDateText, i, separator), formats);
  }
  const platform::TDateTime time = platform::StrToTime(PageTimeText, formats);
  return platform::StrToDate(date, formats) + time;
}

// Uses the same user formats that GetFilterPageLastModifiedDate reads with; change both together
// or the texts written here may no longer convert.
void TSessionSettings::SetFilterPageLastModifiedDate(platform::TDateTime AValue) {
  const FormatSettings formats = platform::CurrentFormats();
  PageDateText = platform::FormatDateTime(formats.ShortDateFormat, AValue, formats);
  PageTimeText = platform::FormatDateTime(formats.LongTimeFormat, AValue, formats);
}

}  // namespace USessionSettings
