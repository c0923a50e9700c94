#include "app/core/heap.h"

#include <sched.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/world_service.h"

namespace {
// Nesting depth of heap allocations on this thread; the out-of-memory steps
// escalate with it.
thread_local int t_allocationDepth = 0;

struct DepthGuard {
  DepthGuard() { ++t_allocationDepth; }
  ~DepthGuard() { --t_allocationDepth; }
};

// Past this depth the main heap gives up even if the game keeps freeing a
// little on every pass.
constexpr int kOutOfMemoryDepthCap = 32;
constexpr uint32_t kTailSize = 0x7fffffffu;

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Tree priority from the block's address: any fixed value gives a correct
// tree, a well-mixed one keeps it shallow.
uint32_t TreePriority(const void* p) {
  uint64_t x = reinterpret_cast<uintptr_t>(p);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return uint32_t(x);
}
}  // namespace

#if defined(__SANITIZE_THREAD__)
#define HEAP_LOCK_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HEAP_LOCK_UNDER_TSAN 1
#endif
#endif

namespace {
void Backoff(int& spins) {
  if (++spins < 64)
    CpuRelax();
  else
    sched_yield();
}
}  // namespace

void CHeapLock::Contend() {
  int spins = 0;
  do {
    while (m_taken.load(std::memory_order_relaxed)) Backoff(spins);
  } while (m_taken.exchange(true, std::memory_order_acquire));
}

void CHeapLock::WaitForMain() {
  m_othersIn.store(true, std::memory_order_relaxed);
  // After this the main thread either sees us, or its flag is visible here.
  plat::ProcessWideBarrier();
  int spins = 0;
  while (m_mainIn.load(std::memory_order_acquire)) Backoff(spins);
}

bool CHeapLock::UseMainThreadPath() {
#ifdef HEAP_LOCK_UNDER_TSAN
  return false;
#else
  if (!plat::SetUpProcessWideBarrier()) return false;
  // On before the thread is named: from here on the others pay the barrier.
  s_mainPathOn.store(true);
  s_mainThread.store(&t_owner);
  return true;
#endif
}

CHeap::CHeap() { ResetFreeList(); }

void CHeap::ResetFreeList() {
  std::memset(&m_head, 0, sizeof m_head);
  std::memset(&m_tail, 0, sizeof m_tail);
  m_head.header.tag = 1;
  m_tail.header.tag = 1;
  m_tail.header.size = kTailSize;
  m_head.next = &m_tail;
  m_tail.prev = &m_head;
  for (auto& e : m_classEntry) e = nullptr;
  m_classEntry[kSizeClasses - 1] = &m_tail;
  for (auto& h : m_bucketHead) h = nullptr;
  for (auto& w : m_bucketBits) w = 0;
  m_bucketSummary = 0;
  m_treeRoot = nullptr;
  m_treeFirst = nullptr;
}

int CHeap::SizeClassOf(uint32_t size) {
  // The smallest i with size < 2^(i+5), capped at the last class; below 32
  // the 16 bit gives class 0.
  int cls = 31 - __builtin_clz(size | 16) - 4;
  return cls < kSizeClasses - 1 ? cls : kSizeClasses - 1;
}

bool CHeap::Initialise(void* memory, size_t size) {
  std::lock_guard<CHeapLock> lock(m_lock);
  if (m_base) {
    plat::Log("CHeap: already initialised");
    return false;
  }
  uintptr_t raw = reinterpret_cast<uintptr_t>(memory);
  uintptr_t aligned = (raw + 15) & ~uintptr_t(15);
  if (!memory || size < kMinimumSize + (aligned - raw)) {
    plat::Log("CHeap: %zu bytes is too small for a heap", size);
    return false;
  }
  size = (size - (aligned - raw)) & ~size_t(15);
  if (size > 0xfffffff0u) {
    plat::Log("CHeap: %zu bytes is too large for a heap", size);
    return false;
  }
  m_memory = memory;
  m_base = reinterpret_cast<uint8_t*>(aligned);
  m_end = m_base + size - 16;
  m_destroyed = false;
  ResetFreeList();

  auto* first = reinterpret_cast<CHeapBlockHeader*>(m_base);
  *first = CHeapBlockHeader{uint32_t(size - 32), 0, 0, 0, kNoBlock};
  auto* end = reinterpret_cast<CHeapBlockHeader*>(m_end);
  *end = CHeapBlockHeader{0, 1, -1, 0, 0};
  FreeNode* node = NodeOf(first);
  node->header.size = first->size;
  Insert(node);

  m_bytesInUse = 0;
  m_peakBytesInUse = 0;
  m_usedBlocks = 0;
  m_capacity = uint32_t(size - 16);
  m_relocationSnug = true;
  m_tagBytes = nullptr;
  m_tagBlocks = nullptr;
  // The per-tag tables are the heap's first blocks and are never freed.
  m_tagBytes = static_cast<uint32_t*>(TryAllocate(kTagCount * 4, kTagCount * 4, -1));
  m_tagBlocks = static_cast<uint32_t*>(TryAllocate(kTagCount * 4, kTagCount * 4, -1));
  std::memset(m_tagBytes, 0, kTagCount * 4);
  std::memset(m_tagBlocks, 0, kTagCount * 4);
  return true;
}

void* CHeap::Destroy() {
  DestroyCommonBlock();
  std::lock_guard<CHeapLock> lock(m_lock);
  void* memory = m_memory;
  m_destroyed = true;
  m_memory = nullptr;
  m_base = m_end = nullptr;
  m_tagBytes = m_tagBlocks = nullptr;
  m_bytesInUse = m_peakBytesInUse = m_capacity = 0;
  m_usedBlocks = 0;
  ResetFreeList();
  return memory;
}

// ---------------------------------------------------------------------------
// Free list

