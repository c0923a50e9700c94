// Heap algorithm tests run over heaps the test reserves itself, so they hold in
// the system-allocator build too; the program-wide heaps are checked where they
// exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/core/heap.h"
#include "app/core/allocation_count.h"
#include "app/core/heap_common_block.h"
#include "app/core/memory_heap.h"
#include "platform/jobs.h"
#include "platform/jobs_control.h"
#include "platform/log.h"
#include "tests/support/log_lines.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

#ifndef GAME_SYSTEM_ALLOCATOR
// With the macro unset or 0 the tests of the program's own reserved heaps are compiled at the end.
// A non-zero value compiles the system-allocator test in their place.
#define GAME_SYSTEM_ALLOCATOR 0
#endif

namespace {

// Two 256-byte per-tag tables, each with its header.
constexpr uint32_t kTableBytes = 2 * (256 + 16);

// Empties the stack through the public pop, so pushes that were refused on a full stack are used
// up too. The loop ends because those refused pushes are counted and each extra pop consumes one
// before the depth starts to fall.
void ResetTagStack() {
  while (GetMemoryTagStackDepth() > 0) PopMemoryTag();
}

// Gives each test an empty tag stack, a clear log and no services, so that an allocation failure
// cannot reach game code left over from another test. The tag stack is emptied before and after,
// because a test that stops at an ASSERT may leave tags pushed.
class HeapTest : public ::testing::Test {
 protected:
  // Base-class members are built before those of a derived fixture, so the services
  // OutOfMemoryTest installs come after these and are gone again before these are destroyed.
  ScopedService<WorldService> noWorld_;
  ScopedService<ShellService> noShell_;
  ScopedService<StoryService> noStory_;
  void SetUp() override {
    // The heaps, the tag stack and the heap lock treat the main thread differently, so the thread
    // running the test must be recorded before the test allocates.
    RecordMainThreadId();
    ResetTagStack();
    // Muted lines are still kept: the tests search them with LogMentions and count them with
    // LogLineCount. Clearing afterwards makes a match belong to this test.
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override {
    ResetTagStack();
    plat::SetLogMuted(false);
  }
};

// A heap over memory the test reserves.
struct OwnedHeap {
  // std::aligned_alloc expects a size that is a multiple of the alignment, so callers pass whole
  // multiples of 16. The heap member is already default-constructed when the body runs, which is
  // what lets the body initialise it.
  explicit OwnedHeap(size_t size) : memory(static_cast<uint8_t*>(std::aligned_alloc(16, size))) {
    EXPECT_TRUE(heap.Initialise(memory, size));
  }
  // The heap keeps its headers and tables inside this memory, so it has to be shut down before the
  // memory is given back.
  ~OwnedHeap() {
    heap.Destroy();
    std::free(memory);
  }
  uint8_t* memory;
  CHeap heap;
};

// Passes the checker's own explanation to the test output, so a failure names the broken rule
// rather than just reporting false.
void ExpectSound(const CHeap& heap) {
  std::string why;
  EXPECT_TRUE(heap.CheckInvariants(&why)) << why;
}

// The first two values are the page size and the bytes of page area, and the fourth is the largest
// slot. Here 128 KiB in 4096-byte pages makes 32 pages, and slots in steps of 8 up to 288 make 36
// classes.
const CHeapCommonBlockParams kMainPool{4096, 128 << 10, 8, 288, 8};
// Steps of 4 up to 80 bytes give 20 classes, and 81920 bytes in 1024-byte pages give 80 pages. The
// finer step is why a 1-byte request takes a 4-byte slot here but 8 bytes in the main pool.
const CHeapCommonBlockParams kActionTreePool{1024, 81920, 4, 80, 4};

// Shrinks the two large heaps to 1 MiB and 4 MiB so that tests can fill them quickly. The fields
// not set here, such as the reserve function, keep the layout's defaults.
MemoryHeapLayout SmallLayout() {
  MemoryHeapLayout layout;
  layout.mainHeapSize = 1 << 20;
  layout.simpleHeapSize = 4 << 20;
  layout.mainPool = kMainPool;
  layout.simplePool = {4096, 128 << 10, 8, 256, 8};
  return layout;
}

// The result of Initialise is stored instead of asserted, since gtest's ASSERT macros cannot be
// used in a constructor and the start-up tests expect it to be false.
struct OwnedHeaps {
  explicit OwnedHeaps(const MemoryHeapLayout& layout = SmallLayout()) {
    ok = heaps.Initialise(layout);
  }
  ~OwnedHeaps() { heaps.Shutdown(); }
  CMemoryHeaps heaps;
  bool ok = false;
};

bool AllZero(const void* p, size_t n) {
  auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(HeapTest, HeadersAndPageHeadersAreSixteenBytes) {
  EXPECT_EQ(sizeof(CHeapBlockHeader), 16u);
  OwnedHeap h(64 << 10);
  // A new heap already holds two used blocks, the per-tag tables. For 64 KiB the capacity is 65536
  // - 16 = 65520 bytes; taking off 544 for the tables and 16 for the free block's own header
  // leaves 64960 bytes to hand out.
  EXPECT_EQ(h.heap.GetBytesInUse(), kTableBytes);
  EXPECT_EQ(h.heap.GetCapacity(), (64u << 10) - 16);
  EXPECT_EQ(h.heap.GetLargestFreeBlockSize(), (64u << 10) - 32 - kTableBytes);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), 2);
  ExpectSound(h.heap);
}

// Class 0 holds everything under 32 bytes, and from there class n starts at 2^(n+4): 64 is class 2
// and 1024 is class 6. Class 19 starts at 2^23 and is the last, so it takes all larger sizes. Each
// boundary is tried on both sides.
TEST_F(HeapTest, SizeClassesDoubleFromThirtyTwo) {
  struct Case {
    uint32_t size;
    int cls;
  } cases[] = {{0, 0},         {16, 0},         {31, 0},
               {32, 1},        {63, 1},         {64, 2},
               {1023, 5},      {1024, 6},       {(1u << 23) - 1, 18},
               {1u << 23, 19}, {0x7fffffff, 19}};
  for (const Case& c : cases) EXPECT_EQ(CHeap::SizeClassOf(c.size), c.cls) << c.size;
}

TEST_F(HeapTest, RefusesTooSmallMemory) {
  // 512 bytes cannot even hold the 544 bytes of tables. The buffer is aligned so that only its
  // size can be the cause of the refusal, and the heap must then stay uninitialised and answer
  // allocations with null.
  alignas(16) uint8_t buffer[512];
  CHeap heap;
  EXPECT_FALSE(heap.Initialise(buffer, sizeof buffer));
  EXPECT_FALSE(heap.IsInitialised());
  EXPECT_EQ(heap.Allocate(16, 1), nullptr);
  EXPECT_TRUE(LogMentions("too small"));
}

// ---------------------------------------------------------------------------
// Allocation sizes

TEST_F(HeapTest, ZeroBytesReturnNull) {
  // Zero bytes give null at each level: one heap, the heap set for a main-heap and a simple-heap
  // tag, and the program-wide call.
  OwnedHeap h(64 << 10);
  EXPECT_EQ(h.heap.Allocate(0, 5), nullptr);
  OwnedHeaps set;
  EXPECT_EQ(set.heaps.Allocate(0, 8), nullptr);
  EXPECT_EQ(set.heaps.Allocate(0, 1), nullptr);
  EXPECT_EQ(MemAllocate(0), nullptr);
}

// Pool requests round up to the slot step, so 9 becomes 16 and 100 becomes 104. Past the largest
// slot the free list serves them and rounds to 16, so 289 becomes 304, 1000 becomes 1008 and 81
// becomes 96. Both pools are tried exactly at their limit and one byte above it.
TEST_F(HeapTest, PoolClassesAndFreeListSizes) {
  struct Case {
    const CHeapCommonBlockParams* pool;
    uint32_t request;
    uint32_t slot;       // 0: served from the free list
    uint32_t blockSize;  // payload size of a free-list block
  } cases[] = {
      {&kMainPool, 1, 8, 0},         {&kMainPool, 8, 8, 0},         {&kMainPool, 9, 16, 0},
      {&kMainPool, 100, 104, 0},     {&kMainPool, 288, 288, 0},     {&kMainPool, 289, 0, 304},
      {&kMainPool, 1000, 0, 1008},   {&kActionTreePool, 1, 4, 0},   {&kActionTreePool, 5, 8, 0},
      {&kActionTreePool, 80, 80, 0}, {&kActionTreePool, 81, 0, 96},
  };
  for (const Case& c : cases) {
    // A fresh heap for each case keeps the slots and blocks of one request from influencing where
    // the next one lands.
    OwnedHeap h(1 << 20);
    ASSERT_TRUE(h.heap.CreateCommonBlock("TestPool", *c.pool, 8));
    void* p = h.heap.Allocate(c.request, 8);
    ASSERT_NE(p, nullptr) << c.request;
    CHeapCommonBlock* pool = h.heap.GetCommonBlock();
    // Slots are packed into pages and have no heap header, so their size is asked of the pool.
    // HeaderOf is valid for free-list blocks only.
    if (c.slot) {
      EXPECT_TRUE(pool->Contains(p)) << c.request;
      EXPECT_EQ(pool->SlotSizeOf(p), c.slot) << c.request;
    } else {
      EXPECT_FALSE(pool->Contains(p)) << c.request;
      EXPECT_EQ(CHeap::HeaderOf(p)->size, c.blockSize) << c.request;
      EXPECT_EQ(CHeap::HeaderOf(p)->tag, 8);
      EXPECT_EQ(CHeap::HeaderOf(p)->relocation, -1);
    }
    ExpectSound(h.heap);
    h.heap.Free(p);
    ExpectSound(h.heap);
  }
}

// The same limit as in the single-heap test, now reached through the heap set: tag 8 leads to the
// main heap, whose pool serves 1 byte from an 8-byte slot, while 289 bytes go past the pool but
// stay in that heap.
TEST_F(HeapTest, OneByteUnderTagEightComesFromTheMainPool) {
  OwnedHeaps set;
  ASSERT_TRUE(set.ok);
  void* p = set.heaps.Allocate(1, 8);
  CHeapCommonBlock* pool = set.heaps.GetMainHeap().GetCommonBlock();
  ASSERT_NE(pool, nullptr);
  EXPECT_STREQ(pool->GetName(), "MainHeapCommonBlock");
  EXPECT_EQ(pool->SlotSizeOf(p), 8u);
  void* q = set.heaps.Allocate(289, 8);
  EXPECT_FALSE(pool->Contains(q));
  EXPECT_TRUE(set.heaps.GetMainHeap().Contains(q));
  EXPECT_EQ(CHeap::HeaderOf(q)->size, 304u);
  set.heaps.Free(p);
  set.heaps.Free(q);
}

// Tag 0 marks free blocks, so it cannot be used to allocate, and the tables end at tag 63. Tag -1
// is the exception: it is accepted and stored in the header, although no usage is counted for it.
TEST_F(HeapTest, RefusesTagsOutsideTheTables) {
  OwnedHeap h(64 << 10);
  for (MemoryTag tag : {0, -2, 64, 1000}) {
    plat::ClearLog();
    EXPECT_EQ(h.heap.Allocate(64, tag), nullptr) << tag;
    EXPECT_TRUE(LogMentions("memory tag")) << tag;
  }
  void* p = h.heap.Allocate(64, -1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CHeap::HeaderOf(p)->tag, -1);
  h.heap.Free(p);
  ExpectSound(h.heap);
}

// ---------------------------------------------------------------------------
// Split and merge

TEST_F(HeapTest, SplitsOnlyWhenAHeaderAndThirtyTwoBytesRemain) {
  struct Case {
    uint32_t spare;
    bool split;
  } cases[] = {{0, false}, {16, false}, {32, false}, {48, true}, {64, true}};
  for (const Case& c : cases) {
    OwnedHeap h(64 << 10);
    auto* a = static_cast<uint8_t*>(h.heap.Allocate(512, 5));
    // Without a used block after it, the freed 512 bytes would merge with the heap's free rest,
    // and there would be no hole of known size to split.
    void* guard = h.heap.Allocate(64, 5);
    ASSERT_NE(guard, nullptr);
    h.heap.Free(a);
    auto* p = static_cast<uint8_t*>(h.heap.Allocate(512 - c.spare, 5));
    EXPECT_EQ(p, a) << c.spare;
    if (c.split) {
      EXPECT_EQ(CHeap::HeaderOf(p)->size, 512 - c.spare);
      // The next header starts where the payload ends, and HeaderOf expects a payload address, so
      // 16 more bytes are added. For a spare of 48 the remainder's header is at p + 464 and its
      // payload at p + 480.
      const CHeapBlockHeader* rest = CHeap::HeaderOf(p + 512 - c.spare + 16);
      EXPECT_EQ(rest->tag, 0);
      EXPECT_EQ(rest->size, c.spare - 16);
    } else {
      EXPECT_EQ(CHeap::HeaderOf(p)->size, 512u) << c.spare;
    }
    ExpectSound(h.heap);
  }
}

// Merging gains the header of each block swallowed: A and B together make 96 + 16 + 160 = 272
// bytes, all three make 512. The orders cover merging forwards, backwards and on both sides at
// once. Freeing only A and C leaves B between them, so there are three free blocks with the heap's
// rest.
TEST_F(HeapTest, FreedNeighboursMergeIntoOneBlock) {
  struct Case {
    std::vector<int> order;  // 0 = A, 1 = B, 2 = C
    int freeBlocks;          // afterwards, the heap's tail remainder included
    uint32_t spanSize;       // size of the merged block starting at A
  } cases[] = {
      {{0, 1}, 2, 96 + 160 + 16},          {{1, 0}, 2, 96 + 160 + 16},
      {{0, 2, 1}, 2, 96 + 160 + 224 + 32}, {{2, 0, 1}, 2, 96 + 160 + 224 + 32},
      {{1, 0, 2}, 2, 96 + 160 + 224 + 32}, {{0, 2}, 3, 96},
  };
  for (const Case& c : cases) {
    OwnedHeap h(64 << 10);
    void* blocks[3] = {h.heap.Allocate(96, 3), h.heap.Allocate(160, 3), h.heap.Allocate(224, 3)};
    // Separates C from the heap's free rest, which would otherwise join the merged block and spoil
    // both the sizes and the block counts.
    void* guard = h.heap.Allocate(64, 3);
    ASSERT_NE(guard, nullptr);
    for (int i : c.order) h.heap.Free(blocks[i]);
    ExpectSound(h.heap);
    EXPECT_EQ(h.heap.GetFreeBlockCount(), c.freeBlocks);
    // The header of the first block survives each merge, so the span is read at A whichever block
    // was freed last.
    const CHeapBlockHeader* a = CHeap::HeaderOf(blocks[0]);
    EXPECT_EQ(a->tag, 0);
    EXPECT_EQ(a->size, c.spanSize);
    // The merged block is handed out whole for its exact size.
    EXPECT_EQ(h.heap.Allocate(c.spanSize, 3), blocks[0]);
    ExpectSound(h.heap);
  }
}

// Blocks of equal size are reused last in, first out. The frees go 0, 2, 1, neither rising nor
// falling in address, so the expected answer 1, 2, 0 cannot come from an address-ordered search.
TEST_F(HeapTest, MostRecentlyFreedOfEqualSizeComesFirst) {
  OwnedHeap h(64 << 10);
  void* p[3];
  for (auto& q : p) {
    q = h.heap.Allocate(64, 3);
    ASSERT_NE(h.heap.Allocate(16, 3), nullptr);  // keeps them apart
  }
  h.heap.Free(p[0]);
  h.heap.Free(p[2]);
  h.heap.Free(p[1]);
  EXPECT_EQ(h.heap.Allocate(64, 3), p[1]);
  EXPECT_EQ(h.heap.Allocate(64, 3), p[2]);
  EXPECT_EQ(h.heap.Allocate(64, 3), p[0]);
  ExpectSound(h.heap);
}

// The hole sizes are shuffled so that neither the lowest address nor the latest free gives the
// right answers by chance.
TEST_F(HeapTest, BestFitTakesTheSmallestBlockThatFits) {
  OwnedHeap h(256 << 10);
  uint32_t sizes[] = {1024, 256, 4096, 512, 2048};
  void* p[5];
  for (int i = 0; i < 5; ++i) {
    p[i] = h.heap.Allocate(sizes[i], 3);
    ASSERT_NE(h.heap.Allocate(16, 3), nullptr);
  }
  for (void* q : p) h.heap.Free(q);
  // 300 rounds up to 304 and the 512 hole is the smallest that fits. The 208 bytes left over are
  // split off as a free block of 192.
  EXPECT_EQ(h.heap.Allocate(300, 3), p[3]);
  EXPECT_EQ(h.heap.Allocate(1000, 3), p[0]);
  EXPECT_EQ(h.heap.Allocate(2048, 3), p[4]);
  // 200 rounds up to 208, which is just too much for the 192 bytes split off the 512 hole earlier,
  // so the 256 hole is the best fit.
  EXPECT_EQ(h.heap.Allocate(200, 3), p[1]);
  ExpectSound(h.heap);
}

// ---------------------------------------------------------------------------
// Frees that are refused

TEST_F(HeapTest, BadFreesAreLoggedAndIgnored) {
  OwnedHeap h(64 << 10);
  auto* a = static_cast<uint8_t*>(h.heap.Allocate(128, 3));
  ASSERT_NE(h.heap.Allocate(64, 3), nullptr);
  std::memset(a, 0, 128);  // zeroed payload must not pass for a header
  // Read after both allocations, so at the end exactly one block of 128 + 16 = 144 bytes may be
  // missing, however many frees were tried.
  uint32_t used = h.heap.GetBytesInUse();
  h.heap.Free(a + 16);  // inside the block
  EXPECT_TRUE(LogMentions("not a block"));
  h.heap.Free(a);
  plat::ClearLog();
  h.heap.Free(a);
  EXPECT_TRUE(LogMentions("already free"));
  int stackObject = 0;
  plat::ClearLog();
  h.heap.Free(&stackObject);  // outside the heap: silently ignored
  h.heap.Free(nullptr);
  // Pointers outside the heap and null must pass without a log line, since the caller may be
  // offering a pointer that belongs elsewhere. Only a bad pointer inside the heap is reported.
  EXPECT_EQ(plat::LogLineCount(), 0u);
  EXPECT_EQ(h.heap.GetBytesInUse(), used - 144);
  ExpectSound(h.heap);
}

// The main thread's quick free refuses and logs exactly what the long way does.
TEST_F(HeapTest, MainThreadFreesRefuseWhatTheLongWayRefuses) {
  OwnedHeap h(64 << 10);
  // The three blocks lie next to each other, which the steps below depend on: c's header points
  // back to b, and a and b merge once both are free. The 32-byte block after them keeps the heap's
  // free rest away.
  auto* a = static_cast<uint8_t*>(h.heap.AllocateSlowOnMain(128, 3));
  auto* b = static_cast<uint8_t*>(h.heap.AllocateSlowOnMain(64, 3));
  auto* c = static_cast<uint8_t*>(h.heap.AllocateSlowOnMain(64, 3));
  ASSERT_TRUE(a && b && c);
  ASSERT_NE(h.heap.AllocateSlowOnMain(32, 3), nullptr);
  std::memset(a, 0, 128);
  uint32_t used = h.heap.GetBytesInUse();
  plat::ClearLog();
  h.heap.FreeSlowOnMain(a + 16);
  EXPECT_TRUE(LogMentions("not a block"));
  // A damaged header, then a neighbour that no longer points back.
  auto* header = const_cast<CHeapBlockHeader*>(CHeap::HeaderOf(b));
  // A used header is accepted only with this field at zero. The damage is undone after the check,
  // because the same block has to be freed properly further down.
  header->reserved = 1;
  plat::ClearLog();
  h.heap.FreeSlowOnMain(b);
  EXPECT_TRUE(LogMentions("not a block"));
  header->reserved = 0;
  // Each header records where the block before it starts. Moving c's record by 16 makes b's
  // neighbour disagree about b, and the free is refused although b's own header is intact.
  auto* after = const_cast<CHeapBlockHeader*>(CHeap::HeaderOf(c));
  uint32_t back = after->precedingOffset;
  after->precedingOffset += 16;
  plat::ClearLog();
  h.heap.FreeSlowOnMain(b);
  EXPECT_TRUE(LogMentions("not a block"));
  after->precedingOffset = back;
  // None of the refused frees may have changed the accounting, and with the damage undone the heap
  // must be sound again before the valid frees begin.
  EXPECT_EQ(h.heap.GetBytesInUse(), used);
  ExpectSound(h.heap);
  // Between used blocks, then beside a free one, then twice.
  h.heap.FreeSlowOnMain(b);
  ExpectSound(h.heap);
  h.heap.FreeSlowOnMain(a);
  ExpectSound(h.heap);
  plat::ClearLog();
  // After the merge a's header describes one free block covering a and b, so a second free of a is
  // recognised as such rather than as a stray pointer.
  h.heap.FreeSlowOnMain(a);
  EXPECT_TRUE(LogMentions("already free"));
  int stackObject = 0;
  plat::ClearLog();
  h.heap.FreeSlowOnMain(&stackObject);
  h.heap.FreeSlowOnMain(nullptr);
  EXPECT_EQ(plat::LogLineCount(), 0u);
  // Just a (128 + 16) and b (64 + 16) have gone; c and the last block are still in use.
  EXPECT_EQ(h.heap.GetBytesInUse(), used - 144 - 80);
  ExpectSound(h.heap);
}

// Two neighbours freed in either order merge into one block whose header is
// the first one's: freeing that again finds a free block ("already free"),
// the second one's header left inside it is "not a block". Small blocks
// whose header the merged block's links may overlap included; the heap is
// left as it was.
TEST_F(HeapTest, FreesAfterAMergeAreRefused) {
  // With 16-byte blocks the second header ends up only 16 bytes into the merged payload, close to
  // where a free block keeps its links; with 20000 it is far away. The stale header has to be
  // rejected at either distance.
  for (uint32_t size : {16u, 32u, 1024u, 20000u}) {
    for (bool intoPreceding : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << size << (intoPreceding ? " into preceding" : " into following"));
      OwnedHeap h(256 << 10);
      void* a = h.heap.Allocate(size, 3);
      void* b = h.heap.Allocate(size, 3);
      ASSERT_NE(h.heap.Allocate(64, 3), nullptr);
      // Freeing a first makes b's free join the block before it; freeing b first makes a's free
      // swallow the block after it. Both must leave a's header as the valid one.
      h.heap.Free(intoPreceding ? a : b);
      h.heap.Free(intoPreceding ? b : a);
      ExpectSound(h.heap);
      uint32_t used = h.heap.GetBytesInUse();
      int freeBlocks = h.heap.GetFreeBlockCount();
      plat::ClearLog();
      h.heap.FreeSlowOnMain(b);
      EXPECT_TRUE(LogMentions("not a block"));
      plat::ClearLog();
      h.heap.FreeSlowOnMain(a);
      EXPECT_TRUE(LogMentions("already free"));
      EXPECT_EQ(h.heap.GetBytesInUse(), used);
      EXPECT_EQ(h.heap.GetFreeBlockCount(), freeBlocks);
      ExpectSound(h.heap);
    }
  }
}

