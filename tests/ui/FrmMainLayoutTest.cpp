// The main window as it opens: on the screen whatever screen stored its place, fields wide enough
// for their longest value, every result tab in sight, grid columns sized to what they hold.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "PrivateRuntime.h"
#include "frontend/UProgressDisplay.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "ui/UText.h"
#include "ui/UfrmMain.h"

namespace {

class FrmMainLayoutTest : public ::testing::Test {
 protected:
  uitest::PrivateRuntime runtime;
  testsupport::FreshDatabase fresh;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(FrmMainLayoutTest, AWindowStoredOnALargerScreenOpensOnThisOne) {
  UfrmMain::TfrmMain window({});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.ApplyGeometry({area.width() / 2, area.height() / 2, area.width() * 2, area.height() * 2},
                       false);
  const UfrmMain::TWindowGeometry place = window.NormalGeometry();
  EXPECT_LE(place.Width, area.width());
  EXPECT_LE(place.Height, area.height());
  EXPECT_TRUE(area.contains(QRect(place.Left, place.Top, place.Width, place.Height)))
      << place.Left << "," << place.Top << " " << place.Width << "x" << place.Height;
  // A place that fits is kept as stored.
  window.ApplyGeometry({area.x() + 10, area.y() + 20, 660, 510}, false);
  const UfrmMain::TWindowGeometry kept = window.NormalGeometry();
  EXPECT_EQ(QRect(kept.Left, kept.Top, kept.Width, kept.Height),
            QRect(area.x() + 10, area.y() + 20, 660, 510));
}

TEST_F(FrmMainLayoutTest, AtTheSmallestSizeFieldsShowTheirLongestValueAndEveryTabIsInSight) {
  UfrmMain::TfrmMain window({});
  window.ApplyGeometry({0, 0, 651, 504}, false);
  window.show();
  for (const char* name : {"edtSpd", "edtAvgSpd"}) {
    auto* field = window.findChild<QLineEdit*>(name);
    const QString longest = UText::ToQString(UfrmMain::FormatKbps(1.25e8));
    EXPECT_GE(field->width() - 8, field->fontMetrics().horizontalAdvance(longest)) << name;
  }
  auto* pgc = window.findChild<QTabWidget*>("pgc");
  const QTabBar* tabs = pgc->tabBar();
  EXPECT_FALSE(tabs->usesScrollButtons());
  const int last = 7;  // the merge's working tab after it is never shown
  EXPECT_EQ(tabs->tabText(last), "Inactive sites");
  EXPECT_LE(tabs->tabRect(last).right(), tabs->width());
  EXPECT_GT(tabs->tabRect(last).width(), 0);
}

TEST_F(FrmMainLayoutTest, GridColumnsStartSizedToTheirContentWithinACap) {
  UfrmMain::TfrmMain window({});
  UfrmMain::TMainLogic& logic = window.Logic();
  const std::string address = "http://www.example.com/contact/our-team.html";
  logic.Tables().mtMetaTags.Append({address, "www.example.com", "x", "Title", "Description"});
  logic.Tables().mtURLList.Append({std::string(300, 'u')});
  logic.UpdateButtons();
  const auto* meta = window.findChild<QTableView*>("dbgMetaTags");
  const QFontMetrics metrics = meta->fontMetrics();
  EXPECT_GE(meta->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(address)));
  // The one-character Domain column is as wide as its title, not its designed 200 pixels.
  EXPECT_LT(meta->columnWidth(2), 100);
  EXPECT_GE(meta->columnWidth(2), metrics.horizontalAdvance("Domain"));
  // A 300-character URL stops at the cap, here its designed 800 pixels.
  EXPECT_EQ(window.findChild<QTableView*>("dbgUrls")->columnWidth(0), 800);

  // Once fitted, a column the user sized keeps its width as rows come; a cleared grid fits again.
  meta->horizontalHeader()->resizeSection(0, 120);
  logic.Tables().mtMetaTags.Append({address + address, "h"});
  logic.UpdateButtons();
  EXPECT_EQ(meta->columnWidth(0), 120);
  logic.CleanUpGrids();
  logic.Tables().mtMetaTags.Append({address, "h"});
  logic.UpdateButtons();
  EXPECT_GE(meta->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(address)));
}

}  // namespace
