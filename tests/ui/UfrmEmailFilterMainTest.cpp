/*
 * Runs the e-mail filter window from opening to closing by means of scripted steps, each tied to
 * the object name of a modal window. The call that opens the window returns after it has closed,
 * so the whole script is set up first. A step may carry a condition that holds it back until
 * loading, filtering or saving has finished. Results are then read from outside: the saved file,
 * the options object and the messages asked.
 */
#include "ui/UfrmEmailFilterMain.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <filesystem>

#include "ModalScript.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
// Enough lines for the load to report progress and be cancelled before its end; the cancel test
// needs fewer rows than this.
constexpr int kLines = 3000;
using UEmailFilterOptions::TEmailFilterOptions;
using UfrmEmailFilterMain::TEmailItem;
using uitest::ModalScript;

QTableView* List(QWidget* AWindow, const char* AName) {
  return ModalScript::Child<QTableView>(AWindow, AName);
}
// The cell is read through the view's model, so ARow counts rows in the order left by the last
// sort.
QString Cell(QWidget* AWindow, const char* AList, int ARow, int AColumn) {
  const QAbstractItemModel* model = List(AWindow, AList)->model();
  return model->index(ARow, AColumn).data().toString();
}
QString Tab(QWidget* AWindow, int AIndex) {
  return ModalScript::Child<QTabWidget>(AWindow, "PgcList")->tabText(AIndex);
}
bool Enabled(QWidget* AWindow, const char* AButton) {
  return ModalScript::Child<QPushButton>(AWindow, AButton)->isEnabled();
}
// The open dialog picks AFile.
ModalScript::Action Pick(const fs::path& AFile) {
  // The path is copied into the step, which runs long after this function has returned.
  return [AFile](QWidget* ADialog) {
    auto* dialog = qobject_cast<QFileDialog*>(ADialog);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(AFile.string()));
    // accept is protected in QFileDialog but public in QDialog. The cast makes the call possible,
    // and as the method is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  };
}

