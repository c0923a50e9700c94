/*
 * Checks the slot pool from outside: fills it, frees slots, and reads back status bytes, handles,
 * indices and the cursor. Two pieces of state explain most expectations. Each slot has a status
 * byte whose top bit means free and whose low seven bits are a generation, and a live slot's
 * handle is slot * 256 plus that byte. The cursor is where the search for a free slot starts: New
 * leaves it on the slot it gave, and Delete moves it down but not up. Log lines are counted to
 * tell a reported refusal from a silent one.
 */
#include "app/core/pool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/support/log_lines.h"

namespace {

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Muting does not stop recording: the tests below still count lines and look for text while
    // the log is muted. Clearing here keeps one test's lines out of the next one's counts.
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override { plat::SetLogMuted(false); }
};

TEST_F(PoolTest, FillsToCapacityThenRefuses) {
  // With 1 the first, middle and last slot are the same; with 300 a slot number no longer fits in
  // one byte.
  const int32_t capacities[] = {1, 2, 3, 64, 300};
  for (int32_t capacity : capacities) {
    SCOPED_TRACE(capacity);
    CPool pool;
    ASSERT_TRUE(pool.Create(capacity, 20, "test"));
    EXPECT_EQ(pool.GetNoOfUsedSpaces(), 0);
    std::set<void*> seen;
    for (int32_t i = 0; i < capacity; ++i) {
      void* p = pool.New();
      ASSERT_NE(p, nullptr);
      // A fresh pool fills from the bottom.
      EXPECT_EQ(pool.GetIndex(p), i);
      seen.insert(p);
    }
    EXPECT_EQ(static_cast<int32_t>(seen.size()), capacity);
    EXPECT_EQ(pool.GetNoOfUsedSpaces(), capacity);
    // Refusing twice shows that a failed search leaves the pool usable. The cursor must still lie
    // in 0 to capacity - 1, or the next search would start outside the status bytes.
    EXPECT_EQ(pool.New(), nullptr);
    EXPECT_EQ(pool.New(), nullptr);
    EXPECT_GE(pool.GetCursor(), 0);
    EXPECT_LT(pool.GetCursor(), capacity);
    // Room again after one release, wherever it is.
    void* middle = pool.GetAt(capacity / 2);
    // This becomes the only free slot, so New has one possible answer. Capacity 300 frees slot
    // 150, capacity 1 frees slot 0.
    pool.Delete(middle);
    EXPECT_EQ(pool.New(), middle);
  }
}

// Follows one status byte through a whole cycle: 1 while the first occupant lives, 0x80 | 1 = 0x81
// once freed, 2 for the next occupant. Delete keeps the generation; New advances it.
TEST_F(PoolTest, CapacityOneReusesItsSlotWithTheNextGeneration) {
  CPool pool;
  ASSERT_TRUE(pool.Create(1, 288, "Treadable"));
  void* first = pool.New();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pool.GetStatus(0), 1);
  EXPECT_EQ(pool.New(), nullptr);
  pool.Delete(first);
  EXPECT_EQ(pool.GetStatus(0), 0x81);
  EXPECT_EQ(pool.New(), first);
  EXPECT_EQ(pool.GetStatus(0), 2);
}

// Seven bits hold 0 to 127, so occupant n has generation n % 128: 127 gives 127, 128 gives 0, 257
// gives 1. A carry into the top bit would mark a live slot as free. In slot 0 the handle equals
// the generation, since 0 * 256 adds nothing.
TEST_F(PoolTest, GenerationsWrapWithinSevenBits) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 16, "test"));
  struct Case {
    int occupant;
    uint8_t generation;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {127, 127}, {128, 0}, {129, 1}, {256, 0}, {257, 1}};
  PoolHandle firstHandle = -1;
  size_t next = 0;
  for (int occupant = 1; occupant <= 257; ++occupant) {
    void* p = pool.New();
    // Slot 0 is freed at the end of each round with the cursor on it, so every occupant lands
    // there and its generation advances by one each time.
    ASSERT_EQ(pool.GetIndex(p), 0);
    if (occupant == 1) firstHandle = pool.GetHandle(p);
    if (next < std::size(cases) && cases[next].occupant == occupant) {
      SCOPED_TRACE(occupant);
      EXPECT_EQ(pool.GetStatus(0), cases[next].generation);
      EXPECT_EQ(pool.GetHandle(p), cases[next].generation);
      ++next;
    }
    // The first occupant's handle matches again exactly every 128 occupants.
    EXPECT_EQ(pool.GetAtHandle(firstHandle) != nullptr, occupant % 128 == 1) << occupant;
    pool.Delete(p);
  }
  // Proves that every row was reached: a row out of order would hold back itself and all rows
  // after it without any failure in the loop.
  EXPECT_EQ(next, std::size(cases));
}