// The first block of the smallest free size >= `size`: the block a walk of
// the sorted list would stop at, the tail when there is none.
[[gnu::always_inline]] inline CHeap::FreeNode* CHeap::Find(uint32_t size) const {
  if (size < kBucketLimit) {
    uint32_t k = size >> 4;
    uint32_t w = k >> 6;
    // Bit 0: this word has sizes; the rest: the words above.
    uint32_t words = m_bucketSummary >> w;
    if (words) {
      uint64_t bits = m_bucketBits[w] & (~uint64_t(0) << (k & 63));
      if (bits) return m_bucketHead[(w << 6) + uint32_t(__builtin_ctzll(bits))];
      words &= ~1u;
      if (words) {
        uint32_t v = w + uint32_t(__builtin_ctz(words));
        return m_bucketHead[(v << 6) + uint32_t(__builtin_ctzll(m_bucketBits[v]))];
      }
    }
    // Every tree size lies above the buckets.
    return m_treeFirst ? m_treeFirst : const_cast<FreeNode*>(&m_tail);
  }
  FreeNode* n = TreeLowerBound(size);
  return n ? n : const_cast<FreeNode*>(&m_tail);
}

void CHeap::Insert(FreeNode* block) {
  FreeNode* at = Find(block->header.size);
  block->next = at;
  block->prev = at->prev;
  at->prev->next = block;
  at->prev = block;
  // Inserted in front of its equals: it is the first of its size now.
  IndexAddHead(block, at->header.size == block->header.size ? at : nullptr);
  int c = SizeClassOf(block->header.size);
  FreeNode* entry = m_classEntry[c];
  if (!entry || entry == &m_tail || entry->header.size >= block->header.size)
    m_classEntry[c] = block;
}

void CHeap::Remove(FreeNode* block) {
  IndexRemove(block);
  int c = SizeClassOf(block->header.size);
  if (m_classEntry[c] == block) {
    FreeNode* next = block->next;
    m_classEntry[c] = SizeClassOf(next->header.size) == c ? next : nullptr;
  }
  block->prev->next = block->next;
  block->next->prev = block->prev;
  block->next = block->prev = nullptr;
}

// ---------------------------------------------------------------------------
// Size index

void CHeap::IndexAddHead(FreeNode* block, FreeNode* oldHead) {
  uint32_t size = block->header.size;
  if (size < kBucketLimit) {
    uint32_t k = size >> 4;
    m_bucketHead[k] = block;
    m_bucketBits[k >> 6] |= uint64_t(1) << (k & 63);
    m_bucketSummary |= 1u << (k >> 6);
  } else if (oldHead) {
    TreeReplace(oldHead, block);
  } else {
    TreeInsert(block);
  }
}

[[gnu::always_inline]] inline void CHeap::MoveBucket(uint32_t oldSize, uint32_t newSize,
                                                     FreeNode* n) {
  uint32_t k = oldSize >> 4;
  m_bucketHead[k] = nullptr;
  if (!(m_bucketBits[k >> 6] &= ~(uint64_t(1) << (k & 63)))) m_bucketSummary &= ~(1u << (k >> 6));
  k = newSize >> 4;
  m_bucketHead[k] = n;
  m_bucketBits[k >> 6] |= uint64_t(1) << (k & 63);
  m_bucketSummary |= 1u << (k >> 6);
}

void CHeap::IndexRemove(FreeNode* block) {
  uint32_t size = block->header.size;
  if (block->prev->header.size == size) return;  // not the first of its size
  FreeNode* next = block->next;
  bool more = next->header.size == size;
  if (size < kBucketLimit) {
    uint32_t k = size >> 4;
    if (more) {
      m_bucketHead[k] = next;
    } else {
      m_bucketHead[k] = nullptr;
      m_bucketBits[k >> 6] &= ~(uint64_t(1) << (k & 63));
      if (!m_bucketBits[k >> 6]) m_bucketSummary &= ~(1u << (k >> 6));
    }
  } else if (more) {
    TreeReplace(block, next);
  } else {
    TreeErase(block);
  }
}

[[gnu::always_inline]] inline CHeap::FreeNode* CHeap::TreeLowerBound(uint32_t size) const {
  FreeNode* best = nullptr;
  for (FreeNode* n = m_treeRoot; n;) {
    if (n->header.size >= size) {
      best = n;
      n = Links(n).left;
    } else {
      n = Links(n).right;
    }
  }
  return best;
}

void CHeap::TreeRotateUp(FreeNode* x) {
  FreeNode* p = Links(x).parent;
  FreeNode* g = Links(p).parent;
  if (Links(p).left == x) {
    Links(p).left = Links(x).right;
    if (Links(x).right) Links(Links(x).right).parent = p;
    Links(x).right = p;
  } else {
    Links(p).right = Links(x).left;
    if (Links(x).left) Links(Links(x).left).parent = p;
    Links(x).left = p;
  }
  Links(p).parent = x;
  Links(x).parent = g;
  if (!g)
    m_treeRoot = x;
  else if (Links(g).left == p)
    Links(g).left = x;
  else
    Links(g).right = x;
}

void CHeap::TreeInsert(FreeNode* n) {
  Links(n) = TreeLinks{nullptr, nullptr, nullptr};
  FreeNode* parent = nullptr;
  FreeNode** slot = &m_treeRoot;
  while (*slot) {
    parent = *slot;
    slot = n->header.size < parent->header.size ? &Links(parent).left : &Links(parent).right;
  }
  *slot = n;
  Links(n).parent = parent;
  if (!m_treeFirst || n->header.size < m_treeFirst->header.size) m_treeFirst = n;
  uint32_t pri = TreePriority(n);
  while (Links(n).parent && TreePriority(Links(n).parent) < pri) TreeRotateUp(n);
}

void CHeap::TreeErase(FreeNode* n) {
  // Rotate it down to a leaf, keeping the priorities in heap order, then cut it off.
  for (;;) {
    FreeNode* l = Links(n).left;
    FreeNode* r = Links(n).right;
    if (!l && !r) break;
    FreeNode* up = !l ? r : !r ? l : (TreePriority(l) > TreePriority(r) ? l : r);
    TreeRotateUp(up);
  }
  FreeNode* p = Links(n).parent;
  if (!p)
    m_treeRoot = nullptr;
  else if (Links(p).left == n)
    Links(p).left = nullptr;
  else
    Links(p).right = nullptr;
  if (m_treeFirst == n) {
    FreeNode* first = m_treeRoot;
    if (first)
      while (Links(first).left) first = Links(first).left;
    m_treeFirst = first;
  }
}

