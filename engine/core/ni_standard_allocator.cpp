/*
 * Serves small blocks from per-size pools and passes larger or specially aligned requests to the C
 * runtime. The total, which is the size plus a header when the size will not be known on free,
 * picks the pool, and freeing must arrive at the same total to find that pool again. A pool is a
 * set of chunks whose unused blocks form a free list, guarded by the pool's own lock. Until
 * Initialize has built the pools, requests go to the runtime. Shutdown frees the chunks even if
 * blocks in them are still in use.
 */
#include "engine/core/ni_standard_allocator.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

namespace {
// A reallocation both allocates and frees, so its aligned event is accepted here and in the test
// below.
bool IsAlignedEvent(NiMemEventType e) { return e == NI_ALIGNEDMALLOC || e == NI_ALIGNEDREALLOC; }
bool IsAlignedFree(NiMemEventType e) { return e == NI_ALIGNEDREALLOC || e == NI_ALIGNEDFREE; }

// posix_memalign wants a power of two that is a multiple of the pointer size, so smaller
// alignments are raised: 4 becomes 8 on a 64-bit target. A size of 0 asks for one byte, which
// gives a real pointer that can be freed.
void* AlignedAlloc(size_t size, size_t alignment) {
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if ((alignment & (alignment - 1)) != 0) {
    plat::Log("engine memory: alignment %zu is not a power of two", alignment);
    return nullptr;
  }
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size ? size : 1) != 0) return nullptr;
  return p;
}

uint32_t ReadHeader(const uint8_t* raw) {
  uint32_t v;
  std::memcpy(&v, raw, 4);
  return v;
}
void WriteHeader(uint8_t* raw, size_t total) {
  const uint32_t v = static_cast<uint32_t>(total);
  std::memcpy(raw, &v, 4);
}
}  // namespace

NiStandardAllocator::~NiStandardAllocator() { Shutdown(); }

// Rounds up to a multiple of the default alignment, which keeps blocks aligned within an aligned
// chunk; the mask needs that alignment to be a power of two. If it is 16, a total of 20 uses the
// 32-byte pool. A total of 0 returns 0 and goes to the runtime.
uint32_t NiStandardAllocator::PoolSizeFor(size_t total) {
  const size_t rounded = (total + NI_MEM_DEFAULT_ALIGN - 1) & ~(NI_MEM_DEFAULT_ALIGN - 1);
  return rounded <= kMaxPooled ? static_cast<uint32_t>(rounded) : 0;
}

void NiStandardAllocator::Initialize() {
  if (m_pools) return;
  // Pools are indexed by their block size, so there is one slot more than kPoolCount and slot 0 is
  // not used.
  m_pools = new Pool[kPoolCount + 1];
  for (uint32_t n = 1; n <= kPoolCount; ++n) {
    m_pools[n].blockSize = n;
    // A chunk aims at 25600 bytes but stops at 255 blocks, because block numbers and the free
    // count are single bytes. The 256-byte pool gets 100 blocks, while the 64-byte pool would get
    // 400 and is held to 255.
    m_pools[n].blocksPerChunk = std::min<uint32_t>(25600 / n, 255);
  }
}

void NiStandardAllocator::Shutdown() {
  if (!m_pools) return;
  for (uint32_t n = 1; n <= kPoolCount; ++n) m_pools[n].Clear();
  delete[] m_pools;
  m_pools = nullptr;
}

uint32_t NiStandardAllocator::GetChunkCount(uint32_t blockSize) const {
  if (!m_pools || blockSize == 0 || blockSize > kPoolCount) return 0;
  NiCriticalSectionLock hold(m_pools[blockSize].lock);
  return m_pools[blockSize].count;
}

void* NiStandardAllocator::RawAllocate(size_t total, size_t alignment, bool aligned) {
  const uint32_t pooled = PoolSizeFor(total);
  if (aligned || pooled == 0 || alignment != NI_MEM_DEFAULT_ALIGN || !m_pools)
    return AlignedAlloc(total, alignment);
  return m_pools[pooled].Take();
}

void NiStandardAllocator::RawFree(void* raw, size_t total, bool aligned) {
  const uint32_t pooled = PoolSizeFor(total);
  if (aligned || pooled == 0 || !m_pools) {
    std::free(raw);
    return;
  }
  m_pools[pooled].Give(raw);
}

void* NiStandardAllocator::Allocate(size_t& size, size_t& alignment, NiMemEventType event,
                                    bool sizeKnownOnFree, const char*, unsigned, const char*) {
  const bool aligned = IsAlignedEvent(event);
  const bool header = alignment == NI_MEM_DEFAULT_ALIGN && !sizeKnownOnFree && !aligned;
  // Keeps the total within the 32 bits that the header stores.
  if (size > 0xFFFFFFFFu - kHeaderSize) return nullptr;
  const size_t total = size + (header ? kHeaderSize : 0);
  auto* raw = static_cast<uint8_t*>(RawAllocate(total, alignment, aligned));
  if (!raw) return nullptr;
  if (!header) return raw;
  WriteHeader(raw, total);
  return raw + kHeaderSize;
}