// A handle carries the generation so that it dies with its occupant, even though the address is
// given out again. Slot 1 has 256 + 1 = 257 at first and 256 + 2 = 258 after reuse.
TEST_F(PoolTest, HandleOfAnEarlierOccupantIsRefused) {
  CPool pool;
  ASSERT_TRUE(pool.Create(8, 40, "test"));
  pool.New();
  void* p = pool.New();
  const PoolHandle handle = pool.GetHandle(p);
  EXPECT_EQ(handle, 1 * 256 + 1);
  EXPECT_EQ(pool.GetAtHandle(handle), p);
  pool.Delete(p);
  EXPECT_EQ(pool.GetAtHandle(handle), nullptr);  // free slot
  EXPECT_EQ(pool.New(), p);
  EXPECT_EQ(pool.GetAtHandle(handle), nullptr);  // reused slot
  EXPECT_EQ(pool.GetAtHandle(pool.GetHandle(p)), p);
  EXPECT_EQ(pool.GetHandle(p), 1 * 256 + 2);
}

TEST_F(PoolTest, MalformedHandlesAreRefused) {
  CPool pool;
  ASSERT_TRUE(pool.Create(3, 16, "test"));
  // Slot 0 free at generation 127 (status 0xFF), slot 1 free at generation 1
  // (status 0x81), slot 2 live at generation 1.
  for (int i = 0; i < 127; ++i) pool.Delete(pool.New());
  ASSERT_EQ(pool.GetStatus(0), 0xFF);
  // This takes slot 0 from generation 127 to 0, which is why another 127 rounds are needed below
  // to bring its free status back to 0xFF.
  void* s0 = pool.New();
  void* s1 = pool.New();
  void* s2 = pool.New();
  ASSERT_EQ(pool.GetIndex(s2), 2);
  pool.Delete(s1);
  pool.Delete(s0);
  for (int i = 0; i < 127; ++i) pool.Delete(pool.New());  // slot 0 back to 127, free
  ASSERT_EQ(pool.GetStatus(0), 0xFF);
  ASSERT_EQ(pool.GetStatus(1), 0x81);
  ASSERT_EQ(pool.GetStatus(2), 0x01);

  // The flag separates two kinds of refusal: a slot number outside the pool is reported, while a
  // handle that names a real slot but does not match its live status gives null without a log
  // line.
  struct Case {
    PoolHandle handle;
    bool logged;
  };
  const Case cases[] = {
      {-1, true},                          // negative: would name slot 0 with low byte 0xFF
      {-256 + 1, true},                    // negative slot
      {INT_MIN, true},     {0xFF, false},  // free bit in the low byte matches a free slot's status
      {0x0181, false},                     // free slot 1 with its own status byte
      {0x0101, false},                     // free slot 1, generation it had when live
      {0x0202, false},                     // live slot, wrong generation
      {3 * 256 + 1, true},                 // slot == capacity
      {INT_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    plat::ClearLog();
    EXPECT_EQ(pool.GetAtHandle(c.handle), nullptr);
    EXPECT_EQ(plat::LogLineCount() > 0, c.logged);
  }
  // 2 * 256 + 1 names slot 2 at generation 1. It shows that the pool still accepts a good handle
  // after all the refusals.
  EXPECT_EQ(pool.GetAtHandle(0x0201), s2);
}

TEST_F(PoolTest, DeleteBelowTheCursorPullsItBack) {
  CPool pool;
  ASSERT_TRUE(pool.Create(10, 32, "test"));
  void* slots[6];
  for (void*& p : slots) p = pool.New();
  // The cursor rests on the slot given last, not on the one after it, so six allocations leave it
  // at 5.
  EXPECT_EQ(pool.GetCursor(), 5);
  pool.Delete(slots[5]);  // at the cursor: stays
  EXPECT_EQ(pool.GetCursor(), 5);
  pool.Delete(slots[2]);
  EXPECT_EQ(pool.GetCursor(), 2);
  pool.Delete(slots[4]);  // above the cursor: stays
  EXPECT_EQ(pool.GetCursor(), 2);
  // The lowest freed slot is reused although slots 4 to 9 are free.
  EXPECT_EQ(pool.New(), slots[2]);
  EXPECT_EQ(pool.New(), slots[4]);
  EXPECT_EQ(pool.New(), slots[5]);
  EXPECT_EQ(pool.GetIndex(pool.New()), 6);
}

// Filling leaves the cursor at 3. Deleting slot 1 pulls it to 1 and deleting slot 0 pulls it to 0,
// so the two slots come back in rising order. The last New finds nothing and must leave the cursor
// at 1, where the last success put it.
TEST_F(PoolTest, SearchWrapsToTheBottom) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 16, "test"));
  void* slots[4];
  for (void*& p : slots) p = pool.New();
  // Slot 1 freed while the cursor is pulled back to 0 and slot 0 reused:
  // the search from 0 upward finds 1.
  pool.Delete(slots[1]);
  pool.Delete(slots[0]);
  EXPECT_EQ(pool.New(), slots[0]);
  EXPECT_EQ(pool.New(), slots[1]);
  EXPECT_EQ(pool.GetCursor(), 1);
  EXPECT_EQ(pool.New(), nullptr);
  EXPECT_EQ(pool.GetCursor(), 1);
}

