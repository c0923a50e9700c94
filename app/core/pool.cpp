#include "app/core/pool.h"

#include <cstddef>
#include <cstring>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
// Handles keep the slot in the upper 24 bits of a signed 32-bit value, and
// the usage log prints capacity x stride as an int.
constexpr int32_t kMaxCapacity = 1 << 23;
constexpr int64_t kMaxStorageBytes = INT32_MAX;

// First index in [from, to) whose status byte has the free bit (wantFree) or
// lacks it, or -1. Eight status bytes at a time: the search of a nearly full
// pool is the one slow path of allocation, and walks over a nearly empty one
// skip its free runs.
template <bool wantFree>
int32_t FindSlot(const uint8_t* status, int32_t from, int32_t to) {
  constexpr uint64_t kFreeBits = 0x8080808080808080ull;
  int32_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t word;
    std::memcpy(&word, status + i, sizeof word);
    if (wantFree ? (word & kFreeBits) != 0 : (word & kFreeBits) != kFreeBits) break;
  }
  for (; i < to; ++i)
    if (((status[i] & kPoolSlotFree) != 0) == wantFree) return i;
  return -1;
}
}  // namespace

CPool::~CPool() { Flush(); }

bool CPool::Create(int32_t capacity, int32_t objectSize, const char* name, int32_t alignment) {
  Flush();
  name_ = name ? name : "";
  if (capacity <= 0 || capacity > kMaxCapacity || objectSize <= 0 || alignment <= 0 ||
      alignment > kPoolSlotAlignment || (alignment & (alignment - 1)) != 0) {
    plat::Log("CPool %s: refused capacity %d, object size %d, alignment %d", name_, capacity,
              objectSize, alignment);
    return false;
  }
  const int64_t stride = PoolSlotStride(objectSize, alignment);
  const int64_t bytes = stride * capacity;
  if (stride > kMaxStorageBytes || bytes > kMaxStorageBytes) {
    plat::Log("CPool %s: %d slots of %d bytes is too large", name_, capacity, objectSize);
    return false;
  }
  objects_ =
      static_cast<uint8_t*>(MemAllocateAligned(static_cast<size_t>(bytes), kPoolSlotAlignment));
  status_ = static_cast<uint8_t*>(MemAllocate(static_cast<size_t>(capacity)));
  if (!objects_ || !status_) {
    plat::Log("CPool %s: out of memory for %d slots of %d bytes", name_, capacity, objectSize);
    if (objects_) MemFreeAligned(objects_);
    if (status_) MemFree(status_);
    objects_ = status_ = nullptr;
    return false;
  }
  // Zeroed so a read of a never-used slot (GetSlotAddress) is deterministic.
  std::memset(objects_, 0, static_cast<size_t>(bytes));
  std::memset(status_, kPoolSlotFree, static_cast<size_t>(capacity));
  capacity_ = capacity;
  objectSize_ = static_cast<int32_t>(stride);
  cursor_ = 0;
  ownsStorage_ = true;
  return true;
}

void CPool::Flush() {
  if (ownsStorage_) {
    MemFreeAligned(objects_);
    MemFree(status_);
  }
  objects_ = nullptr;
  status_ = nullptr;
  capacity_ = 0;
  cursor_ = 0;
  ownsStorage_ = false;
  chained_ = nullptr;
}

void* CPool::New() {
  if (capacity_ <= 0) return nullptr;
  if (!(status_[cursor_] & kPoolSlotFree)) {
    // Search upwards, wrapping once; back at the start means the pool is full
    // and the cursor stays where it was.
    int32_t i = FindSlot<true>(status_, cursor_ + 1, capacity_);
    if (i < 0) i = FindSlot<true>(status_, 0, cursor_);
    if (i < 0) return nullptr;
    cursor_ = i;
  }
  uint8_t& status = status_[cursor_];
  status = static_cast<uint8_t>(((status & kPoolGenerationMask) + 1) & kPoolGenerationMask);
  uint8_t* slot = objects_ + static_cast<size_t>(cursor_) * static_cast<size_t>(objectSize_);
  std::memset(slot, 0, static_cast<size_t>(objectSize_));
  return slot;
}

