/*
 * Holds the rules for a session's settings: their defaults, the data folder derived from them,
 * which inputs are enabled, and the checks on their values. The folder name flows from
 * GetSessionPath through ConvertToPath and DataFolderName into SetSaveFolder, and ClaimDataFolder
 * then numbers it when another stored session has the same one. The checks return failures that
 * carry a message, a page and a field; CheckSettings gathers them all, while CheckSessionReady
 * stops at the first gap and returns its text. The functions keep no state of their own:
 * everything is read from and written to the settings object passed in.
 */
#include "frontend/USessionSettingsRules.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/RegExpr.h"
#include "platform/StringList.h"
#include "platform/UserDialogs.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"

namespace UfrmSessionSettings {

namespace fs = std::filesystem;
using namespace USessionSettings;

namespace {

// The parameter is unsigned so that bytes from 0x80 up, such as those of UTF-8 letters, compare as
// large values and count as text. As a signed char they would be negative and pass for blanks.
bool IsControlOrBlank(unsigned char AChar) {
  return AChar <= ' ' || AChar == 0x7F;
}

// An empty line is blank too, as the loop finds nothing to object to.
bool IsBlankLine(const std::string& ALine) {
  for (unsigned char c : ALine)
    if (!IsControlOrBlank(c)) return false;
  return true;
}

bool HasText(const TStrings& ALines) {
  for (const std::string& line : ALines)
    if (!IsBlankLine(line)) return true;
  return false;
}

// Works on the half-open range [first, last). A text of blanks alone ends with first == last and
// gives an empty string; blanks inside the text stay.
std::string Trim(const std::string& AText) {
  size_t first = 0, last = AText.size();
  while (first < last && IsControlOrBlank(AText[first])) ++first;
  while (last > first && IsControlOrBlank(AText[last - 1])) --last;
  return AText.substr(first, last - first);
}

// AWhat must not be empty: an empty text is found at the same place again after each erase, and
// the loop would not end.
void RemoveEvery(std::string& AText, const std::string& AWhat) {
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at))
    AText.erase(at, AWhat.size());
}

// The pattern compiles; else AReason says why, without the pattern itself.
bool Compiles(const std::string& APattern, std::string& AReason) {
  // AReason is written only on failure, so a caller may reuse one string over several calls and
  // read it just after a false.
  try {
    auto regExpr = platform::GetRegExpr();
    regExpr->SetExpression(APattern);
    regExpr->Compile();
    return true;
  } catch (const platform::Exception& e) {
    AReason = e.what();
    // Drops everything up to and including the quoted pattern, because CheckPatterns quotes the
    // line itself and would otherwise show it twice. A message without that part is kept whole.
    const std::string quoted = "\"" + APattern + "\": ";
    const size_t at = AReason.find(quoted);
    if (at != std::string::npos) AReason.erase(0, at + quoted.size());
    return false;
  }
}

// The non-blank lines joined with "|", as the crawl tests a list against a text.
std::string JoinedPattern(const TStrings& ALines) {
  std::string pattern;
  for (const std::string& line : ALines) {
    // A blank line must not become an alternative: "a", "" and "b" would join to "a||b", whose
    // empty middle matches any text. Skipped, they give "a|b". A list without text gives an empty
    // pattern.
    if (IsBlankLine(line)) continue;
    if (!pattern.empty()) pattern += '|';
    pattern += line;
  }
  return pattern;
}

