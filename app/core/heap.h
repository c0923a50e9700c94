#pragma once
// A best-fit heap over one block of memory: 16-byte headers before every
// payload, physical neighbours found from the headers, and one size-sorted
// free list with 20 class entry points. Optionally fronted by a small-object
// pool. Every operation runs under the heap's own recursive lock.
//
// Beside the list sits an index of the first block of every free size: exact
// buckets with a bitmap below 16 KB, a tree (linked through the blocks' own
// payloads) above. It finds the block the list walk would find, without the walk.
//
// A free block keeps its links at the end of its payload, so a block that
// gives up its front (an allocation split from it) or grows at its front (a
// freed block merged into it) keeps its links where they are.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/core/heap_common_block.h"

using MemoryTag = int;

// A recursive lock. One thread, the game's main thread once it is named,
// takes it with a plain store and load: it raises its flag and checks that no
// other thread is on the way in. Every other thread takes the inner lock with
// one atomic exchange, announces itself, and makes each running thread of the
// process pass a full memory barrier before it reads the main thread's flag,
// so of the two one always sees the other. Where that barrier cannot be had,
// and under the thread sanitizer (which cannot see it), every thread takes
// the inner lock.
class CHeapLock {
 public:
  void lock() {
    const void* me = &t_owner;
    if (me == s_mainThread.load(std::memory_order_relaxed)) {
      // The main thread's own depth: it alone writes it, and reads it only
      // for itself, so holding the lock already needs no owner check.
      if (m_mainDepth != 0) {
        ++m_mainDepth;
        return;
      }
      m_mainIn.store(true, std::memory_order_relaxed);
      // Keeps the compiler from swapping the two; the others' barrier does
      // the rest.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (!m_othersIn.load(std::memory_order_acquire)) {
        m_heldByMain = true;
      } else {
        m_mainIn.store(false, std::memory_order_relaxed);
        TakeInner();
      }
      m_mainDepth = 1;
      return;
    }
    if (m_owner.load(std::memory_order_relaxed) == me) {
      ++m_depth;
      return;
    }
    TakeInner();
    if (s_mainPathOn.load(std::memory_order_relaxed)) WaitForMain();
    m_owner.store(me, std::memory_order_relaxed);
    m_depth = 1;
  }
  void unlock() {
    // Only the holder unlocks, so a main-thread depth means the main thread.
    if (m_mainDepth != 0) {
      if (--m_mainDepth != 0) return;
      if (m_heldByMain) {
        m_heldByMain = false;
        m_mainIn.store(false, std::memory_order_release);
        return;
      }
    } else {
      if (--m_depth != 0) return;
      m_owner.store(nullptr, std::memory_order_relaxed);
    }
    m_othersIn.store(false, std::memory_order_release);
    m_taken.store(false, std::memory_order_release);
  }

  // The main thread's quickest way in, for a holder that calls nothing
  // before UnlockMain: false (nothing taken) on any other thread, when the
  // main thread holds the lock already or another thread is in.
  [[gnu::always_inline]] bool TryLockMain() {
    if (&t_owner != s_mainThread.load(std::memory_order_relaxed) || m_mainDepth != 0) return false;
    m_mainIn.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!m_othersIn.load(std::memory_order_acquire)) return true;
    m_mainIn.store(false, std::memory_order_relaxed);
    return false;
  }
  [[gnu::always_inline]] void UnlockMain() { m_mainIn.store(false, std::memory_order_release); }

  // Names the calling thread as the one that takes every heap lock without a
  // locked instruction. Call it before other threads use the heaps, and again
  // only from the same thread; false when the barrier is not available.
  static bool UseMainThreadPath();

 private:
  void TakeInner() {
    if (m_taken.exchange(true, std::memory_order_acquire)) Contend();
  }
  void Contend();      // spins, then yields, until the inner lock is taken
  void WaitForMain();  // announces this thread, then waits for the main thread to leave
  static inline thread_local char t_owner;  // its address names the thread
  static inline std::atomic<const void*> s_mainThread{nullptr};
  static inline std::atomic<bool> s_mainPathOn{false};
  std::atomic<bool> m_taken{false};
  std::atomic<bool> m_othersIn{false};
  std::atomic<bool> m_mainIn{false};
  bool m_heldByMain = false;  // read and written by the holder only
  int m_mainDepth = 0;        // written by the main thread while it holds the lock
  std::atomic<const void*> m_owner{nullptr};
  int m_depth = 0;
};