void NiStandardAllocator::Deallocate(void* block, NiMemEventType event, size_t size) {
  if (!block) return;
  if (IsAlignedFree(event)) {
    std::free(block);
    return;
  }
  auto* raw = static_cast<uint8_t*>(block);
  size_t total = size;
  if (size == NI_MEM_UNKNOWN_SIZE) {
    // Without a size from the caller, the header in front of the block supplies the total, which
    // already includes the header itself.
    raw -= kHeaderSize;
    total = ReadHeader(raw);
  }
  RawFree(raw, total, false);
}

void* NiStandardAllocator::Reallocate(void* block, size_t& size, size_t& alignment,
                                      NiMemEventType event, bool sizeKnownOnFree, size_t oldSize,
                                      const char* file, unsigned line, const char* function) {
  const bool aligned = IsAlignedEvent(event);
  if (aligned) {
    // Aligned blocks carry no header; the C runtime knows their size.
    void* fresh = AlignedAlloc(size, alignment);
    if (!fresh) return nullptr;
    if (block) {
      // The usable size can exceed what was first requested, so the copy is also limited by the
      // new size. If the new allocation fails, the old block is left untouched.
      std::memcpy(fresh, block, std::min(malloc_usable_size(block), size));
      std::free(block);
    }
    return fresh;
  }
  const bool header = alignment == NI_MEM_DEFAULT_ALIGN && !sizeKnownOnFree;
  uint8_t* oldRaw = static_cast<uint8_t*>(block);
  size_t oldTotal = oldSize;
  const bool oldHasHeader = oldSize == NI_MEM_UNKNOWN_SIZE && !sizeKnownOnFree;
  if (oldHasHeader) {
    oldRaw -= kHeaderSize;
    oldTotal = ReadHeader(oldRaw);
  }
  if (size > 0xFFFFFFFFu - kHeaderSize) return nullptr;
  const size_t newTotal = size + (header ? kHeaderSize : 0);
  // A block that is large enough stays where it is, and its header keeps the old total. That is
  // required, since the total names the pool the block must return to: shrinking from 200 bytes to
  // 50 does not change its pool.
  if (header && oldHasHeader && oldTotal >= newTotal) return block;

  void* fresh = Allocate(size, alignment, event, sizeKnownOnFree, file, line, function);
  if (!fresh) return nullptr;
  const size_t oldPayload = oldTotal - (oldHasHeader ? kHeaderSize : 0);
  std::memcpy(fresh, block, std::min(oldPayload, size));
  RawFree(oldRaw, oldTotal, false);
  return fresh;
}

// --- Pools ----------------------------------------------------------------------

void* NiStandardAllocator::Pool::Take() {
  NiCriticalSectionLock hold(lock);
  // The empty chunk kept in reserve is used first, and it leaves the reserve because it is about
  // to lose a block.
  if (cachedEmpty >= 0) {
    current = cachedEmpty;
    cachedEmpty = -1;
  } else if (current < 0 || chunks[current].freeCount == 0) {
    current = -1;
    for (uint32_t i = 0; i < count; ++i)
      if (chunks[i].freeCount) {
        current = static_cast<int32_t>(i);
        break;
      }
    if (current < 0) {
      // The new chunk is counted only after all three allocations succeed. On failure its data is
      // freed and the count is unchanged, so the pool still works and the next call tries again.
      auto* data = static_cast<uint8_t*>(
          AlignedAlloc(size_t(blockSize) * blocksPerChunk, NI_MEM_DEFAULT_ALIGN));
      if (!data) return nullptr;
      auto* grown = static_cast<Chunk*>(std::realloc(chunks, sizeof(Chunk) * (count + 1)));
      if (!grown) {
        std::free(data);
        return nullptr;
      }
      chunks = grown;
      auto* sorted = static_cast<uint32_t*>(std::realloc(order, sizeof(uint32_t) * (count + 1)));
      if (!sorted) {
        std::free(data);
        return nullptr;
      }
      order = sorted;
      const uint32_t at = OrderSlot(data);
      std::memmove(order + at + 1, order + at, sizeof(uint32_t) * (count - at));
      order[at] = count;
      // The first byte of a free block holds the number of the next free one: with 32-byte blocks,
      // byte 0 holds 1 and byte 32 holds 2. The last number points past the chunk but is not
      // followed, since freeCount is 0 by then.
      for (uint32_t i = 0; i < blocksPerChunk; ++i)
        data[size_t(i) * blockSize] = static_cast<uint8_t>(i + 1);
      chunks[count] = Chunk{data, 0, static_cast<uint8_t>(blocksPerChunk)};
      current = static_cast<int32_t>(count++);
    }
  }
  Chunk& c = chunks[current];
  uint8_t* p = c.data + size_t(c.firstFree) * blockSize;
  c.firstFree = p[0];
  --c.freeCount;
  return p;
}

