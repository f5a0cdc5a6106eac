#pragma once
// The questions to the user as message boxes and input boxes. Installed by main for the
// program's life. Without a screen (the offscreen platform of a command-line run) nobody can
// answer: a question is then written on standard error and answered as if its box was closed.
#include <memory>

#include "platform/UserDialogs.h"

class QMessageBox;
class QWidget;

namespace UQtDialogs {

// True on a platform without a screen (offscreen, minimal): nobody can answer or close a window.
bool NoScreen();

class TQtUserDialogs : public platform::IUserDialogs {
 public:
  TQtUserDialogs();
  ~TQtUserDialogs() override;
  TQtUserDialogs(const TQtUserDialogs&) = delete;
  TQtUserDialogs& operator=(const TQtUserDialogs&) = delete;

  platform::TModalResult MessageDlg(const std::string& AText, platform::TMsgDlgType AType,
                                    platform::TMsgDlgButtons AButtons) override;
  bool InputQuery(const std::string& ACaption, const std::string& APrompt,
                  std::string& AValue) override;

 private:
  bool FHeadless;
};

// The box MessageDlg shows for the text (CR LF breaks lines), its kind and buttons; not shown yet.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& AText, platform::TMsgDlgType AType,
                                            platform::TMsgDlgButtons AButtons, QWidget* AParent);

// The answer of a closed box: Cancel where offered, else No, else OK.
platform::TModalResult ClosedAnswer(platform::TMsgDlgButtons AButtons);

}  // namespace UQtDialogs