// Damages one header in two ways and expects the checker to notice each. The right values are put
// back in between so that each fault is seen alone, and at the end so that the heap is whole when
// it is destroyed.
TEST_F(HeapTest, InvariantCheckSpotsDamage) {
  OwnedHeap h(64 << 10);
  void* a = h.heap.Allocate(128, 3);
  ASSERT_NE(h.heap.Allocate(64, 3), nullptr);
  auto* header = const_cast<CHeapBlockHeader*>(CHeap::HeaderOf(a));
  uint32_t size = header->size;
  // 16 bytes too many make the block appear to end past the header of its neighbour, so walking
  // from block to block no longer matches what is stored.
  header->size = 144;
  std::string why;
  EXPECT_FALSE(h.heap.CheckInvariants(&why));
  EXPECT_FALSE(why.empty());
  header->size = size;
  header->tag = 0;  // a free block that is on no list
  EXPECT_FALSE(h.heap.CheckInvariants(&why));
  header->tag = 3;
  ExpectSound(h.heap);
}

// ---------------------------------------------------------------------------
// Per-tag figures

TEST_F(HeapTest, TagUsageRisesAndReturns) {
  struct Case {
    uint32_t request;
    uint32_t counted;  // 0: served by the pool, not counted
  } cases[] = {{1, 0}, {288, 0}, {289, 320}, {1000, 1024}, {4096, 4112}, {65535, 65552}};
  OwnedHeap h(1 << 20);
  ASSERT_TRUE(h.heap.CreateCommonBlock("TestPool", kMainPool, 8));
  uint32_t before = h.heap.GetTagUsage(23);
  int blocksBefore = h.heap.GetTagBlockCount(23);
  for (const Case& c : cases) {
    void* p = h.heap.Allocate(c.request, 23);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(h.heap.GetTagUsage(23), before + c.counted) << c.request;
    EXPECT_EQ(h.heap.GetTagBlockCount(23), blocksBefore + (c.counted ? 1 : 0));
    h.heap.Free(p);
    EXPECT_EQ(h.heap.GetTagUsage(23), before) << c.request;
    EXPECT_EQ(h.heap.GetTagBlockCount(23), blocksBefore);
  }
  // The pool's own memory counts under the tag it was created with.
  EXPECT_GT(h.heap.GetTagUsage(8), 128u << 10);
  EXPECT_EQ(h.heap.GetTagUsage(-1), 0u);
  EXPECT_EQ(h.heap.GetTagUsage(64), 0u);
  // Nothing is live now beyond the starting state, and the largest block held at one time took
  // 65552 bytes, so the peak must lie at least that far above the present figure.
  EXPECT_GE(h.heap.GetPeakBytesInUse(), h.heap.GetBytesInUse() + 65552);
}

