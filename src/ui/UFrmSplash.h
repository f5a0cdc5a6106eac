#pragma once
// The progress window of long operations on the main thread: it draws the one TSplashState of
// the program whenever the state changes. Installed by main with the program's life.
#include <QDialog>
#include <QList>
#include <QPointer>

#include "platform/Splash.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace UFrmSplash {

class TFrmSplash : public QDialog, public platform::ISplashView {
  Q_OBJECT

 public:
  // Installs itself as the progress view; the destructor uninstalls it.
  TFrmSplash();
  ~TFrmSplash() override;

  // Main thread: shows AState at once. While the other windows are disabled it lets the event
  // loop run, so that Cancel can be clicked; queued hand-overs of the engine can then run nested
  // inside the operation that drives the window.
  void Refresh(const platform::TSplashState& AState) override;

  QLabel* LblText() const { return FLblText; }
  QProgressBar* Pbr() const { return FPbr; }
  QPushButton* BtnCancel() const { return FBtnCancel; }

 private:
  void BtnCancelClick();
  void DisableOthers();
  void EnableOthers();

  QWidget* FPnlPbr;
  QLabel* FLblText;
  QProgressBar* FPbr;
  QPushButton* FBtnCancel;
  bool FHoldsWindows = false;
  QList<QPointer<QWidget>> FWindowsList;  // the windows a modal Invoke disabled
};

}  // namespace UFrmSplash
