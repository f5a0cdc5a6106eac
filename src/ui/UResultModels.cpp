#include "ui/UResultModels.h"

#include <algorithm>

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
  if (rows <= FRows) return;
  beginInsertRows(QModelIndex(), FRows, rows - 1);
  FRows = rows;
  endInsertRows();
}

void TMemTableModel::TitleClick(int AColumn, bool ACtrl) {
  FMarking.TitleClick(AColumn, ACtrl);
  DoGridSorting(FMarking, FTable);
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
  return UText::ToQString(
      std::string(FTable.Text(static_cast<size_t>(AIndex.row()), AIndex.column())));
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
    FRows = static_cast<int>(FTable.RecordCount());
    endResetModel();
  }
}

TJobsListModel::TJobsListModel(TJobsList& AList, QObject* AParent)
    : QAbstractTableModel(AParent), FList(AList) {
  FList.SetListener(this);
}

TJobsListModel::~TJobsListModel() {
  FList.SetListener(nullptr);
}

int TJobsListModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FList.Count());
}

int TJobsListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : 3;
}

QVariant TJobsListModel::data(const QModelIndex& AIndex, int ARole) const {
  if (ARole != Qt::DisplayRole || !AIndex.isValid()) return {};
  const TJobRow& row = FList.Row(static_cast<size_t>(AIndex.row()));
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

void TJobsListModel::Flush() {
  if (FDirtyFirst < 0) return;
  const int last = std::min(FDirtyLast, rowCount() - 1);
  if (FDirtyFirst <= last)
    emit dataChanged(index(FDirtyFirst, 0), index(last, 2), {Qt::DisplayRole});
  FDirtyFirst = FDirtyLast = -1;
}

void TJobsListModel::BeforeInsert(size_t ARow) {
  Flush();  // the pending rows keep their places only until the list changes shape
  beginInsertRows(QModelIndex(), static_cast<int>(ARow), static_cast<int>(ARow));
}
void TJobsListModel::AfterInsert() {
  endInsertRows();
}
void TJobsListModel::RowChanged(size_t ARow) {
  const int row = static_cast<int>(ARow);
  FDirtyFirst = FDirtyFirst < 0 ? row : std::min(FDirtyFirst, row);
  FDirtyLast = std::max(FDirtyLast, row);
}
void TJobsListModel::BeforeRemove(size_t ARow) {
  Flush();
  beginRemoveRows(QModelIndex(), static_cast<int>(ARow), static_cast<int>(ARow));
}
void TJobsListModel::AfterRemove() {
  endRemoveRows();
}

}  // namespace UfrmMain
