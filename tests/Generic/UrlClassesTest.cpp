#include <gtest/gtest.h>

#include "Generic/UDMUrl.h"
#include "Generic/UURL.h"

using UDMUrl::TUrl;
using UURL::TURL;

namespace {

TEST(DownloadUrl, SplitsFtpAddresses) {
  TUrl full("ftp://user1:secret@host1:2121/pub/f.txt");
  EXPECT_EQ(full.ConnectType, UDMUrl::uctFTP);
  EXPECT_EQ(full.FTPUserName, "user1");
  EXPECT_EQ(full.FTPPassword, "secret");
  EXPECT_EQ(full.FTPHost, "host1");
  EXPECT_EQ(full.FTPPort, 2121);
  EXPECT_EQ(full.FTPFilePath, "pub/f.txt");
  EXPECT_EQ(full.FTPOnlyFileName, "f.txt");

  TUrl bare("FTP://host1");
  EXPECT_EQ(bare.ConnectType, UDMUrl::uctFTP);
  EXPECT_EQ(bare.FTPHost, "host1");
  EXPECT_EQ(bare.FTPPort, 21);
  EXPECT_EQ(bare.FTPUserName, "anonymous");
  EXPECT_EQ(bare.FTPFilePath, "");

  TUrl bad_port("ftp://host1:x/f");
  EXPECT_EQ(bad_port.FTPPort, 21);
  EXPECT_EQ(bad_port.FTPFilePath, "f");
  EXPECT_EQ(bad_port.FTPOnlyFileName, "f");
}

TEST(DownloadUrl, SplitsPostAndGetAddresses) {
  TUrl post("POST|host1/form|a=1&b=2");
  EXPECT_EQ(post.ConnectType, UDMUrl::uctHTTP);
  EXPECT_EQ(post.HTTPOperation, UDMUrl::hotPost);
  EXPECT_EQ(post.HTTPResultUrl, "http://host1/form");
  EXPECT_EQ(post.HTTPPostParams, "a=1&b=2");

  TUrl post_without_data("post|host1/form");
  EXPECT_EQ(post_without_data.HTTPResultUrl, "host1/form");
  EXPECT_EQ(post_without_data.HTTPPostParams, "");

  TUrl get("host1/page");
  EXPECT_EQ(get.HTTPOperation, UDMUrl::hotGet);
  EXPECT_EQ(get.HTTPResultUrl, "http://host1/page");

  TUrl empty("");
  EXPECT_EQ(empty.ConnectType, UDMUrl::uctUnknown);
}

TEST(DownloadUrl, RewritingKeepsPartsTheNewAddressDoesNotSet) {
  TUrl url("ftp://user1:pw@host1/a/f.txt");
  url.SetFullUrl("ftp://host2");
  EXPECT_EQ(url.FTPHost, "host2");
  EXPECT_EQ(url.FTPUserName, "user1");
  EXPECT_EQ(url.FTPFilePath, "a/f.txt");
}

struct UriCase {
  const char* uri;
  const char *protocol, *user, *password, *host, *port, *path, *document;
  std::vector<std::string> params;
  const char* bookmark;
};

TEST(UriParts, SplitsEveryForm) {
  const UriCase cases[] = {
      {"http://user1:pw1@host1:8080/a/b/c.html?x=1&y=2#top",
       "http",
       "user1",
       "pw1",
       "host1",
       "8080",
       "/a/b/",
       "c.html",
       {"x=1", "y=2"},
       "top"},
      {"http://host1", "http", "", "", "host1", "", "/", "", {}, ""},
      {"host1\\dir\\p.htm", "", "", "", "", "", "host1/dir/", "p.htm", {}, ""},
      {"http://:pw@host1/", "http", "", "", "host1", "", "/", "", {}, ""},
      {"http://host1/p.htm#frag", "http", "", "", "host1", "", "/", "p.htm", {}, "frag"},
      {"http://host1/a/b=1/c", "http", "", "", "host1", "", "/a/", "b", {"1/c"}, ""},
      {"http://host1/s?q=a b", "http", "", "", "host1", "", "/", "s", {"q=a", "b"}, ""},
      {"mailto:name@host", "", "", "", "", "", "", "mailto:name@host", {}, ""},
  };
  for (const UriCase& c : cases) {
    SCOPED_TRACE(c.uri);
    TURL url(c.uri);
    EXPECT_EQ(url.Protocol, c.protocol);
    EXPECT_EQ(url.Username, c.user);
    EXPECT_EQ(url.Password, c.password);
    EXPECT_EQ(url.Host, c.host);
    EXPECT_EQ(url.Port, c.port);
    EXPECT_EQ(url.Path, c.path);
    EXPECT_EQ(url.Document, c.document);
    EXPECT_EQ(url.Params, c.params);
    EXPECT_EQ(url.Bookmark, c.bookmark);
  }
}

TEST(UriParts, SettingAgainClearsThePreviousParts) {
  TURL url("http://u:p@host1:1/a?x=1#b");
  url.SetURI("host2");
  EXPECT_EQ(url.URI(), "host2");
  EXPECT_EQ(url.Host, "");
  EXPECT_EQ(url.Username, "");
  EXPECT_TRUE(url.Params.empty());
  EXPECT_EQ(url.Bookmark, "");
  EXPECT_EQ(url.Document, "host2");
}

}  // namespace