// `n` (same size) takes `old`'s place in the tree. Its priority differs, which
// only affects balance, never the order of sizes.
[[gnu::always_inline]] inline void CHeap::TreeReplace(FreeNode* old, FreeNode* n) {
  TreeLinks links = Links(old);
  Links(n) = links;
  if (m_treeFirst == old) m_treeFirst = n;
  if (links.left) Links(links.left).parent = n;
  if (links.right) Links(links.right).parent = n;
  if (!links.parent)
    m_treeRoot = n;
  else if (Links(links.parent).left == old)
    Links(links.parent).left = n;
  else
    Links(links.parent).right = n;
}

bool CHeap::CheckIndex(std::string* why) const {
  // Every first-of-its-size block is indexed, and the index holds nothing else.
  size_t heads = 0, bucketed = 0, treed = 0;
  for (const FreeNode* f = m_head.next; f != &m_tail; f = f->next) {
    if (f->prev->header.size == f->header.size) continue;
    ++heads;
    if (Find(f->header.size) != f)
      return Fail(
          why, "size index misses the first free block of size " + std::to_string(f->header.size));
  }
  for (int w = 0; w < kBucketWords; ++w) {
    bucketed += size_t(__builtin_popcountll(m_bucketBits[w]));
    if (bool(m_bucketBits[w]) != bool(m_bucketSummary & (1u << w)))
      return Fail(why, "size index summary wrong");
  }
  std::vector<const FreeNode*> stack;
  if (m_treeRoot) stack.push_back(m_treeRoot);
  while (!stack.empty()) {
    const FreeNode* n = stack.back();
    stack.pop_back();
    if (++treed > heads) return Fail(why, "size tree loops");
    const TreeLinks& l = Links(n);
    if (l.left) {
      if (Links(l.left).parent != n || l.left->header.size >= n->header.size)
        return Fail(why, "size tree out of order");
      stack.push_back(l.left);
    }
    if (l.right) {
      if (Links(l.right).parent != n || l.right->header.size <= n->header.size)
        return Fail(why, "size tree out of order");
      stack.push_back(l.right);
    }
  }
  if (bucketed + treed != heads) return Fail(why, "size index holds stale sizes");
  const FreeNode* first = m_treeRoot;
  if (first)
    while (Links(first).left) first = Links(first).left;
  if (m_treeFirst != first) return Fail(why, "size tree's first node wrong");
  return true;
}

void CHeap::Split(CHeapBlockHeader* h, uint32_t rounded, MemoryTag tag) {
  uint32_t spare = h->size - rounded;
  h->relocation = -1;
  h->reserved = 0;
  if (spare > 32) {
    h->size = rounded;
    CHeapBlockHeader* rest = NextOf(h);
    *rest = CHeapBlockHeader{spare - 16, 0, 0, 0, OffsetOf(h)};
    CHeapBlockHeader* after = NextOf(rest);
    after->precedingOffset = OffsetOf(rest);
    if (after->tag == 0) {
      Remove(NodeOf(after));
      rest->size += after->size + 16;
      NextOf(rest)->precedingOffset = OffsetOf(rest);
    }
    FreeNode* node = NodeOf(rest);
    node->header.size = rest->size;
    Insert(node);
  }
  Count(h, tag);
}

[[gnu::always_inline]] inline void CHeap::Count(CHeapBlockHeader* h, MemoryTag tag) {
  h->tag = int16_t(tag);
  ++m_usedBlocks;
  m_bytesInUse += h->size + 16;
  if (m_bytesInUse > m_peakBytesInUse) m_peakBytesInUse = m_bytesInUse;
  if (tag != -1 && m_tagBytes) {
    m_tagBytes[tag] += h->size + 16;
    ++m_tagBlocks[tag];
  }
}

inline bool CHeap::CanResizeInPlace(const FreeNode* block, uint32_t newSize) const {
  uint32_t size = block->header.size;
  uint32_t before = block->prev->header.size;
  uint32_t after = block->next->header.size;
  if (!(before < size && after != size && before < newSize && newSize < after)) return false;
  // The same class: both below 32, both in the last class, or the same top bit.
  constexpr uint32_t kLastClassStart = 1u << (kSizeClasses + 3);
  if ((size | newSize) < 32) return true;
  if (size >= kLastClassStart && newSize >= kLastClassStart) return true;
  return (size ^ newSize) < (size < newSize ? size : newSize);
}

[[gnu::always_inline]] inline void CHeap::ResizeInPlace(FreeNode* block, FreeNode* n,
                                                        uint32_t newSize) {
  uint32_t oldSize = block->header.size;
  if (n == block) {
    // The block's end stays: only its size and bucket change. A tree size
    // keeps its place, as no other size lies between the old and the new.
    if (oldSize < kBucketLimit) MoveBucket(oldSize, newSize, n);
    n->header.size = newSize;
    return;
  }
  // Everything of the old node is read before `n` is written: the two may
  // overlap.
  FreeNode* prev = block->prev;
  FreeNode* next = block->next;
  FreeNode** entry = &m_classEntry[SizeClassOf(oldSize)];
  bool isEntry = *entry == block;
  if (oldSize >= kBucketLimit) {
    // Spelled out rather than left to TreeReplace: `n`'s links may overlap
    // the old node, which must be read first.
    TreeLinks links = Links(block);
    n->header.size = newSize;
    n->prev = prev;
    n->next = next;
    prev->next = n;
    next->prev = n;
    if (isEntry) *entry = n;
    Links(n) = links;
    if (m_treeFirst == block) m_treeFirst = n;
    if (links.left) Links(links.left).parent = n;
    if (links.right) Links(links.right).parent = n;
    if (!links.parent)
      m_treeRoot = n;
    else if (Links(links.parent).left == block)
      Links(links.parent).left = n;
    else
      Links(links.parent).right = n;
    return;
  }
  MoveBucket(oldSize, newSize, n);
  n->header.size = newSize;
  n->prev = prev;
  n->next = next;
  prev->next = n;
  next->prev = n;
  if (isEntry) *entry = n;
}

