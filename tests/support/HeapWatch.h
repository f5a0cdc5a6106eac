#pragma once
// The heap that a test program takes through operator new, watched while a HeapWatch lives: the
// most held at once, on every thread, above what was held when the watch began. A program that
// uses HeapWatch gets the operator new and delete of HeapWatch.cpp, which count while a watch
// lives.
#include <cstdint>

namespace testsupport {

class HeapWatch {
 public:
  HeapWatch();
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;
  int64_t Peak() const;
};

}  // namespace testsupport
