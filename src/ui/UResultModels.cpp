/*
 * Presents two changing data sources to Qt views, each model telling its views of a change only
 * when it chooses to. The grid model reads cells straight from the table but admits to FRows rows,
 * a count raised by Refresh and re-read on a reset; BeforeChange and AfterChange bracket the
 * table's own changes. The jobs model keeps a copy in FShown, and a change notice merely sets a
 * flag that the next Flush acts on. Both register as listener when built and withdraw when
 * destroyed, so their sources must outlive them.
 */
#include "ui/UResultModels.h"

#include <unordered_set>

#include "ui/UText.h"

namespace UfrmMain {

TMemTableModel::TMemTableModel(platform::TMemTable& ATable, QObject* AParent)
    : QAbstractTableModel(AParent), FTable(ATable), FRows(static_cast<int>(ATable.RecordCount())) {
  FTable.SetListener(this);
}

TMemTableModel::~TMemTableModel() {
  FTable.SetListener(nullptr);
}

void TMemTableModel::Refresh() {
  const int rows = static_cast<int>(FTable.RecordCount());
  // A smaller count is not handled here: a delete or clear re-reads FRows in AfterChange.
  if (rows <= FRows) return;
  // Qt takes both ends inclusive: with 10 rows shown and 14 stored, rows 10 to 13 are announced.
  beginInsertRows(QModelIndex(), FRows, rows - 1);
  FRows = rows;
  endInsertRows();
}

void TMemTableModel::TitleClick(int AColumn, bool ACtrl) {
  FMarking.TitleClick(AColumn, ACtrl);
  DoGridSorting(FMarking, FTable);
  // All titles are announced, so a marker that left another column is redrawn too.
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TMemTableModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FRows;
}

int TMemTableModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FTable.FieldCount();
}

QVariant TMemTableModel::data(const QModelIndex& AIndex, int ARole) const {
  if (ARole != Qt::DisplayRole || !AIndex.isValid() || AIndex.row() >= FRows) return {};
  return UText::ToQString(FTable.Text(static_cast<size_t>(AIndex.row()), AIndex.column()));
}

QVariant TMemTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (ARole != Qt::DisplayRole) return {};
  if (AOrientation == Qt::Vertical) return ASection + 1;
  if (ASection < 0 || ASection >= FTable.FieldCount()) return {};
  QString title = UText::ToQString(FTable.Fields()[static_cast<size_t>(ASection)].DisplayLabel());
  switch (FMarking.Marker(ASection)) {
    case TSortMarker::smDown:
      title += QStringLiteral(" \u25BC");
      break;
    case TSortMarker::smUp:
      title += QStringLiteral(" \u25B2");
      break;
    case TSortMarker::smNone:
      break;
  }
  return title;
}

void TMemTableModel::BeforeChange(TChange AChange) {
  // A sort keeps the number of rows, so a layout change is enough; a reset would make the views
  // drop their selection.
  if (AChange == TChange::Sort) {
    emit layoutAboutToBeChanged();
  } else {
    beginResetModel();
  }
}

void TMemTableModel::AfterChange(TChange AChange) {
  if (AChange == TChange::Sort) {
    // Rows appended since the last refresh stay hidden until the next one.
    emit layoutChanged();
  } else {
    // Read inside the reset, so rows appended since the last Refresh appear now as well.
    FRows = static_cast<int>(FTable.RecordCount());
    endResetModel();
  }
}

TJobsListModel::TJobsListModel(TJobsList& AList, QObject* AParent)
    : QAbstractTableModel(AParent), FList(AList) {
  FList.SetListener(this);
  // Set by hand, or Flush would return at once and jobs already in the list would stay unseen.
  FChanged = true;
  Flush();
}

TJobsListModel::~TJobsListModel() {
  FList.SetListener(nullptr);
}

void TJobsListModel::Flush() {
  if (!FChanged) return;
  FChanged = false;
  const std::vector<TJobRow>& rows = FList.Rows();
  // The list only appends and erases, so the shown rows that remain keep their order and the new
  // ones follow them.
  std::unordered_set<uint64_t> live;
  for (const TJobRow& row : rows) live.insert(row.Serial);
  // Backwards, so that erasing row i does not move the rows still to be checked.
  for (int i = static_cast<int>(FShown.size()) - 1; i >= 0; --i) {
    if (live.count(FShown[static_cast<size_t>(i)].Serial) > 0) continue;
    beginRemoveRows(QModelIndex(), i, i);
    FShown.erase(FShown.begin() + i);
    endRemoveRows();
  }
  // With A, B, C shown and A, C, D, E listed, B has gone, kept is 2 and rows 2 to 3 are inserted.
  const int kept = static_cast<int>(FShown.size());
  if (rows.size() > FShown.size()) {
    beginInsertRows(QModelIndex(), kept, static_cast<int>(rows.size()) - 1);
    FShown.insert(FShown.end(), rows.begin() + kept, rows.end());
    endInsertRows();
  }
  // A surviving row keeps its serial while its texts may differ, so it is copied afresh.
  for (int i = 0; i < kept; ++i) FShown[static_cast<size_t>(i)] = rows[static_cast<size_t>(i)];
  if (kept > 0) emit dataChanged(index(0, 0), index(kept - 1, 2), {Qt::DisplayRole});
}

std::optional<int32_t> TJobsListModel::JobAt(int ARow) const {
  if (ARow < 0 || ARow >= static_cast<int>(FShown.size())) return std::nullopt;
  const TJobRow& row = FShown[static_cast<size_t>(ARow)];
  return row.HasJob ? std::optional<int32_t>(row.JobId) : std::nullopt;
}

int TJobsListModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FShown.size());
}

int TJobsListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : 3;
}

QVariant TJobsListModel::data(const QModelIndex& AIndex, int ARole) const {
  if (ARole != Qt::DisplayRole || !AIndex.isValid()) return {};
  const TJobRow& row = FShown.at(static_cast<size_t>(AIndex.row()));
  switch (AIndex.column()) {
    case 0:
      return UText::ToQString(row.Caption);
    case 1:
      return UText::ToQString(row.Size);
    default:
      return UText::ToQString(row.State);
  }
}

QVariant TJobsListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal) return {};
  static const char* const kTitles[] = {"URL", "Size", "State"};
  return ASection >= 0 && ASection < 3 ? QString::fromLatin1(kTitles[ASection]) : QVariant();
}

}  // namespace UfrmMain
