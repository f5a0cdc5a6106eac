#pragma once
// The widget builders every window uses (each widget named as the component it stands for), the
// one rule by which a memo's lines become a list, the specified sizes as minimums, centring, and
// the message of an error that ends a button's work.
#include <QString>
#include <QStringList>
#include <climits>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "Generic/UStoredComponent.h"

class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace UFormHelpers {

using UStoredComponent::TStrings;

// AWidget with its component name as object name.
template <class W>
W* Named(W* AWidget, const char* AName) {
  AWidget->setObjectName(QString::fromLatin1(AName));
  return AWidget;
}

// A memo with a vertical scroll bar and no wrapping; disabled it takes the button face colour.
QPlainTextEdit* NewMemo(QWidget* AParent, const char* AName);
// The memo's lines as typed (blank lines are empty entries); a line break at the very end opens
// no further entry. Text is stored as Windows-1252 where it fits.
TStrings MemoLines(const QPlainTextEdit* AMemo);
void SetMemoLines(QPlainTextEdit* AMemo, const TStrings& ALines);
// A command button that Enter in another field does not press.
QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& ACaption);
QLineEdit* NewEdit(QWidget* AParent, const char* AName);
// A read-only figure: AWidth wide at least, twice that at most, focused only by a click.
QLineEdit* NewReadOnlyField(QWidget* AParent, const char* AName, const QString& AText, int AWidth);
// A spin field from AMin to AMax (unbounded by default).
QSpinBox* NewSpin(QWidget* AParent, const char* AName, int AMin = INT_MIN, int AMax = INT_MAX);
// A drop-down list of AItems.
QComboBox* NewList(QWidget* AParent, const char* AName, const QStringList& AItems);
// An editable drop-down whose width does not follow its entries: a history that holds one long
// entry must not widen its window. At most AMaxLength characters are typed (0: no limit).
QComboBox* NewHistoryCombo(QWidget* AParent, const char* AName, int AMaxLength = 0);
// A label whose accelerator moves to ABuddy.
QLabel* NewCaption(QWidget* AParent, const QString& AText, QWidget* ABuddy = nullptr);
// The widgets side by side, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> AWidgets);
// A caption for AField in AGrid at ARow, AColumn, with the field beside it.
void AddField(QGridLayout* AGrid, int ARow, int AColumn, const QString& ACaption, QWidget* AField);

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