TEST_F(PoolTest, SearchFindsTheOnlyFreeSlotAnywhere) {
  // Capacities around the eight-byte steps of the status search.
  const int32_t capacities[] = {2, 7, 8, 9, 15, 16, 17, 33};
  for (int32_t capacity : capacities) {
    CPool pool;
    ASSERT_TRUE(pool.Create(capacity, 16, "test"));
    while (pool.New()) {
    }
    for (int32_t free = 1; free < capacity; ++free) {
      SCOPED_TRACE(testing::Message() << capacity << " slots, free " << free);
      // Each round starts with a full pool. Freeing and retaking slot 0 parks the cursor at the
      // bottom, so the search has to cross every used slot between 0 and the hole. Slot 0 serves
      // this purpose, so the holes start at 1.
      pool.Delete(pool.GetAt(0));
      ASSERT_EQ(pool.GetIndex(pool.New()), 0);
      ASSERT_EQ(pool.GetCursor(), 0);
      pool.Delete(pool.GetAt(free));
      ASSERT_EQ(pool.GetCursor(), 0);
      EXPECT_EQ(pool.GetIndex(pool.New()), free);
      EXPECT_EQ(pool.GetCursor(), free);
      EXPECT_EQ(pool.New(), nullptr);
    }
  }
}

TEST_F(PoolTest, NewZeroFillsTheWholeSlot) {
  CPool pool;
  ASSERT_TRUE(pool.Create(2, 8004, "Ped"));
  auto* p = static_cast<uint8_t*>(pool.New());
  // Dirties the slot over its full size, including any padding added by rounding up, so that a New
  // which cleared just the requested 8004 bytes would be caught.
  std::memset(p, 0xAB, pool.GetObjectSize());
  pool.Delete(p);
  ASSERT_EQ(pool.New(), p);
  for (int32_t i = 0; i < pool.GetObjectSize(); ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST_F(PoolTest, SlotsAreAlignedForAnyClass) {
  const int32_t sizes[] = {8, 20, 44, 116, 556, 8004, 11020};
  for (int32_t size : sizes) {
    SCOPED_TRACE(size);
    CPool pool;
    ASSERT_TRUE(pool.Create(3, size, "test"));
    EXPECT_GE(pool.GetObjectSize(), size);
    // The object size is also the distance between slots. With an aligned start, slot i at i *
    // size is aligned only if the size is a multiple of the alignment.
    EXPECT_EQ(pool.GetObjectSize() % kPoolSlotAlignment, 0);
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.New()) % kPoolSlotAlignment, 0u);
  }
  CPool words;
  // An explicit alignment of 4 leaves 4-byte objects unpadded, so they pack without gaps.
  ASSERT_TRUE(words.Create(3, 4, "words", 4));
  EXPECT_EQ(words.GetObjectSize(), 4);
}

TEST_F(PoolTest, IndexOfForeignAndInteriorPointersIsMinusOne) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 32, "test"));
  auto* p = static_cast<uint8_t*>(pool.New());
  int local = 0;
  EXPECT_EQ(pool.GetIndex(p), 0);
  // GetIndex goes by the address alone: slot 3 has not been given out, yet its start has an index.
  // An address inside a slot is refused, not rounded down.
  EXPECT_EQ(pool.GetIndex(p + 32 * 3), 3);
  EXPECT_EQ(pool.GetIndex(p + 1), -1);
  EXPECT_EQ(pool.GetIndex(p + 32 * 4), -1);  // one past the end
  EXPECT_EQ(pool.GetIndex(p - 32), -1);
  EXPECT_EQ(pool.GetIndex(&local), -1);
  EXPECT_EQ(pool.GetIndex(nullptr), -1);
  EXPECT_EQ(pool.GetHandle(&local), -1);
}

