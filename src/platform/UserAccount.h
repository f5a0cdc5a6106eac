#pragma once
// The account the program runs under, from the system's account database.
#include <string>

namespace platform {

// Log-in name of the effective user ("" when the account database has no entry).
std::string CurrentUserName();
// Log-in name of the real user, the one who started the program.
std::string RealUserName();
// Home folder of the effective user from the account database.
std::string HomeFolderOfUser();

}  // namespace platform
