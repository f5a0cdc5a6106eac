#pragma once
// The e-mail rule: CheckEmail keeps or drops one harvested address, driven by the settings object
// TEmailFilterOptions. The rule keeps no state of its own; what it has seen so far lives in four
// lists that the caller owns and hands in on every call.
#include <string>
#include <string_view>

#include "Generic/UStoredComponent.h"
#include "emailfilter/UThreadHashList.h"
#include "platform/Errors.h"

namespace UEmailFilterOptions {

using UStoredComponent::TStrings;
using UThreadHashList::TThreadHashList;

// The switches, word and domain lists of the rule and three values kept for the filtering tool.
// Streamed by its published properties; registered by class name at start.
class TEmailFilterOptions : public UStoredComponent::TStoredComponent {
 public:
  // RemoveDuplicates on; every other switch off, every list and folder empty.
  TEmailFilterOptions();

  static const UStoredComponent::TClassInfo& StaticClassInfo();
  const UStoredComponent::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool NoDuplicateDomains() const { return FNoDuplicateDomains; }
  void SetNoDuplicateDomains(bool Value) { FNoDuplicateDomains = Value; }
  bool NoDuplicateURLDomains() const { return FNoDuplicateURLDomains; }
  void SetNoDuplicateURLDomains(bool Value) { FNoDuplicateURLDomains = Value; }
  bool ExceptMailServices() const { return FExceptMailServices; }
  void SetExceptMailServices(bool Value) { FExceptMailServices = Value; }
  bool MatchEmailAndDomain() const { return FMatchEmailAndDomain; }
  void SetMatchEmailAndDomain(bool Value) { FMatchEmailAndDomain = Value; }
  bool Preference() const { return FPreference; }
  void SetPreference(bool Value) { FPreference = Value; }
  bool RemoveDomains() const { return FRemoveDomains; }
  void SetRemoveDomains(bool Value) { FRemoveDomains = Value; }
  bool IncludeWords() const { return FIncludeWords; }
  void SetIncludeWords(bool Value) { FIncludeWords = Value; }
  bool TitleIncludeWords() const { return FTitleIncludeWords; }
  void SetTitleIncludeWords(bool Value) { FTitleIncludeWords = Value; }
  bool RemoveWords() const { return FRemoveWords; }
  void SetRemoveWords(bool Value) { FRemoveWords = Value; }
  bool RemoveDuplicates() const { return FRemoveDuplicates; }
  void SetRemoveDuplicates(bool Value) { FRemoveDuplicates = Value; }

  // The list setters copy the given lines into the object's own list.
  const TStrings& MailServicesList() const { return FMailServicesList; }
  void SetMailServicesList(const TStrings& Value) { FMailServicesList = Value; }
  const TStrings& PreferencesList() const { return FPreferencesList; }
  void SetPreferencesList(const TStrings& Value) { FPreferencesList = Value; }
  const TStrings& RemoveDomainsList() const { return FRemoveDomainsList; }
  void SetRemoveDomainsList(const TStrings& Value) { FRemoveDomainsList = Value; }
  const TStrings& RemoveWordsList() const { return FRemoveWordsList; }
  void SetRemoveWordsList(const TStrings& Value) { FRemoveWordsList = Value; }
  const TStrings& IncludeWordsList() const { return FIncludeWordsList; }
  void SetIncludeWordsList(const TStrings& Value) { FIncludeWordsList = Value; }
  const std::string& LastLoadFolder() const { return FLastLoadFolder; }
  void SetLastLoadFolder(std::string Value) { FLastLoadFolder = std::move(Value); }
  // Streamed with the object; nothing else sets or reads it.
  const std::string& LastSaveFolder() const { return FLastSaveFolder; }
  void SetLastSaveFolder(std::string Value) { FLastSaveFolder = std::move(Value); }
  const TStrings& TitleIncludeWordsList() const { return FTitleIncludeWordsList; }
  void SetTitleIncludeWordsList(const TStrings& Value) { FTitleIncludeWordsList = Value; }
  // The filtering tool's column widths as name=value lines.
  const TStrings& ListColumnSizes() const { return FListColumnSIzes; }
  void SetListColumnSIzes(const TStrings& Value) { FListColumnSIzes = Value; }

 private:
  bool FNoDuplicateDomains = false;
  bool FNoDuplicateURLDomains = false;
  bool FExceptMailServices = false;
  bool FMatchEmailAndDomain = false;
  bool FPreference = false;
  bool FRemoveDomains = false;
  bool FIncludeWords = false;
  bool FTitleIncludeWords = false;
  bool FRemoveWords = false;
  bool FRemoveDuplicates = true;
  TStrings FMailServicesList;
  TStrings FPreferencesList;
  TStrings FRemoveDomainsList;
  TStrings FRemoveWordsList;
  TStrings FIncludeWordsList;
  std::string FLastLoadFolder;
  std::string FLastSaveFolder;
  TStrings FTitleIncludeWordsList;
  TStrings FListColumnSIzes;
};

// Raised by CheckEmail to drop an address; the message is the reason.
class ESkip : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// Keeps AEmail (returns) or drops it (raises ESkip with the reason). AHost is the host of the
// page it came from, empty without one; ATitle that page's title. A string without the shape of
// an address (UEmailAddress) is dropped first, whatever the switches, and recorded nowhere; then
// the rules run in a fixed order and only while their switch is on; the lists grow as each rule
// says, also when a later rule drops the address. On return AReferenceIdx is the index in
// ADomainEmails of the address just recorded (-1 when none was), AReplaceEmail tells whether it
// replaced an earlier address of its domain and AReplaceName is that earlier address. Errors of the
// lists pass through. The caller must not change the options or the lists from another thread
// during a call.
void CheckEmail(const TEmailFilterOptions& AOptions, std::string_view AEmail,
                std::string_view AHost, std::string_view ATitle, TThreadHashList& AUniqueEmails,
                TThreadHashList& AUniqueURLDomains, TThreadHashList& AUniqueDomains,
                TThreadHashList& ADomainEmails, int& AReferenceIdx, bool& AReplaceEmail,
                std::string& AReplaceName);

// The same rule for a caller that drops many addresses: the reason as the return value (null
// when the address is kept) instead of ESkip. The lists change exactly as with CheckEmail.
const char* EmailSkipReason(const TEmailFilterOptions& AOptions, std::string_view AEmail,
                            std::string_view AHost, std::string_view ATitle,
                            TThreadHashList& AUniqueEmails, TThreadHashList& AUniqueURLDomains,
                            TThreadHashList& AUniqueDomains, TThreadHashList& ADomainEmails,
                            int& AReferenceIdx, bool& AReplaceEmail, std::string& AReplaceName);

}  // namespace UEmailFilterOptions
