// Link harvesting of a downloaded page: links on the page's own site become its child pages when
// the spider rules allow them, links to other sites become new crawl sessions, and the hosts on a
// search engine's result page become crawl sessions of their own.
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Generic/UUtils.h"
#include "engine/UExtractorRules.h"
#include "engine/UExtractorSession.h"
#include "parser/UHTTPDocument.h"
#include "parser/UURLUtil.h"
#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "platform/FileMask.h"
#include "platform/StringList.h"

namespace UExtractorManager {

int32_t TExtractorManager::GetNextSearchEngineIndex() {
  int32_t used = FSearchEngineUsed.load();
  int32_t next;
  do {
    next = used >= 3 ? 1 : used + 1;
  } while (!FSearchEngineUsed.compare_exchange_weak(used, next));
  return next;
}

}  // namespace UExtractorManager

namespace UExtractorSession {
namespace {

using namespace UExtractorManager;
using UExtractorRules::TLinkFilters;
using UURLUtil::THREF;

// The folder of an address as the spider rules compare it: "\" for "/", cut after the last "\"
// or ":".
std::string DosPath(std::string_view AUrl) {
  std::string path(AUrl);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string FolderOf(std::string_view AUrl) {
  const std::string path = DosPath(AUrl);
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Whether the link lies in the folder of AUrl: a substring test, letter case counting.
bool InFolder(const std::string& ALink, const std::string& AUrl) {
  return DosPath(ALink).find(FolderOf(AUrl)) != std::string::npos;
}

// The depth, page-count and folder rules of a base or offsite crawl session.
bool ModeRulesAllow(const TExtractorItem& AParent, const std::string& AUrl, int32_t AQueued,
                    USettings::TSpiderInMode AMode, int ADepth, int APages, bool AFullURL) {
  if (AMode == USessionSettings::smDepth && ADepth > 0 && AParent.Level() + 1 > ADepth) {
    return false;
  }
  if (AMode == USessionSettings::smPagesAmount && AQueued + 1 > APages) return false;
  if (AFullURL && AMode == USessionSettings::smDepth && !InFolder(AUrl, AParent.Url()) &&
      !AParent.IsOffsite(AUrl)) {
    return false;
  }
  return true;
}

// The scheme and host of an address: the site's base address. An https address stays https.
std::string BaseAddress(const std::string& AUrl) {
  const bool https = AUrl.size() >= 8 && platform::SameTextAscii(AUrl.substr(0, 8), "https://");
  const std::string host = UUtils::GetHostOnly(AUrl);
  return https ? "https://" + host : UUtils::IncludeHeadingHTTP(host);
}

// A new crawl session written to SESSION (its root to DOWNLOAD_ITEM) and dropped from memory; the
// session loop loads it when there is room.
void QueueSession(TExtractorSession& AParent, const std::string& AUrl, TExtractorSessionMode AMode,
                  const std::string& ADisplayName) {
  auto session = UDownloadSession::TDownloadSession::Create<TExtractorSession>(
      AUrl, AParent.Settings(), AParent.Manager());
  session->SetMode(AMode);
  if (!ADisplayName.empty()) session->Root()->SetDisplayName(ADisplayName);
  AParent.Manager()->StoreSession(session, true, true);
}

// A site query for the site U with the next template, shown as ADisplayName.
void QueueSiteQuery(TExtractorSession& AParent, const std::string& U,
                    const std::string& ADisplayName) {
  const int32_t index = AParent.Manager()->GetNextSearchEngineIndex();
  QueueSession(AParent, UExtractorRules::SiteQueryUrl(index, U), esmIntelligentSearch,
               ADisplayName);
}

// A search-engine page read as plain text: its body text with every address marked ":url=" for
// the link scanner.
std::string PlainTextLinks(const std::string& APage) {
  UWebParser::TWebParser parser(APage);
  parser.SetBodySize(static_cast<int>(APage.size()));
  std::string body;
  parser.ExtractBody(body);
  body = UExtractorRules::ReplaceAllIgnoreCase(body, "www.", "http://www.");
  return UExtractorRules::ReplaceAllIgnoreCase(body, "http://", " :url=http://");
}

}  // namespace

std::string TExtractorSession::GetAbsURL(const THREF& aHREF, const THREF& aParent) {
  const std::string H = aHREF.GetHREF();
  if (H.empty()) return "";
  // Protocol, host and port of the parent: a relative link stays on the parent's port. The
  // doubled slash after the scheme is folded by DoAbsolutePath.
  std::string front = aParent.Protocol() + "/" + aParent.Host();
  if (!aParent.Port().empty()) front += ":" + aParent.Port();
  front += aParent.UserDir();
  std::string result;
  if (H.find("://") != std::string::npos) {
    result = H;
  } else if (H.starts_with("//")) {
    // A network-path link names its own host and takes the parent's scheme.
    result = aParent.Protocol() + H.substr(2);
  } else if (H.front() == '/') {
    result = UURLUtil::DoAbsolutePath(front + H);
  } else {
    std::string path = UURLUtil::DoAbsolutePath(UURLUtil::NormalizePath(aParent.Path()) + H);
    if (path.empty() || (path.front() != '/' && path.front() != '\\')) path = "/" + path;
    result = UURLUtil::DoAbsolutePath(front + path);
  }
  // A link is read as a browser reads it, and no address the crawl keeps carries a log-in.
  result = UExtractorRules::ReplaceAllIgnoreCase(result, "&amp;", "&");
  result = UURLUtil::RemoveTabsAndNewlines(result);
  result = UURLUtil::WithoutUserInfo(UWebParser::CastUrl(result));
  return result == "http://" ? "" : result;
}

bool TExtractorSession::ConformedToUrlFilter(const std::string& AUrl) const {
  return UExtractorRules::FiltersOf(Settings())->UrlAccepted(AUrl, Root()->SiteHost());
}

bool TExtractorSession::RestrictedExt(const std::string& AUrl) const {
  return IsMaskMatching(AUrl, UExtractorRules::FiltersOf(Settings())->Masks());
}

bool TExtractorSession::IsMaskMatching(const std::string& FileName, const TStrings& FileNames) {
  for (const std::string& mask : FileNames)
    if (platform::MatchesMask(FileName, mask)) return true;
  return false;
}

bool TExtractorSession::ConformedToSpiderRules(TExtractorItem* AParentItem,
                                               const std::string& AUrl) const {
  const USettings::TSettings& S = *Settings();
  const int32_t queued = PagesQueued();
  if (queued > S.BlackHole) return false;
  if (S.FilterPageLastModified && AParentItem->LastModified() != 0 &&
      AParentItem->LastModified() < S.FilterPageLastModifiedDate) {
    return false;
  }
  switch (Mode()) {
    case esmIntelligentSearch: {
      // Result links of the site query, one level deep, at most five of them.
      const TExtractorItem* root = Root();
      if (!root->IsOffsite(AUrl)) return false;
      if (!InFolder(AUrl, root->Url()) && !AParentItem->IsOffsite(AUrl)) return false;
      if (AParentItem->Level() + 1 > 2) return false;
      return queued + 1 <= 6;
    }
    case esmBase:
      if (!ModeRulesAllow(*AParentItem, AUrl, queued, S.SpiderInMode, S.SpiderInDepth,
                          S.SpiderInPages, S.StayFullURL)) {
        return false;
      }
      break;
    case esmOffsite:
      if (!ModeRulesAllow(*AParentItem, AUrl, queued, S.OffsiteSpiderInMode, S.OffsiteSpiderDepth,
                          S.OffsiteSpiderPages, S.OffsiteFullURL)) {
        return false;
      }
      break;
    case esmSearchRequest:
      break;
  }
  return !RestrictedExt(AUrl);
}

void TExtractorSession::ParseUrl(TExtractorItem* AItem) {
  const USettings::TSettings& S = *Settings();
  TExtractorManager& manager = *FManager;
  const TExtractorSessionMode mode = Mode();
  if (AItem == Root() && mode != esmIntelligentSearch) manager.AddVisited(AItem->Url());

  const bool plainText =
      AItem->SearchEngineRequest() && (mode == esmSearchRequest || mode == esmIntelligentSearch);
  if (plainText) AItem->SetResourceData(PlainTextLinks(AItem->ResourceData()));
  UHTTPDocument::THTTPDocument document;
  document.HTML = AItem->ResourceData();
  document.HREFSelf().SetHREF(AItem->Url());
  if (plainText) {
    document.ParsePlainText();
  } else {
    document.Parse();
  }

  const THREF parent(AItem->Url());
  const UURLUtil::THREFList& links = document.HREFList();
  for (int i = 0; i < links.Count() && !Stopped(); ++i) {
    const UURLUtil::TParseProtocol protocol = links.HREFs(i).GetProtocolType();
    if (protocol != UURLUtil::kpHTTP && protocol != UURLUtil::kpHTTPS &&
        protocol != UURLUtil::kpParent) {
      continue;
    }
    std::string U = GetAbsURL(links.HREFs(i), parent);
    if (U.empty()) continue;
    if (U.front() == '?') U.erase(0, 1);
    if (!U.empty() && U.front() == '-') U.erase(0, 1);
    if (U.empty()) continue;
    U = UUtils::IncludeHeadingHTTP(U);

    if (mode == esmSearchRequest) {
      // A result page: every other host it links to becomes a crawl session of its own.
      U = UURLUtil::HostAddress(U);
      if (manager.Visited(U) || !AItem->IsOffsite(U) || !ConformedToUrlFilter(U)) continue;
      manager.AddVisited(U);
      if (S.OffsiteMode == USessionSettings::omIntelligent) {
        QueueSiteQuery(*this, U, U);
      } else {
        QueueSession(*this, U, esmOffsite, "");
      }
      continue;
    }

    const bool offsite = mode != esmIntelligentSearch && AItem->IsOffsite(U);
    if (offsite && (S.OffsiteBaseURL || S.OffsiteMode == USessionSettings::omIntelligent)) {
      U = BaseAddress(U);
    }
    if (manager.Visited(U)) continue;
    if (offsite) {
      if (!S.FollowOffsiteLink || RestrictedExt(U)) continue;
      if (mode == esmOffsite && !S.OffsiteRecursive) continue;
      if (!ConformedToUrlFilter(U)) continue;
      if (S.OffsiteMode == USessionSettings::omIntelligent) {
        const std::string H = BaseAddress(U);
        QueueSiteQuery(*this, U, H);
        manager.AddVisited(H);
      } else {
        QueueSession(*this, U, esmOffsite, "");
        manager.AddVisited(U);
      }
    } else if (ConformedToUrlFilter(U) && ConformedToSpiderRules(AItem, U)) {
      AItem->AddItem(TExtractorItem::Create(U, SearchEngineHostsOf(FManager)));
      manager.AddVisited(U);
      SetPagesQueued(PagesQueued() + 1);
    }
  }
}

}  // namespace UExtractorSession
