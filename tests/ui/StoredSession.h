#pragma once
// A named session stored in the project database: a site crawl of www.example.com through the
// test server as proxy, harvesting e-mail addresses.
#include <string>

#include "engine/UExtractorManager.h"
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

// Stores the session under AName and returns its id; the connection is closed again.
inline int StoreSession(const std::string& AConnectString, const std::string& AName,
                        int AProxyPort) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(AConnectString);
  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  form.SessionName = AName;
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  form.SpiderInDepth = 2;
  form.ExtractEmail = true;
  form.UseProxy = true;
  form.ProxyAddress = "127.0.0.1";
  form.ProxyPortText = std::to_string(AProxyPort);
  UExtractorManager::TExtractorManager manager(false);
  manager.SetDatabase(db.get());
  manager.SetSettingsForm(&form);
  manager.Save(true);
  return manager.Id();
}

}  // namespace uitest
