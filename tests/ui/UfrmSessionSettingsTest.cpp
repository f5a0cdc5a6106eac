// The session settings dialog and the small session windows, offscreen, answered by the test.
#include "ModalScript.h"
#include "ui/UfrmSessionSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <fstream>

#include "engine/UExtractorManager.h"
#include "store/UAppSettings.h"
#include "store/UDtmDatabase.h"
#include "store/UStoredSessions.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "ui/UfrmSessionDialogs.h"

namespace {

using platform::TModalResult;
using UfrmSessionSettings::TfrmSessionSettings;
using USessionSettings::TSessionSettings;
using TStrings = std::vector<std::string>;

// Looks a widget up by type and object name. A wrong name is reported with that name, but EXPECT
// does not end the test, so null is still returned to the caller.
template <class W>
W* Child(QWidget& AParent, const char* AName) {
  W* widget = AParent.findChild<W*>(QString::fromLatin1(AName));
  EXPECT_NE(widget, nullptr) << AName;
  return widget;
}

// Presses a button of the next modal dialog once it shows.
void PressWhenShown(const char* AButton) {
  // Call this before the modal dialog is opened. The zero timer waits for the next event loop,
  // which is the dialog's own, and by then activeModalWidget() is that dialog. The assertion
  // leaves only the lambda, not the test.
  QTimer::singleShot(0, [AButton] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    Child<QPushButton>(*modal, AButton)->click();
  });
}

// The settings and the application data are fixture members because the dialog works on them
// directly: they live longer than the form each test creates. The scripted dialogs record each
// message and answer it, so no box waits for a user.
class SettingsDialogTest : public ::testing::Test {
 protected:
  testsupport::ScriptedDialogs dialogs;
  TSessionSettings settings;
  UAppSettings::TAppSettings app;
};

// OK checks all fields before it speaks, so five faults on different pages give one message and
// not five in a row.
TEST_F(SettingsDialogTest, OKNamesEveryBadFieldInOneMessageAndShowsTheFirst) {
  settings.SpiderInDepth = -2;  // as a stored session may hold it
  settings.ThreadTimeout = -1;
  settings.UseProxy = true;
  settings.ProxyPortText = "port";
  settings.FilterTextKeywords = {"price(("};
  // The length counts 2 characters of line end for each entry: 300 times (8 + 2) gives the 3000 in
  // the message.
  settings.FilterURLInclude.assign(300, "category");
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  // The handler is called directly, without exec(), so the form stays open and its result can be
  // read after each attempt.
  form.btnOKClick();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  const std::string& text = dialogs.Asked[0];
  // Each part is looked for on its own, which leaves the order and the words between them open.
  for (const char* part :
       {"You must specify valid integer value in Retrieval depth", "0 to 2147483 seconds",
        "proxy Port: 0 to 65535", "\"Text\": \"price((\" is not a valid pattern",
        "\"URL must contain keywords\" is too long: 3000 characters"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The dialog turns to the page of the first fault, the retrieval depth, and puts the focus in
  // that field, so the user can type at once.
  EXPECT_EQ(form.Pages()->currentWidget()->objectName(), QStringLiteral("tbsSource"));
  EXPECT_EQ(form.focusWidget(), Child<QSpinBox>(form, "spinSpiderInDepth"));
  EXPECT_TRUE(form.isVisible());
  EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, InvalidPatternIsRefusedOnOK) {
  // The bracket is never closed, so the expression cannot compile.
  settings.FilterDataFaxInclude = {"(fax"};
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  form.btnOKClick();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("\"Fax must contain\": \"(fax\""), std::string::npos);
  EXPECT_EQ(form.focusWidget(), Child<QPlainTextEdit>(form, "memFilterDataFaxInclude"));
  EXPECT_NE(form.result(), QDialog::Accepted);
  // The same form accepts once the text is mended: OK judges what the fields hold now and keeps
  // nothing from the refused attempt.
  Child<QPlainTextEdit>(form, "memFilterDataFaxInclude")->setPlainText(QStringLiteral("fax"));
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, OKRefusesAStartingURLThatIsNoAddress) {
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  Child<QComboBox>(form, "edtStartingURL")->setEditText(QStringLiteral("hello world"));
  form.btnOKClick();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("\"hello world\" is not a web address"), std::string::npos);
  EXPECT_EQ(form.focusWidget(), Child<QComboBox>(form, "edtStartingURL"));
  EXPECT_NE(form.result(), QDialog::Accepted);
  // An address without a scheme is accepted, while the text with a blank in it was refused.
  Child<QComboBox>(form, "edtStartingURL")->setEditText(QStringLiteral("www.example.com"));
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, URLListBrowseOffersAllFiles) {
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  QStringList filters;
  uitest::ModalScript script;
  // Registered before the click, because the file dialog is modal and the click returns only when
  // it is closed. The filters are copied out first and the dialog is then rejected, so no file is
  // chosen.
  script.When("OpenDialog", [&filters](QWidget* ADialog) {
    auto* dialog = qobject_cast<QFileDialog*>(ADialog);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    dialog->reject();
  });
  uitest::ModalScript::Child<QPushButton>(&form, "btnBrowseURLFile")->click();
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  // The order counts too: a file dialog starts with its first filter, so text files are shown
  // until the user picks the other.
  EXPECT_EQ(filters, (QStringList{"Text files (*.txt)", "All files (*)"}));
}