// A web address as the crawl takes a starting URL: an optional http or https scheme, an optional
// log-in, a host of letters, digits, "-", "_" and "." (or a bracketed IPv6 address), an optional
// port, and no blank or control character anywhere.
bool IsWebAddress(const std::string& AURL) {
  // Tested on the whole address first, so the path and query are covered as well; the steps below
  // look at the part before them.
  for (unsigned char c : AURL)
    if (IsControlOrBlank(c)) return false;
  std::string rest = AURL;
  const size_t scheme = rest.find("://");
  // Without "://" the text is taken to start with the log-in or host. "mailto:a" therefore reads
  // as host "mailto" with port "a" and is refused by the digit test on the port.
  if (scheme != std::string::npos) {
    std::string name = rest.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "http" && name != "https") return false;
    rest.erase(0, scheme + 3);
  }
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  // The last "@" is taken, so one inside the password stays with the log-in.
  const size_t login = host.rfind('@');
  if (login != std::string::npos) host.erase(0, login + 1);
  std::string port;
  // A bracketed address is handled apart because its own colons would be mistaken for the start of
  // a port.
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    // close == 1 is "[]", brackets with nothing between them.
    if (close == std::string::npos || close == 1) return false;
    if (host.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") !=
        std::string::npos)
      return false;
    // After the closing bracket nothing but ":" and a port may follow.
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
      if (port.empty()) return false;
    }
  } else {
    // The first colon splits, so an IPv6 address without brackets fails: "::1" leaves an empty
    // host, and "a:b:80" leaves the port "b:80", which is not all digits.
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      port = host.substr(colon + 1);
      host.erase(colon);
      // Refused here because an empty port further down means that none was given, which is
      // allowed.
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '.' || host.find("..") != std::string::npos) return false;
    // Bytes from 0x80 up pass, so a host name typed in non-ASCII letters is accepted.
    for (unsigned char c : host)
      if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c < 0x80) return false;
  }
  if (port.empty()) return true;
  // The length limit comes before the conversion: at most five digits reach std::stoi, so the
  // largest value is 99999 and it cannot overflow or throw.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const int number = std::stoi(port);
  return number >= 1 && number <= 65535;
}

}  // namespace

// Overwrites the settings listed here with their defaults. The folder is set last because it is
// derived from the mode and the starting URL assigned above it.
void FormCreate(TSessionSettings& S) {
  S.SearchEngineCountry = SDefaultSearchEngineCountry;
  S.ExtractorMode = emSite;
  S.FilterCheckDomain = true;
  // The bare scheme stands for "no address yet": CheckStartingURL lets it pass, CheckSessionReady
  // asks for an address, and ConvertToPath reduces it to nothing.
  S.SingleURL = "http://";
  S.SetFilterPageLastModifiedDate(platform::Now());
  S.SpiderInMode = smDepth;
  S.SpiderInDepth = 0;
  S.StayFullURL = false;
  S.SpiderInPages = 1;
  S.URLListLoaded = false;
  // A new object: assigning a fresh one would keep the lists, as empty lists are not streamed.
  S.NewFilterEmailOptions();
  S.ThreadTimeout = 60;
  S.SiteTimeout = 0;
  S.BlackHole = 5000;
  S.AgentStr = SDefaultAgent;
  S.NumberLength = 9;
  S.RecordsLimit = 10000;
  S.TitleSize = S.DescriptionSize = S.KeywordsSize = S.BodySize = 0;
  S.PageSizeFormat = 0;
  S.ExtractSearchEngineData = false;
  S.KeywordsDensityPhrase = true;
  S.DateFormat = platform::CurrentFormats().ShortDateFormat;
  S.UserName.clear();
  S.UserPassword.clear();
  S.UseProxy = false;
  S.ProxyAddress.clear();
  // The port is kept as text and converted by GetProxyPort when it is checked; "0" lies within the
  // range that ValidateControls accepts.
  S.ProxyPortText = "0";
  S.ProxyUserName.clear();
  S.ProxyPassword.clear();
  S.FollowOffsiteLink = false;
  S.OffsiteMode = omIntelligent;
  S.OffsiteRecursive = false;
  S.OffsiteSpiderInMode = smPagesAmount;
  S.OffsiteFullURL = false;
  S.StopOnEmail = false;
  S.StopOnEmailRule = 0;
  S.OffsiteBaseURL = false;
  S.OffsiteSpiderDepth = 0;
  S.OffsiteSpiderPages = 1;
  S.ExtractURL = false;
  S.ExtractURLIndex = 0;
  S.ExtractMeta = S.ExtractBody = S.ExtractEmail = S.ExtractFax = S.ExtractPhone = false;
  SetSaveFolder(S);
}