TEST_F(PoolTest, BadDeletesAreLoggedAndChangeNothing) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 32, "test"));
  auto* a = static_cast<uint8_t*>(pool.New());
  pool.New();
  pool.New();
  int local = 0;
  // Null is ignored without a log line, as with C++ delete, unlike the other bad pointers here.
  pool.Delete(nullptr);
  EXPECT_EQ(plat::LogLineCount(), 0u);
  pool.Delete(&local);
  EXPECT_TRUE(LogMentions("outside the pool"));
  pool.Delete(a + 4);
  EXPECT_EQ(pool.GetNoOfUsedSpaces(), 3);
  // The one valid call among these: it frees slot 1 and takes the count from 3 to 2. The log is
  // cleared afterwards so that the text looked for next can come only from the repeated Delete.
  pool.Delete(a + 32);
  const int32_t cursor = pool.GetCursor();
  plat::ClearLog();
  pool.Delete(a + 32);  // twice
  EXPECT_TRUE(LogMentions("free slot 1"));
  EXPECT_EQ(pool.GetStatus(1), 0x81);
  EXPECT_EQ(pool.GetCursor(), cursor);
  EXPECT_EQ(pool.GetNoOfUsedSpaces(), 2);
}

TEST_F(PoolTest, GetAtAndSlotAddressCheckTheIndex) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 32, "test"));
  void* p = pool.New();
  EXPECT_EQ(pool.GetAt(0), p);
  EXPECT_EQ(pool.GetAt(1), nullptr);  // free
  EXPECT_NE(pool.GetSlotAddress(1), nullptr);
  const int32_t bad[] = {-1, 4, INT_MIN, INT_MAX};
  for (int32_t index : bad) {
    plat::ClearLog();
    EXPECT_EQ(pool.GetAt(index), nullptr);
    EXPECT_EQ(pool.GetSlotAddress(index), nullptr);
    // One line from each of the two calls, since both check the index themselves.
    EXPECT_EQ(plat::LogLineCount(), 2u);
  }
}