TEST_F(SettingsDialogTest, EnablingFollowsTheSwitchesAndEditsReachTheSettings) {
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  auto* follow = Child<QCheckBox>(form, "chbFollowOffsiteLink");
  auto* mode = Child<QComboBox>(form, "cmbOffsiteMode");
  auto* recursive = Child<QComboBox>(form, "cmbOffsiteRecursive");
  // The controls depend on each other in a chain: the check box opens the mode, and mode 1
  // (omManual) opens the recursive choice. Ticking the box alone is not enough for the last one.
  EXPECT_FALSE(mode->isEnabled());
  follow->setChecked(true);
  EXPECT_TRUE(mode->isEnabled());
  EXPECT_FALSE(recursive->isEnabled());
  mode->setCurrentIndex(1);
  EXPECT_TRUE(recursive->isEnabled());
  EXPECT_EQ(form.Pages()->tabText(1), QStringLiteral("Offsite links: Follow"));
  // The settings change with each edit and do not wait for OK. That is why Cancel has to restore
  // them.
  EXPECT_TRUE(settings.FollowOffsiteLink);
  EXPECT_EQ(settings.OffsiteMode, USessionSettings::omManual);
  // The keyword page disables following and names the data folder after the first keyword.
  form.SourcePages()->setCurrentIndex(0);
  EXPECT_FALSE(follow->isEnabled());
  Child<QPlainTextEdit>(form, "memSearchKeywords")->setPlainText(QStringLiteral("red shoes"));
  // The blank in the keyword becomes an underscore in the folder name, and the edit field must
  // show the very path the settings hold.
  EXPECT_TRUE(settings.SaveDataFolder.ends_with("/Data/red_shoes"));
  EXPECT_EQ(Child<QLineEdit>(form, "edtSaveDataFolder")->text().toStdString(),
            settings.SaveDataFolder);
  // A negative depth becomes 0 at once.
  auto* depth = Child<QSpinBox>(form, "spinSpiderInDepth");
  // The spin box takes the negative value for a moment and is then set to 0. This concerns edits
  // only: a stored -2 stays in the field until OK reports it.
  depth->setValue(-3);
  EXPECT_EQ(depth->value(), 0);
}

// Cancel gives the session back what it held when the dialog opened, also after a look at
// another source page (the mode) and a pattern that OK would refuse; the typed starting URL still
// joins the history.
TEST_F(SettingsDialogTest, CancelRestoresTheSettingsAndTheHistoryKeepsTheTypedURL) {
  settings.ExtractorMode = USessionSettings::emSite;
  settings.SingleURL = "http://kept.example/";
  settings.SaveDataFolder = "/data/kept.example";
  TfrmSessionSettings form(settings, &app);
  // These steps run inside Invoke(), after the dialog has opened and noted the old values. Cancel
  // comes last, so there are three changes to undo.
  QTimer::singleShot(0, [&form] {
    Child<QComboBox>(form, "edtStartingURL")->setEditText(QStringLiteral("http://a.example/"));
    Child<QPlainTextEdit>(form, "memFilterTextKeywords")->setPlainText(QStringLiteral("price(("));
    form.SourcePages()->setCurrentIndex(0);
    Child<QPushButton>(form, "btnCancel")->click();
  });
  EXPECT_FALSE(form.Invoke());
  // Typing the address and turning to the keyword page had already changed the session, so equal
  // values here mean they were put back and not merely left alone.
  EXPECT_EQ(settings.ExtractorMode, USessionSettings::emSite);
  EXPECT_EQ(settings.SingleURL, "http://kept.example/");
  EXPECT_EQ(settings.SaveDataFolder, "/data/kept.example");
  EXPECT_TRUE(settings.FilterTextKeywords.empty());
  // The history belongs to the application settings and not to the session, so Cancel does not
  // undo it.
  EXPECT_EQ(app.StartingURLHistory, std::vector<std::string>{"http://a.example/"});
}

