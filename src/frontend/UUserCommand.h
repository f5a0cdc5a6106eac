#pragma once
// The edge where a user's command enters (a menu action, a button): what the command raises is
// logged and shown in the error box and goes no further, so the event loop never sees an
// exception and the program keeps running. Main thread.
#include <functional>
#include <string>

namespace UUserCommand {

// Runs ACommand; true when it ran through. A failure is logged under AName and its message shown.
bool RunUserCommand(const std::string& AName, const std::function<void()>& ACommand);

}  // namespace UUserCommand