struct CHeapBlockHeader {
  uint32_t size;             // payload bytes, a multiple of 16
  int16_t tag;               // 0 free, -1 used and uncounted, else the memory tag
  int16_t relocation;        // -1 when allocated; carried over by Relocate
  uint32_t reserved;         // always 0
  uint32_t precedingOffset;  // preceding header, as an offset from the heap base
};
static_assert(sizeof(CHeapBlockHeader) == 16, "block header is 16 bytes");

class CHeap {
  enum class FreeError { None, Ignored, NotABlock, AlreadyFree };
  static void LogBadFree(void* p, FreeError error);

 public:
  static constexpr int kSizeClasses = 20;
  static constexpr int kTagCount = 64;
  static constexpr uint32_t kNoBlock = 0xffffffffu;
  static constexpr uint32_t kLargestRequest = 0x7fff0000u;
  // Smallest memory block Initialise accepts (headers plus the tag tables).
  static constexpr size_t kMinimumSize = 1024;

  CHeap();
  CHeap(const CHeap&) = delete;
  CHeap& operator=(const CHeap&) = delete;

  // Lays the heap over `memory`, which stays the caller's; false (heap left
  // empty) when it is too small or too large for 32-bit offsets.
  bool Initialise(void* memory, size_t size);
  bool IsInitialised() const { return m_base != nullptr; }
  // Destroys the pool and empties the heap; returns the memory Initialise took.
  void* Destroy();
  bool IsDestroyed() const { return m_destroyed; }

  // Not zero-filled. Tag -1 leaves the block out of the per-tag counts; other
  // tags must be 1..63.
  [[gnu::always_inline]] void* Allocate(size_t size, MemoryTag tag) {
    if (void* p = AllocateFromPool(size, tag)) return p;
    return AllocateSlow(size, tag);
  }
  // Inline and calling nothing: a slot of a pool page the main thread finds
  // ready; null sends the caller the long way, which tries the pool first.
  [[gnu::always_inline]] void* AllocateFromPool(size_t size, MemoryTag tag) {
    if (size == 0 || int64_t(size) > m_commonBlockLimit.load(std::memory_order_relaxed) ||
        tag == 0 || uint32_t(tag + 1) > uint32_t(kTagCount) || !m_lock.TryLockMain())
      return nullptr;
    void* p = m_commonBlock ? m_commonBlock->AllocateFast(uint32_t(size)) : nullptr;
    m_lock.UnlockMain();
    return p;
  }
  [[gnu::always_inline]] void Free(void* p) {
    if (!FreeToPool(p)) FreeSlow(p);
  }
  // Allocate and Free without the quick pool attempt (for a caller that
  // made it already).
  void* AllocateSlow(size_t size, MemoryTag tag);
  void FreeSlow(void* p);
  // The same, taking the main thread's quick lock once when it can: a block
  // of the list for a request above the pool's sizes, and a free of
  // anything (the same block is chosen and freed as the long way would).
  void* AllocateSlowOnMain(size_t size, MemoryTag tag);
  void FreeSlowOnMain(void* p);
  // Allocate, zero-filled, as the heap set asks the main heap: the pool's
  // slot inline, else AllocateSlowOnMain's block, then the fill as a tail
  // call (the requested bytes).
  [[gnu::always_inline]] void* AllocateZeroedOnMain(size_t size, MemoryTag tag) {
    if (uint32_t(tag - 1) >= uint32_t(kTagCount - 1)) return AllocateZeroedSlow(size, tag);
    if (int64_t(size) > m_commonBlockLimit.load(std::memory_order_relaxed))
      return AllocateZeroedAboveThePool(size, tag);
    return AllocateZeroedFromPool(size, tag);
  }
  // Inline and calling nothing: true when the main thread gave a pool slot
  // back the quick way; false changes nothing.
  [[gnu::always_inline]] bool FreeToPool(void* p) {
    if (!m_lock.TryLockMain()) return false;
    bool freed = m_commonBlock && !m_destroyed && m_commonBlock->FreeFast(p);
    m_lock.UnlockMain();
    return freed;
  }
  // Moves the block into a snugger free block when one exists; returns the
  // new address or `p` when it stays.
  void* Relocate(void* p);

