// The heap's size index against a plain model of the same heap: a size-sorted
// free list walked from the front, blocks split and merged by the same rules.
// Over a long random run of allocations, frees and relocations both must pick
// the same block every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/core/heap.h"
#include "app/core/heap_common_block.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {

// Header offsets from the heap's base; payloads start 16 bytes later.
class ListWalkHeap {
 public:
  explicit ListWalkHeap(uint32_t size) {
    m_blocks[0] = Block{size - 32, false};
    InsertFree(0);
    Allocate(256);  // the heap's two per-tag tables
    Allocate(256);
  }

  // Payload offset, or -1 when nothing fits.
  int64_t Allocate(uint32_t request) {
    uint32_t rounded = (request + 15) & ~15u;
    auto it = Walk(rounded);
    if (it == m_free.end()) return -1;
    uint32_t off = it->offset;
    TakeFree(it);
    Split(off, rounded);
    return off + 16;
  }

  void Free(uint32_t payload) {
    uint32_t off = payload - 16;
    m_blocks[off].used = false;
    auto next = m_blocks.upper_bound(off);
    if (next != m_blocks.end() && !next->second.used) {
      EraseFree(next->first);
      m_blocks[off].size += next->second.size + 16;
      m_blocks.erase(next);
    }
    auto self = m_blocks.find(off);
    if (self != m_blocks.begin()) {
      auto prev = std::prev(self);
      if (!prev->second.used) {
        EraseFree(prev->first);
        prev->second.size += self->second.size + 16;
        m_blocks.erase(self);
        off = prev->first;
      }
    }
    InsertFree(off);
  }

  // New payload offset, or the old one when the block stays.
  uint32_t Relocate(uint32_t payload) {
    uint32_t off = payload - 16;
    auto self = m_blocks.find(off);
    uint32_t a = self->second.size;
    auto next = std::next(self);
    if (next == m_blocks.end()) return payload;  // the end header follows
    uint64_t b = a;
    if (!next->second.used) b += next->second.size + 16;
    if (self != m_blocks.begin() && !std::prev(self)->second.used)
      b += std::prev(self)->second.size + 16;
    if (b == a) return payload;
    auto it = Walk(a);
    if (it == m_free.end()) return payload;
    uint64_t t = it->size;
    if (!(t + 16 < b) || !(t < uint64_t(a) + a / 4 + 16)) return payload;
    uint32_t target = it->offset;
    TakeFree(it);
    Split(target, a);
    Free(payload);
    return target + 16;
  }

  uint32_t Largest() const { return m_free.empty() ? 0 : std::prev(m_free.end())->size; }
  size_t FreeCount() const { return m_free.size(); }

 private:
  struct Block {
    uint32_t size;
    bool used;
  };
  struct FreeKey {
    uint32_t size;
    int64_t order;  // minus the insertion count: later inserts sort first
    uint32_t offset;
    bool operator<(const FreeKey& o) const {
      return size != o.size ? size < o.size : order < o.order;
    }
  };
  using FreeList = std::set<FreeKey>;

  // The first block of at least `size`: the smallest that fits, the last
  // freed among equals, as a walk of the sorted list from its front finds it.
  FreeList::iterator Walk(uint32_t size) { return m_free.lower_bound(FreeKey{size, INT64_MIN, 0}); }
  void InsertFree(uint32_t off) {
    FreeKey key{m_blocks[off].size, -++m_inserted, off};
    m_free.insert(key);
    m_keyOf[off] = key;
  }
  void EraseFree(uint32_t off) {
    auto key = m_keyOf.find(off);
    if (key == m_keyOf.end() || m_free.erase(key->second) != 1) {
      ADD_FAILURE() << "free block " << off << " missing from the model's list";
      return;
    }
    m_keyOf.erase(key);
  }
  void TakeFree(FreeList::iterator it) {
    m_keyOf.erase(it->offset);
    m_free.erase(it);
  }
  void Split(uint32_t off, uint32_t rounded) {
    Block& b = m_blocks[off];
    b.used = true;
    uint32_t spare = b.size - rounded;
    if (spare <= 32) return;
    b.size = rounded;
    uint32_t rest = off + 16 + rounded;
    m_blocks[rest] = Block{spare - 16, false};
    auto after = m_blocks.upper_bound(rest);
    if (after != m_blocks.end() && !after->second.used) {
      EraseFree(after->first);
      m_blocks[rest].size += after->second.size + 16;
      m_blocks.erase(after);
    }
    InsertFree(rest);
  }

