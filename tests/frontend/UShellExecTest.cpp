/*
 * Checks which texts may be handed to the desktop to open, and in what form. BrowsableURL turns a
 * typed web address into one a browser can take, or gives no value. ExecuteFile and ShellExec pass
 * addresses and existing absolute paths on to the opener in place, here a fake that records them,
 * and report whether they did so. The fake must be alive during the calls, because they reach it
 * without being given it.
 */
#include "frontend/UShellExec.h"

#include <gtest/gtest.h>

#include "frontend/FakeShellOpener.h"
#include "support/TempFolder.h"

namespace {

using UShellExec::BrowsableURL;

TEST(ShellExecTest, BrowsableURLTakesWebAddressesOnly) {
  struct Case {
    const char* Text;
    const char* Expected;  // null: refused
  };
  const Case cases[] = {
      {"http://www.a.com/x", "http://www.a.com/x"},
      {"HTTPS://www.a.com", "HTTPS://www.a.com"},
      {"  www.a.com  ", "http://www.a.com"},
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"http://user@[::1]:80/", "http://user@[::1]:80/"},
      {"http://a.com/a b\xE9\"<>", "http://a.com/a%20b%E9%22%3C%3E"},
      {"http://a.com/%41?q=1#top", "http://a.com/%41?q=1#top"},
      {"file:///etc/passwd", nullptr},
      {"file:/etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:a@b.com", nullptr},
      {"ftp://a.com/", nullptr},
      {"/home/user/page.html", nullptr},
      {"C:\\page.html", nullptr},
      {"http://", nullptr},
      {"http:/a.com", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<std::string> url = BrowsableURL(c.Text);
    if (c.Expected == nullptr) {
      EXPECT_FALSE(url);
    } else {
      EXPECT_EQ(url, c.Expected);
    }
  }
}

TEST(ShellExecTest, ExecuteFileOpensAddressesAndExistingAbsolutePaths) {
  testsupport::TempFolder folder;
  const std::filesystem::path file = folder.Write("help.chm", "x");
  uitest::FakeShellOpener opener;
  EXPECT_TRUE(UShellExec::ExecuteFile("https://www.a.com/"));
  EXPECT_TRUE(UShellExec::ExecuteFile("mailto:support@a.com"));
  EXPECT_TRUE(UShellExec::ExecuteFile(file.string()));
  EXPECT_TRUE(UShellExec::ShellExec(folder.Path().string(), "open"));
  EXPECT_EQ(opener.Opened,
            (std::vector<std::string>{"https://www.a.com/", "mailto:support@a.com",
                                      "path:" + file.string(), "path:" + folder.Path().string()}));
  // Emptied here so that the last check speaks for the refused calls alone.
  opener.Opened.clear();
  EXPECT_FALSE(UShellExec::ExecuteFile((folder.Path() / "missing").string()));
  EXPECT_FALSE(UShellExec::ExecuteFile("help.chm"));   // relative: not opened
  EXPECT_FALSE(UShellExec::ExecuteFile("www.a.com"));  // no scheme: not an address here
  EXPECT_FALSE(UShellExec::ExecuteFile("javascript:alert(1)"));
  EXPECT_FALSE(UShellExec::ShellExec(folder.Path().string(), "print"));
  EXPECT_TRUE(opener.Opened.empty());
}

// With no opener in place even an address accepted above is reported as not opened.
TEST(ShellExecTest, NothingOpensWithoutAnOpener) {
  EXPECT_FALSE(UShellExec::ExecuteFile("https://www.a.com/"));
}

}  // namespace
