// The heap's size index against a plain model of the same heap: a size-sorted
// free list walked from the front, blocks split and merged by the same rules.
// Over a long random run of allocations, frees and relocations both must pick
// the same block every time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/core/heap.h"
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
    uint32_t off = *it;
    m_free.erase(it);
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
    uint64_t t = m_blocks[*it].size;
    if (!(t + 16 < b) || !(t < uint64_t(a) + a / 4 + 16)) return payload;
    uint32_t target = *it;
    m_free.erase(it);
    Split(target, a);
    Free(payload);
    return target + 16;
  }

  uint32_t Largest() const { return m_free.empty() ? 0 : m_blocks.at(m_free.back()).size; }
  size_t FreeCount() const { return m_free.size(); }

 private:
  struct Block {
    uint32_t size;
    bool used;
  };

  std::list<uint32_t>::iterator Walk(uint32_t size) {
    auto it = m_free.begin();
    while (it != m_free.end() && m_blocks[*it].size < size) ++it;
    return it;
  }
  void InsertFree(uint32_t off) { m_free.insert(Walk(m_blocks[off].size), off); }
  void EraseFree(uint32_t off) {
    for (auto it = m_free.begin(); it != m_free.end(); ++it)
      if (*it == off) {
        m_free.erase(it);
        return;
      }
    ADD_FAILURE() << "free block " << off << " missing from the model's list";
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
  std::list<uint32_t> m_free;  // ascending size, the last freed first among equals
};

TEST(HeapSizeIndex, ChoosesTheSameBlockAsAListWalkOverALongRandomRun) {
  constexpr uint32_t kSize = 8u << 20;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(16, kSize));
  CHeap heap;
  ASSERT_TRUE(heap.Initialise(memory, kSize));
  ListWalkHeap model(kSize);
  plat::SetLogMuted(true);

  std::mt19937 rng(20261214);
  // Small sizes land in the exact buckets, large ones in the tree; a few
  // repeated sizes make long runs of equals.
  auto pickSize = [&]() -> uint32_t {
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
  std::vector<uint32_t> live;
  int mismatches = 0;
  for (int step = 0; step < 200000 && mismatches < 5; ++step) {
    uint32_t op = rng() % 10;
    if (op < 5 || live.empty()) {
      uint32_t size = pickSize();
      void* p = heap.Allocate(size, 5);
      int64_t want = model.Allocate(size);
      int64_t got = p ? int64_t(static_cast<uint8_t*>(p) - memory) : -1;
      if (got != want) {
        ADD_FAILURE() << "step " << step << ": allocation of " << size << " at " << got
                      << ", the list walk gives " << want;
        ++mismatches;
      }
      if (p) live.push_back(uint32_t(got));
    } else if (op < 9) {
      size_t i = rng() % live.size();
      heap.Free(memory + live[i]);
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
    if (step % 5000 == 0) {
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

}  // namespace
