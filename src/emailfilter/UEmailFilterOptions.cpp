/*
 * Decides whether one harvested address is kept, and streams and registers the settings that drive
 * the decision. EmailSkipReason first checks the shape of the address, then applies the
 * switched-on rules from exact duplicates to one address per e-mail domain, and returns at the
 * first that objects. What it remembers between calls is in the caller's four lists, so the order
 * in which addresses arrive affects the outcome. CheckEmail runs the same rule and turns a reason
 * into an ESkip exception.
 */
#include "emailfilter/UEmailFilterOptions.h"

#include <algorithm>

#include "Generic/UUtils.h"
#include "emailfilter/UEmailAddress.h"

namespace UEmailFilterOptions {

using UStoredComponent::BooleanProperty;
using UStoredComponent::StringListProperty;
using UStoredComponent::StringProperty;
using UStoredComponent::TClassInfo;

TEmailFilterOptions::TEmailFilterOptions() = default;

const TClassInfo& TEmailFilterOptions::StaticClassInfo() {
  using C = TEmailFilterOptions;
  // The local static is built on the first call, so the registration below can use it during
  // static initialization. The quoted names are the streamed ones: renaming one changes what is
  // read from and written to stored settings, while the member behind it can be renamed freely.
  static const TClassInfo info(
      "TEmailFilterOptions", &TStoredComponent::StaticClassInfo(),
      [] { return std::make_unique<C>(); },
      {BooleanProperty("NoDuplicateDomains", &C::FNoDuplicateDomains),
       BooleanProperty("NoDuplicateURLDomains", &C::FNoDuplicateURLDomains),
       BooleanProperty("ExceptMailServices", &C::FExceptMailServices),
       BooleanProperty("MatchEmailAndDomain", &C::FMatchEmailAndDomain),
       BooleanProperty("Preference", &C::FPreference),
       BooleanProperty("RemoveDomains", &C::FRemoveDomains),
       BooleanProperty("IncludeWords", &C::FIncludeWords),
       BooleanProperty("TitleIncludeWords", &C::FTitleIncludeWords),
       BooleanProperty("RemoveWords", &C::FRemoveWords),
       BooleanProperty("RemoveDuplicates", &C::FRemoveDuplicates),
       StringListProperty("MailServicesList", &C::FMailServicesList),
       StringListProperty("PreferencesList", &C::FPreferencesList),
       StringListProperty("RemoveDomainsList", &C::FRemoveDomainsList),
       StringListProperty("RemoveWordsList", &C::FRemoveWordsList),
       StringListProperty("IncludeWordsList", &C::FIncludeWordsList),
       StringProperty("LastLoadFolder", &C::FLastLoadFolder),
       StringProperty("LastSaveFolder", &C::FLastSaveFolder),
       StringListProperty("TitleIncludeWordsList", &C::FTitleIncludeWordsList),
       StringListProperty("ListColumnSizes", &C::FListColumnSIzes)});
  return info;
}

namespace {

// The comma expression runs the registration while static objects are initialized and then gives
// the constant its value.
[[maybe_unused]] const bool kRegistered =
    (UStoredComponent::RegisterClass(TEmailFilterOptions::StaticClassInfo()), true);

// An empty list gives false, so a remove rule that is switched on without entries drops nothing.
bool AnyEndsOn(std::string_view AText, const TStrings& AEndings) {
  return std::any_of(AEndings.begin(), AEndings.end(),
                     [&](const std::string& e) { return UUtils::EndsOn(AText, e); });
}

// An empty list gives false here too, which for the include rules means that no address passes.
bool AnyContained(std::string_view AText, const TStrings& AWords) {
  return std::any_of(AWords.begin(), AWords.end(),
                     [&](const std::string& w) { return UUtils::Contains(AText, w); });
}

// The index of the last preferred beginning that AEmail starts with, or -1. Empty entries never
// match but still count.
int PreferenceRank(std::string_view AEmail, const TStrings& APreferences) {
  int rank = -1;
  for (size_t i = 0; i < APreferences.size(); ++i)
    if (UUtils::StartsFrom(AEmail, APreferences[i])) rank = static_cast<int>(i);
  return rank;
}

}  // namespace

const char* EmailSkipReason(const TEmailFilterOptions& AOptions, std::string_view AEmail,
                            std::string_view AHost, std::string_view ATitle,
                            TThreadHashList& AUniqueEmails, TThreadHashList& AUniqueURLDomains,
                            TThreadHashList& AUniqueDomains, TThreadHashList& ADomainEmails,
                            int& AReferenceIdx, bool& AReplaceEmail, std::string& AReplaceName) {
  // The outputs are reset before any return, so a caller that reuses its variables never sees
  // values from the previous address.
  AReplaceEmail = false;
  AReplaceName.clear();
  AReferenceIdx = -1;
  // A string that is no address is dropped before any list records it.
  if (const char* reason = UEmailAddress::NotAnAddressReason(AEmail)) return reason;
  // The address has its "@" by now; a second one stays in the domain.
  const std::string_view emailDomain = AEmail.substr(AEmail.find('@') + 1);
  // "http://" goes first: the crawl passes "http://" + host, and "www." must still come off then.
  const std::string domain =
      UUtils::LTrim(UUtils::LTrim(UUtils::LTrim(AHost, "http://"), "www."), "ftp.");

  if (AOptions.RemoveDuplicates()) {
    // The address is recorded before the later rules run. If one of them drops it, its next
    // occurrence is reported as a duplicate, not with that rule's reason.
    if (AUniqueEmails.IndexOf(AEmail) >= 0) return "Duplicate e-mail";
    AUniqueEmails.Add(AEmail);
  }
  if (AOptions.RemoveDomains() && AnyEndsOn(AEmail, AOptions.RemoveDomainsList()))
    return "Domain from remove list";
  if (AOptions.RemoveWords() && AnyContained(AEmail, AOptions.RemoveWordsList()))
    return "Exists word from remove list";
  if (AOptions.IncludeWords() && !AnyContained(AEmail, AOptions.IncludeWordsList()))
    return "Does not contain include words";
  if (AOptions.TitleIncludeWords() &&
      (ATitle.empty() || !AnyContained(ATitle, AOptions.TitleIncludeWordsList())))
    return "Title page does not contain include words";
  if (AOptions.MatchEmailAndDomain() && !domain.empty() && !UUtils::EndsOn(AEmail, domain))
    return "Domain not match";
  if (AOptions.NoDuplicateURLDomains()) {
    if (AUniqueURLDomains.IndexOf(domain) >= 0) return "Duplicate URL domain";
    // The page's domain is taken from here on, even if the e-mail domain rule below drops this
    // address.
    AUniqueURLDomains.Add(domain);
  }
  if (!AOptions.NoDuplicateDomains()) return nullptr;

  const int idx = AUniqueDomains.IndexOf(emailDomain);
  if (idx == -1) {
    // The count before the Add is the index the address is about to get. It is stored as the
    // domain's object, which links the two lists.
    const int reference = ADomainEmails.Count();
    AUniqueDomains.Add(emailDomain, reference);
    ADomainEmails.Add(AEmail);
    AReferenceIdx = reference;
    return nullptr;
  }
  // A further address at a listed mail service is kept without being recorded, so AReferenceIdx
  // stays -1.
  if (AOptions.ExceptMailServices() && AnyEndsOn(AEmail, AOptions.MailServicesList()))
    return nullptr;
  if (!AOptions.Preference()) return "Duplicate domain";

  const int emailIdx = static_cast<int>(AUniqueDomains.Objects(idx));
  const std::string emailCurr = ADomainEmails.Strings(emailIdx);
  const int curIdx = PreferenceRank(emailCurr, AOptions.PreferencesList());
  const int newIdx = PreferenceRank(AEmail, AOptions.PreferencesList());
  if (newIdx == -1 || (curIdx != -1 && newIdx >= curIdx)) return "Duplicate domain";
  // The text is overwritten at the same index, so the link from the domain's entry stays valid.
  ADomainEmails.PutString(emailIdx, AEmail);
  AReplaceEmail = true;
  AReplaceName = emailCurr;
  AReferenceIdx = emailIdx;
  return nullptr;
}

void CheckEmail(const TEmailFilterOptions& AOptions, std::string_view AEmail,
                std::string_view AHost, std::string_view ATitle, TThreadHashList& AUniqueEmails,
                TThreadHashList& AUniqueURLDomains, TThreadHashList& AUniqueDomains,
                TThreadHashList& ADomainEmails, int& AReferenceIdx, bool& AReplaceEmail,
                std::string& AReplaceName) {
  // The lists may already have grown when this throws; nothing is rolled back.
  if (const char* reason = EmailSkipReason(AOptions, AEmail, AHost, ATitle, AUniqueEmails,
                                           AUniqueURLDomains, AUniqueDomains, ADomainEmails,
                                           AReferenceIdx, AReplaceEmail, AReplaceName))
    throw ESkip(reason);
}

}  // namespace UEmailFilterOptions