  std::map<uint32_t, Block> m_blocks;
  // Ascending size, the last freed first among equals: a sorted list's order,
  // kept in a tree so the model stays quick on long runs.
  FreeList m_free;
  std::map<uint32_t, FreeKey> m_keyOf;
  int64_t m_inserted = 0;
};

// One random run of allocations, frees and relocations on a heap and the
// list model side by side; how the heap is asked is the caller's.
struct ListRun {
  uint32_t seed = 0;
  uint32_t (*pickSize)(std::mt19937&) = nullptr;
  // Draws from the random stream after the size (a tag, say) as it likes.
  void* (*allocate)(CHeap&, uint32_t size, std::mt19937&) = nullptr;
  void (*free)(CHeap&, void*) = nullptr;
  bool freeNewestOften = false;  // now and then the block just taken goes straight back
  int checkEvery = 5000;
};

void RunAgainstListWalk(const ListRun& run) {
  constexpr uint32_t kSize = 8u << 20;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(16, kSize));
  CHeap heap;
  ASSERT_TRUE(heap.Initialise(memory, kSize));
  ListWalkHeap model(kSize);
  plat::SetLogMuted(true);

  std::mt19937 rng(run.seed);
  std::vector<uint32_t> live;
  int mismatches = 0;
  for (int step = 0; step < 200000 && mismatches < 5; ++step) {
    uint32_t op = rng() % 10;
    if (op < 5 || live.empty()) {
      uint32_t size = run.pickSize(rng);
      void* p = run.allocate(heap, size, rng);
      int64_t want = model.Allocate(size);
      int64_t got = p ? int64_t(static_cast<uint8_t*>(p) - memory) : -1;
      if (got != want) {
        ADD_FAILURE() << "step " << step << ": allocation of " << size << " at " << got
                      << ", the list walk gives " << want;
        ++mismatches;
      }
      if (p) live.push_back(uint32_t(got));
    } else if (op < 9) {
      size_t i = run.freeNewestOften && rng() % 3 == 0 ? live.size() - 1 : rng() % live.size();
      run.free(heap, memory + live[i]);
      model.Free(live[i]);
      live[i] = live.back();
      live.pop_back();
    } else {
      size_t i = rng() % live.size();
      void* moved = heap.Relocate(memory + live[i]);
      uint32_t want = model.Relocate(live[i]);
      uint32_t got = uint32_t(static_cast<uint8_t*>(moved) - memory);
      if (got != want) {
        ADD_FAILURE() << "step " << step << ": relocation to " << got << ", the list walk gives "
                      << want;
        ++mismatches;
      }
      live[i] = want;
    }
    if (step % run.checkEvery == 0) {
      std::string why;
      ASSERT_TRUE(heap.CheckInvariants(&why)) << "step " << step << ": " << why;
      ASSERT_EQ(heap.GetLargestFreeBlockSize(), model.Largest());
      ASSERT_EQ(size_t(heap.GetFreeBlockCount()), model.FreeCount());
    }
  }
  std::string why;
  EXPECT_TRUE(heap.CheckInvariants(&why)) << why;
  plat::SetLogMuted(false);
  heap.Destroy();
  std::free(memory);
}

void* PlainAllocate(CHeap& heap, uint32_t size, std::mt19937&) { return heap.Allocate(size, 5); }
void PlainFree(CHeap& heap, void* p) { heap.Free(p); }

TEST(HeapSizeIndex, ChoosesTheSameBlockAsAListWalkOverALongRandomRun) {
  ListRun run;
  run.seed = 20261214;
  // Small sizes land in the exact buckets, large ones in the tree; a few
  // repeated sizes make long runs of equals.
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 8) {
      case 0:
        return 1 + rng() % 64;
      case 1:
      case 2:
        return 1 + rng() % 2000;
      case 3:
        return 16000 + rng() % 1000;  // either side of the bucket limit
      case 4:
        return 1 + rng() % 40000;
      case 5:
        return 40000 + rng() % 200000;
      case 6:
        return 512 * (1 + rng() % 4);
      default:
        return 16384 * (1 + rng() % 3);
    }
  };
  run.allocate = PlainAllocate;
  run.free = PlainFree;
  RunAgainstListWalk(run);
}

