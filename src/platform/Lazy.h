#pragma once
// A value made by its first use, for objects held by the many that mostly never need it. Threads
// may race for the first use: one value is made and kept, the others' are dropped.
#include <atomic>
#include <memory>

namespace platform {

template <class T>
class TLazy {
 public:
  TLazy() = default;
  TLazy(const TLazy&) = delete;
  TLazy& operator=(const TLazy&) = delete;
  ~TLazy() { delete FValue.load(); }

  // The value, made now when it does not exist yet.
  T& Get() {
    T* value = FValue.load(std::memory_order_acquire);
    if (value != nullptr) return *value;
    auto made = std::make_unique<T>();
    if (FValue.compare_exchange_strong(value, made.get(), std::memory_order_acq_rel)) {
      return *made.release();
    }
    return *value;  // another thread made it first
  }
  // The value, or null while nothing used it.
  T* Peek() const { return FValue.load(std::memory_order_acquire); }

 private:
  std::atomic<T*> FValue{nullptr};
};

}  // namespace platform