  // The pool takes its memory from this heap under `tag`; requests of up to
  // its largest size try it first.
  bool CreateCommonBlock(const char* name, const CHeapCommonBlockParams& params, MemoryTag tag);
  void DestroyCommonBlock();
  CHeapCommonBlock* GetCommonBlock() const { return m_commonBlock; }
  int GetCommonBlockLimit() const { return m_commonBlockLimit.load(std::memory_order_relaxed); }

  // The main heap asks the game to free memory before it gives up.
  void SetRunsOutOfMemorySteps(bool on) { m_outOfMemorySteps = on; }

  // [base, end header): what MemFree uses to pick the heap.
  bool Contains(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return m_base && b >= m_base && b < m_end;
  }
  uint8_t* GetBase() const { return m_base; }
  size_t GetMemorySize() const { return m_base ? size_t(m_end - m_base) + 16 : 0; }

  uint32_t GetTagUsage(MemoryTag tag) const;
  int GetTagBlockCount(MemoryTag tag) const;
  uint32_t GetLargestFreeBlockSize() const;
  uint32_t GetBytesInUse() const;
  uint32_t GetPeakBytesInUse() const;
  uint32_t GetCapacity() const;
  int GetUsedBlockCount() const;
  int GetFreeBlockCount() const;

  // Walks every block and the free list: headers chain both ways, no two
  // free neighbours, free list sorted ascending with correct class entries,
  // byte and block counts consistent, pool consistent. Fills `why`.
  bool CheckInvariants(std::string* why = nullptr) const;

