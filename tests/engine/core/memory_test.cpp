#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_standard_allocator.h"
#include "platform/log.h"
#include "tests/support/engine_scope.h"

namespace {

// Records every request and serves it from malloc with the size in front.
class RecordingAllocator : public NiAllocator {
 public:
  struct Call {
    char op;  // 'A'llocate, 'D'eallocate, 'R'eallocate
    size_t size;
    NiMemEventType event;
    bool sizeKnown;
    unsigned line;
  };
  std::vector<Call> calls;
  int initialized = 0, shutdowns = 0;
  bool fail = false;

  void* Allocate(size_t& size, size_t&, NiMemEventType event, bool known, const char* file,
                 unsigned line, const char* function) override {
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(function, nullptr);
    calls.push_back({'A', size, event, known, line});
    if (fail) return nullptr;
    auto* p = static_cast<size_t*>(std::malloc(size + 16));
    *p = size;
    return reinterpret_cast<char*>(p) + 16;
  }
  void Deallocate(void* block, NiMemEventType event, size_t size) override {
    calls.push_back({'D', size, event, false, 0});
    std::free(static_cast<char*>(block) - 16);
  }
  void* Reallocate(void* block, size_t& size, size_t&, NiMemEventType event, bool known,
                   size_t oldSize, const char*, unsigned line, const char*) override {
    calls.push_back({'R', oldSize, event, known, line});
    auto* p = static_cast<size_t*>(std::realloc(static_cast<char*>(block) - 16, size + 16));
    *p = size;
    return reinterpret_cast<char*>(p) + 16;
  }
  bool TrackAllocate(const void*, size_t, NiMemEventType, const char*, unsigned,
                     const char*) override {
    return false;
  }
  bool TrackDeallocate(const void*, NiMemEventType) override { return false; }
  void Initialize() override { ++initialized; }
  void Shutdown() override { ++shutdowns; }
  bool VerifyAddress(const void*) override { return true; }
};

struct Small : NiMemObject {
  int32_t value[3];
};

class MemoryFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    options_.allocator = &alloc_;
    NiInit(&options_);
  }
  void TearDown() override {
    NiShutdown();
    NiSetAllocator(nullptr);  // the recording allocator ends with the test
    plat::SetLogMuted(false);
  }
  RecordingAllocator alloc_;
  NiInitOptions options_;
};

TEST_F(MemoryFrontTest, EveryRequestCarriesItsEventCode) {
  EXPECT_EQ(alloc_.initialized, 1);
  alloc_.calls.clear();  // start-up's own requests
  void* a = NiMemAlloc(0);
  void* b = NiMemAlignedAlloc(0, 64);
  void* c = NiMemRealloc(nullptr, 8);
  void* d = NiMemRealloc(c, 32);
  NiMemFree(d);
  NiMemAlignedFree(b);
  EXPECT_EQ(NiMemRealloc(a, 0), nullptr);  // frees
  NiMemFree(nullptr);
  NiMemAlignedFree(nullptr);
  Small* s = new Small;
  delete s;
  Small* arr = new Small[2];
  delete[] arr;

  struct Want {
    char op;
    NiMemEventType event;
    size_t size;
    bool known;
  };
  const Want want[] = {
      {'A', NI_MALLOC, 1, false},
      {'A', NI_ALIGNEDMALLOC, 1, false},
      {'A', NI_MALLOC, 8, false},
      {'R', NI_REALLOC, NI_MEM_UNKNOWN_SIZE, false},
      {'D', NI_FREE, NI_MEM_UNKNOWN_SIZE, false},
      {'D', NI_ALIGNEDFREE, NI_MEM_UNKNOWN_SIZE, false},
      {'D', NI_FREE, NI_MEM_UNKNOWN_SIZE, false},
      {'A', NI_OPER_NEW, sizeof(Small), true},
      {'D', NI_OPER_DELETE, sizeof(Small), false},
      {'A', NI_OPER_NEW_ARRAY, 0, false},
      {'D', NI_OPER_DELETE_ARRAY, NI_MEM_UNKNOWN_SIZE, false},
  };
  ASSERT_EQ(alloc_.calls.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alloc_.calls[i].op, want[i].op);
    EXPECT_EQ(alloc_.calls[i].event, want[i].event);
    if (want[i].size) {
      EXPECT_EQ(alloc_.calls[i].size, want[i].size);
    }
    if (want[i].op == 'A') {
      EXPECT_EQ(alloc_.calls[i].sizeKnown, want[i].known);
      EXPECT_EQ(alloc_.calls[i].line, NI_MEM_NO_LINE);
    }
  }
}

