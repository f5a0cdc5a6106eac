#include "frontend/USessionSettingsRules.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/RegExpr.h"
#include "platform/StringList.h"
#include "platform/UserDialogs.h"
#include "store/UDtmDatabase.h"

namespace UfrmSessionSettings {

namespace fs = std::filesystem;
using namespace USessionSettings;

namespace {

bool IsControlOrBlank(unsigned char AChar) {
  return AChar <= ' ' || AChar == 0x7F;
}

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

std::string Trim(const std::string& AText) {
  size_t first = 0, last = AText.size();
  while (first < last && IsControlOrBlank(AText[first])) ++first;
  while (last > first && IsControlOrBlank(AText[last - 1])) --last;
  return AText.substr(first, last - first);
}

void RemoveEvery(std::string& AText, const std::string& AWhat) {
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at))
    AText.erase(at, AWhat.size());
}

// The pattern compiles; else AError says why.
bool Compiles(const std::string& APattern, std::string& AError) {
  try {
    auto regExpr = platform::GetRegExpr();
    regExpr->SetExpression(APattern);
    regExpr->Compile();
    return true;
  } catch (const platform::Exception& e) {
    AError = e.what();
    return false;
  }
}

// The non-blank lines joined with "|", as the crawl tests a list against a text.
std::string JoinedPattern(const TStrings& ALines) {
  std::string pattern;
  for (const std::string& line : ALines) {
    if (IsBlankLine(line)) continue;
    if (!pattern.empty()) pattern += '|';
    pattern += line;
  }
  return pattern;
}

}  // namespace

void FormCreate(TSessionSettings& S) {
  S.SearchEngineCountry = SDefaultSearchEngineCountry;
  S.ExtractorMode = emSite;
  S.FilterCheckDomain = true;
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
  if (cut != std::string::npos) name.erase(0, cut + 1);
  std::string path;
  for (unsigned char c : name) {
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
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", hash);
  return path.substr(0, kMaxFolderName - std::strlen(suffix)) + suffix;
}

std::string GetSessionPath(const TSessionSettings& S) {
  if (S.ExtractorMode == emSite) return ConvertToPath(S.SingleURL);
  if (S.ExtractorMode == emSearchEngine && !S.SearchKeywords.empty())
    return ConvertToPath(S.SearchKeywords.front());
  return {};
}

std::string DataFolderName(const TSessionSettings& S, platform::TDateTime ANow) {
  const fs::path data = platform::ProgramFolder() / "Data";
  const std::string name = GetSessionPath(S);
  if (!name.empty()) return (data / name).string();
  const platform::DateParts t = platform::DecodeDateTime(ANow);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.2d-%.2d-%.2d %d_%d_%d/", t.Day, t.Month, t.Year - 2000,
                t.Hour, t.Minute, t.Second);
  return (data / stamp).string();
}

namespace {

// A folder as a comparable path: normal form, no trailing delimiter.
fs::path Comparable(const std::string& AFolder) {
  fs::path folder = fs::path(AFolder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder;
}

// AFolder's name without the "-N" (N from 2) that ClaimDataFolder adds.
std::string WithoutNumber(const fs::path& AFolder) {
  const std::string name = AFolder.filename().string();
  const size_t dash = name.find_last_of('-');
  if (dash == std::string::npos || dash + 1 == name.size()) return name;
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, dash);
}

}  // namespace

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

bool DataFolderUsedByOthers(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& AFolder,
                            int32_t AOwnId) {
  UDtmDatabase::TScopedQuery query(ADatabase);
  if (!ADatabase.OpenQuery({"SELECT SAVE_DATA_FOLDER FROM EXTRACTOR_MANAGER WHERE ID <> ?",
                            {USql::TSqlValue::Int(AOwnId)}},
                           query.Ref()))
    throw platform::Exception("Cannot read the stored sessions");
  const fs::path folder = Comparable(AFolder);
  for (; !ADatabase.Eof(query.Get()); ADatabase.Next(query.Get()))
    if (Comparable(ADatabase.FieldStrValue(query.Get(), "SAVE_DATA_FOLDER")) == folder) return true;
  return false;
}

bool ClaimDataFolder(TSessionSettings& S, UDtmDatabase::TDtmDatabase& ADatabase, int32_t AOwnId) {
  if (S.SaveDataFolder.empty() || !DataFolderUsedByOthers(ADatabase, S.SaveDataFolder, AOwnId))
    return false;
  const std::string base = Comparable(S.SaveDataFolder).string();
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
  TEnabling e{};
  e.FollowOffsiteLink = S.ExtractorMode != emSearchEngine;
  e.SpiderInDepth = S.SpiderInMode == smDepth;
  e.SpiderInPages = S.SpiderInMode == smPagesAmount;
  e.ExtractURLIndex = S.ExtractURL;
  e.ExtractBody = S.ExtractMeta;
  e.PageDate = S.FilterPageLastModified;
  e.Proxy = S.UseProxy;
  e.OffsiteMode = e.StopOnEmail = follow;
  e.OffsiteRecursive = e.OffsiteSpiderWith = e.OffsiteBaseURL = manual;
  e.OffsiteSpiderInDepth = manual && S.OffsiteSpiderInMode == smDepth;
  e.OffsiteSpiderInPages = manual && S.OffsiteSpiderInMode == smPagesAmount;
  e.StopOnEmailRule = follow && S.StopOnEmail;
  e.Follow = follow;
  return e;
}