// The small-object pool as a plain model: per-class lists of pages with free
// slots (fullest first) and of full pages, a free-page list, each page's free
// slots as a stack that starts in address order.
class PagePoolModel {
 public:
  PagePoolModel(uint32_t areaOffset, const CHeapCommonBlockParams& params)
      : m_area(areaOffset),
        m_params(params),
        m_pages(params.totalSize / params.pageSize),
        m_partial(ClassCount()),
        m_full(ClassCount()) {}

  uint32_t ClassCount() const {
    return (m_params.largestSize - m_params.smallestSize) / m_params.granularity + 1;
  }
  bool Holds(uint32_t offset) const {
    return offset >= m_area && offset < m_area + uint32_t(m_pages.size()) * m_params.pageSize;
  }

  // Offset of the slot, or -1 when no page is left.
  int64_t Allocate(uint32_t size) {
    uint32_t g = m_params.granularity;
    uint32_t rounded = (size + g - 1) / g * g;
    uint32_t cls = rounded <= m_params.smallestSize ? 0 : (rounded - m_params.smallestSize) / g;
    std::list<uint32_t>& partial = m_partial[cls];
    if (partial.empty()) {
      uint32_t page;
      if (!m_freePages.empty()) {
        page = m_freePages.front();
        m_freePages.pop_front();
      } else if (m_untouched < m_pages.size()) {
        page = m_untouched++;
      } else {
        return -1;
      }
      Page& p = m_pages[page];
      p.cls = int(cls);
      p.used = 0;
      p.free.clear();
      uint32_t slot = m_params.smallestSize + cls * g;
      uint32_t count = (m_params.pageSize - 16) / slot;
      for (uint32_t i = count; i-- > 0;) p.free.push_back(PageStart(page) + 16 + i * slot);
      partial.push_front(page);
    }
    uint32_t page = partial.front();
    Page& p = m_pages[page];
    uint32_t off = p.free.back();
    p.free.pop_back();
    ++p.used;
    if (p.free.empty()) {
      partial.pop_front();
      m_full[cls].push_front(page);
    }
    return off;
  }

  void Free(uint32_t off) {
    uint32_t page = (off - m_area) / m_params.pageSize;
    Page& p = m_pages[page];
    bool wasFull = p.free.empty();
    p.free.push_back(off);
    --p.used;
    std::list<uint32_t>& partial = m_partial[size_t(p.cls)];
    if (p.used == 0) {
      (wasFull ? m_full[size_t(p.cls)] : partial).remove(page);
      p.cls = -1;
      m_freePages.push_front(page);
    } else if (wasFull) {
      m_full[size_t(p.cls)].remove(page);
      partial.push_front(page);
    } else {
      auto self = std::find(partial.begin(), partial.end(), page);
      if (self == partial.end()) {
        // Only once the two sides have parted: a page the model never filled.
        ADD_FAILURE() << "page " << page << " missing from the model's list";
        return;
      }
      auto at = std::next(self);
      if (at != partial.end() && m_pages[*at].used > p.used) {
        partial.erase(self);
        // At most one step a page, so a broken list fails instead of spinning.
        size_t steps = 0;
        while (std::next(at) != partial.end() && m_pages[*std::next(at)].used > p.used) {
          if (++steps > m_pages.size()) {
            ADD_FAILURE() << "the model's page list loops";
            return;
          }
          ++at;
        }
        partial.insert(std::next(at), page);
      }
    }
  }

 private:
  struct Page {
    int cls = -1;
    uint32_t used = 0;
    std::vector<uint32_t> free;  // the next slot handed out at the back
  };
  uint32_t PageStart(uint32_t page) const { return m_area + page * m_params.pageSize; }

  uint32_t m_area;
  CHeapCommonBlockParams m_params;
  std::vector<Page> m_pages;
  std::vector<std::list<uint32_t>> m_partial, m_full;
  std::list<uint32_t> m_freePages;
  uint32_t m_untouched = 0;
};