// ---------------------------------------------------------------------------
// Tag-to-heap rule

TEST_F(HeapTest, TaggedHeapsFallBackToTheSimpleHeapWithZeroedMemory) {
  struct Case {
    MemoryTag tag;
    CHeap& (CMemoryHeaps::*heap)();
  } cases[] = {{40, &CMemoryHeaps::GetSubHeap}, {38, &CMemoryHeaps::GetActionTreeHeap}};
  for (const Case& c : cases) {
    OwnedHeaps set;
    ASSERT_TRUE(set.ok);
    CHeap& own = (set.heaps.*c.heap)();
    CHeap& simple = set.heaps.GetSimpleHeap();
    // Leave a dirty hole in the simple heap for the fallback to land in.
    void* dirty = set.heaps.Allocate(200000, 1);
    // Keeps the dirty block from merging with the simple heap's free rest. As the smallest hole
    // that fits, it is then where the first fallback block must go.
    ASSERT_NE(set.heaps.Allocate(64 << 10, 1), nullptr);
    std::memset(dirty, 0xab, 200000);
    set.heaps.Free(dirty);

    uint32_t simpleBefore = simple.GetTagUsage(c.tag);
    std::vector<void*> blocks;
    void* p = nullptr;
    for (int i = 0; i < 100; ++i) {
      p = set.heaps.Allocate(10000, c.tag);
      ASSERT_NE(p, nullptr);
      // The tag's own heap is asked first: its memory can lie inside the simple heap, as it does
      // for the program's heaps, so being in the simple heap alone would not show that a block
      // fell back.
      if (!own.Contains(p)) break;
      EXPECT_TRUE(AllZero(p, 10000));
      blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 10u) << c.tag;
    EXPECT_TRUE(simple.Contains(p)) << c.tag;
    EXPECT_EQ(p, dirty) << c.tag;
    EXPECT_TRUE(AllZero(p, 10000)) << c.tag;
    // 10000 is already a multiple of 16, so the simple heap counts it with just the 16-byte header
    // added, and under the caller's tag.
    EXPECT_EQ(simple.GetTagUsage(c.tag), simpleBefore + 10016) << c.tag;
    set.heaps.Free(p);
    for (void* b : blocks) set.heaps.Free(b);
    ExpectSound(own);
    ExpectSound(simple);
  }
}