// A failed number check shows the Source page but leaves the selected source page, which is the
// session's mode, as it was.
TEST_F(SettingsDialogTest, FailedNumberCheckLeavesAKeywordSessionInKeywordMode) {
  settings.ExtractorMode = USessionSettings::emSearchEngine;
  settings.SearchKeywords = {"red shoes"};
  settings.SpiderInDepth = -2;
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  // Starting from another page makes the jump back to page 0 visible.
  form.Pages()->setCurrentIndex(5);
  form.btnOKClick();
  // The whole list is compared, so a second message, or another fault in the same one, would fail
  // the test.
  EXPECT_EQ(dialogs.Asked,
            std::vector<std::string>{"You must specify valid integer value in Retrieval depth"});
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  // Page 0 of the inner tabs is the keyword page. Showing the faulty number must not turn these
  // tabs, or the session would become a site session and its data folder would be named anew.
  EXPECT_EQ(form.SourcePages()->currentIndex(), 0);
  EXPECT_EQ(settings.ExtractorMode, USessionSettings::emSearchEngine);
  EXPECT_TRUE(settings.SaveDataFolder.ends_with("/Data/red_shoes"));
}

// A long entry in a history does not widen the dialog: it fits a 1024 x 700 screen.
TEST_F(SettingsDialogTest, LongHistoryEntriesDoNotWidenTheDialog) {
  // Both histories get an entry of more than 300 characters, since a combo box by default asks for
  // the width of its contents.
  app.StartingURLHistory = {"http://www.example.com/" + std::string(300, 'a')};
  app.URLFileHistory = {"/home/user/lists/" + std::string(300, 'b') + ".txt"};
  settings.SingleURL = app.StartingURLHistory[0];
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  form.SourcePages()->setCurrentIndex(1);
  uitest::ModalScript::Shot(&form, "settings-long-history");
  // The limits lie 24 and 40 pixels below the screen size, which leaves room for the window's
  // frame and title bar.
  EXPECT_LE(form.sizeHint().width(), 1000);
  EXPECT_LE(form.sizeHint().height(), 660);
}

// One line-list rule for every memo: a line break after the last line opens no entry, so
// "Fax" and a line break stay one prefix; blank lines inside stay as typed.
TEST_F(SettingsDialogTest, LineListsTakeNoEmptyLastEntry) {
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  Child<QPlainTextEdit>(form, "memFaxPrefixes")->setPlainText(QStringLiteral("Fax\n"));
  EXPECT_EQ(settings.FaxPrefixes, TStrings{"Fax"});
  // Split at each break, this text gives "a", "", "b" and "". Only the last empty piece is
  // dropped.
  Child<QPlainTextEdit>(form, "memFilterURLInclude")->setPlainText(QStringLiteral("a\n\nb\n"));
  EXPECT_EQ(settings.FilterURLInclude, (TStrings{"a", "", "b"}));
}

TEST_F(SettingsDialogTest, SetEmailFilterEditsTheSessionsRulesInSessionMode) {
  // The starting value is remembered because the click below toggles it; the test then needs no
  // knowledge of the default.
  const bool before = settings.FilterEmailOptions().NoDuplicateDomains();
  TfrmSessionSettings form(settings, &app);
  // Links the dialog's buttons to their sub-windows, and has to happen before the button is
  // pressed.
  UfrmMain::ConnectSubWindows(form, settings, &app);
  form.Prepare();
  form.show();
  auto* button = Child<QPushButton>(form, "btnSetEmailFilter");
  ASSERT_TRUE(button->isEnabled());
  QString caption;
  // The filter window opens inside button->click(), so its answers are queued first. The caption
  // is read while the window still exists.
  QTimer::singleShot(0, [&caption] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    caption = modal->windowTitle();
    Child<QCheckBox>(*modal, "CbxNoDuplicateDomains")->click();
    Child<QPushButton>(*modal, "BtnOk")->click();
  });
  button->click();
  EXPECT_EQ(caption, QStringLiteral("Email filter options"));
  EXPECT_NE(settings.FilterEmailOptions().NoDuplicateDomains(), before);
}