// Requests of every size, most of them small enough for the pool, against the
// two models: the pool first, the free list when it has no page left or the
// request is larger.
// One random run over a heap with a small-block pool, against the pool and
// list models; phases that grow and shrink the live set empty whole pages too.
struct PoolRun {
  uint32_t seed = 0;
  int steps = 200000;
  uint32_t (*pickSize)(std::mt19937&) = nullptr;
  void* (*allocate)(CHeap&, uint32_t size) = nullptr;
  void (*free)(CHeap&, void*) = nullptr;
  bool freeNewestOften = false;
  int checkEvery = 5000;
};

void RunAgainstPoolAndList(const PoolRun& run) {
  constexpr uint32_t kSize = 4u << 20;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(16, kSize));
  CHeap heap;
  ASSERT_TRUE(heap.Initialise(memory, kSize));
  // Few pages, so the pool runs out now and then and the list takes over.
  const CHeapCommonBlockParams params{1024, 96 * 1024, 8, 288, 8};
  ASSERT_TRUE(heap.CreateCommonBlock("ModelPool", params, 3));
  ListWalkHeap list(kSize);
  list.Allocate(sizeof(CHeapCommonBlock));
  int64_t poolMemory = list.Allocate(uint32_t(CHeapCommonBlock::MemoryNeeded(params)));
  ASSERT_GT(poolMemory, 0);
  uint32_t classes = (params.largestSize - params.smallestSize) / params.granularity + 1;
  PagePoolModel pool(uint32_t(poolMemory) + 2 * ((classes * 4 + 15) & ~15u), params);
  plat::SetLogMuted(true);

  std::mt19937 rng(run.seed);
  std::vector<uint32_t> live;
  int mismatches = 0;
  for (int step = 0; step < run.steps && mismatches < 5; ++step) {
    bool grow = (step / 5000) % 2 == 0;
    if (live.empty() || rng() % 10 < (grow ? 6u : 4u)) {
      uint32_t size = run.pickSize(rng);
      void* p = run.allocate(heap, size);
      int64_t want = size <= params.largestSize ? pool.Allocate(size) : -1;
      if (want < 0) want = list.Allocate(size);
      int64_t got = p ? int64_t(static_cast<uint8_t*>(p) - memory) : -1;
      if (got != want) {
        ADD_FAILURE() << "step " << step << ": allocation of " << size << " at " << got
                      << ", the models give " << want;
        ++mismatches;
      }
      if (p) live.push_back(uint32_t(got));
    } else {
      size_t i = run.freeNewestOften && rng() % 3 == 0 ? live.size() - 1 : rng() % live.size();
      run.free(heap, memory + live[i]);
      if (pool.Holds(live[i]))
        pool.Free(live[i]);
      else
        list.Free(live[i]);
      live[i] = live.back();
      live.pop_back();
    }
    if (step % run.checkEvery == 0) {
      std::string why;
      ASSERT_TRUE(heap.CheckInvariants(&why)) << "step " << step << ": " << why;
      ASSERT_EQ(heap.GetLargestFreeBlockSize(), list.Largest());
    }
  }
  std::string why;
  EXPECT_TRUE(heap.CheckInvariants(&why)) << why;
  plat::SetLogMuted(false);
  heap.Destroy();
  std::free(memory);
}

TEST(HeapSizeIndex, PoolAndListChooseTheSameBlocksAsThePlainModels) {
  PoolRun run;
  run.seed = 20261215;
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 6) {
      case 0:
        return 1 + rng() % 24;
      case 1:
      case 2:
        return 1 + rng() % 288;
      case 3:
        return 8 * (1 + rng() % 4);  // a few sizes often, so pages fill
      case 4:
        return 289 + rng() % 3000;
      default:
        return 1 + rng() % 20000;
    }
  };
  run.allocate = [](CHeap& heap, uint32_t size) { return heap.Allocate(size, 5); };
  run.free = PlainFree;
  RunAgainstPoolAndList(run);
}