std::string ConvertToPath(const std::string& AFileName) {
  std::string name = Trim(AFileName);
  RemoveEvery(name, "http://");
  RemoveEvery(name, "https://");
  RemoveEvery(name, "www.");
  // The file-name part of a Windows path; a URL keeps its host and port.
  const size_t cut = name.find_last_of('\\');
  // The backslash goes with the part before it: "C:\lists\a.txt" becomes "a.txt".
  if (cut != std::string::npos) name.erase(0, cut + 1);
  std::string path;
  for (unsigned char c : name) {
    // Tabs, line breaks and other control characters vanish; a plain blank goes on to the switch
    // and becomes "_".
    if (IsControlOrBlank(c) && c != ' ') continue;
    switch (c) {
      case '/':
      case ' ':
      case ':':
      case '"':
      case '\\':
      case '?':
      case ';':
      case '*':
      case '|':
        // A "/" left in place would open a subfolder. Different names can meet here, as "a/b" and
        // "a?b" both give "a_b"; ClaimDataFolder is what keeps such sessions apart.
        path += '_';
        break;
      default:
        path += static_cast<char>(c);
    }
  }
  // "." and ".." would name the data folder itself or the program folder.
  if (path.find_first_not_of('.') == std::string::npos) return {};
  if (path.size() <= kMaxFolderName) return path;
  // Cut to a length every file system takes; the hash of the whole name keeps two long names
  // that share their start apart.
  uint32_t hash = 2166136261u;
  // This is the 32-bit FNV-1a hash. Unsigned arithmetic wraps by definition, and the unsigned char
  // keeps high bytes from being sign-extended, so a name gives the same hash on each platform.
  // Changing it would give long names a different folder.
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", hash);
  // The suffix is a dash and eight hex digits, nine characters, so the result is exactly
  // kMaxFolderName bytes long.
  return path.substr(0, kMaxFolderName - std::strlen(suffix)) + suffix;
}

// The name comes from the starting URL in site mode and from the first keyword in search mode. The
// URL list mode, or a search without keywords, gives an empty name.
std::string GetSessionPath(const TSessionSettings& S) {
  if (S.ExtractorMode == emSite) return ConvertToPath(S.SingleURL);
  if (S.ExtractorMode == emSearchEngine && !S.SearchKeywords.empty())
    return ConvertToPath(S.SearchKeywords.front());
  return {};
}

// A named session gets the same folder on each call. A nameless one gets a folder that depends on
// ANow, so calls in different seconds give different folders.
std::string DataFolderName(const TSessionSettings& S, platform::TDateTime ANow) {
  const fs::path data = platform::ProgramFolder() / "Data";
  const std::string name = GetSessionPath(S);
  if (!name.empty()) return (data / name).string();
  const platform::DateParts t = platform::DecodeDateTime(ANow);
  char stamp[64];
  // Day, month and year take two digits, the time parts are not padded: 5 March 2024, 14:07:09
  // gives "05-03-24 14_7_9/". Underscores stand in for colons, and Comparable strips the trailing
  // slash before folders are compared.
  std::snprintf(stamp, sizeof stamp, "%.2d-%.2d-%.2d %d_%d_%d/", t.Day, t.Month, t.Year - 2000,
                t.Hour, t.Minute, t.Second);
  return (data / stamp).string();
}

namespace {

// A folder as a comparable path: normal form, no trailing delimiter.
fs::path Comparable(const std::string& AFolder) {
  // Works on the text alone and does not touch the disk, so the folder need not exist and links
  // are not resolved. "Data/x/" and "Data/./x" both come out as "Data/x".
  fs::path folder = fs::path(AFolder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder;
}

// AFolder's name without the "-N" (N from 2) that ClaimDataFolder adds.
std::string WithoutNumber(const fs::path& AFolder) {
  const std::string name = AFolder.filename().string();
  const size_t dash = name.find_last_of('-');
  // "site-2" gives "site", while "site-" and "site-a" are returned whole. A time stamp such as
  // "05-03-24 14_7_9" also stays whole, because what follows its last dash is not all digits.
  if (dash == std::string::npos || dash + 1 == name.size()) return name;
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, dash);
}

}  // namespace

