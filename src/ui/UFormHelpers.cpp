/*
 * Creates and arranges widgets with shared settings and converts texts between Qt and the rest of
 * the program. The New functions give each widget a parent, which then owns it, and all but
 * NewCaption also pass it through Named. AddField builds on NewCaption, and MemoLines is the
 * counterpart of SetMemoLines. ApplyMinimumSize belongs before CenterWindow, which uses the
 * window's current size.
 */
#include "ui/UFormHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include "platform/UserDialogs.h"
#include "ui/UText.h"

namespace UFormHelpers {

QPlainTextEdit* NewMemo(QWidget* AParent, const char* AName) {
  auto* memo = Named(new QPlainTextEdit(AParent), AName);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves to the next control instead of putting a tab character into the text.
  memo->setTabChangesFocus(true);
  // A disabled memo gets the button colour as its background, so it looks different from one that
  // can be edited. The palette is a copy and has to be set again after the change.
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Disabled, QPalette::Base,
                   palette.color(QPalette::Active, QPalette::Button));
  memo->setPalette(palette);
  return memo;
}

QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& ACaption) {
  auto* button = Named(new QPushButton(ACaption, AParent), AName);
  // In a dialog, push buttons are auto-default at first, and Enter could then press one of them.
  // Switching that off leaves Enter to a button made default explicitly.
  button->setAutoDefault(false);
  return button;
}

QLineEdit* NewEdit(QWidget* AParent, const char* AName) {
  return Named(new QLineEdit(AParent), AName);
}

QLineEdit* NewReadOnlyField(QWidget* AParent, const char* AName, const QString& AText, int AWidth) {
  auto* field = Named(new QLineEdit(AText, AParent), AName);
  field->setReadOnly(true);
  field->setMinimumWidth(AWidth);
  field->setMaximumWidth(AWidth * 2);
  // Tab skips the field, but a click still focuses it so its text can be selected and copied.
  field->setFocusPolicy(Qt::ClickFocus);
  return field;
}

QSpinBox* NewSpin(QWidget* AParent, const char* AName, int AMin, int AMax) {
  auto* spin = Named(new QSpinBox(AParent), AName);
  spin->setRange(AMin, AMax);
  spin->setMinimumWidth(90);
  return spin;
}

QComboBox* NewList(QWidget* AParent, const char* AName, const QStringList& AItems) {
  auto* combo = Named(new QComboBox(AParent), AName);
  combo->addItems(AItems);
  return combo;
}

QComboBox* NewHistoryCombo(QWidget* AParent, const char* AName, int AMaxLength) {
  auto* combo = Named(new QComboBox(AParent), AName);
  combo->setEditable(true);
  // Enter does not add the typed text to the list; filling the history is left to the caller.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // The width comes from the 20 characters set below, not from the longest entry, so a long entry
  // cannot widen the window.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(20);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The line edit exists only because the combo was made editable above. A limit of 0 or less
  // keeps Qt's own.
  if (AMaxLength > 0) combo->lineEdit()->setMaxLength(AMaxLength);
  return combo;
}

QLabel* NewCaption(QWidget* AParent, const QString& AText, QWidget* ABuddy) {
  auto* label = new QLabel(AText, AParent);
  if (ABuddy != nullptr) label->setBuddy(ABuddy);
  return label;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> AWidgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : AWidgets) row->addWidget(widget);
  // The stretch takes the spare width, which keeps the widgets together at the start of the row.
  row->addStretch(1);
  return row;
}

// A field takes two grid columns, so AColumn 2 fills 2 and 3. AField needs its parent beforehand,
// as the caption is created under the same one.
void AddField(QGridLayout* AGrid, int ARow, int AColumn, const QString& ACaption, QWidget* AField) {
  AGrid->addWidget(NewCaption(AField->parentWidget(), ACaption, AField), ARow, AColumn);
  AGrid->addWidget(AField, ARow, AColumn + 1);
}

TStrings MemoLines(const QPlainTextEdit* AMemo) {
  TStrings lines;
  const QString text = AMemo->toPlainText();
  if (text.isEmpty()) return lines;
  const QStringList parts = text.split(QLatin1Char('\n'));
  // A final line feed ends the last line and does not start another: "a\nb\n" splits into three
  // parts but gives two lines. Empty lines before that are kept.
  const qsizetype count = parts.last().isEmpty() ? parts.size() - 1 : parts.size();
  lines.reserve(static_cast<size_t>(count));
  for (qsizetype i = 0; i < count; ++i) lines.push_back(UText::ToCp1252(parts[i]));
  return lines;
}

void SetMemoLines(QPlainTextEdit* AMemo, const TStrings& ALines) {
  QString text;
  // Line feeds go only between lines, so a and b become "a\nb", which MemoLines splits into the
  // same two.
  for (size_t i = 0; i < ALines.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += UText::ToQString(ALines[i]);
  }
  AMemo->setPlainText(text);
}

void ApplyMinimumSize(QWidget* AWindow, int AWidth, int AHeight) {
  QSize size(AWidth, AHeight);
  if (AWindow->layout() != nullptr) {
    // Activating the layout makes its minimum size current even before the window is shown. The
    // larger value wins in each direction: 400 by 300 asked and 450 by 200 needed give 450 by 300.
    AWindow->layout()->activate();
    size = size.expandedTo(AWindow->layout()->minimumSize());
  }
  AWindow->setMinimumSize(size);
  AWindow->resize(size);
}

void CenterWindow(QWidget* AWindow, const QWidget* AParent) {
  QRect area;
  // A parent that is not on screen is no useful reference, so the screen's available area is used
  // then.
  if (AParent != nullptr && AParent->window()->isVisible()) {
    area = AParent->window()->frameGeometry();
  } else if (const QScreen* screen = AWindow->screen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  AWindow->move(area.center() - QPoint(AWindow->width() / 2, AWindow->height() / 2));
}

QString FileDialogFilter(const std::string& AFilter) {
  const QStringList parts = QString::fromStdString(AFilter).split(QLatin1Char('|'));
  QStringList filters;
  // Descriptions and patterns alternate, and a last description without a pattern is dropped.
  // Example: "Text files (*.txt)|*.txt;*.csv|All|*.*" becomes "Text files (*.txt *.csv);;All (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    // "*.*" would miss names without a dot, so it becomes "*".
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString description = parts[i];
    // A bracketed pattern at the end of the description is removed, because the real one is
    // appended below. A description that starts with its only bracket is kept whole.
    const qsizetype bracket = description.lastIndexOf(QLatin1Char('('));
    if (bracket > 0 && description.endsWith(QLatin1Char(')'))) description.truncate(bracket);
    filters << description.trimmed() + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// The text goes into the path as UTF-8, and PathText reads it back the same way.
std::filesystem::path PathOf(const QString& AText) {
  return std::filesystem::path(AText.toStdString());
}

QString PathText(const std::filesystem::path& APath) {
  return QString::fromStdString(APath.string());
}

void ShowException(const std::exception& AError) {
  platform::MessageDlg(AError.what(), platform::TMsgDlgType::mtError, platform::mbOK);
}

}  // namespace UFormHelpers