uint32_t NiStandardAllocator::Pool::OrderSlot(const uint8_t* data) const {
  const auto key = reinterpret_cast<uintptr_t>(data);
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (reinterpret_cast<uintptr_t>(chunks[order[mid]].data) < key)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

int32_t NiStandardAllocator::Pool::ChunkOf(const uint8_t* p) const {
  const auto key = reinterpret_cast<uintptr_t>(p);
  const uintptr_t span = uintptr_t(blockSize) * blocksPerChunk;
  // The last chunk starting at or below p.
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (reinterpret_cast<uintptr_t>(chunks[order[mid]].data) <= key)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == 0) return -1;
  const uint32_t i = order[low - 1];
  // Starting at or below p is not enough; p must also lie within the chunk's span, as there may be
  // gaps between chunks.
  return key - reinterpret_cast<uintptr_t>(chunks[i].data) < span ? int32_t(i) : -1;
}

void NiStandardAllocator::Pool::ReleaseChunk(uint32_t index) {
  // Out of the address order; the last chunk's entry follows it to `index`.
  const uint32_t at = OrderSlot(chunks[index].data);
  // The order entry must go while the chunk count still has its old value. The last chunk is then
  // moved into the hole, so entries and indices naming it are changed to the new number.
  std::memmove(order + at, order + at + 1, sizeof(uint32_t) * (count - at - 1));
  for (uint32_t k = 0; k + 1 < count; ++k)
    if (order[k] == count - 1) order[k] = index;
  std::free(chunks[index].data);
  const uint32_t last = count - 1;
  if (index != last) {
    chunks[index] = chunks[last];
    if (current == static_cast<int32_t>(last)) current = static_cast<int32_t>(index);
    if (cachedEmpty == static_cast<int32_t>(last)) cachedEmpty = static_cast<int32_t>(index);
  }
  --count;
  if (count == 0) {
    std::free(chunks);
    chunks = nullptr;
    std::free(order);
    order = nullptr;
  } else if (auto* shrunk = static_cast<Chunk*>(std::realloc(chunks, sizeof(Chunk) * count))) {
    chunks = shrunk;
  }
  if (lastFree >= static_cast<int32_t>(count)) lastFree = 0;
}

void NiStandardAllocator::Pool::Give(void* block) {
  NiCriticalSectionLock hold(lock);
  auto* p = static_cast<uint8_t*>(block);
  const uintptr_t span = uintptr_t(blockSize) * blocksPerChunk;
  // Frees come in runs from one chunk: the last one's first.
  int32_t found = -1;
  // The subtraction is unsigned, so an address below the chunk wraps to a huge value and one
  // comparison covers both ends. lastFree is just a hint, and a miss falls back to the search.
  if (lastFree < static_cast<int32_t>(count) &&
      reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(chunks[lastFree].data) < span)
    found = lastFree;
  else
    found = ChunkOf(p);
  if (found < 0) {
    plat::Log("engine memory: block %p is not in the %u-byte pool; not freed", block, blockSize);
    return;
  }
  Chunk& c = chunks[found];
  p[0] = c.firstFree;
  // Turns the address into a block number: 96 bytes into a chunk of 32-byte blocks is block 3.
  c.firstFree = static_cast<uint8_t>((p - c.data) / blockSize);
  ++c.freeCount;
  lastFree = found;
  if (c.freeCount != blocksPerChunk) return;
  int32_t remaining = found;
  // At most one empty chunk is kept, so a second one leads to a release. Of the two, the last in
  // the array goes if it is the one just emptied; otherwise the older reserve goes. With three
  // chunks, reserve 0 and chunk 1 just emptied, chunk 0 is freed and chunk 2 moves into its place,
  // leaving index 1 valid.
  if (cachedEmpty >= 0 && cachedEmpty != found) {
    const int32_t last = static_cast<int32_t>(count) - 1;
    if (found == last) {
      remaining = cachedEmpty;
      ReleaseChunk(static_cast<uint32_t>(found));
    } else {
      const int32_t victim = cachedEmpty;
      cachedEmpty = -1;
      ReleaseChunk(static_cast<uint32_t>(victim));
      remaining = found;  // not last, so it did not move
    }
  }
  current = remaining;
  cachedEmpty = remaining;
}

void NiStandardAllocator::Pool::Clear() {
  NiCriticalSectionLock hold(lock);
  for (uint32_t i = 0; i < count; ++i) std::free(chunks[i].data);
  std::free(chunks);
  chunks = nullptr;
  std::free(order);
  order = nullptr;
  count = 0;
  current = cachedEmpty = -1;
  lastFree = 0;
}