// Recomputes the folder after the settings changed. If ClaimDataFolder gave the session
// "Data/example.com-2" and the name still computes to "Data/example.com", the numbered folder is
// kept; otherwise each call would send the session back to the folder that another one uses.
void SetSaveFolder(TSessionSettings& S) {
  const std::string folder = DataFolderName(S, platform::Now());
  // The numbered folder a session was given keeps serving it while its name stays.
  const fs::path current = Comparable(S.SaveDataFolder);
  const fs::path computed = Comparable(folder);
  if (!S.SaveDataFolder.empty() && current.parent_path() == computed.parent_path() &&
      WithoutNumber(current) == computed.filename().string())
    return;
  S.SaveDataFolder = folder;
}

// AOwnId leaves the session's own record out, as it would otherwise clash with itself. A failed
// read throws rather than returning false, which would pass for a free folder.
bool DataFolderUsedByOthers(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& AFolder,
                            int32_t AOwnId) {
  UDtmDatabase::TScopedQuery query(ADatabase);
  if (!ADatabase.OpenQuery({"SELECT SAVE_DATA_FOLDER FROM EXTRACTOR_MANAGER WHERE ID <> ?",
                            {USql::TSqlValue::Int(AOwnId)}},
                           query.Ref()))
    throw platform::Exception("Cannot read the stored sessions");
  const fs::path folder = Comparable(AFolder);
  // Compared here and not in the query, because stored folders may differ in spelling, for example
  // by a trailing slash, and still name the same place.
  for (; !ADatabase.Eof(query.Get()); ADatabase.Next(query.Get()))
    if (Comparable(ADatabase.FieldStrValue(query.Get(), "SAVE_DATA_FOLDER")) == folder) return true;
  return false;
}

// Returns true when it changed S.SaveDataFolder, false when the folder is empty or no other stored
// session has it. It looks at stored sessions, not at folders on the disk.
bool ClaimDataFolder(TSessionSettings& S, UDtmDatabase::TDtmDatabase& ADatabase, int32_t AOwnId) {
  if (S.SaveDataFolder.empty() || !DataFolderUsedByOthers(ADatabase, S.SaveDataFolder, AOwnId))
    return false;
  // The trailing slash has to go first, so that "Data/x/" leads to "Data/x-2" and not to
  // "Data/x/-2".
  const std::string base = Comparable(S.SaveDataFolder).string();
  // Takes the first free number: with "x", "x-2" and "x-3" in use the session gets "x-4". Each try
  // reads the stored sessions again. WithoutNumber relies on this "-N" form.
  for (int number = 2;; ++number) {
    const std::string folder = base + "-" + std::to_string(number);
    if (!DataFolderUsedByOthers(ADatabase, folder, AOwnId)) {
      S.SaveDataFolder = folder;
      return true;
    }
  }
}

std::string GetDataFolder(const TSessionSettings& S) {
  return S.SaveDataFolder;
}

// Builds caption and value pairs for the filters that are switched on; one that is off leaves no
// row. The two rows that refine "No duplicate domains" are indented and appear only below it.
std::vector<std::pair<std::string, std::string>> FillEmailFilterList(const TEmailFilterOptions& F) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (F.NoDuplicateDomains()) {
    rows.emplace_back("No duplicate domains", "ON");
    if (F.ExceptMailServices())
      rows.emplace_back("  Except mail services", platform::GetCommaText(F.MailServicesList()));
    if (F.Preference())
      rows.emplace_back("  Preferences list", platform::GetCommaText(F.PreferencesList()));
  }
  if (F.NoDuplicateURLDomains()) rows.emplace_back("No duplicate URL domains", "ON");
  if (F.MatchEmailAndDomain()) rows.emplace_back("Each email must match url domain", "ON");
  if (F.RemoveDomains())
    rows.emplace_back("Remove address in these domains",
                      platform::GetCommaText(F.RemoveDomainsList()));
  if (F.RemoveWords())
    rows.emplace_back("Remove address if it contain words",
                      platform::GetCommaText(F.RemoveWordsList()));
  if (F.IncludeWords())
    rows.emplace_back("Include address only if it contain words",
                      platform::GetCommaText(F.IncludeWordsList()));
  if (F.TitleIncludeWords())
    rows.emplace_back("Include address only if page title contain words",
                      platform::GetCommaText(F.TitleIncludeWordsList()));
  return rows;
}

