#pragma once
// A record kept in storage of its own and made again in place for each new
// owner: a table of per-slot records (one per ped-pool slot and the like)
// then takes no heap block for each ped the slot holds. A record starts from
// zero-filled bytes, as one from the game's operator new does.
#include <cstring>
#include <new>
#include <utility>

template <class T>
class SlotRecord {
 public:
  SlotRecord() = default;
  ~SlotRecord() { Reset(); }
  SlotRecord(const SlotRecord&) = delete;
  SlotRecord& operator=(const SlotRecord&) = delete;

  T* get() const { return made_ ? Object() : nullptr; }
  T* operator->() const { return Object(); }
  explicit operator bool() const { return made_; }
  // Whether `p` is this slot's storage (made or not).
  bool Holds(const void* p) const { return p == static_cast<const void*>(bytes_); }

  // The record held is destroyed first; the new one is built in its place.
  template <class... Args>
  T* Make(Args&&... args) {
    Reset();
    std::memset(bytes_, 0, sizeof bytes_);
    // The compiler takes stores just before a constructor as dead (the object
    // starts there); members the constructor leaves alone must still read 0.
    asm volatile("" : : "r"(bytes_) : "memory");
    T* made = ::new (static_cast<void*>(bytes_)) T(std::forward<Args>(args)...);
    made_ = true;
    return made;
  }

  // Marked gone before its destructor runs, so that nothing the destructor
  // calls finds a half-destroyed record here.
  void Reset() {
    if (!made_) return;
    made_ = false;
    Object()->~T();
  }

 private:
  T* Object() const {
    return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(bytes_)));
  }

  alignas(T) unsigned char bytes_[sizeof(T)];
  bool made_ = false;
};
