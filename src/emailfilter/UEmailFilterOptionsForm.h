#pragma once
// The e-mail filter options dialog without its widgets: the state of its ten check boxes and six
// memos, the enabling rules, the captions of its two modes and the "Spam" button. Setup loads an
// options object into it, lets the window edit it and writes it back only when the user confirms.
#include <functional>
#include <string>

#include "emailfilter/UEmailFilterOptions.h"

namespace UEmailFilterOptionsForm {

using UEmailFilterOptions::TEmailFilterOptions;
using UStoredComponent::TStrings;

// The built-in words that "Spam" adds to the remove-words memo, in order.
extern const TStrings SSpamList;

class TFrmEmailFilterOptions {
 public:
  // AStandAlone: session mode (opened from the session settings), else tool mode (opened by the
  // filtering tool before each run).
  explicit TFrmEmailFilterOptions(bool AStandAlone) : FStandAlone(AStandAlone) {}

  // The check boxes, named after the options they show.
  bool RemoveDuplicates = false;
  bool NoDuplicateDomains = false;
  bool ExceptMailServices = false;
  bool Preference = false;
  bool NoDuplicateURLDomains = false;
  bool MatchEmailAndDomain = false;
  bool RemoveDomains = false;
  bool RemoveWords = false;
  bool IncludeWords = false;
  bool TitleIncludeWords = false;
  // The memos, one list entry per line, taken as typed.
  TStrings MailServices;
  TStrings Preferences;
  TStrings RemoveDomainsList;
  TStrings RemoveWordsList;
  TStrings IncludeWordsList;
  TStrings TitleIncludeWordsList;

  // The controls take the object's switches and lists.
  void LoadOptions(const TEmailFilterOptions& AOptions);
  // The object takes the controls' switches and lists; the tool's folders and column widths
  // are left alone.
  void SaveOptions(TEmailFilterOptions& AOptions) const;
  // btnSpamListClick: appends each spam word that no line equals (without regard to case).
  void AddSpamList();

  // The captions of the mode.
  std::string Caption() const { return FStandAlone ? "Email filter options" : "Filter Option"; }
  std::string OkCaption() const { return FStandAlone ? "Save" : "Go!"; }
  std::string PreferenceCaption() const {
    return FStandAlone ? "Preference (keep if duplicate): " : "Preference:";
  }
  bool RemoveDuplicatesVisible() const { return !FStandAlone; }

  // UpdateControls: a memo follows its own check box alone, also while that box is disabled.
  bool ExceptMailServicesEnabled() const { return NoDuplicateDomains; }
  bool MailServicesEnabled() const { return ExceptMailServices; }
  bool PreferenceEnabled() const { return NoDuplicateDomains; }
  bool PreferencesEnabled() const { return Preference; }
  bool RemoveDomainsListEnabled() const { return RemoveDomains; }
  bool RemoveWordsListEnabled() const { return RemoveWords; }
  bool SpamListEnabled() const { return RemoveWords; }
  bool IncludeWordsListEnabled() const { return IncludeWords; }
  bool TitleIncludeWordsListEnabled() const { return TitleIncludeWords; }

 private:
  bool FStandAlone;
};

// Shows the dialog for AOptions through AShowModal (true: the user confirmed); on confirmation
// the object takes the dialog's values. Returns whether the user confirmed.
bool Setup(TEmailFilterOptions& AOptions, bool AStandAlone,
           const std::function<bool(TFrmEmailFilterOptions&)>& AShowModal);

}  // namespace UEmailFilterOptionsForm