// Tags 8 to 22 belong to the main heap, tested at both ends with 7 and 23 just outside, while 38
// and 40 have heaps of their own. The other tags listed go to the simple heap.
TEST_F(HeapTest, TagsPickTheirHeaps) {
  OwnedHeaps set;
  ASSERT_TRUE(set.ok);
  struct Case {
    MemoryTag tag;
    CHeap& (CMemoryHeaps::*heap)();
  } cases[] = {{1, &CMemoryHeaps::GetSimpleHeap},      {7, &CMemoryHeaps::GetSimpleHeap},
               {8, &CMemoryHeaps::GetMainHeap},        {12, &CMemoryHeaps::GetMainHeap},
               {22, &CMemoryHeaps::GetMainHeap},       {23, &CMemoryHeaps::GetSimpleHeap},
               {38, &CMemoryHeaps::GetActionTreeHeap}, {40, &CMemoryHeaps::GetSubHeap},
               {63, &CMemoryHeaps::GetSimpleHeap}};
  for (const Case& c : cases) {
    CHeap& heap = (set.heaps.*c.heap)();
    // 500 bytes are more than the pools' largest slots, so the block has a header to inspect and
    // is counted: 500 rounds up to 512, and with the header 528 bytes must come back when it is
    // freed.
    void* p = set.heaps.Allocate(500, c.tag);
    ASSERT_NE(p, nullptr) << c.tag;
    // HeapOf has to name the heap that manages the block, not a larger heap whose memory happens
    // to enclose it.
    EXPECT_EQ(set.heaps.HeapOf(p), &heap) << c.tag;
    EXPECT_EQ(CHeap::HeaderOf(p)->tag, c.tag);
    EXPECT_TRUE(AllZero(p, 500));
    std::memset(p, 0xcd, 500);
    uint32_t used = heap.GetBytesInUse();
    set.heaps.Free(p);
    EXPECT_EQ(heap.GetBytesInUse(), used - 528) << c.tag;
  }
  // Pointers of no heap are ignored.
  int local = 0;
  set.heaps.Free(&local);
  // Memory from malloc is offered as well as a stack address. The heap set must leave both alone,
  // so the block still has to be freed with std::free.
  void* foreign = std::malloc(64);
  set.heaps.Free(foreign);
  std::free(foreign);
}

// An aligned block is a larger raw block with the raw pointer stored just before the aligned
// address, where FreeAligned finds it. Small alignments such as 4 matter too, since there must
// still be room for that pointer.
TEST_F(HeapTest, AlignedAllocationKeepsTheRawBlockBeforeIt) {
  OwnedHeaps set;
  ASSERT_TRUE(set.ok);
  struct Case {
    size_t size, alignment;
    MemoryTag tag;
  } cases[] = {{1000, 2048, 8}, {1000, 2048, 1}, {2048 * 3, 2048, 12},
               {10, 16, 8},     {100, 4, 1},     {5000, 4096, 23}};
  for (const Case& c : cases) {
    // Covers only the tags in this table: 8 and 12 belong to the main heap, 1 and 23 to the simple
    // heap.
    CHeap& heap = c.tag >= 8 && c.tag <= 22 ? set.heaps.GetMainHeap() : set.heaps.GetSimpleHeap();
    uint32_t used = heap.GetBytesInUse();
    auto* p = static_cast<uint8_t*>(set.heaps.AllocateAligned(c.size, c.alignment, c.tag));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    void* raw;
    // Copied out byte by byte, since with a small alignment the stored pointer need not sit at an
    // address suited to a pointer.
    std::memcpy(&raw, p - sizeof(void*), sizeof raw);
    EXPECT_TRUE(heap.Contains(raw));
    EXPECT_LT(static_cast<uint8_t*>(raw), p);
    // Writing the full requested size and then checking the heap shows that the padding was large
    // enough: an overrun would hit the next block's header.
    std::memset(p, 0x5a, c.size);
    ExpectSound(heap);
    set.heaps.FreeAligned(p);
    EXPECT_EQ(heap.GetBytesInUse(), used);
    ExpectSound(heap);
  }
  EXPECT_EQ(set.heaps.AllocateAligned(100, 48, 1), nullptr);
  EXPECT_TRUE(LogMentions("power of two"));
}

// Goes through the program-wide calls with the default tag and looks only at alignment, clearing
// and null handling, so it holds whichever allocator the build uses.
TEST_F(HeapTest, ProgramAlignedAllocation) {
  void* p = MemAllocateAligned(1000, 2048);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 2048, 0u);
  std::memset(p, 1, 1000);
  MemFreeAligned(p);
  MemFreeAligned(nullptr);
  void* q = MemAllocate(300);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(AllZero(q, 300));
  MemFree(q);
  MemFree(nullptr);
}

// ---------------------------------------------------------------------------
// Relocation

TEST_F(HeapTest, RelocateMovesIntoASnugHole) {
  // The hole must be free only after x is placed, or x would have been allocated there from the
  // start. x has the heap's free rest behind it, so moving it into the equally large hole lets its
  // old space join that rest.
  OwnedHeap h(64 << 10);
  void* hole = h.heap.Allocate(256, 3);
  ASSERT_NE(h.heap.Allocate(64, 3), nullptr);
  auto* x = static_cast<uint8_t*>(h.heap.Allocate(256, 9));  // the heap's free rest follows
  for (int i = 0; i < 256; ++i) x[i] = uint8_t(i);
  h.heap.Free(hole);
  uint32_t tagBytes = h.heap.GetTagUsage(9);
  auto* moved = static_cast<uint8_t*>(h.heap.Relocate(x));
  EXPECT_EQ(moved, hole);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(moved[i], uint8_t(i));
  // The tag and the count of bytes under it move with the contents, and the caller has to go on
  // with the returned pointer because the old place is free.
  EXPECT_EQ(CHeap::HeaderOf(moved)->tag, 9);
  EXPECT_EQ(CHeap::HeaderOf(moved)->relocation, -1);
  EXPECT_EQ(h.heap.GetTagUsage(9), tagBytes);
  ExpectSound(h.heap);
}

