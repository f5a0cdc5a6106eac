#pragma once
// The bookkeeping lists of the e-mail rule and the crawl's visited set: a string list whose
// look-up goes through a hash, without regard to letter case (locale rule), behind its own lock.
//
// Every operation takes the lock, so a list may be read on one thread while another adds to it.
// A caller that walks the list by index holds EnterCritical() around the walk; the lock is
// recursive, so the list's own operations still work inside it.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace UThreadHashList {

class TThreadHashList {
 public:
  // With AIgnoreDuplicates, adding a text that the list already holds (in any letter case) adds
  // nothing and returns the index of the entry held. The entries are kept in the order added.
  explicit TThreadHashList(bool AIgnoreDuplicates = false) : FIgnoreDuplicates(AIgnoreDuplicates) {}
  TThreadHashList(const TThreadHashList&) = delete;
  TThreadHashList& operator=(const TThreadHashList&) = delete;

  // Appends S with its object; returns its index.
  int Add(std::string_view S, std::intptr_t AObject = 0);
  void Clear();
  // The first entry equal to S without regard to case, or -1.
  int IndexOf(std::string_view S) const;
  int Count() const;

  // Entry access; an index out of range raises platform::Exception.
  std::string Strings(int AIndex) const;
  void PutString(int AIndex, std::string_view S);
  std::intptr_t Objects(int AIndex) const;
  void PutObject(int AIndex, std::intptr_t AObject);

  // Holds the list's lock until the returned guard is released.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> EnterCritical() const {
    return std::unique_lock(FCritical);
  }

 private:
  struct TEntry {
    std::string Text;
    std::intptr_t Object;
  };
  void CheckIndex(int AIndex) const;
  void Unindex(int AIndex);

  mutable std::recursive_mutex FCritical;
  const bool FIgnoreDuplicates;
  std::vector<TEntry> FEntries;
  // Upper-case text -> the indexes of the entries that hold it, ascending.
  std::unordered_map<std::string, std::vector<int>> FIndex;
};

}  // namespace UThreadHashList