TEnabling UpdateButtons(const TSessionSettings& S) {
  const bool follow = S.FollowOffsiteLink;
  const bool manual = follow && S.OffsiteMode == omManual;
  // Value-initialised, so a flag that is not assigned below stays false, meaning disabled.
  TEnabling e{};
  e.FollowOffsiteLink = S.ExtractorMode != emSearchEngine;
  e.SpiderInDepth = S.SpiderInMode == smDepth;
  e.SpiderInPages = S.SpiderInMode == smPagesAmount;
  e.ExtractURLIndex = S.ExtractURL;
  e.ExtractBody = S.ExtractMeta;
  e.PageDate = S.FilterPageLastModified;
  e.Proxy = S.UseProxy;
  e.OffsiteMode = e.StopOnEmail = follow;
  // The offsite inputs depend on a chain: following must be on, then the mode must be manual, then
  // the depth or page input goes by the spider mode. With following off they are all disabled,
  // whatever mode is still stored.
  e.OffsiteRecursive = e.OffsiteSpiderWith = e.OffsiteBaseURL = manual;
  e.OffsiteSpiderInDepth = manual && S.OffsiteSpiderInMode == smDepth;
  e.OffsiteSpiderInPages = manual && S.OffsiteSpiderInMode == smPagesAmount;
  e.StopOnEmailRule = follow && S.StopOnEmail;
  e.Follow = follow;
  return e;
}

// Takes S by reference because it may repair the page date. Failures come in the order of the
// tests below.
std::vector<TCheckFailure> ValidateControls(TSessionSettings& S) {
  std::vector<TCheckFailure> failures;
  if (S.Loading()) return failures;
  const char* const kDepth = "You must specify valid integer value in Retrieval depth";
  const char* const kPages = "You must specify valid integer value in number of pages";
  using P = TSettingsPage;
  using F = TCheckedField;
  // The depth and page limits are tested only for the mode in use, so a leftover value of the
  // other mode does not block the user. Depth 0 is valid, but at least one page is needed.
  if (S.SpiderInMode == smDepth && S.SpiderInDepth < 0)
    failures.push_back({kDepth, P::Source, F::SpiderInDepth});
  if (S.SpiderInMode == smPagesAmount && S.SpiderInPages < 1)
    failures.push_back({kPages, P::Source, F::SpiderInPages});
  if (S.OffsiteSpiderDepth < 0)
    failures.push_back({kDepth, P::OffsiteLinks, F::OffsiteSpiderInDepth});
  if (S.OffsiteSpiderPages < 0)
    failures.push_back({kPages, P::OffsiteLinks, F::OffsiteSpiderInPages});
  // A date that does not convert is replaced by the current time and not reported as a failure.
  try {
    S.GetFilterPageLastModifiedDate();
  } catch (const platform::EConvertError&) {
    S.SetFilterPageLastModifiedDate(platform::Now());
  }
  // The time-outs and the port name their allowed range.
  const auto timeout = [&](int AValue, int AMax, const char* AWhich, const char* ANote,
                           TCheckedField AField) {
    if (AValue < 0 || AValue > AMax)
      failures.push_back({std::string("You must specify valid integer value for Timeout: the ") +
                              AWhich + " time-out takes 0 to " + std::to_string(AMax) + " seconds" +
                              ANote,
                          P::Connection, AField});
  };
  timeout(S.ThreadTimeout, kMaxThreadTimeout, "thread", "", F::ThreadTimeout);
  timeout(S.SiteTimeout, kMaxSiteTimeout, "site", " (0 for unlimited)", F::SiteTimeout);
  if (S.BlackHole < 0)
    failures.push_back(
        {"You must specify valid integer value for Black Hole pages", P::Parser, F::BlackHole});
  bool portValid = false;
  // Text that is no number makes GetProxyPort throw; portValid then stays false, so bad text and a
  // number out of range end in the same message.
  try {
    const int port = S.GetProxyPort();
    portValid = port >= 0 && port <= 65535;
  } catch (const platform::EConvertError&) {
  }
  if (!portValid)
    failures.push_back({"You must specify valid integer value for proxy Port: 0 to 65535",
                        P::Connection, F::ProxyPort});
  return failures;
}

