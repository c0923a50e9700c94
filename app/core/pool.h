#pragma once
// A fixed pool of equally sized raw slots with one status byte per slot.
// Status byte: bit 7 set = free, bits 0-6 = generation (bumped on every
// allocation, wrapping 127 -> 0). The pool never runs constructors: pooled
// classes place themselves in a slot through their own operator new/delete.
#include <cstddef>
#include <cstdint>

// Script-visible handle: slot * 256 + the slot's status byte when taken.
using PoolHandle = int32_t;

constexpr uint8_t kPoolSlotFree = 0x80;
constexpr uint8_t kPoolGenerationMask = 0x7F;
// Every slot stride is a multiple of this, so any class (pointers, doubles,
// 16-byte vectors) can live in any slot.
constexpr int32_t kPoolSlotAlignment = 16;

constexpr int32_t PoolSlotStride(int32_t objectSize, int32_t alignment = kPoolSlotAlignment) {
  return (objectSize + alignment - 1) / alignment * alignment;
}

class CPool {
 public:
  CPool() = default;
  ~CPool();
  CPool(const CPool&) = delete;
  CPool& operator=(const CPool&) = delete;

  // Allocates storage for `capacity` slots of `objectSize` bytes, the stride
  // rounded up to `alignment` (a power of two, at most 16), and marks every
  // slot free. `name` must outlive the pool. False (logged) on bad sizes or
  // no memory; a pool that already has storage is flushed first.
  bool Create(int32_t capacity, int32_t objectSize, const char* name,
              int32_t alignment = kPoolSlotAlignment);
  // Frees the storage; objects still inside are not destroyed.
  void Flush();

  // A zero-filled slot, or null when the pool is full.
  void* New();
  // Frees the slot of `p`. Null is ignored; a foreign pointer or a free slot
  // is logged and refused.
  void Delete(void* p);

  // The slot at `index`, or null when it is free or out of range. Inline:
  // every per-frame walk over a pool asks it once a slot.
  void* GetAt(int32_t index) const {
    if (index < 0 || index >= capacity_) return OutOfRange(index);
    if (status_[index] & kPoolSlotFree) return nullptr;
    return objects_ + static_cast<size_t>(index) * static_cast<size_t>(objectSize_);
  }
  // The slot address whatever its status; null (logged) when out of range.
  void* GetSlotAddress(int32_t index) const;
  // Slot index of `p`, or -1 when `p` is not the start of one of its slots.
  int32_t GetIndex(const void* p) const;
  // Handle of the slot holding `p`; -1 (logged) when `p` is not in the pool.
  PoolHandle GetHandle(const void* p) const;
  // The live slot the handle names, or null: negative or oversized slots,
  // free slots and stale generations never resolve.
  void* GetAtHandle(PoolHandle handle) const;
  int32_t GetNoOfUsedSpaces() const;
  // Capacity over the whole chain.
  int32_t GetSize() const;
  // Slot `index` counted over the chain; past this pool's capacity the chain
  // is asked with skipFree set. Null past the chain's end.
  void* GetSlot(int32_t index, bool skipFree) const;

  // Slots past this pool's capacity continue into `next`. A chain that would
  // loop back to this pool is logged and refused.
  bool SetChainedPool(CPool* next);
  CPool* GetChainedPool() const { return chained_; }

  bool IsFreeSlot(int32_t index) const { return (GetStatus(index) & kPoolSlotFree) != 0; }
  // 0x80 (free, generation 0) for an out-of-range index.
  uint8_t GetStatus(int32_t index) const {
    return index >= 0 && index < capacity_ ? status_[index] : kPoolSlotFree;
  }
  bool Contains(const void* p) const { return GetIndex(p) >= 0; }

  int32_t GetCapacity() const { return capacity_; }
  int32_t GetObjectSize() const { return objectSize_; }
  int32_t GetCursor() const { return cursor_; }
  const char* GetName() const { return name_; }
  uint8_t* GetStorage() const { return objects_; }
  // The status bytes, one a slot, for walks that skip runs of free slots.
  const uint8_t* GetStatusBytes() const { return status_; }
  // First slot at or past `from` that holds an object, or -1: a walk over a
  // sparse pool passes its free runs eight slots at a time.
  int32_t NextUsedSlot(int32_t from) const;

 private:
  // Logs the bad index; null.
  void* OutOfRange(int32_t index) const;

  uint8_t* objects_ = nullptr;
  uint8_t* status_ = nullptr;
  int32_t capacity_ = 0;
  int32_t objectSize_ = 0;
  CPool* chained_ = nullptr;
  int32_t cursor_ = 0;
  bool ownsStorage_ = false;
  const char* name_ = "";
};
