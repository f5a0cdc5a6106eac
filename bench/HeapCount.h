#pragma once
// Heap bookkeeping for a bench's "heap" counters: every operator new puts its size in front of the
// block, so gHeap is the heap in use and gPeak its highest point. Included by one source file of a
// bench program, which then replaces the global allocation functions.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> gHeap{0};
std::atomic<long long> gPeak{0};

}  // namespace

void* operator new(std::size_t ASize) {
  auto* block = static_cast<std::size_t*>(std::malloc(ASize + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = ASize;
  const long long now = gHeap += static_cast<long long>(ASize);
  for (long long peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* APtr) noexcept {
  if (!APtr) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(APtr) - sizeof(std::max_align_t));
  gHeap -= static_cast<long long>(*block);
  std::free(block);
}
void operator delete(void* APtr, std::size_t) noexcept {
  operator delete(APtr);
}