std::vector<TCheckFailure> CheckPatterns(const TSessionSettings& S) {
  std::vector<TCheckFailure> failures;
  // One failure per list: its first line that does not compile alone, quoted as typed; else,
  // when the lines compile only one by one, the list as the crawl joins them.
  const auto check = [&](const TStrings& ALines, bool AJoined, const char* ACaption,
                         TSettingsPage APage, TCheckedField AField) {
    std::string reason;
    for (const std::string& line : ALines) {
      // Blank lines are skipped here as in JoinedPattern, so both tests see the same lines.
      if (IsBlankLine(line) || Compiles(line, reason)) continue;
      failures.push_back({std::string("\"") + ACaption + "\": \"" + line +
                              "\" is not a valid pattern (" + reason + ")",
                          APage, AField});
      return;
    }
    // Reached only when each line compiles alone. With the text filter's and-condition on, AJoined
    // is false and the joined form is not tested.
    if (AJoined && !Compiles(JoinedPattern(ALines), reason))
      failures.push_back({std::string("\"") + ACaption +
                              "\": the lines do not form a valid pattern together (" + reason + ")",
                          APage, AField});
  };
  // HasText keeps a list of blank lines out, as it would be joined to an empty pattern.
  if (HasText(S.FilterTextKeywords))
    check(S.FilterTextKeywords, !S.FilterTextAndCondition, "Text", TSettingsPage::FilterText,
          TCheckedField::FilterTextKeywords);
  if (HasText(S.FilterDataPhoneInclude))
    check(S.FilterDataPhoneInclude, true, "Phone must contain", TSettingsPage::FilterData,
          TCheckedField::FilterDataPhoneInclude);
  if (HasText(S.FilterDataFaxInclude))
    check(S.FilterDataFaxInclude, true, "Fax must contain", TSettingsPage::FilterData,
          TCheckedField::FilterDataFaxInclude);
  return failures;
}

std::vector<TCheckFailure> CheckLineLists(const TSessionSettings& S) {
  using P = TSettingsPage;
  using F = TCheckedField;
  // The table holds references into S, so no list is copied; it must not outlive this call.
  const struct {
    const TStrings& Lines;
    const char* Caption;
    P Page;
    F Field;
  } lists[] = {
      {S.SearchKeywords, "Search keywords", P::Source, F::SearchKeywords},
      {S.FilterURLInclude, "URL must contain keywords", P::FilterURL, F::FilterURLInclude},
      {S.FilterURLExclude, "URL must NOT contain keywords", P::FilterURL, F::FilterURLExclude},
      {S.FilterCheckDomainList, "Valid domains", P::FilterURL, F::FilterCheckDomainList},
      {S.FilterTextKeywords, "Text", P::FilterText, F::FilterTextKeywords},
      {S.FilterDataFaxInclude, "Fax must contain", P::FilterData, F::FilterDataFaxInclude},
      {S.FilterDataPhoneInclude, "Phone must contain", P::FilterData, F::FilterDataPhoneInclude},
      {S.FilterDataSiteExclude, "Do not extract any data from these sites", P::FilterData,
       F::FilterDataSiteExclude},
      {S.PhonePrefixes, "Phone Prefix", P::Parser, F::PhonePrefixes},
      {S.FaxPrefixes, "Fax Prefix", P::Parser, F::FaxPrefixes},
  };
  std::vector<TCheckFailure> failures;
  for (const auto& list : lists) {
    // Stored as the column holds it: every line followed by CR LF.
    const size_t length = UDbValues::EncodeLines(list.Lines).size();
    // The line breaks count: "ab" and "c" take 4 + 3 = 7 characters. A length equal to the column
    // width still fits.
    if (length <= static_cast<size_t>(kTextColumnWidth)) continue;
    failures.push_back({std::string("\"") + list.Caption + "\" is too long: " +
                            std::to_string(length) + " characters with its line breaks, at most " +
                            std::to_string(kTextColumnWidth) + " can be stored",
                        list.Page, list.Field});
  }
  return failures;
}