// Indices run on along the chain: a has 0 to 2, b has 3 to 4, c has 5 to 8. Index 6 becomes 6 - 3
// = 3, which is past b's two slots, then 3 - 2 = 1, which is c1. GetSize counts from a pool to the
// end of its chain: 3 + 2 + 4 = 9 for a, 6 for b.
TEST_F(PoolTest, ChainedPoolsContinueTheIndex) {
  CPool a, b, c;
  ASSERT_TRUE(a.Create(3, 16, "a"));
  ASSERT_TRUE(b.Create(2, 32, "b"));
  ASSERT_TRUE(c.Create(4, 48, "c"));
  ASSERT_TRUE(a.SetChainedPool(&b));
  ASSERT_TRUE(b.SetChainedPool(&c));
  EXPECT_EQ(a.GetSize(), 9);
  EXPECT_EQ(b.GetSize(), 6);
  // The comma drops the first slot and keeps the second, so a1 is slot 1.
  void* a1 = (a.New(), a.New());
  void* b0 = b.New();
  c.New();
  void* c1 = c.New();
  struct Case {
    int32_t index;
    bool skipFree;
    void* expected;
  };
  const Case cases[] = {
      {1, true, a1},
      {2, true, nullptr},
      {2, false, a.GetSlotAddress(2)},  // own slots honour skipFree
      {3, true, b0},
      {4, false, nullptr},  // a chained free slot is always skipped
      {5, true, c.GetSlotAddress(0)},
      {6, false, c1},
      {7, false, nullptr},
      {8, false, nullptr},
      {9, false, nullptr},  // past the chain
      {-1, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(a.GetSlot(k.index, k.skipFree), k.expected);
  }
  // Either link would close a loop, and a walk to the end of the chain would never finish. A
  // refused link leaves the chain as it was.
  EXPECT_FALSE(c.SetChainedPool(&a));
  EXPECT_FALSE(a.SetChainedPool(&a));
  EXPECT_EQ(c.GetChainedPool(), nullptr);
  EXPECT_EQ(a.GetSize(), 9);
}

TEST_F(PoolTest, FlushLeavesAnEmptyPoolThatRefusesEverything) {
  CPool pool;
  ASSERT_TRUE(pool.Create(4, 32, "test"));
  void* p = pool.New();
  const PoolHandle handle = pool.GetHandle(p);
  pool.Flush();
  EXPECT_EQ(pool.GetCapacity(), 0);
  EXPECT_EQ(pool.GetCursor(), 0);
  EXPECT_EQ(pool.GetStorage(), nullptr);
  EXPECT_EQ(pool.New(), nullptr);
  EXPECT_EQ(pool.GetAtHandle(handle), nullptr);
  EXPECT_EQ(pool.GetIndex(p), -1);
  EXPECT_EQ(pool.GetNoOfUsedSpaces(), 0);
  // With the storage gone there is no range for an address to fall in, so an old pointer is
  // treated like a foreign one.
  pool.Delete(p);
  EXPECT_TRUE(LogMentions("outside the pool"));
}

// The walk by used slots meets exactly the slots GetAt gives, in order, for
// pools of every size about the eight-slot step and every spread of holes.
TEST_F(PoolTest, NextUsedSlotVisitsTheSlotsGetAtHolds) {
  for (int32_t capacity : {1, 7, 8, 9, 16, 17, 61, 800}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(capacity) + " " + std::to_string(seed));
      CPool pool;
      ASSERT_TRUE(pool.Create(capacity, 24, "test"));
      std::vector<void*> slots;
      for (int32_t i = 0; i < capacity; ++i) slots.push_back(pool.New());
      // Free all but a few (seed 1), about half (2), or a run at each end (3).
      uint32_t r = seed;
      for (int32_t i = 0; i < capacity; ++i) {
        // Seed 1 keeps a slot with chance 16/256, seed 2 with chance 1/2. Seed 3 frees the first
        // three and the last nine: capacity 17 keeps slots 3 to 7, and capacities up to 12 keep
        // nothing, which tests the walk over a pool with no occupants. Unsigned arithmetic makes
        // the overflow of r well defined, so the pattern repeats.
        r = r * 1664525u + 1013904223u;
        const bool keep = seed == 1   ? (r >> 24) < 16
                          : seed == 2 ? (r >> 31) != 0
                                      : i >= 3 && i + 9 < capacity;
        if (!keep) pool.Delete(slots[i]);
      }
      std::vector<int32_t> plain, walked;
      for (int32_t i = 0; i < capacity; ++i)
        if (pool.GetAt(i)) plain.push_back(i);
      // The walk resumes at i + 1, or it would find the same slot again. After a used last slot
      // that start equals the capacity, which has to give -1 and end the loop.
      for (int32_t i = pool.NextUsedSlot(0); i >= 0; i = pool.NextUsedSlot(i + 1))
        walked.push_back(i);
      EXPECT_EQ(walked, plain);
      EXPECT_EQ(pool.NextUsedSlot(capacity), -1);
      // A negative start acts as 0.
      EXPECT_EQ(pool.NextUsedSlot(-5), plain.empty() ? -1 : plain.front());
    }
  }
  CPool empty;
  EXPECT_EQ(empty.NextUsedSlot(0), -1);
}

TEST_F(PoolTest, PoolsWithoutStorageIndexNothing) {
  int local = 0;
  CPool never;
  CPool refused;
  ASSERT_TRUE(refused.Create(4, 32, "test"));
  void* p = refused.New();
  // A refused Create also gives up the storage of the earlier one, so p, once slot 0, has no index
  // afterwards.
  EXPECT_FALSE(refused.Create(0, 32, "test"));
  for (const CPool* pool : {&never, &refused}) {
    EXPECT_EQ(pool->GetIndex(nullptr), -1);
    EXPECT_EQ(pool->GetIndex(&local), -1);
    EXPECT_EQ(pool->GetIndex(p), -1);
    EXPECT_FALSE(pool->Contains(&local));
  }
}

TEST_F(PoolTest, CreateRefusesBadSizes) {
  struct Case {
    int32_t capacity, size, alignment;
  };
  // A handle holds slot * 256, and (1 << 24) * 256 is 2^32, too much for an int. 100000 * 100000
  // is 10^10 bytes, past 32 bits, although each factor alone would fit. An alignment of 3 is not a
  // power of two.
  const Case cases[] = {{0, 4, 16},       {-5, 4, 16}, {4, 0, 16}, {4, -1, 16},
                        {1 << 24, 4, 16}, {4, 4, 3},   {4, 4, 32}, {100000, 100000, 16}};
  for (const Case& c : cases) {
    CPool pool;
    plat::ClearLog();
    EXPECT_FALSE(pool.Create(c.capacity, c.size, "bad", c.alignment));
    EXPECT_EQ(plat::LogLineCount(), 1u);
    EXPECT_EQ(pool.GetCapacity(), 0);
    EXPECT_EQ(pool.New(), nullptr);
  }
}

}  // namespace
