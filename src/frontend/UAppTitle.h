#pragma once
// The program's title: the main window's base caption and the title of its message boxes.

namespace UfrmMain {

inline constexpr const char* AppTitle = "Quarnel 7.1";

}  // namespace UfrmMain
