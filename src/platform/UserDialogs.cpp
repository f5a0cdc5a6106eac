/*
 * Forwards questions to the installed dialogs object, which is held by plain pointer and never
 * freed here, and picks the answer itself when none is installed.
 */
#include "platform/UserDialogs.h"

namespace platform {
namespace {

IUserDialogs* gDialogs = nullptr;

}  // namespace

void SetUserDialogs(IUserDialogs* ADialogs) {
  gDialogs = ADialogs;
}

TModalResult MessageDlg(const std::string& AText, TMsgDlgType AType, TMsgDlgButtons AButtons) {
  if (gDialogs != nullptr) return gDialogs->MessageDlg(AText, AType, AButtons);
  // Nobody to ask: take the answer that changes least.
  if (AButtons & mbCancel) return TModalResult::mrCancel;
  if (AButtons & mbNo) return TModalResult::mrNo;
  // Also reached for mbYes alone, which is answered mrOk, not mrYes.
  return TModalResult::mrOk;
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& AValue) {
  return gDialogs != nullptr && gDialogs->InputQuery(ACaption, APrompt, AValue);
}

}  // namespace platform