void CHeap::FreeBlock(CHeapBlockHeader* h) {
  --m_usedBlocks;
  m_bytesInUse -= h->size + 16;
  if (h->tag != -1 && m_tagBytes) {
    m_tagBytes[h->tag] -= h->size + 16;
    --m_tagBlocks[h->tag];
  }
  h->tag = 0;
  CHeapBlockHeader* next = NextOf(h);
  CHeapBlockHeader* preceding = PrecedingOf(h);
  bool nextFree = next->tag == 0;
  bool precedingFree = preceding && preceding->tag == 0;
  // One free neighbour that keeps its place in the list once merged.
  if (nextFree && !precedingFree) {
    // The following block grows at its front: its node stays.
    FreeNode* block = NodeOf(next);
    uint32_t merged = h->size + 16 + next->size;
    if (CanResizeInPlace(block, merged)) {
      CHeapBlockHeader* after = NextOf(next);
      h->size = merged;
      ResizeInPlace(block, block, merged);
      after->precedingOffset = OffsetOf(h);
      return;
    }
  } else if (precedingFree && !nextFree) {
    // The preceding block grows at its end: its node moves there.
    FreeNode* block = NodeOf(preceding);
    uint32_t merged = preceding->size + 16 + h->size;
    if (CanResizeInPlace(block, merged)) {
      FreeNode* n = NodeOf(h);
      preceding->size = merged;
      ResizeInPlace(block, n, merged);
      next->precedingOffset = OffsetOf(preceding);
      return;
    }
  }
  if (next->tag == 0) {
    Remove(NodeOf(next));
    h->size += next->size + 16;
    NextOf(h)->precedingOffset = OffsetOf(h);
  }
  CHeapBlockHeader* prev = PrecedingOf(h);
  if (prev && prev->tag == 0) {
    Remove(NodeOf(prev));
    prev->size += h->size + 16;
    NextOf(prev)->precedingOffset = OffsetOf(prev);
    h = prev;
  }
  FreeNode* node = NodeOf(h);
  node->header.size = h->size;
  Insert(node);
}

// ---------------------------------------------------------------------------
// Allocate, free, relocate

void* CHeap::TryAllocate(uint32_t size, uint32_t rounded, MemoryTag tag) {
  if (m_commonBlock && int64_t(size) <= GetCommonBlockLimit()) {
    if (void* p = m_commonBlock->Allocate(size, false)) return p;
  }
  return TakeBlock(rounded, tag);
}

[[gnu::always_inline]] inline void* CHeap::TakeBlock(uint32_t rounded, MemoryTag tag) {
  FreeNode* block = Find(rounded);
  if (block == &m_tail) return nullptr;
  uint32_t size = block->header.size;
  CHeapBlockHeader* h = BlockOf(block);
  uint32_t spare = size - rounded;
  CHeapBlockHeader* after = NextOf(h);
  // The rest keeps the block's place in the list when the order allows: it
  // stays above the size before it, and (smaller than the block) in the
  // block's class. The same test as CanResizeInPlace, with what shrinking
  // already settles left out.
  if (spare > 32 && after->tag != 0) {
    uint32_t rest = spare - 16;
    uint32_t before = block->prev->header.size;
    uint32_t above = block->next->header.size;
    constexpr uint32_t kLastClassStart = 1u << (kSizeClasses + 3);
    if (before < rest && above != size && rest < above &&
        ((size ^ rest) < rest || size < 32 || rest >= kLastClassStart)) {
      // The rest ends where the block did: its node stays.
      auto* n = reinterpret_cast<CHeapBlockHeader*>(reinterpret_cast<uint8_t*>(h) + 16 + rounded);
      ResizeInPlace(block, block, rest);
      *n = CHeapBlockHeader{rest, 0, 0, 0, OffsetOf(h)};
      after->precedingOffset = OffsetOf(n);
      h->size = rounded;
      h->relocation = -1;
      h->reserved = 0;
      Count(h, tag);
      return h + 1;
    }
  }
  Remove(block);
  Split(h, rounded, tag);
  return h + 1;
}

void* CHeap::AllocateSlow(size_t size, MemoryTag tag) {
  if (size == 0) return nullptr;
  if (tag == 0 || tag < -1 || tag >= kTagCount) {
    plat::Log("CHeap: refused an allocation under memory tag %d", tag);
    return nullptr;
  }
  if (size > kLargestRequest) return nullptr;
  uint32_t request = uint32_t(size);
  uint32_t rounded = (request + 15) & ~uint32_t(15);
  {
    std::lock_guard<CHeapLock> lock(m_lock);
    if (void* p = TryAllocate(request, rounded, tag)) return p;
  }
  // This allocation counts one level of nesting from here on: the steps
  // escalate with the depth of allocations that ran out.
  DepthGuard depth;
  // Only the main thread may ask the game to make room: the steps touch
  // streaming and cutscene state that belongs to it.
  if (!m_outOfMemorySteps || !IsMainThread()) return nullptr;
  return RunOutOfMemorySteps(request, rounded, tag);
}

