#pragma once
// The e-mail filtering tool's window: the three lists of UEmailFilterTool as report-style lists
// on tabs, the button column (Filter, Load, Save, Copy, Cancel) and the progress panel of its
// loops. The main window opens it on its e-mail table through InvokeEmailFiltering.
#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <vector>

#include "emailfilter/UEmailFilterTool.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace UfrmEmailFilterMain {

using UEmailFilterOptions::TEmailFilterOptions;
using UEmailFilterTool::TEmailItem;
using UEmailFilterTool::TEmailList;

// One list of the tool for a list view. Between refreshes it keeps the row count it last
// announced, so a loop may grow or empty the list without a signal per item.
class TEmailListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TEmailListModel(const UEmailFilterTool::TFrmEmailFilterMain& ATool, TEmailList AList,
                  QObject* AParent);

  int rowCount(const QModelIndex& AParent = {}) const override;
  int columnCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  // Shows the list as it stands: rows that a loop appended are inserted; any other change
  // (AReset) resets the view.
  void Refresh(bool AReset);

 private:
  const UEmailFilterTool::TFrmEmailFilterMain& FTool;
  TEmailList FList;
  int FRows = 0;
};

class TFrmEmailFilterMain : public QDialog, public UEmailFilterTool::IEmailFilterProgress {
  Q_OBJECT

 public:
  // ATool's lists are shown; AOptions is the object the tool filters with (the options dialog
  // edits it before each run).
  TFrmEmailFilterMain(UEmailFilterTool::TFrmEmailFilterMain& ATool, TEmailFilterOptions& AOptions,
                      QWidget* AParent);
  ~TFrmEmailFilterMain() override;

  // IEmailFilterProgress: main thread, from inside the tool's loops.
  void StartProcess(int AMax) override;
  void SetPosition(int APosition) override;
  void ProcessMessages() override;
  void StopProcess() override;

  // FormClose: the column widths are kept in the options; a running loop is cancelled.
  void done(int AResult) override;

 protected:
  // Escape does not close the tool: its Cancel button stops a loop.
  void keyPressEvent(QKeyEvent* AEvent) override;

 private:
  QTableView* NewListView(TEmailList AList, const char* AName);
  TEmailList ActiveList() const;
  // Runs a button's step; AFinally runs however it ends, then an error is shown.
  void Guarded(const std::function<void()>& AStep, const std::function<void()>& AFinally);
  void HandleEvents();

  void BtnFilterClick();
  void BtnLoadClick();
  void BtnSaveClick();
  void BtnCopyClick();
  void LvwInputColumnClick(TEmailList AList, int AColumn);
  void ShowCounts();
  void UpdateControls();
  void RefreshLists(bool AReset);
  void LoadListColumnsSizes(TEmailList AList);
  void SaveListColumnsSizes(TEmailList AList);

  UEmailFilterTool::TFrmEmailFilterMain& FTool;
  TEmailFilterOptions& FOptions;
  QPushButton *BtnFilter, *BtnLoad, *BtnSave, *BtnCopy, *BtnCancel;
  QTabWidget* PgcList;
  QTableView* FViews[3];
  TEmailListModel* FModels[3];
  QWidget* PnlProgress;
  QProgressBar* Pbr;
  // The loops redraw at most once per thousandth of their run, and let queued input run then
  // and at least every few milliseconds.
  int FShownStep = -1;
  QElapsedTimer FSinceEvents;
};

// Opens the tool on ARows with AEmailFilterOptions over AParent and returns when it is closed.
void InvokeEmailFiltering(std::vector<TEmailItem> ARows, TEmailFilterOptions& AEmailFilterOptions,
                          QWidget* AParent);

}  // namespace UfrmEmailFilterMain