  static int SizeClassOf(uint32_t size);
  static const CHeapBlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<const CHeapBlockHeader*>(static_cast<const uint8_t*>(p) - 16);
  }
  CHeapLock& GetLock() const { return m_lock; }

 private:
  // A free block's links: the last 32 bytes of the block, a copy of its size
  // where a header's size would be, then the two list links. For a 16-byte
  // payload they are the block's header and payload themselves.
  struct FreeNode {
    CHeapBlockHeader header;  // only `size` is kept
    FreeNode* next;
    FreeNode* prev;
  };
  static_assert(sizeof(FreeNode) == 32, "links fit the smallest payload");
  static FreeNode* NodeOf(CHeapBlockHeader* h) {
    return reinterpret_cast<FreeNode*>(reinterpret_cast<uint8_t*>(h) + h->size - 16);
  }
  static CHeapBlockHeader* BlockOf(FreeNode* n) {
    return reinterpret_cast<CHeapBlockHeader*>(reinterpret_cast<uint8_t*>(n) + 16 - n->header.size);
  }
  static const CHeapBlockHeader* BlockOf(const FreeNode* n) {
    return reinterpret_cast<const CHeapBlockHeader*>(reinterpret_cast<const uint8_t*>(n) + 16 -
                                                     n->header.size);
  }

  // Size index beside the free list.
  static constexpr uint32_t kBucketLimit = 16384;  // sizes below have exact buckets
  static constexpr int kBucketCount = kBucketLimit / 16;
  static constexpr int kBucketWords = kBucketCount / 64;
  struct TreeLinks {
    FreeNode* left;
    FreeNode* right;
    FreeNode* parent;
  };
  // Just before the node: tree sizes leave plenty of payload there.
  static TreeLinks& Links(FreeNode* n) { return reinterpret_cast<TreeLinks*>(n)[-1]; }
  static const TreeLinks& Links(const FreeNode* n) {
    return reinterpret_cast<const TreeLinks*>(n)[-1];
  }
  void IndexAddHead(FreeNode* block, FreeNode* oldHead);
  void IndexRemove(FreeNode* block);
  void TreeInsert(FreeNode* n);
  void TreeErase(FreeNode* n);
  void TreeReplace(FreeNode* old, FreeNode* n);
  void TreeRotateUp(FreeNode* x);
  FreeNode* TreeLowerBound(uint32_t size) const;
  bool CheckIndex(std::string* why) const;

  void ResetFreeList();
  void* TryAllocate(uint32_t size, uint32_t rounded, MemoryTag tag);
  void* TakeBlock(uint32_t rounded, MemoryTag tag);  // from the list, null when none fits
  void* RunOutOfMemorySteps(uint32_t size, uint32_t rounded, MemoryTag tag);
  FreeNode* Find(uint32_t size) const;
  void Insert(FreeNode* block);
  void Remove(FreeNode* block);
  void Split(CHeapBlockHeader* h, uint32_t rounded, MemoryTag tag);  // h is off the list
  void Count(CHeapBlockHeader* h, MemoryTag tag);
  // A free block whose size changes keeps its place in the list when it is
  // the only one of its size, its neighbours' sizes still lie either side
  // of the new size and its class stays: then `n` (the block's node where
  // its end now is, the same one or another) takes its links and index
  // entry without a search.
  bool CanResizeInPlace(const FreeNode* block, uint32_t newSize) const;
  void ResizeInPlace(FreeNode* block, FreeNode* n, uint32_t newSize);
  // The bucket entry of the only block of one size moves to another size.
  void MoveBucket(uint32_t oldSize, uint32_t newSize, FreeNode* n);
  void FreeBlock(CHeapBlockHeader* h);
  // A block of the list (the caller has ruled out the pool).
  FreeError FreeLocked(void* p);
  // FreeLocked's usual outcomes (the leanest only with kAllCases off): done,
  // or nothing changed and `p` a valid used block's payload, or unchecked.
  // BetweenUsed (kAllCases off): valid, and neither neighbour is free.
  enum class QuickFree { Done, Valid, BetweenUsed, Unchecked };
  void InsertBetweenUsed(CHeapBlockHeader* h, uint32_t size);
  template <bool kAllCases>
  QuickFree FreeQuick(void* p);
  // Under the main thread's quick hold, which they let go: FreeBlock, and a
  // pool slot's free.
  void FreeValidHeldOnMain(void* p);
  void FreeBetweenUsedHeldOnMain(void* p);
  void FreeSlotHeldOnMain(void* p);
  // Under the main thread's quick hold: the usual outcomes of a list
  // allocation above the pool's sizes; null has changed nothing.
  template <bool kWholeBlocks>
  void* TakeHeldOnMain(size_t size, MemoryTag tag);
  // For a tag of 1..63.
  void* AllocateZeroedAboveThePool(size_t size, MemoryTag tag);
  void* AllocateZeroedFromPool(size_t size, MemoryTag tag);
  void* AllocateZeroedHeld(size_t size, MemoryTag tag);  // under the quick hold, which it lets go
  // FreeSlowOnMain's choices under the quick hold, which they let go.
  void FreeHeldOnMain(void* p);
  void* AllocateZeroedSlow(size_t size, MemoryTag tag);
  const CHeapBlockHeader* ValidBlock(const void* p) const;
  CHeapBlockHeader* NextOf(const CHeapBlockHeader* h) const {
    return reinterpret_cast<CHeapBlockHeader*>(reinterpret_cast<uintptr_t>(h) + 16 + h->size);
  }
  CHeapBlockHeader* PrecedingOf(const CHeapBlockHeader* h) const {
    return h->precedingOffset == kNoBlock
               ? nullptr
               : reinterpret_cast<CHeapBlockHeader*>(m_base + h->precedingOffset);
  }
  uint32_t OffsetOf(const void* h) const {
    return uint32_t(static_cast<const uint8_t*>(h) - m_base);
  }
  static void* PoolAllocate(void* context, size_t size);
  static void PoolRelease(void* context, void* p);

  // Read without the lock by the inline path; set only with the pool.
  std::atomic<int> m_commonBlockLimit{-1};
  uint8_t* m_base = nullptr;
  uint8_t* m_end = nullptr;  // the end header
  FreeNode m_head;
  FreeNode m_tail;
  FreeNode* m_classEntry[kSizeClasses];
  CHeapCommonBlock* m_commonBlock = nullptr;
  // The pool's page area, for one test on a free; 0 and 0 with no pool.
  uintptr_t m_poolPages = 0;
  uintptr_t m_poolArea = 0;
  bool m_destroyed = false;
  uint32_t m_bytesInUse = 0;
  uint32_t m_capacity = 0;
  bool m_relocationSnug = true;
  uint32_t m_peakBytesInUse = 0;
  mutable CHeapLock m_lock;
  uint32_t* m_tagBytes = nullptr;
  int m_usedBlocks = 0;
  uint32_t* m_tagBlocks = nullptr;

  bool m_outOfMemorySteps = false;
  void* m_memory = nullptr;  // as given to Initialise
  MemoryTag m_poolTag = -1;  // tag the pool's own memory is counted under

  FreeNode* m_bucketHead[kBucketCount];
  uint64_t m_bucketBits[kBucketWords];
  uint32_t m_bucketSummary = 0;  // bit w: m_bucketBits[w] != 0
  FreeNode* m_treeRoot = nullptr;
  FreeNode* m_treeFirst = nullptr;  // the tree's smallest size
};