// The main thread's way for a request above the pool's sizes, with no other
// thread in: the usual outcomes of TakeBlock done here without a call (the
// block's rest keeping its place in the list, or a block that fits exactly
// and sits in an exact bucket). Anything else lets go and takes the long way,
// which finds the same block: nothing has changed by then.
template <bool kWholeBlocks>
[[gnu::always_inline]] inline void* CHeap::TakeHeldOnMain(size_t size, MemoryTag tag) {
  // Classes start at the powers of two from 32 to the last class's start, so
  // a block that keeps its class stays in the buckets or in the tree.
  static_assert((kBucketLimit & (kBucketLimit - 1)) == 0 && kBucketLimit >= 32 &&
                kBucketLimit <= (1u << (kSizeClasses + 3)));
  uint32_t* tagBytes = m_tagBytes;
  uint32_t rounded = (uint32_t(size) + 15) & ~uint32_t(15);
  FreeNode* block = Find(rounded);
  if (block != &m_tail && tagBytes) {
    uint32_t blockSize = block->header.size;
    CHeapBlockHeader* h = BlockOf(block);
    uint32_t spare = blockSize - rounded;
    auto* after = reinterpret_cast<CHeapBlockHeader*>(block + 1);
    FreeNode* prev = block->prev;
    FreeNode* next = block->next;
    uint32_t before = prev->header.size;
    uint32_t above = next->header.size;
    bool taken = false;
    // A free block's physical neighbours are never free, so the rest never
    // merges with the block after it.
    if (spare > 32) {
      // The rest stays above the size before it and, smaller than the
      // block, in its class: CanResizeInPlace with what shrinking settles
      // left out (the size after it, above the block's, is above the rest's).
      uint32_t rest = spare - 16;
      constexpr uint32_t kLastClassStart = 1u << (kSizeClasses + 3);
      bool tree = blockSize >= kBucketLimit;
      if (before < rest && above != blockSize &&
          ((blockSize ^ rest) < rest || rest >= kLastClassStart)) {
        // The rest ends where the block did: its node, list place, class
        // entry and tree place stay; a bucket size moves bucket (the only
        // block of its size, and of the new one).
        auto* n = reinterpret_cast<CHeapBlockHeader*>(reinterpret_cast<uint8_t*>(h) + 16 + rounded);
        if (!tree) MoveBucket(blockSize, rest, block);
        block->header.size = rest;
        *n = CHeapBlockHeader{rest, 0, 0, 0, OffsetOf(h)};
        after->precedingOffset = OffsetOf(n);
        h->size = rounded;
        taken = true;
      }
    } else if (kWholeBlocks && spare <= 32 && blockSize < kBucketLimit) {
      // The whole block, out of its exact bucket: Remove without a call.
      uint32_t k = blockSize >> 4;
      if (before != blockSize) {
        if (above == blockSize) {
          m_bucketHead[k] = next;
        } else {
          m_bucketHead[k] = nullptr;
          if (!(m_bucketBits[k >> 6] &= ~(uint64_t(1) << (k & 63))))
            m_bucketSummary &= ~(1u << (k >> 6));
        }
      }
      FreeNode** entry = &m_classEntry[SizeClassOf(blockSize)];
      if (*entry == block) *entry = SizeClassOf(above) == SizeClassOf(blockSize) ? next : nullptr;
      prev->next = next;
      next->prev = prev;
      block->next = block->prev = nullptr;
      taken = true;
    }
    if (taken) {
      h->relocation = -1;
      h->reserved = 0;
      h->tag = int16_t(tag);
      uint32_t bytes = h->size + 16;
      ++m_usedBlocks;
      uint32_t inUse = m_bytesInUse + bytes;
      m_bytesInUse = inUse;
      if (inUse > m_peakBytesInUse) m_peakBytesInUse = inUse;
      tagBytes[tag] += bytes;
      ++m_tagBlocks[tag];
      return h + 1;
    }
  }
  return nullptr;
}

void* CHeap::AllocateSlowOnMain(size_t size, MemoryTag tag) {
  if (size - 1 >= kLargestRequest || uint32_t(tag - 1) >= uint32_t(kTagCount - 1) ||
      int64_t(size) <= GetCommonBlockLimit() || !m_lock.TryLockMain())
    return AllocateSlow(size, tag);
  void* p = TakeHeldOnMain<true>(size, tag);
  m_lock.UnlockMain();
  // Nothing fits, or a case the long way handles: it finds the same block,
  // and makes room when there is none.
  return p ? p : AllocateSlow(size, tag);
}

// Only a block split at its front is taken here; everything else goes on
// out of line, still holding, so that this way calls nothing but tail calls.
void* CHeap::AllocateZeroedAboveThePool(size_t size, MemoryTag tag) {
  if (size - 1 >= kLargestRequest || !m_lock.TryLockMain()) return AllocateZeroedSlow(size, tag);
  void* p = TakeHeldOnMain<false>(size, tag);
  if (!p) return AllocateZeroedHeld(size, tag);
  m_lock.UnlockMain();
  return std::memset(p, 0, size);
}

void* CHeap::AllocateZeroedFromPool(size_t size, MemoryTag tag) {
  void* p = AllocateFromPool(size, tag);
  return p ? std::memset(p, 0, size) : AllocateZeroedSlow(size, tag);
}

[[gnu::noinline]] void* CHeap::AllocateZeroedHeld(size_t size, MemoryTag tag) {
  // What the long way would do first, under the hold already taken.
  void* p = TakeHeldOnMain<true>(size, tag);
  if (!p) p = TakeBlock((uint32_t(size) + 15) & ~uint32_t(15), tag);
  m_lock.UnlockMain();
  return p ? std::memset(p, 0, size) : AllocateZeroedSlow(size, tag);
}

[[gnu::noinline]] void* CHeap::AllocateZeroedSlow(size_t size, MemoryTag tag) {
  void* p = AllocateSlow(size, tag);
  return p ? std::memset(p, 0, size) : nullptr;
}

void* CHeap::RunOutOfMemorySteps(uint32_t size, uint32_t rounded, MemoryTag tag) {
  // Each retry nests one level deeper, as a recursive retry would, but runs
  // in a loop so the stack stays flat and the number of passes is bounded.
  // The services run without the heap's lock: they take locks of their own.
  int added = 0;
  void* result = nullptr;
  for (;;) {
    int depth = t_allocationDepth;
    uint32_t usedBefore = GetBytesInUse();
    uint64_t room = uint64_t(GetCapacity()) - usedBefore + 256000;
    svc::World().MakeRoomInMainHeap(uint32_t(room > UINT32_MAX ? UINT32_MAX : room));
    if (depth > 10)
      svc::Shell().FreeCachedMemory(true);
    else if (depth > 6)
      svc::Shell().FreeCachedMemory(false);
    bool lastResort = false;
    if (depth > 12 && GetBytesInUse() == usedBefore && GetLargestFreeBlockSize() < rounded) {
      svc::Shell().FreeCachedMemory(true);
      svc::World().MakeRoomInMainHeap(rounded);
      if (!svc::Story().IsCutsceneLoading()) break;
      svc::Story().RemoveEverythingForCutscene();
      lastResort = true;
    }
    ++t_allocationDepth;
    ++added;
    {
      std::lock_guard<CHeapLock> lock(m_lock);
      result = TryAllocate(size, rounded, tag);
    }
    if (result) break;
    // The cutscene manager had nothing left to remove, or the game keeps
    // freeing too little: give up rather than spin.
    if (lastResort && GetBytesInUse() == usedBefore) break;
    if (t_allocationDepth > kOutOfMemoryDepthCap) break;
  }
  t_allocationDepth -= added;
  return result;
}