TEST_F(MemoryFrontTest, NoMemoryGivesNullOrTheBadAllocationException) {
  alloc_.fail = true;
  EXPECT_EQ(NiMemAlloc(16), nullptr);
  try {
    Small* s = new Small;
    (void)s;
    ADD_FAILURE() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
  alloc_.fail = false;
}

TEST_F(MemoryFrontTest, TheGamesAllocatorIsNotDeletedAndStaysInstalled) {
  NiShutdown();
  EXPECT_EQ(alloc_.shutdowns, 1);
  EXPECT_EQ(NiGetAllocator(), &alloc_);
  NiInit(&options_);  // TearDown shuts down again
}

// --- Default allocator -------------------------------------------------------------

TEST(StandardAllocatorTest, SmallBlocksComeFromPoolsLargeOnesFromTheRuntime) {
  NiStandardAllocator a;
  a.Initialize();
  size_t align = NI_MEM_DEFAULT_ALIGN;
  // Unknown size on free: a header in front; 240 + header fills the 256 pool.
  const size_t header = NiStandardAllocator::kHeaderSize;
  size_t fits = 256 - header, over = 257 - header;
  void* p = a.Allocate(fits, align, NI_MALLOC, false, nullptr, 0, nullptr);
  EXPECT_EQ(a.GetChunkCount(256), 1u);
  void* q = a.Allocate(over, align, NI_MALLOC, false, nullptr, 0, nullptr);
  EXPECT_EQ(a.GetChunkCount(256), 1u);
  ASSERT_TRUE(p && q);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % NI_MEM_DEFAULT_ALIGN, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % NI_MEM_DEFAULT_ALIGN, 0u);
  std::memset(p, 0xAB, fits);
  std::memset(q, 0xCD, over);
  a.Deallocate(p, NI_FREE, NI_MEM_UNKNOWN_SIZE);
  a.Deallocate(q, NI_FREE, NI_MEM_UNKNOWN_SIZE);
  // Known size on free: no header, the block is exactly its pool's size.
  size_t exact = 256;
  void* r = a.Allocate(exact, align, NI_OPER_NEW, true, nullptr, 0, nullptr);
  a.Deallocate(r, NI_OPER_DELETE, 256);
  a.Shutdown();
  EXPECT_EQ(a.GetChunkCount(256), 0u);
}

TEST(StandardAllocatorTest, FreeingTwoFullChunksKeepsOneEmptyChunk) {
  NiStandardAllocator a;
  a.Initialize();
  size_t align = NI_MEM_DEFAULT_ALIGN;
  const uint32_t perChunk = 25600 / 64;  // 255 at most
  const uint32_t k = perChunk > 255 ? 255 : perChunk;
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < 2 * k; ++i) {
    size_t size = 64;
    blocks.push_back(a.Allocate(size, align, NI_OPER_NEW, true, nullptr, 0, nullptr));
  }
  EXPECT_EQ(a.GetChunkCount(64), 2u);
  for (void* b : blocks) a.Deallocate(b, NI_OPER_DELETE, 64);
  EXPECT_EQ(a.GetChunkCount(64), 1u);
  // The kept chunk serves again without growing.
  size_t size = 64;
  void* again = a.Allocate(size, align, NI_OPER_NEW, true, nullptr, 0, nullptr);
  EXPECT_EQ(a.GetChunkCount(64), 1u);
  a.Deallocate(again, NI_OPER_DELETE, 64);
}

