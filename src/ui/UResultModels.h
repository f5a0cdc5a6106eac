#pragma once
// The models of the main window's lists: a result grid over an in-memory table, and the jobs
// list. Main thread only.
#include <QAbstractTableModel>

#include "platform/MemTable.h"
#include "frontend/UProgressDisplay.h"
#include "frontend/UResultTables.h"

namespace UfrmMain {

// A read-only grid model over one table. New rows are shown by Refresh in one batch; sorts,
// deletes and clears reach it through the table's listener. The table must outlive the model.
class TMemTableModel : public QAbstractTableModel, private platform::TMemTableListener {
  Q_OBJECT

 public:
  TMemTableModel(platform::TMemTable& ATable, QObject* AParent);
  ~TMemTableModel() override;

  platform::TMemTable& Table() const { return FTable; }
  TSortMarking& Marking() { return FMarking; }
  // Shows the rows appended since the last call, in one insertion.
  void Refresh();
  // The title click of column AColumn: steps its marker and sorts the table by the markers.
  void TitleClick(int AColumn, bool ACtrl);

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;

 private:
  void BeforeChange(TChange AChange) override;
  void AfterChange(TChange AChange) override;

  platform::TMemTable& FTable;
  TSortMarking FMarking;
  int FRows = 0;  // the rows the views know of
};

// The jobs list: "URL", "Size", "State". The model shows a copy of the list that Flush brings
// up to date (rows gone, rows come, texts changed), which the window calls on its display tick:
// however often the downloads report, the list repaints at most once a tick. A selected row
// stays with its download.
class TJobsListModel : public QAbstractTableModel, private TJobsListener {
  Q_OBJECT

 public:
  TJobsListModel(TJobsList& AList, QObject* AParent);
  ~TJobsListModel() override;

  void Flush();
  // The download of a shown row; nullopt for the busy row.
  std::optional<int32_t> JobAt(int ARow) const;

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;

 private:
  void JobsChanged() override { FChanged = true; }

  TJobsList& FList;
  std::vector<TJobRow> FShown;
  bool FChanged = false;
};

}  // namespace UfrmMain