std::vector<TCheckFailure> ValidateControls(TSessionSettings& S) {
  std::vector<TCheckFailure> failures;
  if (S.Loading()) return failures;
  const char* const kDepth = "You must specify valid integer value in Retrieval depth";
  const char* const kPages = "You must specify valid integer value in number of pages";
  const char* const kTimeout = "You must specify valid integer value for Timeout";
  using P = TSettingsPage;
  using F = TCheckedField;
  if (S.SpiderInMode == smDepth && S.SpiderInDepth < 0)
    failures.push_back({kDepth, P::Source, F::SpiderInDepth});
  if (S.SpiderInMode == smPagesAmount && S.SpiderInPages < 1)
    failures.push_back({kPages, P::Source, F::SpiderInPages});
  if (S.OffsiteSpiderDepth < 0)
    failures.push_back({kDepth, P::OffsiteLinks, F::OffsiteSpiderInDepth});
  if (S.OffsiteSpiderPages < 0)
    failures.push_back({kPages, P::OffsiteLinks, F::OffsiteSpiderInPages});
  try {
    S.GetFilterPageLastModifiedDate();
  } catch (const platform::EConvertError&) {
    S.SetFilterPageLastModifiedDate(platform::Now());
  }
  if (S.ThreadTimeout < 0 || S.ThreadTimeout > kMaxThreadTimeout)
    failures.push_back({kTimeout, P::Connection, F::ThreadTimeout});
  if (S.SiteTimeout < 0) failures.push_back({kTimeout, P::Connection, F::SiteTimeout});
  if (S.BlackHole < 0)
    failures.push_back(
        {"You must specify valid integer value for Black Hole pages", P::Parser, F::BlackHole});
  bool portValid = false;
  try {
    const int port = S.GetProxyPort();
    portValid = port >= 0 && port <= 65535;
  } catch (const platform::EConvertError&) {
  }
  if (!portValid)
    failures.push_back(
        {"You must specify valid integer value for proxy Port", P::Connection, F::ProxyPort});
  return failures;
}

std::vector<TCheckFailure> CheckPatterns(const TSessionSettings& S) {
  std::vector<TCheckFailure> failures;
  const auto check = [&](const std::string& APattern, const char* ACaption, TSettingsPage APage,
                         TCheckedField AField) {
    std::string error;
    if (Compiles(APattern, error)) return true;
    failures.push_back(
        {std::string("\"") + ACaption + "\" is not a valid pattern: " + error, APage, AField});
    return false;
  };
  if (HasText(S.FilterTextKeywords)) {
    if (S.FilterTextAndCondition) {
      for (const std::string& line : S.FilterTextKeywords) {
        if (!IsBlankLine(line) &&
            !check(line, "Text", TSettingsPage::FilterText, TCheckedField::FilterTextKeywords))
          break;
      }
    } else {
      check("(" + JoinedPattern(S.FilterTextKeywords) + ")", "Text", TSettingsPage::FilterText,
            TCheckedField::FilterTextKeywords);
    }
  }
  if (HasText(S.FilterDataPhoneInclude))
    check(JoinedPattern(S.FilterDataPhoneInclude), "Phone must contain", TSettingsPage::FilterData,
          TCheckedField::FilterDataPhoneInclude);
  if (HasText(S.FilterDataFaxInclude))
    check(JoinedPattern(S.FilterDataFaxInclude), "Fax must contain", TSettingsPage::FilterData,
          TCheckedField::FilterDataFaxInclude);
  return failures;
}

std::string CheckSessionReady(const TSessionSettings& S) {
  std::error_code ec;
  if (S.ExtractorMode == emURLList &&
      (S.URLListFileName.empty() || !fs::is_regular_file(S.URLListFileName, ec)))
    return "Please specify correct file name for URL list in the session settings";
  if (S.ExtractorMode == emSite && (S.SingleURL == "http://" || Trim(S.SingleURL).empty()))
    return "Please specify Starting URL in the session settings";
  if (S.ExtractorMode == emSearchEngine && !HasText(S.SearchKeywords))
    return "Please specify Search keywords in the session settings";
  if (!S.ExtractMeta && !S.ExtractEmail && !S.ExtractFax && !S.ExtractPhone && !S.ExtractURL)
    return "Please specify data to extract in the session setting";
  // A pattern that does not compile would stop the crawl without a word, as OK refuses it.
  const std::vector<TCheckFailure> patterns = CheckPatterns(S);
  if (!patterns.empty()) return patterns.front().Message;
  return {};
}

bool IsSessionReady(const TSessionSettings& S) {
  const std::string gap = CheckSessionReady(S);
  if (gap.empty()) return true;
  platform::MessageDlg(gap, platform::TMsgDlgType::mtInformation, platform::mbOK);
  return false;
}

}  // namespace UfrmSessionSettings
