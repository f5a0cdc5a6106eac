#pragma once
// The bookkeeping lists of the e-mail rule and the crawl's visited set: a string list whose
// look-up goes through a hash of the folded text, without regard to letter case (locale rule),
// behind its own lock. The hash table holds entry indexes only (open addressing), so an entry
// costs its text and a few bytes, and a look-up allocates nothing.
//
// Every operation takes the lock, so a list may be read on one thread while another adds to it.
// A caller that walks the list by index holds EnterCritical() around the walk; the lock is
// recursive, so the list's own operations still work inside it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
  // Makes room for ACount entries in all, so adding up to that many does not grow the table.
  void Reserve(int ACount);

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
    std::string_view Text;  // in FTexts
    std::intptr_t Object;
    std::uint64_t Hash;  // of the folded text
  };
  static constexpr int kEmpty = -1;
  static constexpr int kRemoved = -2;

  static std::uint64_t FoldedHash(std::string_view S);
  void CheckIndex(int AIndex) const;
  // The smallest index of an entry equal to S, or -1.
  int Find(std::string_view S, std::uint64_t AHash) const;
  void Index(int AIndex);
  void Unindex(int AIndex);
  // A table of ASlots slots (a power of two) holding every entry.
  void Rebuild(size_t ASlots);

  // A copy of S among the entries' texts. They lie end to end in blocks that never move: a
  // text costs its bytes, not a string of its own (a text replaced stays until Clear).
  std::string_view Keep(std::string_view S);

  mutable std::recursive_mutex FCritical;
  std::vector<std::unique_ptr<char[]>> FTexts;
  size_t FTextsSize = 0;  // of the last block
  size_t FTextsUsed = 0;  // of the last block
  const bool FIgnoreDuplicates;
  std::vector<TEntry> FEntries;
  // Linear probing: each slot holds kEmpty, kRemoved or an entry index, with the high half of the
  // entry's hash so that a probe rarely has to look at the entry itself. At most half are used.
  struct TSlot {
    int Index;
    std::uint32_t Tag;
  };
  std::vector<TSlot> FSlots;
  size_t FUsedSlots = 0;  // entries and removed marks
};

}  // namespace UThreadHashList