// The main thread's quick ways in (what the program's heaps call) against the
// same models: the list alone, then the pool in front of it. Tags vary so the
// per-tag counts the invariant check compares move too.
TEST(HeapSizeIndex, TheMainThreadsQuickWaysChooseTheSameBlocksAsAListWalk) {
  RecordMainThreadId();
  ListRun run;
  run.seed = 20261216;
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 8) {
      case 0:
        return 1 + rng() % 64;
      case 1:
      case 2:
        return 1 + rng() % 2000;
      case 3:
        return 16000 + rng() % 1000;
      case 4:
        return 1 + rng() % 40000;
      case 5:
        return 40000 + rng() % 200000;
      case 6:
        return 1024;  // the same size again and again: exact fits and undone splits
      default:
        return 16384 * (1 + rng() % 3);
    }
  };
  run.allocate = [](CHeap& heap, uint32_t size, std::mt19937& rng) {
    int tag = rng() % 16 == 0 ? -1 : int(1 + rng() % 63);
    return heap.AllocateSlowOnMain(size, tag);
  };
  run.free = [](CHeap& heap, void* p) { heap.FreeSlowOnMain(p); };
  run.freeNewestOften = true;
  run.checkEvery = 2000;
  RunAgainstListWalk(run);
}

TEST(HeapSizeIndex, TheMainThreadsQuickWaysKeepThePoolInFront) {
  RecordMainThreadId();
  PoolRun run;
  run.seed = 20261217;
  run.steps = 100000;
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 5) {
      case 0:
        return 1 + rng() % 288;
      case 1:
        return 8 * (1 + rng() % 4);
      case 2:
        return 289 + rng() % 3000;
      case 3:
        return 1024;
      default:
        return 1 + rng() % 20000;
    }
  };
  // As the program's heaps ask: the inline pool attempt, then the quick way.
  run.allocate = [](CHeap& heap, uint32_t size) {
    void* p = heap.AllocateFromPool(size, 5);
    return p ? p : heap.AllocateSlowOnMain(size, 5);
  };
  run.free = [](CHeap& heap, void* p) { heap.FreeSlowOnMain(p); };
  run.freeNewestOften = true;
  run.checkEvery = 2000;
  RunAgainstPoolAndList(run);
}

// The zero-filled way the program's heaps use, over the list alone and with
// the pool in front: the same blocks, and the requested bytes zero even where
// the block last held something else.
void* ZeroedAndScribbled(CHeap& heap, uint32_t size, int tag) {
  auto* p = static_cast<uint8_t*>(heap.AllocateZeroedOnMain(size, tag));
  if (!p) return p;
  // Every byte equal to the first, and the first zero: one library compare
  // rather than a byte loop, which the sanitizers make slow on large blocks.
  if (p[0] != 0 || (size > 1 && std::memcmp(p, p + 1, size - 1) != 0))
    ADD_FAILURE() << "a " << size << "-byte block not all zero";
  std::memset(p, 0xa5, size);
  return p;
}

TEST(HeapSizeIndex, TheZeroFilledWayChoosesTheSameBlocksAsAListWalk) {
  RecordMainThreadId();
  ListRun run;
  run.seed = 20261218;
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 7) {
      case 0:
        return 1 + rng() % 2000;
      case 1:
        return 16000 + rng() % 1000;
      case 2:
        return 1 + rng() % 40000;
      case 3:
        return 40000 + rng() % 200000;
      case 4:
        return 16;  // a free block that is all node
      case 5:
        return 1024;
      default:
        return 16384 * (1 + rng() % 3);
    }
  };
  run.allocate = [](CHeap& heap, uint32_t size, std::mt19937& rng) {
    return ZeroedAndScribbled(heap, size, int(1 + rng() % 63));
  };
  run.free = [](CHeap& heap, void* p) { heap.FreeSlowOnMain(p); };
  run.freeNewestOften = true;
  run.checkEvery = 2000;
  RunAgainstListWalk(run);
}

TEST(HeapSizeIndex, TheZeroFilledWayKeepsThePoolInFront) {
  RecordMainThreadId();
  PoolRun run;
  run.seed = 20261219;
  run.steps = 100000;
  run.pickSize = [](std::mt19937& rng) -> uint32_t {
    switch (rng() % 4) {
      case 0:
        return 1 + rng() % 288;
      case 1:
        return 289 + rng() % 3000;
      case 2:
        return 1024;
      default:
        return 1 + rng() % 20000;
    }
  };
  run.allocate = [](CHeap& heap, uint32_t size) { return ZeroedAndScribbled(heap, size, 5); };
  run.free = [](CHeap& heap, void* p) { heap.FreeSlowOnMain(p); };
  run.freeNewestOften = true;
  run.checkEvery = 2000;
  RunAgainstPoolAndList(run);
}

}  // namespace