// Each setup removes one condition for a move: free space beside x, a hole of matching size, a
// block behind x, or x being a free-list block at all. In each case Relocate hands back the same
// pointer, so callers can store its result without checking.
TEST_F(HeapTest, RelocateKeepsBlocksThatHaveNoBetterPlace) {
  enum Setup { NoFreeNeighbour, OnlyALooseHole, LastBeforeTheEnd, NotAHeapBlock };
  for (Setup s : {NoFreeNeighbour, OnlyALooseHole, LastBeforeTheEnd, NotAHeapBlock}) {
    OwnedHeap h(64 << 10);
    ASSERT_TRUE(h.heap.CreateCommonBlock("TestPool", {1024, 8192, 8, 64, 8}, 3));
    void* hole = h.heap.Allocate(s == OnlyALooseHole ? 512 : 256, 3);
    ASSERT_NE(h.heap.Allocate(128, 3), nullptr);
    void* x = nullptr;
    if (s == LastBeforeTheEnd) {
      // A filler leaves exactly 256 bytes at the end for x, then goes.
      uint32_t largest = h.heap.GetLargestFreeBlockSize();
      // x needs 256 bytes and a 16-byte header, 272 in all. With the filler taking all but those,
      // x fills the heap to its end and the largest free block drops to 0.
      void* filler = h.heap.Allocate(largest - 272, 3);
      x = h.heap.Allocate(256, 3);
      ASSERT_EQ(h.heap.GetLargestFreeBlockSize(), 0u);
      h.heap.Free(filler);
    } else if (s == NotAHeapBlock) {
      x = h.heap.Allocate(40, 3);  // a pool slot
      ASSERT_TRUE(h.heap.GetCommonBlock()->Contains(x));
    } else {
      x = h.heap.Allocate(256, 3);
      if (s == NoFreeNeighbour) {
        ASSERT_NE(h.heap.Allocate(128, 3), nullptr);
      }
    }
    // Freed last, so that x could not have been put into the hole when it was allocated.
    h.heap.Free(hole);
    EXPECT_EQ(h.heap.Relocate(x), x) << s;
    ExpectSound(h.heap);
  }
  OwnedHeap h(64 << 10);
  int local = 0;
  // A pointer from elsewhere and null also come back unchanged.
  EXPECT_EQ(h.heap.Relocate(&local), &local);
  EXPECT_EQ(h.heap.Relocate(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Running out of memory

struct LadderCounts {
  int makeRoom = 0, freeOrdinary = 0, freeAggressive = 0, cutsceneAsked = 0, removeAll = 0;
  uint32_t lastRoom = 0;
};
LadderCounts g_ladder;
bool g_cutsceneLoading = false;
CMemoryHeaps* g_ladderHeaps = nullptr;
std::vector<void*> g_releasable;  // what the hooks may free, one per call
bool g_makeRoomFrees = false;

// Gives back one block, the last one recorded, and forgets it so that TearDown does not free it
// again. The hooks call this while Allocate is still at work, so the heap set has to accept a Free
// from within its own allocation.
void FreeOne() {
  if (g_releasable.empty()) return;
  g_ladderHeaps->Free(g_releasable.back());
  g_releasable.pop_back();
}

// Records how many bytes were asked for, and releases a block only when g_makeRoomFrees is set, so
// a test chooses whether asking for room helps.
struct LadderStreaming : WorldService {
  void MakeRoomInMainHeap(uint32_t bytes) override {
    ++g_ladder.makeRoom;
    g_ladder.lastRoom = bytes;
    if (g_makeRoomFrees) FreeOne();
  }
};
struct LadderCache : ShellService {
  void FreeCachedMemory(bool aggressive) override {
    ++(aggressive ? g_ladder.freeAggressive : g_ladder.freeOrdinary);
  }
};
// Unlike the streaming hook, removal here releases a block whenever one is recorded. With nothing
// recorded the heap gains nothing, which is the sign that ends the ladder.
struct LadderCutscenes : StoryService {
  bool IsCutsceneLoading() override {
    ++g_ladder.cutsceneAsked;
    return g_cutsceneLoading;
  }
  void RemoveEverythingForCutscene() override {
    ++g_ladder.removeAll;
    FreeOne();
  }
};

// Installs counting services and a small heap set. Member order matters: the services come before
// the ScopedService objects that point to them, and the heap set is last, so it is destroyed
// first, while the services are still installed.
class OutOfMemoryTest : public HeapTest {
 protected:
  void SetUp() override {
    // The base SetUp records the main thread, and the ladder runs on that thread only.
    HeapTest::SetUp();
    g_ladder = {};
    g_cutsceneLoading = false;
    g_makeRoomFrees = false;
    g_releasable.clear();
    g_ladderHeaps = &set.heaps;
    ASSERT_TRUE(set.ok);
  }
  void TearDown() override {
    // Blocks the hooks did not release are returned while the heap set still exists, since it is a
    // member and is destroyed only after TearDown.
    for (void* p : g_releasable) set.heaps.Free(p);
    g_releasable.clear();
    g_ladderHeaps = nullptr;
    HeapTest::TearDown();
  }
  LadderStreaming streaming_;
  LadderCache cache_;
  LadderCutscenes cutscenes_;
  ScopedService<WorldService> world_{&streaming_};
  ScopedService<ShellService> shell_{&cache_};
  ScopedService<StoryService> story_{&cutscenes_};
  OwnedHeaps set;
};

// 2 MiB can never fit into the 1 MiB main heap, so each step is taken and the counts show the
// whole sequence. The aggressive cache calls are three passes and the last resort, which asks for
// room by the size of the request itself.
TEST_F(OutOfMemoryTest, FullMainHeapReturnsNullAfterTheLadder) {
  // If the depth were not restored after a failure, the second round would begin part of the way
  // up and give smaller counts.
  for (int round = 0; round < 2; ++round) {  // the nesting depth is restored
    g_ladder = {};
    EXPECT_EQ(set.heaps.Allocate(2 << 20, 12), nullptr);
    EXPECT_EQ(g_ladder.makeRoom, 14);       // passes at depths 1-13, then the last resort
    EXPECT_EQ(g_ladder.freeOrdinary, 4);    // depths 7-10
    EXPECT_EQ(g_ladder.freeAggressive, 4);  // depths 11-13, then the last resort
    EXPECT_EQ(g_ladder.cutsceneAsked, 1);
    EXPECT_EQ(g_ladder.removeAll, 0);
    EXPECT_EQ(g_ladder.lastRoom, uint32_t(2 << 20));
  }
  // No fallback to the simple heap.
  EXPECT_EQ(set.heaps.GetSimpleHeap().GetTagUsage(12), 0u);
  ExpectSound(set.heaps.GetMainHeap());
}

// Removal is repeated only while it frees something. With 3 blocks there are at most four calls,
// the last of which gains nothing; with 200 blocks the total stays limited, so a request that can
// never fit still ends.
TEST_F(OutOfMemoryTest, CutsceneLadderEndsWhenNothingMoreGoes) {
  struct Case {
    int releasable;  // blocks the cutscene manager can still remove, one per call
    int maxRemoveCalls;
  } cases[] = {{0, 1}, {3, 4}, {200, 40}};
  for (const Case& c : cases) {
    g_ladder = {};
    g_cutsceneLoading = true;
    for (int i = 0; i < c.releasable; ++i) {
      // 1024 bytes are above the pool's largest slot, so each block is cut from the free list and
      // freeing it visibly changes the heap.
      void* p = set.heaps.Allocate(1024, 12);
      ASSERT_NE(p, nullptr);
      g_releasable.push_back(p);
    }
    EXPECT_EQ(set.heaps.Allocate(2 << 20, 12), nullptr);
    EXPECT_GE(g_ladder.removeAll, 1);
    EXPECT_LE(g_ladder.removeAll, c.maxRemoveCalls) << c.releasable;
    // What the limit left behind is returned here, so the next case starts with an empty main heap
    // and its own number of blocks.
    for (void* p : g_releasable) set.heaps.Free(p);
    g_releasable.clear();
  }
}

// After the pool and the 600000-byte block, roughly 317000 of the 1 MiB are free, too few for
// 500000. The first request for room frees the big block, so the second try succeeds and no
// further step is taken.
TEST_F(OutOfMemoryTest, RetrySucceedsOnceStreamingMakesRoom) {
  CHeap& main = set.heaps.GetMainHeap();
  void* big = set.heaps.Allocate(600000, 12);
  ASSERT_NE(big, nullptr);
  ASSERT_LT(main.GetLargestFreeBlockSize(), 500000u);
  g_releasable.push_back(big);
  g_makeRoomFrees = true;
  uint32_t usedBefore = main.GetBytesInUse();
  void* p = set.heaps.Allocate(500000, 12);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(g_ladder.makeRoom, 1);
  // The first pass asks for everything now free plus 256000 bytes, not for the size of the
  // request: here about 317000 + 256000.
  EXPECT_EQ(g_ladder.lastRoom, main.GetCapacity() - usedBefore + 256000);
  EXPECT_TRUE(AllZero(p, 500000));
  set.heaps.Free(p);
  ExpectSound(main);
}

TEST_F(OutOfMemoryTest, OtherThreadsAndOtherHeapsSkipTheLadder) {
  // Starts as a non-null value, so the null seen afterwards shows that the thread ran and its
  // allocation failed.
  void* fromThread = reinterpret_cast<void*>(1);
  std::thread t([&] { fromThread = set.heaps.Allocate(2 << 20, 12); });
  t.join();
  EXPECT_EQ(fromThread, nullptr);
  // Larger than the whole simple heap, and the next request is too large both for tag 40's own
  // heap and for the simple heap behind it. Both fail without calling a hook, even on the main
  // thread.
  EXPECT_EQ(set.heaps.Allocate(64 << 20, 1), nullptr);
  EXPECT_EQ(set.heaps.Allocate(8 << 20, 40), nullptr);
  EXPECT_EQ(g_ladder.makeRoom, 0);
  EXPECT_EQ(g_ladder.cutsceneAsked, 0);
}

// ---------------------------------------------------------------------------
// Start-up

void* FailReserve(size_t) { return nullptr; }
// The main heap reserves first and the simple heap second, so the number of the call selects which
// one fails. It must be set back to 0 before each heap set is built.
int g_reserveCalls = 0;
void* FailSecondReserve(size_t size) { return ++g_reserveCalls == 2 ? nullptr : std::malloc(size); }
void* FailFirstReserve(size_t size) { return ++g_reserveCalls == 1 ? nullptr : std::malloc(size); }

// A failed reservation makes Initialise return false but leaves the other heap usable. Tags 40 and
// 38 follow the simple heap, because their heaps are set up inside it. Tag 12 fails with the main
// heap even when the simple heap works.
TEST_F(HeapTest, ReservationFailureLeavesThatHeapEmpty) {
  struct Case {
    void* (*reserve)(size_t);
    const char* logged;
    bool mainWorks, simpleWorks;
  } cases[] = {{FailFirstReserve, "main heap", false, true},
               {FailSecondReserve, "simple heap", true, false},
               {FailReserve, "simple heap", false, false}};
  for (const Case& c : cases) {
    g_reserveCalls = 0;
    plat::ClearLog();
    MemoryHeapLayout layout = SmallLayout();
    layout.reserve = c.reserve;
    OwnedHeaps set(layout);
    EXPECT_FALSE(set.ok);
    EXPECT_TRUE(LogMentions(c.logged)) << c.logged;
    EXPECT_EQ(set.heaps.Allocate(1000, 12) != nullptr, c.mainWorks);
    EXPECT_EQ(set.heaps.Allocate(1000, 1) != nullptr, c.simpleWorks);
    EXPECT_EQ(set.heaps.Allocate(1000, 40) != nullptr, c.simpleWorks);
    EXPECT_EQ(set.heaps.Allocate(10, 38) != nullptr, c.simpleWorks);
    EXPECT_EQ(set.heaps.AllocateAligned(100, 64, 1) != nullptr, c.simpleWorks);
    if (!c.simpleWorks) {
      EXPECT_TRUE(LogMentions("sub-heap"));
      EXPECT_FALSE(set.heaps.GetSubHeap().IsInitialised());
    }
  }
}

// After Shutdown the heaps must ignore old pointers and answer allocations with null, yet be able
// to start again. The OwnedHeaps destructor then shuts down the second set-up.
TEST_F(HeapTest, ShutdownEmptiesEveryHeap) {
  auto set = std::make_unique<OwnedHeaps>();
  void* p = set->heaps.Allocate(100, 40);
  set->heaps.Shutdown();
  for (CHeap* heap : {&set->heaps.GetMainHeap(), &set->heaps.GetSimpleHeap(),
                      &set->heaps.GetSubHeap(), &set->heaps.GetActionTreeHeap()}) {
    EXPECT_FALSE(heap->IsInitialised());
    EXPECT_TRUE(heap->IsDestroyed());
    EXPECT_EQ(heap->GetCommonBlock(), nullptr);
  }
  set->heaps.Free(p);  // ignored: no heap holds it any more
  EXPECT_EQ(set->heaps.Allocate(100, 1), nullptr);
  // Set up again afterwards.
  EXPECT_TRUE(set->heaps.Initialise(SmallLayout()));
}

// ---------------------------------------------------------------------------
// Tag stack

TEST_F(HeapTest, TagStackPushesAndPops) {
  // Tag 1 is what an empty stack reports. A push returns the depth before it, so the first gives 0
  // and the second 1, and a pop returns the tag it takes off.
  EXPECT_EQ(GetCurrentMemoryTag(), 1);
  EXPECT_EQ(PushMemoryTag(8), 0);
  EXPECT_EQ(PushMemoryTag(38), 1);
  EXPECT_EQ(GetCurrentMemoryTag(), 38);
  EXPECT_EQ(PopMemoryTag(), 38);
  EXPECT_EQ(PopMemoryTag(), 8);
  EXPECT_EQ(GetCurrentMemoryTag(), 1);
  {
    ScopedMemoryTag tag(19);
    EXPECT_EQ(GetCurrentMemoryTag(), 19);
  }
  EXPECT_EQ(GetCurrentMemoryTag(), 1);
}

// Push and pop must stay paired even when a push is refused. A bad tag leaves the current tag in
// force, and a push onto a full stack is only counted, so the matching pops do not remove tags
// that belong to outer code.
TEST_F(HeapTest, TagStackRefusesBadTagsAndOverflow) {
  struct Case {
    MemoryTag tag;
  } bad[] = {{0}, {-1}, {64}, {1000}};
  PushMemoryTag(23);
  for (const Case& c : bad) {
    plat::ClearLog();
    PushMemoryTag(c.tag);
    EXPECT_TRUE(LogMentions("refused")) << c.tag;
    EXPECT_EQ(GetCurrentMemoryTag(), 23);
    EXPECT_EQ(PopMemoryTag(), 23);
    EXPECT_EQ(GetCurrentMemoryTag(), 23);  // the pop pairs with the refused push
  }
  PopMemoryTag();

  // Fills all 16 places with tags 10 to 25, which makes it plain below which entry each pop took.
  for (int i = 0; i < kMemoryTagStackSize; ++i) EXPECT_EQ(PushMemoryTag(10 + i), i);
  EXPECT_EQ(GetCurrentMemoryTag(), 25);
  plat::ClearLog();
  EXPECT_EQ(PushMemoryTag(50), kMemoryTagStackSize);
  EXPECT_EQ(PushMemoryTag(51), kMemoryTagStackSize);
  EXPECT_TRUE(LogMentions("tag stack full"));
  EXPECT_EQ(GetCurrentMemoryTag(), 25);
  EXPECT_EQ(GetMemoryTagStackDepth(), kMemoryTagStackSize);
  // The pops for the two refused pushes return the top tag and leave it in place. Only the third
  // one, the first in the loop below, removes 25.
  EXPECT_EQ(PopMemoryTag(), 25);  // the two refused pushes
  EXPECT_EQ(PopMemoryTag(), 25);
  EXPECT_EQ(GetCurrentMemoryTag(), 25);
  for (int i = kMemoryTagStackSize - 1; i >= 0; --i) EXPECT_EQ(PopMemoryTag(), 10 + i);
  EXPECT_EQ(GetCurrentMemoryTag(), 1);
  plat::ClearLog();
  EXPECT_EQ(PopMemoryTag(), 1);
  EXPECT_TRUE(LogMentions("empty"));
}

// Another thread sees the default tag, and its push and pop leave the main thread's stack alone:
// tag 12 and depth 1 are unchanged after the join.
TEST_F(HeapTest, TagStackIsTheMainThreadsOnly) {
  PushMemoryTag(12);
  MemoryTag seen = 0;
  std::thread t([&] {
    PushMemoryTag(30);
    seen = GetCurrentMemoryTag();
    PopMemoryTag();
  });
  t.join();
  EXPECT_EQ(seen, 1);  // its own (default) tag, not whatever the main thread has pushed
  EXPECT_EQ(GetCurrentMemoryTag(), 12);
  EXPECT_EQ(GetMemoryTagStackDepth(), 1);
  EXPECT_FALSE([] {
    bool main = true;
    std::thread u([&] { main = IsMainThread(); });
    u.join();
    return main;
  }());
  EXPECT_TRUE(IsMainThread());
}

// ---------------------------------------------------------------------------
// Pools

TEST_F(HeapTest, PoolFillsTheFullestPageFirst) {
  OwnedHeap h(64 << 10);
  ASSERT_TRUE(h.heap.CreateCommonBlock("Pages", {1024, 8192, 16, 16, 16}, 3));
  CHeapCommonBlock* pool = h.heap.GetCommonBlock();
  const int perPage = (1024 - 16) / 16;
  std::vector<uint8_t*> slots;
  for (int i = 0; i < 3 * perPage; ++i)
    slots.push_back(static_cast<uint8_t*>(h.heap.Allocate(16, 3)));
  EXPECT_EQ(pool->GetFreePageCount(), 5u);
  // Measured from the first slot rather than from the page start. Both are the same distance into
  // their page, so dividing by 1024 still gives the page number, provided the first slot came from
  // the lowest page.
  auto pageOf = [&](const void* p) { return (static_cast<const uint8_t*>(p) - slots[0]) / 1024; };
  // Leave page 0 with 2 free slots, page 1 with 1, page 2 with 3.
  int frees[] = {2, 1, 3};
  for (int page = 0; page < 3; ++page)
    for (int k = 0; k < frees[page]; ++k) h.heap.Free(slots[page * perPage + k]);
  ExpectSound(h.heap);
  void* next = h.heap.Allocate(16, 3);
  // Page 1 had a single free slot and is full after this, so the next request moves on to page 0
  // with two free, ahead of page 2 with three.
  EXPECT_EQ(pageOf(next), 1);
  next = h.heap.Allocate(16, 3);
  EXPECT_EQ(pageOf(next), 0);  // fullest with free slots left
  ExpectSound(h.heap);
}

TEST_F(HeapTest, PoolReturnsEmptyPagesAndRunsOut) {
  OwnedHeap h(64 << 10);
  ASSERT_TRUE(h.heap.CreateCommonBlock("Pages", {1024, 4096, 8, 64, 8}, 3));
  CHeapCommonBlock* pool = h.heap.GetCommonBlock();
  EXPECT_EQ(pool->GetPageCount(), 4u);
  std::vector<void*> slots;
  for (;;) {
    // With false the pool answers from its own pages only and returns null when it has none left;
    // that ends the loop after 4 pages of 15 slots, 60 in all.
    void* p = pool->Allocate(64, false);
    if (!p) break;
    slots.push_back(p);
  }
  EXPECT_EQ(slots.size(), size_t(4 * ((1024 - 16) / 64)));
  EXPECT_EQ(pool->GetFreePageCount(), 0u);
  // A full pool hands the heap's request to its free list.
  void* fromList = h.heap.Allocate(64, 3);
  EXPECT_FALSE(pool->Contains(fromList));
  for (void* p : slots) EXPECT_EQ(pool->Free(p, false), CHeapCommonBlock::FreeResult::Freed);
  EXPECT_EQ(pool->GetFreePageCount(), 4u);
  // Returned pages serve another class.
  void* other = pool->Allocate(8, false);
  EXPECT_EQ(pool->SlotSizeOf(other), 8u);
  EXPECT_EQ(pool->GetFreePageCount(), 3u);
  // Bad frees inside the page area are refused.
  EXPECT_EQ(pool->Free(static_cast<uint8_t*>(other) + 4, false),
            CHeapCommonBlock::FreeResult::BadPointer);
  auto* o = static_cast<uint8_t*>(other);
  // Picks a neighbouring page that is still inside the pool, whichever page the slot came from.
  // That page is free, so no address in it can be a live slot.
  uint8_t* freePage = pool->Contains(o + 1024) ? o + 1024 : o - 1024;
  EXPECT_EQ(pool->Free(freePage, false), CHeapCommonBlock::FreeResult::BadPointer);
  pool->Free(other, false);
  EXPECT_EQ(pool->Allocate(65, false), nullptr);
  // 65 is above the largest slot of 64. With true the request is served from outside the pages,
  // which is why freeing it reports Outside.
  void* fallback = pool->Allocate(65, true);
  EXPECT_NE(fallback, nullptr);
  EXPECT_EQ(pool->Free(fallback, true), CHeapCommonBlock::FreeResult::Outside);
  h.heap.Free(fromList);
  ExpectSound(h.heap);
}

// A pool without a heap around it: requests over 96 bytes get null, as nothing stands behind it. A
// second Create is refused while the pool exists, and pointers from elsewhere are ignored.
TEST_F(HeapTest, StandalonePool) {
  CStandaloneCommonBlock lua;
  EXPECT_FALSE(lua.IsCreated());
  EXPECT_EQ(lua.Allocate(8), nullptr);
  ASSERT_TRUE(lua.Create("LuaCommonBlock", kLuaCommonBlockParams));
  EXPECT_FALSE(lua.Create("LuaCommonBlock", kLuaCommonBlockParams));
  CHeapCommonBlock* pool = lua.GetPool();
  EXPECT_EQ(pool->GetClassCount(), 24);
  EXPECT_EQ(pool->GetPageCount(), 248u);
  void* a = lua.Allocate(96);
  void* b = lua.Allocate(3);
  EXPECT_TRUE(lua.Contains(a));
  EXPECT_EQ(pool->SlotSizeOf(b), 4u);
  EXPECT_EQ(lua.Allocate(97), nullptr);
  int local = 0;
  EXPECT_FALSE(lua.Contains(&local));
  lua.Free(&local);
  lua.Free(a);
  lua.Free(b);
  std::string why;
  EXPECT_TRUE(pool->CheckInvariants(&why)) << why;
  lua.Destroy();
  EXPECT_FALSE(lua.IsCreated());
}

TEST_F(HeapTest, PoolRefusesFreesIntoPagesNeverHandedOut) {
  // Pool pages come from heap memory that is not cleared: leave behind what
  // reads as a page header with one used slot of class 0 at every 16 bytes.
  OwnedHeap h(256 << 10);
  auto* dirty = static_cast<uint8_t*>(h.heap.Allocate(128 << 10, 3));
  ASSERT_NE(dirty, nullptr);
  const uint32_t fake[4] = {0, 0, 0, 1};  // next, prev, first free, used 1 / class 0
  for (size_t off = 0; off + 16 <= (128 << 10); off += 16) std::memcpy(dirty + off, fake, 16);
  // Nothing used follows the block, so it merges with the heap's free rest, and the pool created
  // next is cut from the start of that space, right over the fake headers.
  h.heap.Free(dirty);
  ASSERT_TRUE(h.heap.CreateCommonBlock("Pages", {1024, 16384, 16, 64, 16}, 3));
  CHeapCommonBlock* pool = h.heap.GetCommonBlock();
  auto* first = static_cast<uint8_t*>(h.heap.Allocate(16, 3));
  ASSERT_TRUE(pool->Contains(first));
  // The first slot of page 0 plus whole pages lands where a slot would start in pages 1, 2 and 15,
  // the last one. Only the pool's record of which pages are in use can expose these addresses, as
  // the page contents look valid.
  for (int page : {1, 2, 15}) {
    uint8_t* slot = first + page * 1024;
    ASSERT_TRUE(pool->Contains(slot)) << page;
    EXPECT_EQ(pool->SlotSizeOf(slot), 0u) << page;
    EXPECT_EQ(pool->Free(slot, false), CHeapCommonBlock::FreeResult::BadPointer) << page;
    plat::ClearLog();
    h.heap.Free(slot);
    EXPECT_TRUE(LogMentions("not a block")) << page;
    ExpectSound(h.heap);
  }
  // The untouched pages still serve every class.
  std::vector<void*> slots;
  for (uint32_t size : {16u, 32u, 48u, 64u}) slots.push_back(h.heap.Allocate(size, 3));
  for (void* p : slots) EXPECT_TRUE(pool->Contains(p));
  ExpectSound(h.heap);
  for (void* p : slots) h.heap.Free(p);
  h.heap.Free(first);
  EXPECT_EQ(pool->GetFreePageCount(), pool->GetPageCount());
  ExpectSound(h.heap);
}

// The cases in turn have a slot step of 0, a step of 2, a largest slot that is no multiple of the
// step, a 64-byte page, an area smaller than one page, and a 1000-byte page. The 1 MiB pool is
// well formed but larger than the heap. After each refusal the heap must be as before, with a
// limit of -1 for no pool.
TEST_F(HeapTest, RejectsUnusablePoolParameters) {
  OwnedHeap h(64 << 10);
  CHeapCommonBlockParams bad[] = {{1024, 4096, 8, 64, 0}, {1024, 4096, 2, 64, 2},
                                  {1024, 4096, 8, 60, 8}, {64, 4096, 8, 64, 8},
                                  {1024, 512, 8, 64, 8},  {1000, 4096, 8, 64, 8}};
  for (const auto& p : bad) EXPECT_FALSE(h.heap.CreateCommonBlock("Bad", p, 3));
  EXPECT_FALSE(h.heap.CreateCommonBlock("TooBig", {4096, 1 << 20, 8, 64, 8}, 3));
  EXPECT_EQ(h.heap.GetCommonBlock(), nullptr);
  EXPECT_EQ(h.heap.GetCommonBlockLimit(), -1);
  ExpectSound(h.heap);
}

// ---------------------------------------------------------------------------
// Threads

struct Live {
  uint8_t* p;
  uint32_t size;
  uint8_t fill;
};

bool Intact(const Live& l) {
  for (uint32_t i = 0; i < l.size; ++i)
    if (l.p[i] != l.fill) return false;
  return true;
}

// Half the sizes are 1 to 288 and suit the pool, four in ten are 289 to 4088 from the free list,
// and one in ten is 4096 to 64095, which forces large splits and merges.
uint32_t RandomSize(std::mt19937& rng) {
  uint32_t kind = rng() % 10;
  if (kind < 5) return 1 + rng() % 288;
  if (kind < 9) return 289 + rng() % 3800;
  return 4096 + rng() % 60000;
}

// Four threads churn one heap; with `mainJoinsIn` the main thread, which takes
// the lock its own way, churns beside them as a fifth.
void ShareOneHeap(bool mainJoinsIn) {
  OwnedHeap h(8 << 20);
  ASSERT_TRUE(h.heap.CreateCommonBlock("StressPool", {4096, 512 << 10, 8, 288, 8}, 3));
  // Taken after the pool exists, so its memory belongs to the baseline and the final figures can
  // be compared exactly.
  uint32_t baseline = h.heap.GetBytesInUse();
  int baselineBlocks = h.heap.GetUsedBlockCount();
  std::atomic<int> corrupt{0}, failed{0};
  auto worker = [&](int id) {
    std::mt19937 rng(1234 + id);
    std::vector<Live> live;
    for (int op = 0; op < 6000; ++op) {
      // Of 20 outcomes, 11 allocate, 8 free and 1 relocates. A worker that already holds 300
      // blocks frees instead of allocating, which limits the memory in use.
      uint32_t r = rng() % 20;
      if (r < 11 && live.size() < 300) {
        uint32_t size = RandomSize(rng);
        auto* p = static_cast<uint8_t*>(h.heap.Allocate(size, 1 + int(rng() % 63)));
        if (!p) {
          ++failed;
          continue;
        }
        // Differs between workers and steps and wraps at 256, so overlapping blocks are very
        // likely to show a wrong byte.
        uint8_t fill = uint8_t(id * 31 + op);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
      } else if (!live.empty()) {
        size_t i = rng() % live.size();
        if (!Intact(live[i])) ++corrupt;
        if (r == 19) {
          // The block may have moved, so the stored pointer is replaced before it is used again.
          // This needs no agreement with other workers, as each one touches only its own blocks.
          live[i].p = static_cast<uint8_t*>(h.heap.Relocate(live[i].p));
          if (!Intact(live[i])) ++corrupt;
          continue;
        }
        h.heap.Free(live[i].p);
        // The last entry fills the gap, which keeps removal cheap; the order of the list does not
        // matter. It also works when the last entry is the one removed.
        live[i] = live.back();
        live.pop_back();
      }
    }
    for (const Live& l : live) {
      if (!Intact(l)) ++corrupt;
      h.heap.Free(l.p);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(worker, i);
  for (int i = 0; i < 20; ++i) ExpectSound(h.heap);  // checks while the threads run
  if (mainJoinsIn) worker(4);
  for (auto& t : threads) t.join();
  EXPECT_EQ(corrupt.load(), 0);
  ExpectSound(h.heap);
  EXPECT_EQ(h.heap.GetBytesInUse(), baseline);
  EXPECT_EQ(h.heap.GetUsedBlockCount(), baselineBlocks);
  // With everything freed, all space must have merged back into a single block, and each pool page
  // must have been returned.
  EXPECT_EQ(h.heap.GetFreeBlockCount(), 1);
  EXPECT_EQ(h.heap.GetCommonBlock()->GetFreePageCount(), h.heap.GetCommonBlock()->GetPageCount());
  // Starts above tag 3, which still carries the pool's own memory.
  for (int tag = 4; tag < CHeap::kTagCount; ++tag) EXPECT_EQ(h.heap.GetTagUsage(tag), 0u);
}

TEST_F(HeapTest, ThreadsShareOneHeapSafely) { ShareOneHeap(false); }

TEST_F(HeapTest, MainThreadAllocatesBesideOtherThreads) { ShareOneHeap(true); }

// Mixes tags for all four heaps, so allocation, fallback and finding the owning heap on free run
// at the same time. Null is accepted, since these small heaps can fill up; a block that is not
// cleared is an error.
TEST_F(HeapTest, ThreadsShareTheHeapSetSafely) {
  OwnedHeaps set;
  ASSERT_TRUE(set.ok);
  const MemoryTag tags[] = {1, 8, 12, 23, 38, 40};
  std::atomic<int> corrupt{0};
  auto worker = [&](int id) {
    std::mt19937 rng(99 + id);
    std::vector<Live> live;
    for (int op = 0; op < 4000; ++op) {
      if (rng() % 2 == 0 && live.size() < 200) {
        // Scaled down to between 1 and 16024 bytes so that many blocks fit into the small heaps.
        uint32_t size = RandomSize(rng) / 4 + 1;
        auto* p = static_cast<uint8_t*>(set.heaps.Allocate(size, tags[rng() % 6]));
        if (!p) continue;
        if (!std::all_of(p, p + size, [](uint8_t b) { return b == 0; })) ++corrupt;
        uint8_t fill = uint8_t(id * 17 + op);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
      } else if (!live.empty()) {
        size_t i = rng() % live.size();
        if (!Intact(live[i])) ++corrupt;
        set.heaps.Free(live[i].p);
        live[i] = live.back();
        live.pop_back();
      }
    }
    for (const Live& l : live) set.heaps.Free(l.p);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(worker, i);
  for (auto& t : threads) t.join();
  EXPECT_EQ(corrupt.load(), 0);
  for (CHeap* heap : {&set.heaps.GetMainHeap(), &set.heaps.GetSimpleHeap(), &set.heaps.GetSubHeap(),
                      &set.heaps.GetActionTreeHeap()}) {
    ExpectSound(*heap);
    for (MemoryTag tag : {12, 23}) EXPECT_EQ(heap->GetTagUsage(tag), 0u);
  }
}

// The main thread takes the lock with plain stores and loads, the others
// with the inner lock and a barrier: a count kept under it from both sides
// comes out whole.
TEST_F(HeapTest, MainThreadAndOthersTakeTheLockInTurn) {
  CHeapLock lock;
  int64_t count = 0;  // guarded by the lock alone
  constexpr int kRounds = 20000;
  auto bump = [&] {
    for (int i = 0; i < kRounds; ++i) {
      std::lock_guard<CHeapLock> guard(lock);
      std::lock_guard<CHeapLock> again(lock);  // taken twice by its holder
      // Reading and writing are separate steps on purpose: if two threads were ever inside
      // together, one increment would be lost and the total would fall short of 80000.
      int64_t seen = count;
      count = seen + 1;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back(bump);
  // Run here on the recorded main thread, so its way of taking the lock competes with that of the
  // three others.
  bump();
  for (auto& t : threads) t.join();
  EXPECT_EQ(count, 4 * kRounds);
}

// ---------------------------------------------------------------------------
// The program's heaps

#if !GAME_SYSTEM_ALLOCATOR
TEST_F(HeapTest, ProgramHeapsHaveTheirSizesAndPools) {
  // More than one test calls this, so a repeated call has to keep the heaps that are already set
  // up.
  InitialiseMemoryHeaps();
  EXPECT_FALSE(HeapsUseSystemAllocator());
  EXPECT_EQ(GetMainHeap().GetMemorySize(), size_t(64) << 20);
  EXPECT_EQ(GetSimpleHeap().GetMemorySize(), size_t(384) << 20);
  EXPECT_EQ(GetSubHeap().GetMemorySize(), 376000u);
  EXPECT_EQ(GetActionTreeHeap().GetMemorySize(), 250000u);
  EXPECT_STREQ(GetMainHeap().GetCommonBlock()->GetName(), "MainHeapCommonBlock");
  EXPECT_EQ(GetMainHeap().GetCommonBlockLimit(), 288);
  // The class counts follow from the largest slot and the step: 288 / 8 = 36 here, 256 / 8 = 32
  // for the simple heap and 80 / 4 = 20 for the action tree heap.
  EXPECT_EQ(GetMainHeap().GetCommonBlock()->GetClassCount(), 36);
  EXPECT_STREQ(GetSimpleHeap().GetCommonBlock()->GetName(), "SimpleHeapCommonBlock");
  EXPECT_EQ(GetSimpleHeap().GetCommonBlock()->GetClassCount(), 32);
  EXPECT_STREQ(GetActionTreeHeap().GetCommonBlock()->GetName(), "ActionTreeHeapCommonBlock");
  EXPECT_EQ(GetActionTreeHeap().GetCommonBlock()->GetClassCount(), 20);
  EXPECT_EQ(GetSubHeap().GetCommonBlock(), nullptr);
  EXPECT_TRUE(GetLuaCommonBlock().IsCreated());
  // These two heaps live inside memory taken from the simple heap, so both depend on it being set
  // up.
  EXPECT_TRUE(GetSimpleHeap().Contains(GetSubHeap().GetBase()));
  EXPECT_TRUE(GetSimpleHeap().Contains(GetActionTreeHeap().GetBase()));
  EXPECT_EQ(MainHeapLargestFreeBlockSize(), GetMainHeap().GetLargestFreeBlockSize());
  std::string why;
  EXPECT_TRUE(GetMainHeap().CheckInvariants(&why)) << why;
  EXPECT_TRUE(GetSimpleHeap().CheckInvariants(&why)) << why;
}

TEST_F(HeapTest, MemAllocateFollowsTheCurrentTag) {
  InitialiseMemoryHeaps();
  struct Case {
    MemoryTag tag;
    size_t size;
    CHeap& (*heap)();
  } cases[] = {{8, 1, GetMainHeap},
               {12, 5000, GetMainHeap},
               {1, 5000, GetSimpleHeap},
               {40, 500, GetSubHeap},
               {38, 10, GetActionTreeHeap}};
  for (const Case& c : cases) {
    // Popped at the end of each pass, so every case pushes onto the same stack and the tag in
    // force is the one under test.
    ScopedMemoryTag tag(c.tag);
    uint32_t before = c.heap().GetTagUsage(c.tag);
    void* p = MemAllocate(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(c.heap().Contains(p)) << c.tag;
    EXPECT_TRUE(AllZero(p, c.size));
    std::memset(p, 0xee, c.size);
    MemFree(p);
    EXPECT_EQ(c.heap().GetTagUsage(c.tag), before);
  }
  ScopedMemoryTag tag(8);
  void* p = MemAllocate(1);
  EXPECT_EQ(GetMainHeap().GetCommonBlock()->SlotSizeOf(p), 8u);
  MemFree(p);
  int local = 0;
  MemFree(&local);  // ignored
}
#else
TEST_F(HeapTest, SystemAllocatorLeavesTheHeapsUnreserved) {
  InitialiseMemoryHeaps();
  EXPECT_TRUE(HeapsUseSystemAllocator());
  EXPECT_FALSE(GetMainHeap().IsInitialised());
  EXPECT_FALSE(GetLuaCommonBlock().IsCreated());
  // Nothing is reserved in this build, yet the figure must stay large, so that code which checks
  // the main heap's free space before it loads something still goes ahead.
  EXPECT_GT(MainHeapLargestFreeBlockSize(), 60u << 20);
  ScopedMemoryTag tag(12);
  void* p = MemAllocate(100);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 100));
  MemFree(p);
}
#endif

// Blocks a job's items allocate count for the thread that handed the job out,
// whichever thread ran each item: the count is the same on every run.
TEST(AllocationCountTest, AJobsItemsCountForTheThreadThatRanTheJob) {
  plat::jobs::SetThreadCount(4);
  constexpr uint32_t kItems = 64;
  void* blocks[kItems] = {};
  MemFree(MemAllocate(16));  // the heaps are set up on first use
  // Read after the warm-up allocation above, so that whatever the first use sets up is not counted
  // among the job's 64.
  const uint64_t before = MemAllocationCount();
  // Items long enough that the job outlasts the caller's start alone.
  plat::RunJob(
      kItems,
      [](void* context, uint32_t i) {
        // Each item writes only its own entry, so the array needs no lock, and it is read again
        // only after RunJob has returned.
        static_cast<void**>(context)[i] = MemAllocate(16);
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
      },
      blocks);
  EXPECT_EQ(MemAllocationCount() - before, kItems);
  for (void* p : blocks) MemFree(p);
  // Puts the thread count back to 0, so later tests do not run with this test's four threads.
  plat::jobs::SetThreadCount(0);
}

}  // namespace
