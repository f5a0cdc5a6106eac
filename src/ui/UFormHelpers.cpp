#include "ui/UFormHelpers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/UserDialogs.h"
#include "ui/UText.h"

namespace UFormHelpers {

QPlainTextEdit* NewMemo(QWidget* AParent, const char* AName) {
  auto* memo = new QPlainTextEdit(AParent);
  memo->setObjectName(QLatin1String(AName));
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setTabChangesFocus(true);
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Disabled, QPalette::Base,
                   palette.color(QPalette::Active, QPalette::Button));
  memo->setPalette(palette);
  return memo;
}

QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& ACaption) {
  auto* button = new QPushButton(ACaption, AParent);
  button->setObjectName(QLatin1String(AName));
  button->setAutoDefault(false);
  return button;
}

TStrings MemoLines(const QPlainTextEdit* AMemo) {
  TStrings lines;
  const QString text = AMemo->toPlainText();
  if (text.isEmpty()) return lines;
  const QStringList parts = text.split(QLatin1Char('\n'));
  const qsizetype count = parts.last().isEmpty() ? parts.size() - 1 : parts.size();
  lines.reserve(static_cast<size_t>(count));
  for (qsizetype i = 0; i < count; ++i) lines.push_back(UText::ToCp1252(parts[i]));
  return lines;
}

void SetMemoLines(QPlainTextEdit* AMemo, const TStrings& ALines) {
  QString text;
  for (size_t i = 0; i < ALines.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += UText::ToQString(ALines[i]);
  }
  AMemo->setPlainText(text);
}

void ApplyMinimumSize(QWidget* AWindow, int AWidth, int AHeight) {
  QSize size(AWidth, AHeight);
  if (AWindow->layout() != nullptr) {
    AWindow->layout()->activate();
    size = size.expandedTo(AWindow->layout()->minimumSize());
  }
  AWindow->setMinimumSize(size);
  AWindow->resize(size);
}

void CenterWindow(QWidget* AWindow, const QWidget* AParent) {
  QRect area;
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
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString description = parts[i];
    const qsizetype bracket = description.lastIndexOf(QLatin1Char('('));
    if (bracket > 0 && description.endsWith(QLatin1Char(')'))) description.truncate(bracket);
    filters << description.trimmed() + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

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