const CHeapBlockHeader* CHeap::ValidBlock(const void* p) const {
  auto* b = static_cast<const uint8_t*>(p);
  if (!m_base || b < m_base + 16 || b >= m_end || (b - m_base) % 16 != 0) return nullptr;
  const CHeapBlockHeader* h = HeaderOf(p);
  if (h->reserved != 0 || h->tag < -1 || h->tag >= kTagCount || h->size % 16 != 0) return nullptr;
  if (h->size == 0 || h->size > uint32_t(m_end - b)) return nullptr;
  // Both neighbours must point back at this header.
  uint32_t prev = h->precedingOffset;
  if (prev == kNoBlock) {
    if (h != reinterpret_cast<const CHeapBlockHeader*>(m_base)) return nullptr;
  } else {
    if (prev >= OffsetOf(h) || prev % 16 != 0) return nullptr;
    if (NextOf(PrecedingOf(h)) != h) return nullptr;
  }
  if (NextOf(h)->precedingOffset != OffsetOf(h)) return nullptr;
  return h;
}

// No free neighbour, a bucket size: Insert without a call, in front of the
// first block of the smallest size not below it.
[[gnu::always_inline]] inline void CHeap::InsertBetweenUsed(CHeapBlockHeader* h, uint32_t size) {
  FreeNode* block = NodeOf(h);
  FreeNode* atNode = Find(size);
  h->tag = 0;
  block->header.size = size;
  block->next = atNode;
  block->prev = atNode->prev;
  atNode->prev->next = block;
  atNode->prev = block;
  uint32_t k = size >> 4;
  m_bucketHead[k] = block;
  m_bucketBits[k >> 6] |= uint64_t(1) << (k & 63);
  m_bucketSummary |= 1u << (k >> 6);
  FreeNode** entry = &m_classEntry[SizeClassOf(size)];
  FreeNode* first = *entry;
  if (!first || first == &m_tail || first->header.size >= size) *entry = block;
}

template <bool kAllCases>
[[gnu::always_inline]] inline CHeap::QuickFree CHeap::FreeQuick(void* p) {
  // ValidBlock's checks and the usual outcomes of FreeBlock in one pass,
  // without a call: one free neighbour that grows and keeps its place in
  // the list, or (all cases) no free neighbour and an exact bucket, or the
  // preceding block growing. Anything else is left to FreeBlock (a block
  // these checks pass is one ValidBlock passes) or to the full way, before
  // changing a thing.
  uint8_t* base = m_base;
  uintptr_t off = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
  uintptr_t endOff = reinterpret_cast<uintptr_t>(m_end) - reinterpret_cast<uintptr_t>(base);
  // As a number: `p` may be anything, null included, until it is checked.
  auto* h = reinterpret_cast<CHeapBlockHeader*>(reinterpret_cast<uintptr_t>(p) - 16);
  uint32_t size, at, precedingAt, old, merged;
  int tag;
  CHeapBlockHeader* preceding;
  CHeapBlockHeader* next;
  FreeNode* block;
  FreeNode* prev;
  FreeNode* following;
  constexpr uint32_t kLastClassStart = 1u << (kSizeClasses + 3);
  if (off >= endOff || off < 16 || (off & 15) != 0 || !m_tagBytes) goto longWay;
  size = h->size;
  at = uint32_t(off - 16);
  precedingAt = h->precedingOffset;
  tag = h->tag;
  // ValidBlock, for a tagged block that is not the heap's first.
  if (h->reserved != 0 || uint32_t(tag - 1) >= uint32_t(kTagCount - 1) || (size & 15) != 0 ||
      size == 0 || size > endOff - off || precedingAt >= at || (precedingAt & 15) != 0)
    goto longWay;
  preceding = reinterpret_cast<CHeapBlockHeader*>(base + precedingAt);
  next = NextOf(h);
  if (uint64_t(precedingAt) + 16 + preceding->size != at || next->precedingOffset != at)
    goto longWay;
  if (next->tag != 0) {
    if (preceding->tag != 0) {
      if (!kAllCases) return QuickFree::BetweenUsed;
      if (size >= kBucketLimit) return QuickFree::Valid;
      InsertBetweenUsed(h, size);
      goto counted;
    }
    // The preceding block's node ends where this block starts.
    if (!kAllCases) return QuickFree::Valid;
    block = reinterpret_cast<FreeNode*>(h) - 1;
  } else {
    if (preceding->tag == 0) return QuickFree::Valid;
    block = NodeOf(next);
  }
  // The free neighbour grows; it keeps its place while it stays below the
  // size after it and in its class.
  old = block->header.size;
  merged = old + 16 + size;
  prev = block->prev;
  following = block->next;
  // (Merged, at least 48, is never in the class below 32.)
  if (prev->header.size >= old || merged >= following->header.size ||
      !((old ^ merged) < old || old >= kLastClassStart))
    return QuickFree::Valid;
  h->tag = 0;
  if (kAllCases && block == reinterpret_cast<FreeNode*>(h) - 1) {
    // The preceding block grows to this block's end: its node moves there.
    preceding->size = merged;
    ResizeInPlace(block, reinterpret_cast<FreeNode*>(next) - 1, merged);
    next->precedingOffset = precedingAt;
    goto counted;
  }
  // The following block grows at its front: its node stays, and `h` is
  // its header now.
  if (old < kBucketLimit) MoveBucket(old, merged, block);
  block->header.size = merged;
  h->size = merged;
  reinterpret_cast<CHeapBlockHeader*>(block + 1)->precedingOffset = at;
counted:
  --m_usedBlocks;
  size += 16;
  m_bytesInUse -= size;
  m_tagBytes[tag] -= size;
  --m_tagBlocks[tag];
  return QuickFree::Done;
longWay:
  return QuickFree::Unchecked;
}

