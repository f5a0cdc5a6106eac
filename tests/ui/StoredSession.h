#pragma once
// A named session stored in the project database: a site crawl of www.example.com through the
// test server as proxy, harvesting e-mail addresses unless told otherwise; and the crawl's pauses
// cut to nothing for a test.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/TestHttpServer.h"

namespace uitest {

inline std::string Html(const std::string& ABody) {
  return "<html><head><title>T</title></head><body>" + ABody + "</body></html>";
}

// Two pages: the start page links to the contact page; each names one address.
inline void RouteSite(testsupport::TestHttpServer& AServer) {
  using testsupport::THttpResponse;
  AServer.Route("http://www.example.com/",
                THttpResponse::Ok(Html("info@example.com <a href=\"contact.html\">contact</a>")));
  AServer.Route("http://www.example.com/contact.html",
                THttpResponse::Ok(Html("sales@example.com")));
}

// What the stored session harvests.
struct TExtract {
  bool Email = true;
  bool Phone = false;
  bool Meta = false;
  bool URL = false;
};

// Stores the session under AName, with the changes of AChange, and returns its id; the
// connection is closed again.
inline int StoreSession(
    const std::string& AConnectString, const std::string& AName, int AProxyPort,
    const TExtract& AExtract = {},
    const std::function<void(USessionSettings::TSessionSettings&)>& AChange = {}) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(AConnectString);
  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  form.SessionName = AName;
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  form.SpiderInDepth = 2;
  form.ExtractEmail = AExtract.Email;
  form.ExtractPhone = AExtract.Phone;
  form.ExtractMeta = AExtract.Meta;
  form.ExtractURL = AExtract.URL;
  form.UseProxy = true;
  form.ProxyAddress = "127.0.0.1";
  form.ProxyPortText = std::to_string(AProxyPort);
  if (AChange) AChange(form);
  UExtractorManager::TExtractorManager manager(false);
  manager.SetDatabase(db.get());
  manager.SetSettingsForm(&form);
  manager.Save(true);
  return manager.Id();
}

// The crawl's pauses are cut to nothing while the object lives, so a test run ends quickly.
class FastCrawl {
 public:
  FastCrawl() = default;
  ~FastCrawl() {
    UExtractorSession::CFG_PostAttemptWait = postAttemptWait_;
    UExtractorSession::CFG_PageStepWait = pageStepWait_;
    UExtractorSession::CFG_MinExecutionTime = minExecutionTime_;
  }
  FastCrawl(const FastCrawl&) = delete;
  FastCrawl& operator=(const FastCrawl&) = delete;

 private:
  int postAttemptWait_ = UExtractorSession::CFG_PostAttemptWait.exchange(0);
  int pageStepWait_ = UExtractorSession::CFG_PageStepWait.exchange(0);
  uint32_t minExecutionTime_ = UExtractorSession::CFG_MinExecutionTime.exchange(0);
};

}  // namespace uitest
