#include "emailfilter/UThreadHashList.h"

#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Errors.h"

namespace UThreadHashList {

int TThreadHashList::Add(std::string_view S, std::intptr_t AObject) {
  std::lock_guard guard(FCritical);
  std::vector<int>& slots = FIndex[platform::UpperCaseLocale(S)];
  if (FIgnoreDuplicates && !slots.empty()) return slots.front();
  const int index = static_cast<int>(FEntries.size());
  FEntries.push_back({std::string(S), AObject});
  slots.push_back(index);
  return index;
}

void TThreadHashList::Clear() {
  std::lock_guard guard(FCritical);
  FEntries.clear();
  FIndex.clear();
}

int TThreadHashList::IndexOf(std::string_view S) const {
  std::lock_guard guard(FCritical);
  auto it = FIndex.find(platform::UpperCaseLocale(S));
  return it == FIndex.end() || it->second.empty() ? -1 : it->second.front();
}

int TThreadHashList::Count() const {
  std::lock_guard guard(FCritical);
  return static_cast<int>(FEntries.size());
}

std::string TThreadHashList::Strings(int AIndex) const {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  return FEntries[AIndex].Text;
}

void TThreadHashList::PutString(int AIndex, std::string_view S) {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  Unindex(AIndex);
  FEntries[AIndex].Text = std::string(S);
  std::vector<int>& slots = FIndex[platform::UpperCaseLocale(S)];
  slots.insert(std::lower_bound(slots.begin(), slots.end(), AIndex), AIndex);
}

std::intptr_t TThreadHashList::Objects(int AIndex) const {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  return FEntries[AIndex].Object;
}

void TThreadHashList::PutObject(int AIndex, std::intptr_t AObject) {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  FEntries[AIndex].Object = AObject;
}

void TThreadHashList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(FEntries.size()))
    throw platform::Exception("List index out of bounds (" + std::to_string(AIndex) + ")");
}

void TThreadHashList::Unindex(int AIndex) {
  auto it = FIndex.find(platform::UpperCaseLocale(FEntries[AIndex].Text));
  std::vector<int>& slots = it->second;
  slots.erase(std::lower_bound(slots.begin(), slots.end(), AIndex));
  if (slots.empty()) FIndex.erase(it);
}

}  // namespace UThreadHashList