// A user's whole pass: the tool opens on the table's rows, loads a CSV file instead, sorts it by
// a header click, filters, and saves the skipped list as CSV; the options keep the folder and
// the column widths.
TEST(EmailFilterWindowTest, LoadsSortsFiltersAndSavesThroughTheWindow) {
  // Declared first so that it is destroyed last, after everything that may use its folder.
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  // The lines mix quoted and bare fields, CR LF and LF ends, and commas and spaces as separators.
  // One of the five has no address, so four rows are expected.
  const fs::path list = home.Write("lists/list.csv",
                                   "b@beta.com,http://www.beta.com/,\"Beta Inc\"\r\n"
                                   "a@alpha.com,http://www.alpha.com/,Alpha\r\n"
                                   "b@beta.com,http://www.beta.com/x,Beta again\n"
                                   "no address here\r\n"
                                   "info@gamma.com www.gamma.com Gamma\r\n");
  const fs::path saved = home.Path() / "skipped.csv";
  TEmailFilterOptions options;  // duplicates are removed
  ModalScript script;
  script
      .When("FrmEmailFilterMain",
            [](QWidget* AWindow) {
              ModalScript::Shot(AWindow, "EmailFilterTool");
              EXPECT_EQ(AWindow->windowTitle(), "Email filter");
              EXPECT_EQ(AWindow->size(), QSize(641, 360));
              EXPECT_EQ(Tab(AWindow, 0), "Input");
              EXPECT_EQ(Tab(AWindow, 2), "Skipped");
              // Until a file is loaded the list shows the row handed to InvokeEmailFiltering
              // below.
              EXPECT_EQ(Cell(AWindow, "LvwInput", 0, 0), "z@table.example");
              EXPECT_EQ(List(AWindow, "LvwInput")->columnWidth(2), 100);
              EXPECT_EQ(List(AWindow, "LvwSkipped")->model()->headerData(3, Qt::Horizontal),
                        "Reason");
              EXPECT_TRUE(Enabled(AWindow, "BtnFilter"));
              EXPECT_FALSE(Enabled(AWindow, "BtnCopy"));
              EXPECT_FALSE(Enabled(AWindow, "BtnCancel"));
              EXPECT_FALSE(ModalScript::Child<QWidget>(AWindow, "PnlProgress")->isVisible());
              // This width must turn up in the options after the window has closed.
              List(AWindow, "LvwInput")->setColumnWidth(0, 150);
              // The click is left for later so that this step can end before the file dialog
              // opens.
              ModalScript::ClickLater(AWindow, "BtnLoad");
            })
      .When("DlgOpen", Pick(list))
      .When(
          "FrmEmailFilterMain",
          [](QWidget* AWindow) {
            // The loaded rows replace the table's row, and the line without an address is not
            // counted.
            EXPECT_EQ(Tab(AWindow, 0), "Input (4)");
            // An unquoted space separates words, so "Beta again" becomes "Beta;again", while the
            // quoted "Beta Inc" keeps its space.
            EXPECT_EQ(Cell(AWindow, "LvwInput", 2, 2), "Beta;again");
            EXPECT_EQ(Cell(AWindow, "LvwInput", 3, 1), "www.gamma.com");
            emit List(AWindow, "LvwInput")->horizontalHeader()->sectionClicked(0);
            EXPECT_EQ(Cell(AWindow, "LvwInput", 0, 0), "a@alpha.com");
            EXPECT_EQ(Cell(AWindow, "LvwInput", 1, 2), "Beta Inc");
            ModalScript::ClickLater(AWindow, "BtnFilter");
          },
          [] {
            QWidget* window = QApplication::activeModalWidget();
            // The row count alone could be right while the load is still running; Cancel going off
            // shows that it has ended.
            return List(window, "LvwInput")->model()->rowCount() == 4 &&
                   !Enabled(window, "BtnCancel");
          })
      .When("FrmEmailFilterOptions",
            [](QWidget* AWindow) { ModalScript::ClickLater(AWindow, "BtnOk"); })
      .When(
          "FrmEmailFilterMain",
          [](QWidget* AWindow) {
            ModalScript::Shot(AWindow, "EmailFilterToolFiltered");
            // The four input rows are split with none lost: three kept and one skipped as a
            // duplicate.
            EXPECT_EQ(Tab(AWindow, 1), "Filtered (3)");
            EXPECT_EQ(Tab(AWindow, 2), "Skipped (1)");
            EXPECT_EQ(Cell(AWindow, "LvwSkipped", 0, 3), "Duplicate e-mail");
            EXPECT_TRUE(Enabled(AWindow, "BtnCopy"));
            // Save works on the list of the tab in front, so the skipped list is brought forward
            // first; the proposed file name below follows from it.
            ModalScript::Child<QTabWidget>(AWindow, "PgcList")->setCurrentIndex(2);
            ModalScript::ClickLater(AWindow, "BtnSave");
          },
          [] {
            auto* tabs =
                ModalScript::Child<QTabWidget>(QApplication::activeModalWidget(), "PgcList");
            // Filtering ends with its result tab in front and Cancel off. Waiting for both keeps
            // this step from running on the window as it was before the filter.
            return tabs->currentIndex() == 1 && !Enabled(tabs->window(), "BtnCancel");
          })
      .When("frmEmailFilterSave",
            [&home, &saved](QWidget* AWindow) {
              ModalScript::Shot(AWindow, "SaveEmails");
              auto* name = ModalScript::Child<QLineEdit>(AWindow, "edtFileName");
              EXPECT_EQ(name->text().toStdString(),
                        (home.Path() / "Data" / "skipped_emails.txt").string());
              // Choosing another format changes the extension of the proposed name and leaves the
              // rest.
              ModalScript::Child<QRadioButton>(AWindow, "rgFormat3")->click();
              EXPECT_TRUE(name->text().endsWith("skipped_emails.csv"));
              // Without a file name there is nothing to save to, so the button must go off.
              name->clear();
              EXPECT_FALSE(ModalScript::Child<QPushButton>(AWindow, "btnSave")->isEnabled());
              name->setText(QString::fromStdString(saved.string()));
              ModalScript::ClickLater(AWindow, "btnSave");
            })
      .When(
          "FrmEmailFilterMain", [](QWidget* AWindow) { AWindow->close(); },
          [&saved] { return fs::exists(saved); });

  UfrmEmailFilterMain::InvokeEmailFiltering(
      {{"z@table.example", "http://table.example/", "Table", ""}}, options, nullptr);
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  EXPECT_TRUE(dialogs.Asked.empty());
  // The skipped row ends in CR LF although its source line ended in LF, and the one field with a
  // space is quoted.
  EXPECT_EQ(testsupport::ReadFile(saved),
            "b@beta.com,http://www.beta.com/x,Beta;again,\"Duplicate e-mail\"\r\n");
  // Joining an empty name adds the trailing separator with which the folder is stored.
  EXPECT_EQ(options.LastLoadFolder(), (list.parent_path() / "").string());
  const auto& widths = options.ListColumnSizes();
  // Widths are kept as list_column=width entries, for columns the user never touched as well.
  EXPECT_NE(std::find(widths.begin(), widths.end(), "LvwInput_Email=150"), widths.end());
  EXPECT_NE(std::find(widths.begin(), widths.end(), "LvwSkipped_Reason=100"), widths.end());
}

