#pragma once
// A list behind its own lock. The lock is recursive because the engine re-enters it from a handler
// that runs while the same thread already holds the list.
#include <mutex>
#include <vector>

namespace platform {

template <class T>
class TThreadList {
 public:
  // Access to the items while the lock is held; releasing the guard unlocks.
  class Locked {
   public:
    explicit Locked(TThreadList& list) : guard_(list.lock_), items_(list.items_) {}
    std::vector<T>& operator*() { return items_; }
    std::vector<T>* operator->() { return &items_; }

   private:
    std::unique_lock<std::recursive_mutex> guard_;
    std::vector<T>& items_;
  };

  Locked LockList() { return Locked(*this); }

  void Add(const T& item) {
    std::lock_guard guard(lock_);
    items_.push_back(item);
  }
  size_t Count() {
    std::lock_guard guard(lock_);
    return items_.size();
  }
  void Clear() {
    std::lock_guard guard(lock_);
    items_.clear();
  }

 private:
  std::recursive_mutex lock_;
  std::vector<T> items_;
};

}  // namespace platform