// Frees in an order that jumps between chunks find each block's chunk, chunks
// released from the middle leave the rest findable, and the blocks handed
// out again never overlap.
TEST(StandardAllocatorTest, ScatteredFreesFindTheirChunksAcrossReleases) {
  NiStandardAllocator a;
  a.Initialize();
  size_t align = NI_MEM_DEFAULT_ALIGN;
  const uint32_t k = std::min<uint32_t>(25600 / 64, 255);
  const uint32_t chunks = 8;
  auto fill = [&](std::vector<uint8_t*>* blocks) {
    for (uint32_t i = 0; i < chunks * k; ++i) {
      size_t size = 64;
      blocks->push_back(
          static_cast<uint8_t*>(a.Allocate(size, align, NI_OPER_NEW, true, nullptr, 0, nullptr)));
      ASSERT_NE(blocks->back(), nullptr);
      std::memset(blocks->back(), int(i & 0xFF), 64);
    }
  };
  std::vector<uint8_t*> blocks;
  fill(&blocks);
  EXPECT_EQ(a.GetChunkCount(64), chunks);
  // Every chunk's odd blocks, then the even blocks from the last chunk back:
  // chunks empty out from the end and from the middle.
  for (uint32_t i = 1; i < blocks.size(); i += 2) a.Deallocate(blocks[i], NI_OPER_DELETE, 64);
  EXPECT_EQ(a.GetChunkCount(64), chunks);
  for (uint32_t i = uint32_t(blocks.size()); i >= 2; i -= 2) {
    if (i - 2 < 4 * k) break;  // keep the first four chunks' even blocks
    a.Deallocate(blocks[i - 2], NI_OPER_DELETE, 64);
  }
  EXPECT_EQ(a.GetChunkCount(64), 5u);
  // A block of no chunk is refused and changes nothing.
  alignas(16) uint8_t foreign[64] = {};
  plat::SetLogMuted(true);
  a.Deallocate(foreign, NI_OPER_DELETE, 64);
  plat::SetLogMuted(false);
  EXPECT_EQ(a.GetChunkCount(64), 5u);
  std::vector<uint8_t*> again;
  fill(&again);
  std::vector<uint8_t*> live(again);
  for (uint32_t i = 0; i < 4 * k; i += 2) live.push_back(blocks[i]);
  std::sort(live.begin(), live.end());
  for (size_t i = 1; i < live.size(); ++i) EXPECT_GE(live[i] - live[i - 1], 64);
  for (uint8_t* b : live) a.Deallocate(b, NI_OPER_DELETE, 64);
  EXPECT_EQ(a.GetChunkCount(64), 1u);
  a.Shutdown();
}

TEST(StandardAllocatorTest, ReallocationKeepsContentsAcrossPoolAndRuntimeBlocks) {
  NiStandardAllocator a;
  a.Initialize();
  size_t align = NI_MEM_DEFAULT_ALIGN;
  size_t size = 10;
  auto* p = static_cast<char*>(a.Allocate(size, align, NI_MALLOC, false, nullptr, 0, nullptr));
  std::memcpy(p, "0123456789", 10);
  size_t smaller = 5;
  EXPECT_EQ(
      a.Reallocate(p, smaller, align, NI_REALLOC, false, NI_MEM_UNKNOWN_SIZE, nullptr, 0, nullptr),
      p);  // fits where it is
  size_t big = 5000;
  auto* q = static_cast<char*>(
      a.Reallocate(p, big, align, NI_REALLOC, false, NI_MEM_UNKNOWN_SIZE, nullptr, 0, nullptr));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "0123456789", 10), 0);
  size_t aligned = 100, a64 = 64;
  auto* r =
      static_cast<char*>(a.Allocate(aligned, a64, NI_ALIGNEDMALLOC, false, nullptr, 0, nullptr));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 64, 0u);
  std::memcpy(r, q, 10);
  size_t grown = 300;
  r = static_cast<char*>(a.Reallocate(r, grown, a64, NI_ALIGNEDREALLOC, false, NI_MEM_UNKNOWN_SIZE,
                                      nullptr, 0, nullptr));
  EXPECT_EQ(std::memcmp(r, "0123456789", 10), 0);
  a.Deallocate(r, NI_ALIGNEDFREE, NI_MEM_UNKNOWN_SIZE);
  a.Deallocate(q, NI_FREE, NI_MEM_UNKNOWN_SIZE);
}

// --- Blocks go back to the allocator that made them --------------------------------

