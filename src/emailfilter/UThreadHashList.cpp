/*
 * Keeps texts in the order added in FEntries, their bytes in blocks filled by Keep, and finds them
 * through FSlots, a probed table of entry indexes. A new text passes through Find when duplicates
 * are ignored, then Keep, then FEntries, and last Index, which reads the entry it is given. The
 * public methods take FCritical; the private helpers take no lock and rely on their caller holding
 * it.
 */
#include "emailfilter/UThreadHashList.h"

#include <algorithm>
#include <bit>

#include "platform/Cp1252.h"
#include "platform/Errors.h"

namespace UThreadHashList {

// Texts that differ only in case must hash alike, or Find would start at another slot and miss
// them; so the folding here has to agree with SameTextLocale.
std::uint64_t TThreadHashList::FoldedHash(std::string_view S) {
  std::uint64_t h = 14695981039346656037ULL;  // FNV-1a over the upper-case bytes
  for (const char c : S) {
    h ^= platform::UpperCharLocale(static_cast<unsigned char>(c));
    h *= 1099511628211ULL;
  }
  // Mixes the high bits down: the table takes the low ones.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

// Look-up and append share one lock, so two threads adding the same text cannot both append it
// when duplicates are ignored. When a held entry is returned, its object stays and AObject is
// dropped.
int TThreadHashList::Add(std::string_view S, std::intptr_t AObject) {
  std::lock_guard guard(FCritical);
  const std::uint64_t hash = FoldedHash(S);
  if (FIgnoreDuplicates) {
    const int held = Find(S, hash);
    if (held >= 0) return held;
  }
  const int index = static_cast<int>(FEntries.size());
  FEntries.push_back({Keep(S), AObject, hash});
  Index(index);
  return index;
}

void TThreadHashList::Clear() {
  std::lock_guard guard(FCritical);
  FEntries.clear();
  FSlots.clear();
  FUsedSlots = 0;
  FTexts.clear();
  FTextsSize = FTextsUsed = 0;
}

int TThreadHashList::IndexOf(std::string_view S) const {
  std::lock_guard guard(FCritical);
  return Find(S, FoldedHash(S));
}

int TThreadHashList::Count() const {
  std::lock_guard guard(FCritical);
  return static_cast<int>(FEntries.size());
}

void TThreadHashList::Reserve(int ACount) {
  std::lock_guard guard(FCritical);
  if (ACount <= 0) return;
  FEntries.reserve(static_cast<size_t>(ACount));
  if (FSlots.size() < 2 * static_cast<size_t>(ACount))
    Rebuild(std::bit_ceil(2 * static_cast<size_t>(ACount)));
}

std::string TThreadHashList::Strings(int AIndex) const {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  return std::string(FEntries[AIndex].Text);
}

void TThreadHashList::PutString(int AIndex, std::string_view S) {
  std::lock_guard guard(FCritical);
  CheckIndex(AIndex);
  // Unindex probes from the entry's stored hash, so it has to run before Hash changes. No
  // duplicate check is made here, so equal texts can arise even in a list that ignores duplicates.
  Unindex(AIndex);
  FEntries[AIndex].Text = Keep(S);
  FEntries[AIndex].Hash = FoldedHash(S);
  Index(AIndex);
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

std::string_view TThreadHashList::Keep(std::string_view S) {
  if (S.empty()) return {};
  if (S.size() > FTextsSize - FTextsUsed) {
    // Blocks grow to 64 KB, so that a short list stays small and a long one costs few blocks.
    constexpr size_t kSmallest = 1024, kLargest = 64 * 1024;
    // The first short text opens a block of 1,024 bytes, the next block has 2,048, and so on up to
    // 65,536; a text longer than the planned block gets one of exactly its own size.
    FTextsSize = std::max(S.size(), std::clamp(2 * FTextsSize, kSmallest, kLargest));
    FTexts.push_back(std::make_unique_for_overwrite<char[]>(FTextsSize));
    FTextsUsed = 0;
  }
  char* text = FTexts.back().get() + FTextsUsed;
  std::copy(S.begin(), S.end(), text);
  FTextsUsed += S.size();
  return {text, S.size()};
}

void TThreadHashList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(FEntries.size()))
    throw platform::Exception("List index out of bounds (" + std::to_string(AIndex) + ")");
}

int TThreadHashList::Find(std::string_view S, std::uint64_t AHash) const {
  if (FSlots.empty()) return -1;
  const size_t mask = FSlots.size() - 1;
  int best = -1;
  // Equal entries may sit anywhere in the run of used slots (an overwritten entry is indexed
  // again where its probe finds room), so the whole run is searched for the smallest index.
  const auto tag = static_cast<std::uint32_t>(AHash >> 32);
  for (size_t pos = AHash & mask; FSlots[pos].Index != kEmpty; pos = (pos + 1) & mask) {
    const int slot = FSlots[pos].Index;
    if (slot < 0 || FSlots[pos].Tag != tag || FEntries[slot].Hash != AHash ||
        !platform::SameTextLocale(FEntries[slot].Text, S))
      continue;
    if (best < 0 || slot < best) best = slot;
  }
  return best;
}

void TThreadHashList::Index(int AIndex) {
  // With 16 slots, the ninth entry gives 2 * 9 > 16; FEntries then holds 9, and 4 * 9 = 36 rounds
  // up to 64 slots. Half the table thus stays empty, which is what ends the probe loops.
  if (2 * (FUsedSlots + 1) > FSlots.size()) {
    Rebuild(std::bit_ceil(std::max<size_t>(16, 4 * FEntries.size())));
    return;  // the rebuild indexed every entry, this one too
  }
  const size_t mask = FSlots.size() - 1;
  const std::uint64_t hash = FEntries[AIndex].Hash;
  size_t pos = hash & mask;
  while (FSlots[pos].Index >= 0) pos = (pos + 1) & mask;
  // A reused removed mark is already counted.
  if (FSlots[pos].Index == kEmpty) ++FUsedSlots;
  FSlots[pos] = {AIndex, static_cast<std::uint32_t>(hash >> 32)};
}

void TThreadHashList::Unindex(int AIndex) {
  const size_t mask = FSlots.size() - 1;
  size_t pos = FEntries[AIndex].Hash & mask;
  while (FSlots[pos].Index != AIndex) pos = (pos + 1) & mask;
  // kEmpty here would cut the run and hide entries placed further along.
  FSlots[pos].Index = kRemoved;
}

void TThreadHashList::Rebuild(size_t ASlots) {
  FSlots.assign(ASlots, {kEmpty, 0});
  FUsedSlots = 0;
  const size_t mask = ASlots - 1;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const std::uint64_t hash = FEntries[i].Hash;
    size_t pos = hash & mask;
    while (FSlots[pos].Index != kEmpty) pos = (pos + 1) & mask;
    FSlots[pos] = {static_cast<int>(i), static_cast<std::uint32_t>(hash >> 32)};
    ++FUsedSlots;
  }
}

}  // namespace UThreadHashList
