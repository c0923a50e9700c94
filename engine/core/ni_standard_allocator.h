#pragma once
// The engine's own allocator, installed when start-up is given none: small
// blocks come from per-size pools of chunks, everything else from the C
// runtime's aligned allocation.
#include <cstdint>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_system.h"

class NiStandardAllocator : public NiAllocator {
 public:
  static constexpr uint32_t kPoolCount = 256;
  static constexpr uint32_t kMaxPooled = 256;
  // Bytes in front of a block whose size is not known on free.
  static constexpr size_t kHeaderSize = NI_MEM_DEFAULT_ALIGN;

  NiStandardAllocator() = default;
  ~NiStandardAllocator() override;
  NiStandardAllocator(const NiStandardAllocator&) = delete;
  NiStandardAllocator& operator=(const NiStandardAllocator&) = delete;

  void* Allocate(size_t& size, size_t& alignment, NiMemEventType event, bool sizeKnownOnFree,
                 const char* file, unsigned line, const char* function) override;
  void Deallocate(void* block, NiMemEventType event, size_t size) override;
  void* Reallocate(void* block, size_t& size, size_t& alignment, NiMemEventType event,
                   bool sizeKnownOnFree, size_t oldSize, const char* file, unsigned line,
                   const char* function) override;
  bool TrackAllocate(const void*, size_t, NiMemEventType, const char*, unsigned,
                     const char*) override {
    return false;
  }
  bool TrackDeallocate(const void*, NiMemEventType) override { return false; }
  void Initialize() override;
  void Shutdown() override;
  bool VerifyAddress(const void*) override { return true; }

  // Chunks held by the pool of one block size (0 when pools are not built).
  uint32_t GetChunkCount(uint32_t blockSize) const;
  // The pool block size a request of this many bytes uses, 0 when it is not pooled.
  static uint32_t PoolSizeFor(size_t total);

 private:
  struct Chunk {
    uint8_t* data;
    uint8_t firstFree;
    uint8_t freeCount;
  };
  struct Pool {
    NiCriticalSection lock;
    uint32_t blockSize = 0;
    uint32_t blocksPerChunk = 0;
    Chunk* chunks = nullptr;
    // Chunk numbers in the order of their addresses, so a free finds its
    // block's chunk by a binary search.
    uint32_t* order = nullptr;
    uint32_t count = 0;
    int32_t current = -1;
    int32_t cachedEmpty = -1;
    int32_t lastFree = 0;
    void* Take();
    void Give(void* block);
    void ReleaseChunk(uint32_t index);
    // The chunk holding `p`, or -1.
    int32_t ChunkOf(const uint8_t* p) const;
    // Where in `order` the chunk starting at `data` is or would go.
    uint32_t OrderSlot(const uint8_t* data) const;
    void Clear();
  };
  void* RawAllocate(size_t total, size_t alignment, bool aligned);
  void RawFree(void* raw, size_t total, bool aligned);

  Pool* m_pools = nullptr;
};
