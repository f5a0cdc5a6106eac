/*
 * Replaces the global operator new and delete with malloc and free, and keeps a balance of block
 * sizes while a watch is on. The replaced forms all end in Allocate or Release, which share one
 * set of atomics across threads. A HeapWatch clears and starts the counting and its destructor
 * stops it, so two watches at once would disturb each other.
 */
#include "support/HeapWatch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gWatched{false};
std::atomic<int64_t> gHeld{0}, gPeak{0};

void* Allocate(size_t size) noexcept {
  // malloc(0) may return null, which operator new would take for a failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr && gWatched.load(std::memory_order_relaxed)) {
    const int64_t held = gHeld += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = gPeak.load();
    // A failed exchange reloads peak: with held 500 and peak 300, another thread storing 600 ends
    // the loop.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
    }
  }
  return block;
}

void Release(void* block) noexcept {
  if (block != nullptr && gWatched.load(std::memory_order_relaxed)) {
    // Freeing a block older than the watch can take the balance below zero, hence the signed type.
    gHeld -= static_cast<int64_t>(malloc_usable_size(block));
  }
  std::free(block);
}

void* AllocateOrThrow(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// Every form without an alignment is replaced, so that each block is freed by the form that made
// it (the aligned forms stay the library's, alike on both sides).
void* operator new(size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, size_t) noexcept {
  Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block);
}

namespace testsupport {

HeapWatch::HeapWatch() {
  gHeld = 0;
  gPeak = 0;
  gWatched = true;
}

HeapWatch::~HeapWatch() {
  gWatched = false;
}

int64_t HeapWatch::Peak() const {
  return gPeak.load();
}

}  // namespace testsupport
