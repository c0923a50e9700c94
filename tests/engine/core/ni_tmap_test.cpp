/*
 * Checks a chained hash map through lookup, overwriting, removal, iteration and reuse after
 * emptying. Keys are chosen by their remainder modulo the bucket count, so the tests know which
 * entries share a chain and in what order they come out. The allocator's live block count shows
 * whether refilling takes new memory.
 */
#include "engine/core/ni_tmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/engine_scope.h"

namespace {

class NiTMapTest : public EngineTest {};

TEST_F(NiTMapTest, KeysGoToTheirBucketAndIterationRunsBucketByBucket) {
  // With 7 buckets, 15, 1 and 8 all leave remainder 1 and share a chain, while 3 stands alone.
  NiTMap<uint32_t, int> map(7);
  for (uint32_t k : {15u, 1u, 8u, 3u}) ASSERT_TRUE(map.SetAt(k, static_cast<int>(k) * 10));
  EXPECT_EQ(map.GetCount(), 4u);
  std::vector<uint32_t> order;
  auto pos = map.GetFirstPos();
  while (pos) {
    uint32_t k;
    int v;
    // GetNext hands out the current entry and moves pos on; pos turns false after the last one.
    map.GetNext(pos, k, v);
    EXPECT_EQ(v, static_cast<int>(k) * 10);
    order.push_back(k);
  }
  // Bucket 1 holds 8 then 1 then 15 (newest first), bucket 3 holds 3.
  EXPECT_EQ(order, (std::vector<uint32_t>{8, 1, 15, 3}));
  // Setting a key that is present replaces its value.
  ASSERT_TRUE(map.SetAt(1, 5));
  EXPECT_EQ(*map.Find(1), 5);
  EXPECT_TRUE(map.RemoveAt(1));
  EXPECT_FALSE(map.RemoveAt(1));
  EXPECT_EQ(map.Find(1), nullptr);
  int out = 0;
  EXPECT_TRUE(map.GetAt(15, out));
  EXPECT_EQ(out, 150);
}

TEST_F(NiTMapTest, PointerKeysAndNegativeIds) {
  int a = 0, b = 0;
  NiTMap<int*, int> refs(71);
  refs.SetAt(&a, 1);
  refs.SetAt(&b, 2);
  EXPECT_EQ(*refs.Find(&b), 2);
  NiTMap<uint32_t, int> ids(239);
  // -1 converts to 0xFFFFFFFF, so an id stored as negative is found under that unsigned key.
  ids.SetAt(static_cast<uint32_t>(-1), 9);
  EXPECT_EQ(*ids.Find(0xFFFFFFFFu), 9);
  ids.RemoveAll();
  EXPECT_EQ(ids.GetCount(), 0u);
  EXPECT_FALSE(ids.GetFirstPos());
}

// An emptied map keeps its nodes: refilling it to the same size allocates
// nothing, and the refilled entries (text keys too) read back as new ones.
TEST_F(NiTMapTest, EmptiedMapRefillsWithoutAllocating) {
  NiTMap<uint32_t, int> ids(7);
  NiTStringMap<int> names(7);
  const char* words[] = {"hip", "knee", "foot", "head"};
  // The keys 1, 8, 15, 22 fill bucket 1, and the refill with 2, 9, 16, 23 goes to bucket 2, so
  // kept nodes must be usable in another bucket.
  for (uint32_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(ids.SetAt(k * 7 + 1, int(k)));
    ASSERT_TRUE(names.SetAt(words[k], int(k)));
  }
  ids.RemoveAll();
  names.RemoveAll();
  EXPECT_EQ(ids.Find(1), nullptr);
  EXPECT_EQ(names.Find("hip"), nullptr);
  ASSERT_TRUE(names.SetAt("hip", 40));
  // Taken after the text key was set, so that just the integer refill lies between the two counts.
  const uint64_t live = NiGetLiveBlockCount(NiGetAllocator());
  for (uint32_t k = 0; k < 4; ++k) ASSERT_TRUE(ids.SetAt(k * 7 + 2, int(k) + 10));
  EXPECT_EQ(NiGetLiveBlockCount(NiGetAllocator()), live);
  EXPECT_EQ(ids.GetCount(), 4u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(*ids.Find(k * 7 + 2), int(k) + 10);
  EXPECT_EQ(ids.Find(1), nullptr);
  EXPECT_EQ(*names.Find("hip"), 40);
  EXPECT_EQ(names.GetCount(), 1u);
}

}  // namespace
