#pragma once
// Small pieces the dialogs share: memos that hold one list entry per line, command buttons, the
// specified sizes as minimums, centring, and the message of an error that ends a button's work.
#include <QString>
#include <exception>
#include <filesystem>
#include <string>

#include "Generic/UStoredComponent.h"

class QDialog;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace UFormHelpers {

using UStoredComponent::TStrings;

// A memo with a vertical scroll bar and no wrapping; disabled it takes the button face colour.
QPlainTextEdit* NewMemo(QWidget* AParent, const char* AName);
// The memo's lines as typed (blank lines are empty entries); a line break at the very end opens
// no further entry. Text is stored as Windows-1252 where it fits.
TStrings MemoLines(const QPlainTextEdit* AMemo);
void SetMemoLines(QPlainTextEdit* AMemo, const TStrings& ALines);
// A command button that Enter in another field does not press.
QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& ACaption);

// The window gets at least ASize and what its layout needs, and starts at that size.
void ApplyMinimumSize(QWidget* AWindow, int AWidth, int AHeight);
// Centred on AParent's window, or on the screen when there is none.
void CenterWindow(QWidget* AWindow, const QWidget* AParent);

// A file dialog's filter from the "Description|pattern|Description|pattern" form: "*.*" becomes
// "*" (every file), and a description that already shows its pattern in brackets is kept.
QString FileDialogFilter(const std::string& AFilter);
// A path from or for a file name field (UTF-8).
std::filesystem::path PathOf(const QString& AText);
QString PathText(const std::filesystem::path& APath);

// What the program does with an error that ends a user's command: a message box with its text.
void ShowException(const std::exception& AError);

}  // namespace UFormHelpers