TEST_F(SettingsDialogTest, ScreenshotsOfEveryPage) {
  settings.ExtractorMode = USessionSettings::emSite;
  settings.SingleURL = "http://www.example.com/";
  settings.ExtractEmail = true;
  settings.FilterEmailOptions().SetNoDuplicateDomains(true);
  TfrmSessionSettings form(settings, &app);
  form.Prepare();
  form.show();
  const char* const names[] = {
      "settings-source",      "settings-offsite", "settings-filter-url", "settings-filter-text",
      "settings-filter-data", "settings-parser",  "settings-connection"};
  // The names follow the order of the tabs. The count is asserted first, because the loop reads
  // one name for each page up to index 6.
  ASSERT_EQ(form.Pages()->count(), 7);
  for (int i = 0; i < 7; ++i) {
    form.Pages()->setCurrentIndex(i);
    uitest::ModalScript::Shot(&form, names[i]);
  }
  form.Pages()->setCurrentIndex(0);
  // The selected source page sets the session's mode, so this loop runs after the other pictures,
  // which were taken in site mode.
  for (int i = 0; i < 3; ++i) {
    form.SourcePages()->setCurrentIndex(i);
    uitest::ModalScript::Shot(&form, i == 0   ? "settings-source-engines"
                                     : i == 1 ? "settings-source-site"
                                              : "settings-source-urllist");
  }
  // Every caption fits: no page is wider than the dialog shows.
  EXPECT_LE(form.Pages()->sizeHint().width(), form.width());
}

class SessionWindowsTest : public ::testing::Test {
 protected:
  // Stores a session through a manager of its own and returns the new id. Database and settings
  // have to be handed over before Save. Both objects end with the call, so only the stored record
  // is left for the test.
  int32_t Store(UDtmDatabase::TDtmDatabase& ADb, const std::string& AName) {
    TSessionSettings s;
    s.Database = &ADb;
    s.SessionName = AName;
    UExtractorManager::TExtractorManager manager(false);
    manager.SetDatabase(&ADb);
    manager.SetSettingsForm(&s);
    manager.Save(true);
    return manager.Id();
  }
  testsupport::FreshDatabase fresh;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(SessionWindowsTest, OpenListsNewestFirstAndDeletesAfterAQuestionThatDefaultsToNo) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  // The three are stored from left to right, so gamma is the newest and has to be listed first.
  const int32_t a = Store(*db, "alpha"), b = Store(*db, "beta"), c = Store(*db, "gamma");
  TSessionSettings s;
  UExtractorManager::TExtractorManager current(false);
  current.SetDatabase(db.get());
  current.SetSettingsForm(&s);
  // Reads the list from the database on each call, so the dialogs opened further down no longer
  // contain the deleted session.
  const auto sessions = [&] { return UStoredSessions::ListStoredSessions(*db, current.Id()); };
  const auto remove = [&](int32_t AId) {
    current.Delete(AId);
    return true;
  };
  {
    UfrmMain::TfrmOpenSession form(sessions(), remove);
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("gamma"));
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("alpha"));
    form.show();
    uitest::ModalScript::Shot(&form, "open-session");
    grid->selectRow(1);
    // Row 1 is beta. The No leaves all three rows; the Yes removes the row from the grid and the
    // record from the database.
    dialogs.Answers = {TModalResult::mrNo, TModalResult::mrYes};
    form.btnDeleteClick();
    EXPECT_EQ(grid->rowCount(), 3);
    form.btnDeleteClick();
    EXPECT_EQ(grid->rowCount(), 2);
    const std::string question = "Do you really want to delete \"beta\" session?";
    EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{question, question}));
    EXPECT_EQ(dialogs.AskedDefaultNo, dialogs.Asked);
    EXPECT_EQ(db->RecordCount("FROM EXTRACTOR_MANAGER WHERE ID = " + std::to_string(b)), 0);
  }
  // No row is selected by the test, so Open returning gamma's id shows that the newest session is
  // already selected when the window opens.
  PressWhenShown("btnOpen");
  EXPECT_EQ(UfrmMain::TfrmOpenSession::Invoke(sessions(), remove), c);
  PressWhenShown("btnClose");
  // Close gives -1, which tells the caller that no session was chosen.
  EXPECT_EQ(UfrmMain::TfrmOpenSession::Invoke(sessions(), remove), -1);
  (void)a;
}

TEST_F(SessionWindowsTest, StartAnswersResumeRestartCancel) {
  {
    UfrmMain::TfrmStart form;
    form.show();
    uitest::ModalScript::Shot(&form, "start-session");
  }
  // Ties each button to the answer the caller gets: Resume is Yes, Restart is No, and Cancel stays
  // apart from both.
  const struct {
    const char* Button;
    TModalResult Answer;
  } cases[] = {{"btnResume", TModalResult::mrYes},
               {"btnRestart", TModalResult::mrNo},
               {"btnCancel", TModalResult::mrCancel}};
  for (const auto& c : cases) {
    PressWhenShown(c.Button);
    EXPECT_EQ(UfrmMain::TfrmStart::Ask(nullptr), c.Answer) << c.Button;
  }
}

