/*
 * Runs a callback and turns an exception from it into a log line, an error box and a false result.
 */
#include "frontend/UUserCommand.h"

#include <exception>

#include "Generic/ULog.h"
#include "platform/UserDialogs.h"

namespace UUserCommand {

bool RunUserCommand(const std::string& AName, const std::function<void()>& ACommand) {
  // Copied out of the handler because the text what() points to can die with the exception.
  std::string error;
  try {
    ACommand();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unknown error";
  }
  ULog::AppLog().LogMessageFmt("%s failed: %s", AName.c_str(), error.c_str());
  // The box itself must not end the program either.
  try {
    platform::MessageDlg(error, platform::TMsgDlgType::mtError, platform::mbOK);
  } catch (...) {
  }
  return false;
}

}  // namespace UUserCommand