// Cancel pressed while a file loads: the load stops, the lines read so far stay, and the
// message says why. The load starts only after the file dialog has closed.
TEST(EmailFilterWindowTest, CancelStopsALoadAndKeepsWhatWasRead) {
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  std::string lines;
  // The number in each address equals its row, so the last row shown tells whether any line was
  // lost.
  for (int i = 0; i < kLines; ++i)
    lines += "user" + std::to_string(i) + "@example.com,http://www.example.com/" +
             std::to_string(i) + ",Page\r\n";
  const fs::path list = home.Write("big.txt", lines);
  TEmailFilterOptions options;
  // Set by the progress handler and read by the last step's condition, so it has to outlive the
  // script.
  bool cancelled = false;
  ModalScript script;
  script
      .When("FrmEmailFilterMain",
            [&cancelled](QWidget* AWindow) {
              // The window starts with no rows, so there is nothing to filter yet.
              EXPECT_FALSE(Enabled(AWindow, "BtnFilter"));
              auto* bar = ModalScript::Child<QProgressBar>(AWindow, "Pbr");
              // The window is the context object of the connection, so the handler is dropped when
              // the window goes.
              QObject::connect(bar, &QProgressBar::valueChanged, AWindow,
                               [AWindow, &cancelled](int AValue) {
                                 // The load runs once the file dialog is gone: while it
                                 // closed, the first click on Cancel went nowhere.
                                 EXPECT_EQ(AWindow->findChild<QFileDialog*>(), nullptr);
                                 // At 30 some lines have surely been read and many are left. The
                                 // flag keeps later progress values from pressing Cancel again.
                                 if (AValue < 30 || cancelled) return;
                                 EXPECT_TRUE(Enabled(AWindow, "BtnCancel"));
                                 EXPECT_FALSE(Enabled(AWindow, "BtnLoad"));
                                 ModalScript::Shot(AWindow, "EmailFilterToolLoading");
                                 cancelled = true;
                                 ModalScript::ClickLater(AWindow, "BtnCancel");
                               });
              ModalScript::ClickLater(AWindow, "BtnLoad");
            })
      .When("DlgOpen", Pick(list))
      .When(
          "FrmEmailFilterMain",
          [](QWidget* AWindow) {
            const int rows = List(AWindow, "LvwInput")->model()->rowCount();
            EXPECT_GT(rows, 0);
            EXPECT_LT(rows, kLines);
            QString count = Tab(AWindow, 0);
            EXPECT_TRUE(count.startsWith("Input ("));
            // Taking the digits alone makes the count readable even if the label groups thousands.
            // remove changes the string in place, so the prefix is checked before it.
            EXPECT_EQ(count.remove(QRegularExpression("[^0-9]")).toInt(), rows);
            // With n rows the last must be user n-1: the load stopped between lines and kept an
            // unbroken run from the start.
            EXPECT_EQ(Cell(AWindow, "LvwInput", rows - 1, 0),
                      QString("user%1@example.com").arg(rows - 1));
            EXPECT_FALSE(ModalScript::Child<QWidget>(AWindow, "PnlProgress")->isVisible());
            EXPECT_TRUE(Enabled(AWindow, "BtnLoad"));
            EXPECT_TRUE(Enabled(AWindow, "BtnFilter"));
            AWindow->close();
          },
          [&cancelled] {
            // The flag is set before the click takes effect, so Cancel must also have gone off
            // before the rows are counted.
            return cancelled && !Enabled(QApplication::activeModalWidget(), "BtnCancel");
          });

  UfrmEmailFilterMain::InvokeEmailFiltering({}, options, nullptr);
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{"Cancelled"});
}

}  // namespace