[[gnu::always_inline]] inline CHeap::FreeError CHeap::FreeLocked(void* p) {
  QuickFree quick = FreeQuick<true>(p);
  if (quick != QuickFree::Unchecked) {
    if (quick != QuickFree::Done) FreeBlock(static_cast<CHeapBlockHeader*>(p) - 1);
    return FreeError::None;
  }
  if (!Contains(p)) return FreeError::Ignored;
  const CHeapBlockHeader* valid = ValidBlock(p);
  if (!valid) return FreeError::NotABlock;
  if (valid->tag == 0) return FreeError::AlreadyFree;
  FreeBlock(const_cast<CHeapBlockHeader*>(valid));
  return FreeError::None;
}

void CHeap::FreeSlow(void* p) {
  m_lock.lock();
  FreeError error;
  if (m_commonBlock && !m_destroyed && m_commonBlock->Contains(p))
    error = m_commonBlock->FreeContained(p) == CHeapCommonBlock::FreeResult::Freed
                ? FreeError::None
                : FreeError::NotABlock;
  else
    error = FreeLocked(p);
  m_lock.unlock();
  // Logged outside the lock: logging allocates.
  if (error > FreeError::Ignored) LogBadFree(p, error);
}

// The main thread's free, with no other thread in: FreeSlow's choices under
// the quick hold, taken once. A list block's usual outcomes are done here;
// anything else goes on out of line, still holding.
void CHeap::FreeSlowOnMain(void* p) {
  if (!m_lock.TryLockMain()) return FreeSlow(p);
  if (reinterpret_cast<uintptr_t>(p) - m_poolPages < m_poolArea) return FreeSlotHeldOnMain(p);
  QuickFree quick = FreeQuick<false>(p);
  if (quick == QuickFree::Done) return m_lock.UnlockMain();
  if (quick == QuickFree::Valid) return FreeValidHeldOnMain(p);
  if (quick == QuickFree::BetweenUsed) return FreeBetweenUsedHeldOnMain(p);
  FreeHeldOnMain(p);
}

[[gnu::noinline]] void CHeap::FreeBetweenUsedHeldOnMain(void* p) {
  auto* h = static_cast<CHeapBlockHeader*>(p) - 1;
  uint32_t size = h->size;
  if (size >= kBucketLimit) {
    FreeBlock(h);
  } else {
    int tag = h->tag;
    InsertBetweenUsed(h, size);
    --m_usedBlocks;
    size += 16;
    m_bytesInUse -= size;
    m_tagBytes[tag] -= size;
    --m_tagBlocks[tag];
  }
  m_lock.UnlockMain();
}

[[gnu::noinline]] void CHeap::FreeValidHeldOnMain(void* p) {
  FreeBlock(static_cast<CHeapBlockHeader*>(p) - 1);
  m_lock.UnlockMain();
}

[[gnu::noinline]] void CHeap::FreeSlotHeldOnMain(void* p) {
  bool freed = m_commonBlock->FreeContained(p) == CHeapCommonBlock::FreeResult::Freed;
  m_lock.UnlockMain();
  if (!freed) LogBadFree(p, FreeError::NotABlock);
}

[[gnu::noinline]] void CHeap::FreeHeldOnMain(void* p) {
  // Neither the pool nor FreeLocked takes a lock or logs: the quick hold is
  // enough.
  FreeError error;
  if (m_commonBlock && !m_destroyed && m_commonBlock->Contains(p))
    error = m_commonBlock->FreeContained(p) == CHeapCommonBlock::FreeResult::Freed
                ? FreeError::None
                : FreeError::NotABlock;
  else
    error = FreeLocked(p);
  m_lock.UnlockMain();
  if (error > FreeError::Ignored) LogBadFree(p, error);
}

void CHeap::LogBadFree(void* p, FreeError error) {
  if (error == FreeError::NotABlock)
    plat::Log("CHeap: refused a free of %p (not a block of this heap)", p);
  else if (error == FreeError::AlreadyFree)
    plat::Log("CHeap: refused a free of %p (already free)", p);
}

void* CHeap::Relocate(void* p) {
  if (!p) return p;
  std::lock_guard<CHeapLock> lock(m_lock);
  if (!Contains(p) || (m_commonBlock && m_commonBlock->Contains(p))) return p;
  auto* h = const_cast<CHeapBlockHeader*>(ValidBlock(p));
  if (!h || h->tag == 0) return p;
  uint32_t a = h->size;
  CHeapBlockHeader* next = NextOf(h);
  if (reinterpret_cast<uint8_t*>(next) == m_end) return p;
  uint64_t b = a;
  if (next->tag == 0) b += next->size + 16;
  CHeapBlockHeader* prev = PrecedingOf(h);
  if (prev && prev->tag == 0) b += prev->size + 16;
  if (b == a) return p;
  FreeNode* target = Find(a);
  if (target == &m_tail) return p;
  uint64_t t = target->header.size;
  if (!(t + 16 < b)) return p;
  if (m_relocationSnug && !(t < uint64_t(a) + a / 4 + 16)) return p;

  CHeapBlockHeader* to = BlockOf(target);
  Remove(target);
  Split(to, a, h->tag);
  void* moved = to + 1;
  std::memmove(moved, p, a);
  to->relocation = h->relocation;
  h->relocation = -1;
  FreeBlock(h);
  return moved;
}

// ---------------------------------------------------------------------------
// Pool

void* CHeap::PoolAllocate(void* context, size_t size) {
  auto* heap = static_cast<CHeap*>(context);
  return heap->Allocate(size, heap->m_poolTag);
}

void CHeap::PoolRelease(void* context, void* p) { static_cast<CHeap*>(context)->Free(p); }

bool CHeap::CreateCommonBlock(const char* name, const CHeapCommonBlockParams& params,
                              MemoryTag tag) {
  std::lock_guard<CHeapLock> lock(m_lock);
  if (m_commonBlock || !m_base) {
    plat::Log("CHeap: cannot create pool \"%s\" (heap %s)", name ? name : "",
              m_base ? "already has one" : "not set up");
    return false;
  }
  m_poolTag = tag;
  CommonBlockMemorySource source;
  source.allocate = PoolAllocate;
  source.release = PoolRelease;
  source.context = this;
  m_commonBlock = CHeapCommonBlock::Create(name, params, source);
  if (!m_commonBlock) {
    plat::Log("CHeap: no room for pool \"%s\"", name ? name : "");
    return false;
  }
  m_commonBlockLimit.store(int(params.largestSize), std::memory_order_relaxed);
  m_poolPages = reinterpret_cast<uintptr_t>(m_commonBlock->GetPages());
  m_poolArea = m_commonBlock->GetAreaSize();
  return true;
}

