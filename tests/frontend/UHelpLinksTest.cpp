#include "frontend/UHelpLinks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frontend/FakeShellOpener.h"
#include "store/UAppSettings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class HelpLinksTest : public ::testing::Test {
 protected:
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  uitest::FakeShellOpener opener;
};

TEST_F(HelpLinksTest, IndexOpensTheHelpFileOrNamesThePathTried) {
  const fs::path help = home.Path() / "Quarnel.chm";
  EXPECT_EQ(UHelpLinks::HelpFileName(), help);
  UHelpLinks::mniIndexClick();
  EXPECT_TRUE(opener.Opened.empty());
  EXPECT_EQ(dialogs.Asked,
            (std::vector<std::string>{"File: \"" + help.string() + "\" not found!"}));

  std::ofstream(help) << "help";
  UHelpLinks::mniIndexClick();
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{"path:" + help.string()}));
  EXPECT_EQ(dialogs.Asked.size(), 1u);
}

TEST_F(HelpLinksTest, RootDataFolderIsTheSessionFoldersParentOrDataBesideTheProgram) {
  EXPECT_EQ(UHelpLinks::RootDataFolder(""), home.Path() / "Data");
  EXPECT_EQ(UHelpLinks::RootDataFolder("/x/Data/red_shoes"), fs::path("/x/Data"));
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
