#pragma once
// Questions to the user. The engine and the windows' logic ask through these routines; the front
// end installs message boxes, tests install scripted answers. Closing a box counts as Cancel where
// Cancel is offered.
#include <string>

namespace platform {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8;
// Not a button: No is the default answer (Enter), for a question whose Yes destroys data.
constexpr TMsgDlgButtons mbDefaultNo = 16;

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  virtual TModalResult MessageDlg(const std::string& AText, TMsgDlgType AType,
                                  TMsgDlgButtons AButtons) = 0;
  // A one-line input box; false when the user cancels.
  virtual bool InputQuery(const std::string& ACaption, const std::string& APrompt,
                          std::string& AValue) = 0;
};

// Installs the dialogs (null: none). Without any, a question is answered Cancel when Cancel is
// offered, else No, else OK, and an input box is cancelled.
void SetUserDialogs(IUserDialogs* ADialogs);

TModalResult MessageDlg(const std::string& AText, TMsgDlgType AType, TMsgDlgButtons AButtons);
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& AValue);

}  // namespace platform
