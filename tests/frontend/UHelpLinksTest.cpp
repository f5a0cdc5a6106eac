/*
 * Checks what the help and link commands hand to the shell and what they tell the user, and that
 * the installed help pages hang together. Each fixture test calls free functions of UHelpLinks,
 * then compares the whole list of opened targets or shown messages, so an extra call fails as
 * surely as a wrong one. Those lists grow through a test, so later expectations include the
 * earlier openings. The page test needs no fixture and reads the installed HTML from disk.
 */
#include "frontend/UHelpLinks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "frontend/FakeShellOpener.h"
#include "platform/Folders.h"
#include "store/UAppSettings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class HelpLinksTest : public ::testing::Test {
 protected:
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  // Files and folders are recorded with a "path:" prefix and web or mail links as bare text, so an
  // expectation also tells which kind of opening was asked for.
  uitest::FakeShellOpener opener;
};

TEST_F(HelpLinksTest, IndexOpensTheHelpInstalledBesideTheProgramOrNamesThePathTried) {
  const fs::path help = platform::ExecutableFolder() / "help" / "index.html";
  EXPECT_EQ(UHelpLinks::HelpFileName(), help);
  ASSERT_TRUE(fs::is_regular_file(help)) << "the build installs the help beside the program";
  UHelpLinks::mniIndexClick();
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{"path:" + help.string()}));
  EXPECT_TRUE(dialogs.Asked.empty());

  // No help exists under this folder, so the list of openings must stay at the one entry from the
  // click above.
  const fs::path missing = home.Path() / "help" / "index.html";
  UHelpLinks::OpenHelpFile(missing);
  EXPECT_EQ(opener.Opened.size(), 1u);
  EXPECT_EQ(dialogs.Asked,
            (std::vector<std::string>{"File: \"" + missing.string() + "\" not found!"}));
}

// The pages installed beside the real program: each declares its character set and runs no
// script, each relative link names a page or file of the help (and a "#name" an element of that
// page), and every page can be reached from the contents page.
TEST(HelpPagesTest, InstalledPagesLinkOnlyToEachOther) {
  const fs::path folder = fs::path(QUARNEL_PROGRAM_FOLDER) / "help";
  ASSERT_TRUE(fs::is_regular_file(folder / "index.html"));
  const auto read = [](const fs::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::regex link(R"re((?:href|src)="([^"]*)")re");
  // The contents page is the way in, so it counts as linked even if no page points to it.
  std::set<std::string> pages, linked{"index.html"};
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".html") continue;
    const std::string name = entry.path().filename().string();
    pages.insert(name);
    const std::string text = read(entry.path());
    EXPECT_NE(text.find(R"(<meta charset="utf-8">)"), std::string::npos) << name;
    EXPECT_EQ(text.find("<script"), std::string::npos) << name;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
      const size_t hash = target.find('#');
      // "#top" has its hash at 0 and means the page itself; "a.html#top" is cut at 6 to "a.html";
      // without a hash, npos keeps the whole target.
      const std::string file = hash == 0 ? name : target.substr(0, hash);
      ASSERT_TRUE(fs::is_regular_file(folder / file)) << name << " links to " << target;
      linked.insert(file);
      if (hash != std::string::npos) {
        const std::string id = "id=\"" + target.substr(hash + 1) + "\"";
        EXPECT_NE(read(folder / file).find(id), std::string::npos)
            << name << " links to " << target;
      }
    }
  }
  // Checked only after the loop, because a page may be linked from one that the directory listing
  // gives later.
  for (const std::string& page : pages) EXPECT_TRUE(linked.contains(page)) << page;
}

TEST_F(HelpLinksTest, RootDataFolderIsTheSessionFoldersParentOrDataBesideTheProgram) {
  EXPECT_EQ(UHelpLinks::RootDataFolder(""), home.Path() / "Data");
  EXPECT_EQ(UHelpLinks::RootDataFolder("/x/Data/red_shoes"), fs::path("/x/Data"));
  // A trailing slash must be dropped first: parent_path() alone would give back the session
  // folder, not its parent.
  EXPECT_EQ(UHelpLinks::RootDataFolder("/x/Data/05-03-07 9_4_12/"), fs::path("/x/Data"));

  // Only folders that exist are opened.
  UHelpLinks::actShowRootDataFolderExecute("");
  EXPECT_TRUE(opener.Opened.empty());
  fs::create_directories(home.Path() / "Data" / "red_shoes");
  UHelpLinks::actShowRootDataFolderExecute("");
  UHelpLinks::actShowRootDataFolderExecute(home.Path() / "Data" / "red_shoes");
  UHelpLinks::actShowDataFolderExecute(home.Path() / "Data" / "red_shoes");
  UHelpLinks::actShowDataFolderExecute(home.Path() / "Data" / "missing");
  UHelpLinks::actShowDataFolderExecute("");
  const std::string data = "path:" + (home.Path() / "Data").string();
  // Six calls, three openings: the root twice, once by default and once as the session folder's
  // parent, then the session folder. The root not yet made, the missing folder and the empty name
  // add nothing.
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{data, data, data + "/red_shoes"}));
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(HelpLinksTest, LinksOpenTheMakersAddressesFromTheSettings) {
  UAppSettings::TAppSettings settings;
  settings.SupportEmail = "help@maker.example.com";
  settings.OtherTool1URL = "https://tools.example.com/one";
  const UHelpLinks::TMakerLinks links = UHelpLinks::MakerLinks(settings);
  UHelpLinks::OpenSupportEmail(links);
  UHelpLinks::OpenLink(links.OtherTool1URL);
  UHelpLinks::OpenLink(links.ProductWebSite);
  EXPECT_EQ(opener.Opened,
            (std::vector<std::string>{"mailto:help@maker.example.com",
                                      "https://tools.example.com/one", settings.ProductWebSite}));
}

TEST_F(HelpLinksTest, SessionInfoShowsTheModeText) {
  UHelpLinks::actSessionInfoExecute("No active sessions");
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"No active sessions"}));
}

}  // namespace
