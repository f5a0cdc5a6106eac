/*
 * Moves the filter settings between an options object and the dialog's plain fields, and fills the
 * remove-words memo with built-in words. Setup makes a form, loads it, lets the callback edit it
 * and saves only on confirmation. The form works on copies, so a cancelled dialog leaves the
 * options object untouched.
 */
#include "emailfilter/UEmailFilterOptionsForm.h"

#include <algorithm>

#include "platform/Cp1252.h"

namespace UEmailFilterOptionsForm {

// The common mailbox names of abuse handling and test addresses; no service domains are listed.
const TStrings SSpamList = {"abuse",         "postmaster", "root",           "junk",     "daemon",
                            "mailer-daemon", "hostmaster", "spam",           "remove",   "spamcop",
                            "removeme",      "postmstr",   "administration", "antispam", "nospam",
                            ".gov",          "test"};

// Each field copied here needs its counterpart in SaveOptions. One that is missing here would be
// saved with the form's initial value and overwrite the user's setting.
void TFrmEmailFilterOptions::LoadOptions(const TEmailFilterOptions& AOptions) {
  RemoveDuplicates = AOptions.RemoveDuplicates();
  NoDuplicateDomains = AOptions.NoDuplicateDomains();
  ExceptMailServices = AOptions.ExceptMailServices();
  Preference = AOptions.Preference();
  NoDuplicateURLDomains = AOptions.NoDuplicateURLDomains();
  MatchEmailAndDomain = AOptions.MatchEmailAndDomain();
  RemoveDomains = AOptions.RemoveDomains();
  RemoveWords = AOptions.RemoveWords();
  IncludeWords = AOptions.IncludeWords();
  TitleIncludeWords = AOptions.TitleIncludeWords();
  MailServices = AOptions.MailServicesList();
  Preferences = AOptions.PreferencesList();
  RemoveDomainsList = AOptions.RemoveDomainsList();
  RemoveWordsList = AOptions.RemoveWordsList();
  IncludeWordsList = AOptions.IncludeWordsList();
  TitleIncludeWordsList = AOptions.TitleIncludeWordsList();
}

void TFrmEmailFilterOptions::SaveOptions(TEmailFilterOptions& AOptions) const {
  // In session mode the hidden box still holds what LoadOptions put there.
  AOptions.SetRemoveDuplicates(RemoveDuplicates);
  AOptions.SetNoDuplicateDomains(NoDuplicateDomains);
  AOptions.SetExceptMailServices(ExceptMailServices);
  AOptions.SetPreference(Preference);
  AOptions.SetNoDuplicateURLDomains(NoDuplicateURLDomains);
  AOptions.SetMatchEmailAndDomain(MatchEmailAndDomain);
  AOptions.SetRemoveDomains(RemoveDomains);
  AOptions.SetRemoveWords(RemoveWords);
  AOptions.SetIncludeWords(IncludeWords);
  AOptions.SetTitleIncludeWords(TitleIncludeWords);
  AOptions.SetMailServicesList(MailServices);
  AOptions.SetPreferencesList(Preferences);
  AOptions.SetRemoveDomainsList(RemoveDomainsList);
  AOptions.SetRemoveWordsList(RemoveWordsList);
  AOptions.SetIncludeWordsList(IncludeWordsList);
  AOptions.SetTitleIncludeWordsList(TitleIncludeWordsList);
}

void TFrmEmailFilterOptions::AddSpamList() {
  for (const std::string& word : SSpamList) {
    // Whole lines are compared, not parts of them: a line "SPAM" holds back "spam", but a line
    // "spam mail" does not. Words added by an earlier click are found again, so a second click
    // adds nothing.
    const bool held =
        std::any_of(RemoveWordsList.begin(), RemoveWordsList.end(),
                    [&](const std::string& line) { return platform::SameTextLocale(line, word); });
    if (!held) RemoveWordsList.push_back(word);
  }
}

// An exception from AShowModal passes through before anything is saved, so the options then stay
// as they were.
bool Setup(TEmailFilterOptions& AOptions, bool AStandAlone,
           const std::function<bool(TFrmEmailFilterOptions&)>& AShowModal) {
  TFrmEmailFilterOptions form(AStandAlone);
  form.LoadOptions(AOptions);
  // The callback gets the form by reference and must leave its edits in it, since SaveOptions
  // reads them from there.
  if (!AShowModal(form)) return false;
  form.SaveOptions(AOptions);
  return true;
}

}  // namespace UEmailFilterOptionsForm