void CPool::Delete(void* p) {
  if (!p) return;
  const int32_t index = GetIndex(p);
  if (index < 0) {
    plat::Log("CPool %s: Delete of a pointer outside the pool refused", name_);
    return;
  }
  if (status_[index] & kPoolSlotFree) {
    plat::Log("CPool %s: Delete of free slot %d refused", name_, index);
    return;
  }
  status_[index] |= kPoolSlotFree;
  if (index < cursor_) cursor_ = index;
}

void* CPool::OutOfRange(int32_t index) const {
  plat::Log("CPool %s: GetAt slot %d out of range (capacity %d)", name_, index, capacity_);
  return nullptr;
}

void* CPool::GetSlotAddress(int32_t index) const {
  // One unsigned test: a negative index wraps past any capacity.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(capacity_)) {
    plat::Log("CPool %s: slot %d out of range (capacity %d)", name_, index, capacity_);
    return nullptr;
  }
  return objects_ + static_cast<size_t>(index) * static_cast<size_t>(objectSize_);
}

int32_t CPool::GetIndex(const void* p) const {
  // Compared as integers: p may belong to another allocation entirely. Null
  // lies below any storage, and a pool without storage has no capacity, so
  // the range tests refuse both.
  const uintptr_t base = reinterpret_cast<uintptr_t>(objects_);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  if (addr < base) return -1;
  const uintptr_t offset = addr - base;
  const uintptr_t stride = static_cast<uintptr_t>(objectSize_);
  if (offset >= stride * static_cast<uintptr_t>(capacity_)) return -1;
  // Storage is below 2 GiB, so one 32-bit division does.
  const uint32_t index = static_cast<uint32_t>(offset) / static_cast<uint32_t>(stride);
  if (index * static_cast<uint32_t>(stride) != static_cast<uint32_t>(offset)) return -1;
  return static_cast<int32_t>(index);
}

int32_t CPool::NextUsedSlot(int32_t from) const {
  if (from < 0) from = 0;
  return from < capacity_ ? FindSlot<false>(status_, from, capacity_) : -1;
}

PoolHandle CPool::GetHandle(const void* p) const {
  const int32_t index = GetIndex(p);
  if (index < 0) {
    plat::Log("CPool %s: GetHandle of a pointer outside the pool", name_);
    return -1;
  }
  return index * 256 + status_[index];
}

void* CPool::GetAtHandle(PoolHandle handle) const {
  if (handle < 0) {
    plat::Log("CPool %s: negative handle %d refused", name_, handle);
    return nullptr;
  }
  const int32_t slot = handle >> 8;
  if (slot >= capacity_) {
    plat::Log("CPool %s: handle %d names slot %d past capacity %d", name_, handle, slot, capacity_);
    return nullptr;
  }
  const uint8_t generation = static_cast<uint8_t>(handle & 0xFF);
  // A low byte with the free bit would match a freed slot of that generation.
  if ((generation & kPoolSlotFree) || status_[slot] != generation) return nullptr;
  return objects_ + static_cast<size_t>(slot) * static_cast<size_t>(objectSize_);
}

int32_t CPool::GetNoOfUsedSpaces() const {
  int32_t used = 0;
  for (int32_t i = 0; i < capacity_; ++i) used += !(status_[i] & kPoolSlotFree);
  return used;
}

int32_t CPool::GetSize() const {
  int32_t size = 0;
  for (const CPool* p = this; p; p = p->chained_) size += p->capacity_;
  return size;
}

void* CPool::GetSlot(int32_t index, bool skipFree) const {
  if (index < 0) {
    plat::Log("CPool %s: GetSlot of negative index %d", name_, index);
    return nullptr;
  }
  const CPool* pool = this;
  while (index >= pool->capacity_) {
    index -= pool->capacity_;
    pool = pool->chained_;
    if (!pool) return nullptr;
    skipFree = true;
  }
  if (skipFree && (pool->status_[index] & kPoolSlotFree)) return nullptr;
  return pool->objects_ + static_cast<size_t>(index) * static_cast<size_t>(pool->objectSize_);
}

bool CPool::SetChainedPool(CPool* next) {
  for (const CPool* p = next; p; p = p->chained_) {
    if (p == this) {
      plat::Log("CPool %s: chaining to %s would loop; refused", name_, next->name_);
      return false;
    }
  }
  chained_ = next;
  return true;
}