TEST_F(SessionWindowsTest, SearchEnginesEditorFiltersByCountryAndSavesOnOK) {
  // The file has to exist before Load reads it. The stream is a temporary, so it is flushed and
  // closed at the end of this statement; binary mode keeps the line ends just as written.
  std::ofstream(USearchEngines::TSearchEngineList::FileName(), std::ios::binary)
      << "\"B land\", \"One\", \"http://one.example/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
      << "\"A land\", \"Two\", \"http://two.example/?q={SEARCH_KEYWORD}\", \"0\",\r\n";
  UfrmSearchEngines::TfrmSearchEngines form;
  // The country is found without regard to case: "b LAND" selects "B land".
  form.Load("b LAND");
  auto* countries = Child<QListWidget>(form, "lbCountry");
  auto* grid = Child<QTableWidget>(form, "dbgEngines");
  ASSERT_EQ(countries->count(), 2);
  EXPECT_EQ(countries->currentItem()->text(), QStringLiteral("B land"));
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("One"));
  form.show();
  uitest::ModalScript::Shot(&form, "search-engines");
  // Countries are sorted by name and not in file order, so row 0 is "A land" although it was
  // written second.
  countries->setCurrentRow(0);
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Two"));
  // Engine "Two" is stored with "0" and so starts unticked, which makes the effect of this command
  // visible.
  form.mniUseAllClick(true);
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);

  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    modal->findChild<QListWidget*>(QStringLiteral("lbCountry"))->setCurrentRow(0);
    static_cast<QDialog*>(modal)->accept();
  });
  // The result is the country selected when the window is accepted, not the one passed in, so the
  // caller can open the same one next time.
  EXPECT_EQ(UfrmSearchEngines::ShowSearchEngines("B land"), "A land");
}

TEST_F(SessionWindowsTest, SearchEnginesSortByTitleAndDeleteKeyAsksFirst) {
  // The lower-case "alpha" is there on purpose: ordering by character code would put it after
  // "Charlie", while the expected order ignores case.
  std::ofstream(USearchEngines::TSearchEngineList::FileName(), std::ios::binary)
      << "\"Land\", \"Bravo\", \"http://b.example/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
      << "\"Land\", \"alpha\", \"http://a.example/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
      << "\"Land\", \"Charlie\", \"http://c.example/?q={SEARCH_KEYWORD}\", \"1\",\r\n";
  UfrmSearchEngines::TfrmSearchEngines form;
  form.Load("Land");
  form.show();
  auto* grid = Child<QTableWidget>(form, "dbgEngines");
  const auto names = [grid] {
    QStringList list;
    for (int row = 0; row < grid->rowCount(); ++row) list << grid->item(row, 1)->text();
    return list;
  };
  // A click on the "Engine" title sorts ascending, a second one descending.
  QHeaderView* header = grid->horizontalHeader();
  // The header sees a click only as a press and a release on its viewport. The point lies 10
  // pixels inside the section, away from the edge where dragging changes the width. On release no
  // button is held any more, so the second event carries NoButton.
  const auto clickTitle = [header](int ASection) {
    const QPointF at(header->sectionViewportPosition(ASection) + 10, header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(header->viewport(), &event);
    }
  };
  clickTitle(1);
  EXPECT_EQ(names(), (QStringList{"alpha", "Bravo", "Charlie"}));
  clickTitle(1);
  EXPECT_EQ(names(), (QStringList{"Charlie", "Bravo", "alpha"}));

  // Delete asks; No keeps the rows, Yes deletes every selected one.
  const auto pressDelete = [grid] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
  };
  grid->selectRow(0);
  // Adds row 2 to the selection. There is no clear flag, so row 0 stays selected and the two rows
  // are "Charlie" and "alpha".
  grid->selectionModel()->select(grid->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  dialogs.Answers = {TModalResult::mrNo, TModalResult::mrYes};
  pressDelete();
  // Several rows give a single question that names their number. After the No all three must still
  // be there.
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"Delete the 2 selected engines?"}));
  EXPECT_EQ(grid->rowCount(), 3);
  pressDelete();
  EXPECT_EQ(names(), (QStringList{"Bravo"}));
  // OK writes the sorted, shortened list.
  form.Save();
  // A second form reads the file again, so the count proves what was saved and not what the first
  // form holds in memory.
  UfrmSearchEngines::TfrmSearchEngines again;
  again.Load("Land");
  EXPECT_EQ(again.List().Rows().size(), 1u);
}

}  // namespace