void CHeap::DestroyCommonBlock() {
  std::lock_guard<CHeapLock> lock(m_lock);
  CHeapCommonBlock* pool = m_commonBlock;
  m_commonBlock = nullptr;
  m_commonBlockLimit.store(-1, std::memory_order_relaxed);
  m_poolPages = m_poolArea = 0;
  if (pool) pool->Destroy();
}

// ---------------------------------------------------------------------------
// Figures

uint32_t CHeap::GetTagUsage(MemoryTag tag) const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return (m_tagBytes && tag >= 0 && tag < kTagCount) ? m_tagBytes[tag] : 0;
}

int CHeap::GetTagBlockCount(MemoryTag tag) const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return (m_tagBlocks && tag >= 0 && tag < kTagCount) ? int(m_tagBlocks[tag]) : 0;
}

uint32_t CHeap::GetLargestFreeBlockSize() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return m_tail.prev == &m_head ? 0 : m_tail.prev->header.size;
}

uint32_t CHeap::GetBytesInUse() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return m_bytesInUse;
}

uint32_t CHeap::GetPeakBytesInUse() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return m_peakBytesInUse;
}

uint32_t CHeap::GetCapacity() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return m_capacity;
}

int CHeap::GetUsedBlockCount() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  return m_usedBlocks;
}

int CHeap::GetFreeBlockCount() const {
  std::lock_guard<CHeapLock> lock(m_lock);
  int n = 0;
  for (const FreeNode* f = m_head.next; f != &m_tail; f = f->next) ++n;
  return n;
}

bool CHeap::CheckInvariants(std::string* why) const {
  std::lock_guard<CHeapLock> lock(m_lock);
  if (!m_base) {
    if (m_head.next != &m_tail || m_tail.prev != &m_head)
      return Fail(why, "empty heap has free blocks");
    return true;
  }
  // Physical walk.
  std::unordered_set<uint32_t> freeBlocks;
  uint32_t used = 0, usedBytes = 0, tagBytes[kTagCount] = {}, tagBlocks[kTagCount] = {};
  uint32_t prevOffset = kNoBlock;
  bool prevFree = false;
  auto* h = reinterpret_cast<const CHeapBlockHeader*>(m_base);
  while (reinterpret_cast<const uint8_t*>(h) != m_end) {
    uint32_t off = OffsetOf(h);
    if (reinterpret_cast<const uint8_t*>(h) > m_end - 16)
      return Fail(why, "block at " + std::to_string(off) + " runs past the end");
    if (h->precedingOffset != prevOffset)
      return Fail(why, "preceding link wrong at " + std::to_string(off));
    if (h->size % 16 != 0 || h->size == 0)
      return Fail(why, "bad block size at " + std::to_string(off));
    if (h->tag == 0) {
      if (prevFree) return Fail(why, "two free blocks side by side at " + std::to_string(off));
      freeBlocks.insert(off);
    } else {
      if (h->tag < -1 || h->tag >= kTagCount) return Fail(why, "bad tag at " + std::to_string(off));
      ++used;
      usedBytes += h->size + 16;
      if (h->tag != -1) {
        tagBytes[h->tag] += h->size + 16;
        ++tagBlocks[h->tag];
      }
    }
    prevFree = h->tag == 0;
    prevOffset = off;
    h = NextOf(h);
  }
  auto* end = reinterpret_cast<const CHeapBlockHeader*>(m_end);
  if (end->size != 0 || end->tag != 1 || end->precedingOffset != prevOffset)
    return Fail(why, "end header damaged");
  if (used != uint32_t(m_usedBlocks)) return Fail(why, "used block count wrong");
  if (usedBytes != m_bytesInUse) return Fail(why, "bytes in use wrong");
  if (m_peakBytesInUse < m_bytesInUse) return Fail(why, "peak below bytes in use");
  for (int t = 0; t < kTagCount; ++t)
    if (tagBytes[t] != m_tagBytes[t] || tagBlocks[t] != m_tagBlocks[t])
      return Fail(why, "per-tag counts wrong for tag " + std::to_string(t));

  // Free list: every free block once, ascending, entries at each class's first block.
  const FreeNode* firstOfClass[kSizeClasses] = {};
  const FreeNode* prev = &m_head;
  uint32_t lastSize = 0;
  size_t listed = 0;
  for (const FreeNode* f = m_head.next; f != &m_tail; f = f->next) {
    if (f->prev != prev) return Fail(why, "free-list back link broken");
    if (!Contains(f)) return Fail(why, "free list holds something that is not a free block");
    const CHeapBlockHeader* b = BlockOf(f);
    if (!Contains(b) || !freeBlocks.count(OffsetOf(b)) || b->size != f->header.size)
      return Fail(why, "free list holds something that is not a free block");
    if (++listed > freeBlocks.size()) return Fail(why, "free list loops");
    if (f->header.size < lastSize) return Fail(why, "free list not sorted by size");
    lastSize = f->header.size;
    int c = SizeClassOf(f->header.size);
    if (!firstOfClass[c]) firstOfClass[c] = f;
    prev = f;
  }
  if (m_tail.prev != prev) return Fail(why, "tail back link broken");
  if (listed != freeBlocks.size()) return Fail(why, "free blocks missing from the free list");
  for (int c = 0; c < kSizeClasses; ++c) {
    const FreeNode* want = firstOfClass[c];
    if (c == kSizeClasses - 1 && !want) want = &m_tail;
    if (m_classEntry[c] != want) return Fail(why, "class entry " + std::to_string(c) + " wrong");
  }
  if (!CheckIndex(why)) return false;
  if (m_commonBlock && !m_commonBlock->CheckInvariants(why)) return false;
  return true;
}
