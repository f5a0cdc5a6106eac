/*
 * Turns questions into modal Qt boxes and the button pressed back into a TModalResult. The
 * constructor finds out once whether there is a screen and registers the object; the destructor
 * unregisters it. MessageDlg takes its box from MakeMessageBox and falls back on ClosedAnswer both
 * without a screen and when the box returns none of the four known buttons. InputQuery follows the
 * same split, with false as its answer when nobody can reply.
 */
#include "ui/UQtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>

#include "frontend/UAppTitle.h"
#include "ui/UText.h"

namespace UQtDialogs {

using platform::TModalResult;
using platform::TMsgDlgType;

// The order of the tests is the rule: Yes, No and Cancel together give mrCancel, Yes and No give
// mrNo. A set with neither Cancel nor No gives mrOk, even if OK is not in it.
TModalResult ClosedAnswer(platform::TMsgDlgButtons AButtons) {
  if (AButtons & platform::mbCancel) return TModalResult::mrCancel;
  if (AButtons & platform::mbNo) return TModalResult::mrNo;
  return TModalResult::mrOk;
}

// The platform name is known only once the application object exists. Before that it is empty,
// which would count as having a screen, so the callers that store this answer must be made after
// the application.
bool NoScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

TQtUserDialogs::TQtUserDialogs() : FHeadless(NoScreen()) {
  platform::SetUserDialogs(this);
}

TQtUserDialogs::~TQtUserDialogs() {
  platform::SetUserDialogs(nullptr);
}

namespace {

// Message texts use CR LF; a label breaks on LF alone.
QString MessageText(const std::string& AText) {
  QString text = UText::ToQString(AText);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& AText, TMsgDlgType AType,
                                            platform::TMsgDlgButtons AButtons, QWidget* AParent) {
  auto box = std::make_unique<QMessageBox>(AParent);
  box->setWindowTitle(QString::fromLatin1(UfrmMain::AppTitle));
  box->setText(MessageText(AText));
  switch (AType) {
    case TMsgDlgType::mtWarning:
      box->setIcon(QMessageBox::Warning);
      break;
    case TMsgDlgType::mtError:
      box->setIcon(QMessageBox::Critical);
      break;
    case TMsgDlgType::mtInformation:
      box->setIcon(QMessageBox::Information);
      break;
    case TMsgDlgType::mtConfirmation:
      box->setIcon(QMessageBox::Question);
      break;
  }
  QMessageBox::StandardButtons buttons;
  if (AButtons & platform::mbYes) buttons |= QMessageBox::Yes;
  if (AButtons & platform::mbNo) buttons |= QMessageBox::No;
  if (AButtons & platform::mbOK) buttons |= QMessageBox::Ok;
  if (AButtons & platform::mbCancel) buttons |= QMessageBox::Cancel;
  // An empty set still needs a button to close the box; OK agrees with what ClosedAnswer returns
  // for it.
  if (buttons == QMessageBox::NoButton) buttons = QMessageBox::Ok;
  box->setStandardButtons(buttons);
  // mbDefaultNo only has an effect together with mbNo, since otherwise there is no such button to
  // make the default.
  if ((AButtons & platform::mbDefaultNo) && (AButtons & platform::mbNo))
    box->setDefaultButton(QMessageBox::No);
  // Closing the box counts as Cancel where Cancel is offered, else as No.
  if (AButtons & platform::mbCancel) {
    box->setEscapeButton(QMessageBox::Cancel);
  } else if (AButtons & platform::mbNo) {
    // With neither Cancel nor No the escape button is left to Qt, which takes the only button of a
    // box that has just one.
    box->setEscapeButton(QMessageBox::No);
  }
  return box;
}

TModalResult TQtUserDialogs::MessageDlg(const std::string& AText, TMsgDlgType AType,
                                        platform::TMsgDlgButtons AButtons) {
  if (FHeadless) {
    // The text goes out in the local 8-bit encoding, the one a terminal expects.
    std::fprintf(stderr, "quarnel: %s\n", MessageText(AText).toLocal8Bit().constData());
    return ClosedAnswer(AButtons);
  }
  const std::unique_ptr<QMessageBox> box =
      MakeMessageBox(AText, AType, AButtons, QApplication::activeWindow());
  switch (box->exec()) {
    case QMessageBox::Yes:
      return TModalResult::mrYes;
    case QMessageBox::No:
      return TModalResult::mrNo;
    case QMessageBox::Ok:
      return TModalResult::mrOk;
    case QMessageBox::Cancel:
      return TModalResult::mrCancel;
    default:
      return ClosedAnswer(AButtons);
  }
}

bool TQtUserDialogs::InputQuery(const std::string& ACaption, const std::string& APrompt,
                                std::string& AValue) {
  // The same result as a cancelled box: false, with AValue untouched.
  if (FHeadless) return false;
  bool ok = false;
  const QString value = QInputDialog::getText(QApplication::activeWindow(),
                                              UText::ToQString(ACaption), UText::ToQString(APrompt),
                                              QLineEdit::Normal, UText::ToQString(AValue), &ok);
  // A cancelled box returns an empty string, so storing it without this test would wipe the
  // caller's value.
  if (ok) AValue = UText::ToCp1252(value);
  return ok;
}

}  // namespace UQtDialogs