std::vector<TCheckFailure> CheckStartingURL(const TSessionSettings& S) {
  const std::string url = Trim(S.SingleURL);
  // An empty address or the bare scheme is no failure here, so unfinished settings can be
  // accepted; CheckSessionReady asks for the address before a start.
  if (S.ExtractorMode != emSite || url.empty() || url == "http://" || IsWebAddress(url)) return {};
  return {{"Starting URL \"" + url +
               "\" is not a web address: type a host name, for example www.example.com, or an "
               "address that begins with http:// or https://",
           TSettingsPage::Source, TCheckedField::StartingURL}};
}

std::vector<TCheckFailure> CheckSettings(TSessionSettings& S) {
  // Runs first because it may change S; the other checks only read it. Failures are added up, so
  // one pass shows the user all of them.
  std::vector<TCheckFailure> failures = ValidateControls(S);
  for (auto&& more : {CheckStartingURL(S), CheckPatterns(S), CheckLineLists(S)})
    failures.insert(failures.end(), more.begin(), more.end());
  return failures;
}

// The line break goes between messages and not after the last; no failures give an empty text.
std::string FailuresText(const std::vector<TCheckFailure>& AFailures) {
  std::string text;
  for (const TCheckFailure& failure : AFailures) {
    if (!text.empty()) text += "\r\n";
    text += failure.Message;
  }
  return text;
}

// An empty result means ready. Missing input is looked for first, then faulty input, so the user
// is told of an absent address before a bad pattern. S is const here, so ValidateControls takes no
// part.
std::string CheckSessionReady(const TSessionSettings& S) {
  // With the error code passed in, a path that cannot be examined counts as no regular file
  // instead of throwing.
  std::error_code ec;
  if (S.ExtractorMode == emURLList &&
      (S.URLListFileName.empty() || !fs::is_regular_file(S.URLListFileName, ec)))
    return "Please specify correct file name for URL list in the session settings";
  if (S.ExtractorMode == emSite && (S.SingleURL == "http://" || Trim(S.SingleURL).empty()))
    return "Please specify Starting URL in the session settings";
  if (S.ExtractorMode == emSearchEngine && !HasText(S.SearchKeywords))
    return "Please specify Search keywords in the session settings";
  // ExtractBody is not counted: UpdateButtons enables it only together with ExtractMeta, so it is
  // no choice of its own.
  if (!S.ExtractMeta && !S.ExtractEmail && !S.ExtractFax && !S.ExtractPhone && !S.ExtractURL)
    return "Please specify data to extract in the session setting";
  // A pattern that does not compile would stop the crawl without a word, as OK refuses it.
  const std::vector<TCheckFailure> patterns = CheckPatterns(S);
  if (!patterns.empty()) return patterns.front().Message;
  // What OK refuses never starts: an address that is none, a list that would be cut.
  for (auto&& failures : {CheckStartingURL(S), CheckLineLists(S)})
    if (!failures.empty()) return failures.front().Message;
  return {};
}

// Shows the gap in a message box before returning false. Code that needs the answer without a
// dialog can call CheckSessionReady.
bool IsSessionReady(const TSessionSettings& S) {
  const std::string gap = CheckSessionReady(S);
  if (gap.empty()) return true;
  platform::MessageDlg(gap, platform::TMsgDlgType::mtInformation, platform::mbOK);
  return false;
}

}  // namespace UfrmSessionSettings
