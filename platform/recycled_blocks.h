#pragma once
// Blocks of one size that are kept when freed and handed out again: objects made and destroyed
// at a steady rate (a sound's cues) allocate nothing once as many have lived at once as live now.
#include <cstddef>
#include <mutex>
#include <new>

namespace plat {

template <size_t Size>
class RecycledBlocks {
 public:
  // Never destroyed: objects may be freed during the program's static destruction.
  static RecycledBlocks& Get() {
    static RecycledBlocks* blocks = new RecycledBlocks;
    return *blocks;
  }

  void* Take() {
    {
      std::lock_guard<std::mutex> lk(lock_);
      if (Link* n = head_) {
        head_ = n->next;
        return n;
      }
    }
    return ::operator new(Size);
  }
  void Give(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lk(lock_);
    head_ = new (p) Link{head_};
  }

 private:
  struct Link {
    Link* next;
  };
  static_assert(Size >= sizeof(Link), "a block holds its link");

  std::mutex lock_;
  Link* head_ = nullptr;
};

}  // namespace plat
