/*
 * Builds a window of three stacked rows (text, bar, Cancel) and redraws it from the state handed
 * to Refresh. Refresh first brings the other windows in line with the state by disabling or
 * enabling them, then fills the rows, and only then shows, lays out and paints. FHoldsWindows and
 * FWindowsList remember what was disabled, so that only those windows are enabled again, by
 * Refresh or at the latest by the destructor. Cancel passes the request on and changes nothing in
 * the window itself.
 */
#include "ui/UFrmSplash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/UText.h"

namespace UFrmSplash {
namespace {

// A borderless panel with the inner margin of the window's rows.
QWidget* Panel(QWidget* AParent, const char* AName, QLayout* ALayout) {
  auto* panel = new QWidget(AParent);
  panel->setObjectName(QLatin1String(AName));
  ALayout->setContentsMargins(8, 8, 8, 8);
  panel->setLayout(ALayout);
  return panel;
}

}  // namespace

TFrmSplash::TFrmSplash()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("FrmSplash"));
  setWindowTitle(QStringLiteral("Splash"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetFixedSize);  // the window fits its visible rows

  FLblText = new QLabel(this);
  FLblText->setObjectName(QStringLiteral("LblText"));
  FLblText->setAlignment(Qt::AlignCenter);
  FLblText->setWordWrap(true);
  // Minimum and maximum width are equal, so a long text wraps and the window grows in height only.
  FLblText->setMinimumSize(345, 25);
  FLblText->setMaximumWidth(345);
  auto* textRow = new QVBoxLayout;
  textRow->addWidget(FLblText);
  column->addWidget(Panel(this, "PnlText", textRow));

  FPbr = new QProgressBar(this);
  FPbr->setObjectName(QStringLiteral("Pbr"));
  FPbr->setTextVisible(false);
  auto* barRow = new QVBoxLayout;
  barRow->addWidget(FPbr);
  FPnlPbr = Panel(this, "PnlPbr", barRow);
  column->addWidget(FPnlPbr);

  FBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FBtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  FBtnCancel->setFixedSize(75, 25);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(FBtnCancel);
  QWidget* buttons = Panel(this, "PnlButtons", buttonRow);
  // The button's 25 plus the margins of 8 above and below give 41. A hidden button takes no room
  // in its layout, so without this minimum the row would shrink whenever the bar is off.
  buttons->setMinimumHeight(25 + 16);
  column->addWidget(buttons);
  connect(FBtnCancel, &QPushButton::clicked, this, &TFrmSplash::BtnCancelClick);

  platform::SetSplashView(this);
}

TFrmSplash::~TFrmSplash() {
  platform::SetSplashView(nullptr);
  EnableOthers();
}

void TFrmSplash::BtnCancelClick() {
  platform::GetSplashWindow().Cancel();
}

void TFrmSplash::Refresh(const platform::TSplashState& AState) {
  // Both tests look for a change against FHoldsWindows, so repeated calls with the same state do
  // not collect the windows twice.
  if (AState.OthersDisabled() && !FHoldsWindows) DisableOthers();
  if (!AState.OthersDisabled() && FHoldsWindows) EnableOthers();
  setWindowTitle(UText::ToQString(AState.Caption()));
  FLblText->setText(UText::ToQString(AState.Text()));
  FPnlPbr->setVisible(AState.BarVisible());
  FBtnCancel->setVisible(AState.BarVisible());
  // With minimum and maximum both 0 a QProgressBar shows a busy animation; at least 1 keeps it a
  // plain bar.
  FPbr->setMaximum(std::max(AState.Max(), 1));
  FPbr->setValue(AState.Position());
  if (!AState.Visible()) {
    hide();
    return;
  }
  if (!isVisible()) {
    show();
    // Centred on the screen, once its size is known.
    if (const QScreen* screen = this->screen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
  // The layout is applied now, not on a later event: the window is drawn before the loop runs.
  layout()->activate();
  adjustSize();
  // With the others disabled, running events lets a Cancel click through but no input to them.
  // Otherwise only this window is painted, since running events could start another command inside
  // the current operation.
  if (FHoldsWindows) {
    QCoreApplication::processEvents();
  } else {
    repaint();
  }
}

void TFrmSplash::DisableOthers() {
  FHoldsWindows = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // A window that was already disabled is left off the list, or EnableOthers would enable
    // something it did not disable.
    if (window == this || !window->isEnabled()) continue;
    window->setEnabled(false);
    FWindowsList.append(window);
  }
}

void TFrmSplash::EnableOthers() {
  for (const QPointer<QWidget>& window : FWindowsList) {
    // A listed window can be destroyed while events run; its QPointer is then null and is passed
    // over.
    if (window) window->setEnabled(true);
  }
  FWindowsList.clear();
  FHoldsWindows = false;
}

}  // namespace UFrmSplash