// A pooled allocator that knows its own blocks and counts every request for a
// block it did not make (those would corrupt a real heap).
class OwnBlocksAllocator : public NiStandardAllocator {
 public:
  std::set<const void*> mine;
  int foreign = 0;
  // Like the game's, its heaps outlive engine shutdown; the test ends them.
  void Shutdown() override {}
  void End() { NiStandardAllocator::Shutdown(); }
  void* Allocate(size_t& size, size_t& alignment, NiMemEventType event, bool known,
                 const char* file, unsigned line, const char* function) override {
    void* p = NiStandardAllocator::Allocate(size, alignment, event, known, file, line, function);
    if (p) mine.insert(p);
    return p;
  }
  void Deallocate(void* block, NiMemEventType event, size_t size) override {
    if (!mine.erase(block)) {
      ++foreign;
      return;  // not ours: leave it alone rather than corrupt the pools
    }
    NiStandardAllocator::Deallocate(block, event, size);
  }
  void* Reallocate(void* block, size_t& size, size_t& alignment, NiMemEventType event, bool known,
                   size_t oldSize, const char* file, unsigned line, const char* function) override {
    if (!mine.count(block)) {
      ++foreign;
      return nullptr;
    }
    void* p = NiStandardAllocator::Reallocate(block, size, alignment, event, known, oldSize, file,
                                              line, function);
    if (p) {
      mine.erase(block);
      mine.insert(p);
    }
    return p;
  }
};

// Enough distinct names to make the fixed-string buckets grow more than once.
void InternMany(std::vector<NiFixedString>& held, const char* prefix, int count) {
  for (int i = 0; i < count; ++i) held.emplace_back((prefix + std::to_string(i)).c_str());
}

TEST(AllocatorOwnershipTest, StartUpUseShutdownAndStartUpAgainWithAnotherAllocator) {
  plat::SetLogMuted(true);
  NiSetAllocator(nullptr);
  // A node made before start-up (the fallback serves it) and freed inside.
  NiNodePtr early = new NiNode;
  OwnBlocksAllocator first, second;
  first.Initialize();
  second.Initialize();
  {
    NiInitOptions options;
    options.allocator = &first;
    NiInit(&options);
    // Another allocator offered while the engine runs is not installed: the
    // tables made under the first would grow under the second.
    NiInitOptions other;
    other.allocator = &second;
    NiInit(&other);
    EXPECT_EQ(NiGetAllocator(), &first);
  }
  std::vector<NiFixedString> names;
  InternMany(names, "first ", 3000);
  NiNodePtr survivor = new NiNode;  // outlives the first start-up
  survivor->SetName("survivor");
  early = nullptr;
  NiShutdown();

  NiInitOptions options;
  options.allocator = &second;
  NiInit(&options);
  std::vector<NiFixedString> more;
  InternMany(more, "second ", 3000);  // new buckets grow under the second
  names.clear();                      // entries of the first table go back to the first
  survivor = nullptr;
  {
    NiNodePtr tree = new NiNode;
    for (int i = 0; i < 50; ++i) tree->AttachChild(new NiNode);
  }
  more.clear();
  NiShutdown();

  EXPECT_EQ(first.foreign, 0);
  EXPECT_EQ(second.foreign, 0);
  EXPECT_EQ(NiGetLiveBlockCount(&first), 0u);
  EXPECT_EQ(NiGetLiveBlockCount(&second), 0u);
  EXPECT_TRUE(first.mine.empty()) << first.mine.size() << " blocks of the first never returned";
  EXPECT_TRUE(second.mine.empty()) << second.mine.size() << " blocks of the second never returned";
  NiSetAllocator(nullptr);
  first.End();
  second.End();
  plat::SetLogMuted(false);
}

TEST(AllocatorOwnershipTest, OwnedDefaultAllocatorStaysUntilItsLastBlockReturns) {
  plat::SetLogMuted(true);
  NiInit(nullptr);
  NiAllocator* made = NiGetAllocator();
  NiNodePtr survivor = new NiNode;
  NiShutdown();
  EXPECT_EQ(NiGetAllocator(), nullptr);
  EXPECT_GE(NiGetLiveBlockCount(made), 1u);  // still there to take the node back
  survivor = nullptr;                        // last block: the allocator goes now
  EXPECT_EQ(NiGetLiveBlockCount(made), 0u);
  plat::SetLogMuted(false);
}

}  // namespace
