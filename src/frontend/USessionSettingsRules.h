#pragma once
// The session settings dialog's rules without widgets: the defaults of a new session, the data
// folder's name, which controls are enabled, the number checks, the patterns a confirmed dialog
// must compile and the check that a session can start. The dialog and the session commands use
// them; tests run them without a display. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "store/USessionSettings.h"

namespace UDtmDatabase {
class TDtmDatabase;
}

namespace UfrmSessionSettings {

using USessionSettings::TSessionSettings;

// The pages of the dialog's tab control pgc, in their order.
enum class TSettingsPage {
  Source,
  OffsiteLinks,
  FilterURL,
  FilterText,
  FilterData,
  Parser,
  Connection
};
// The fields a failed check puts the focus on.
enum class TCheckedField {
  SpiderInDepth,
  SpiderInPages,
  OffsiteSpiderInDepth,
  OffsiteSpiderInPages,
  ThreadTimeout,
  SiteTimeout,
  BlackHole,
  ProxyPort,
  FilterTextKeywords,
  FilterDataPhoneInclude,
  FilterDataFaxInclude,
  StartingURL,
  SearchKeywords,
  FilterURLInclude,
  FilterURLExclude,
  FilterCheckDomainList,
  FilterDataSiteExclude,
  PhonePrefixes,
  FaxPrefixes
};

struct TCheckFailure {
  std::string Message;
  TSettingsPage Page;
  TCheckedField Field;
};

// Longest thread time-out taken, in seconds: its milliseconds still fit a 32-bit integer.
constexpr int kMaxThreadTimeout = 2147483;
// The site time-out field's upper bound, in seconds.
constexpr int kMaxSiteTimeout = 1000000;

// The settings held by the dialog's controls back to their defaults; the line lists, the URL-list
// file name, the extension list and the session name keep what they hold. The session gets a new
// default e-mail filter, and the data folder is named afresh.
void FormCreate(TSessionSettings& ASettings);

// The longest folder name ConvertToPath gives, in bytes: within what every file system takes.
constexpr size_t kMaxFolderName = 120;

// A folder-safe name: no path delimiter, no colon, no control character, never made only of dots;
// a URL's scheme and "www." go, its host and port stay. A name longer than kMaxFolderName is cut
// and ends in "-" and eight hex digits of its whole text.
std::string ConvertToPath(const std::string& AFileName);
// The name the selected source gives the session: from the starting URL, or from the first
// keyword; empty for a URL list.
std::string GetSessionPath(const TSessionSettings& ASettings);
// "<program folder>/Data/<GetSessionPath>", or when that is empty
// "<program folder>/Data/dd-mm-yy h_m_s/" from ANow.
std::string DataFolderName(const TSessionSettings& ASettings, platform::TDateTime ANow);
// The data folder named afresh (DataFolderName), unless it holds that name with the number that
// ClaimDataFolder gave it.
void SetSaveFolder(TSessionSettings& ASettings);
// True when a stored session other than AOwnId names AFolder as its data folder.
bool DataFolderUsedByOthers(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& AFolder,
                            int32_t AOwnId);
// A session about to write its first files takes a folder no other stored session names: its
// folder gets "-2", "-3", ... when another one uses it. True when the folder changed.
bool ClaimDataFolder(TSessionSettings& ASettings, UDtmDatabase::TDtmDatabase& ADatabase,
                     int32_t AOwnId);
// The session's data folder as the settings hold it.
std::string GetDataFolder(const TSessionSettings& ASettings);

// The active rules of the session's e-mail filter as (caption, value) rows, in the list's order.
std::vector<std::pair<std::string, std::string>> FillEmailFilterList(
    const USessionSettings::TEmailFilterOptions& AFilter);

// Which controls are enabled, as the settings stand.
struct TEnabling {
  bool FollowOffsiteLink, SpiderInDepth, SpiderInPages, ExtractURLIndex, ExtractBody, PageDate,
      Proxy, OffsiteMode, StopOnEmail, OffsiteRecursive, OffsiteSpiderWith, OffsiteBaseURL,
      OffsiteSpiderInDepth, OffsiteSpiderInPages, StopOnEmailRule;
  bool Follow;  // the offsite page's caption then reads "Offsite links: Follow"
};
TEnabling UpdateButtons(const TSessionSettings& ASettings);

// The number checks in their order; every failing one is listed. A page date or time that does
// not convert is set to now without a failure.
std::vector<TCheckFailure> ValidateControls(TSessionSettings& ASettings);
// The lists used as patterns that do not compile, each with a message naming its field and
// quoting the line as the user typed it.
std::vector<TCheckFailure> CheckPatterns(const TSessionSettings& ASettings);
// The line lists too long for their column, each with a message naming its field and the limit:
// a list is never cut when it is stored.
std::vector<TCheckFailure> CheckLineLists(const TSessionSettings& ASettings);
// A site session's starting URL that names no web address ("hello world"); a blank one or
// "http://" is left to CheckSessionReady.
std::vector<TCheckFailure> CheckStartingURL(const TSessionSettings& ASettings);
// Every check that OK runs: the numbers, the starting URL, the patterns, the line lists.
std::vector<TCheckFailure> CheckSettings(TSessionSettings& ASettings);
// The failures' messages in one text, one a line, so one box names every bad field.
std::string FailuresText(const std::vector<TCheckFailure>& AFailures);

// The message for the first gap that keeps the session from starting (a pattern that does not
// compile is one), or empty.
std::string CheckSessionReady(const TSessionSettings& ASettings);
// CheckSessionReady, its message shown in an information box; true when there is none.
bool IsSessionReady(const TSessionSettings& ASettings);

}  // namespace UfrmSessionSettings
