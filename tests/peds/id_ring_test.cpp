/*
 * Exercises a ring of recent ids and a fixed-size id table: which ids stay findable, what
 * unwritten entries hold, and which sizes are refused.
 */
#include "peds/id_ring.h"

#include <gtest/gtest.h>

namespace {

TEST(IdRing, RemembersOneMoreThanAskedAndOverwritesTheOldest) {
  IdRing ring;
  ring.Init(3);
  EXPECT_EQ(ring.Capacity(), 4);
  for (int32_t id : {10, 11, 12, 13}) ring.Push(id);
  for (int32_t id : {10, 11, 12, 13}) EXPECT_TRUE(ring.Contains(id)) << id;
  ring.Push(14);
  EXPECT_FALSE(ring.Contains(10));
  EXPECT_TRUE(ring.Contains(14));
}

TEST(IdRing, EmptyEntriesMatchMinusOneUntilWritten) {
  IdRing ring;
  EXPECT_FALSE(ring.Contains(-1));  // never made: empty
  ring.Init(1);
  EXPECT_TRUE(ring.Contains(-1));
  // Init(1) makes two slots, so the first push leaves one -1 behind and the second replaces it.
  ring.Push(5);
  EXPECT_TRUE(ring.Contains(-1));
  ring.Push(6);
  EXPECT_FALSE(ring.Contains(-1));
}

TEST(IdRing, CountsItCannotHoldLeaveItEmpty) {
  // 0x7fffffff plus the extra slot no longer fits an int32_t; refused counts leave Push and
  // Contains callable.
  for (int32_t n : {-1, 1 << 30, 0x7fffffff}) {
    IdRing ring;
    ring.Init(n);
    EXPECT_EQ(ring.Capacity(), 0) << n;
    ring.Push(3);
    EXPECT_FALSE(ring.Contains(3)) << n;
  }
}

TEST(IdTable, ClearEmptiesEveryEntry) {
  IdTable table(5);
  table.Clear();
  EXPECT_EQ(table.Capacity(), 5);
  EXPECT_EQ(table.Used(), 0);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table.At(i).id, -1);
    EXPECT_EQ(table.At(i).pointer, nullptr);
    EXPECT_EQ(table.At(i).value, 0);
  }
}

}  // namespace
