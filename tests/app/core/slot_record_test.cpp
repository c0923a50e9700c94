// A slot record: made again in place, each record starts as a new one (its
// bytes zero-filled, members without initialisers too), the old one is
// destroyed first and is marked gone while its destructor runs.
#include "app/core/slot_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Probe;
SlotRecord<Probe>* g_watched = nullptr;

struct Probe {
  static inline int32_t made = 0, destroyed = 0, seenWhileDestroyed = -1;
  explicit Probe(int32_t v) : value(v) { ++made; }
  ~Probe() {
    ++destroyed;
    if (g_watched) seenWhileDestroyed = g_watched->get() ? 1 : 0;
  }
  int32_t value = 0;
  int32_t uninitialised;  // left to the storage, as a heap block would
  float list[4];
};

class SlotRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { Probe::made = Probe::destroyed = 0, Probe::seenWhileDestroyed = -1; }
  void TearDown() override { g_watched = nullptr; }
};

TEST_F(SlotRecordTest, AReusedRecordStartsAsANewOneInTheSameStorage) {
  SlotRecord<Probe> slot;
  EXPECT_FALSE(slot);
  EXPECT_EQ(slot.get(), nullptr);
  Probe* first = slot.Make(7);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(slot.Holds(first));
  first->uninitialised = 99;
  first->list[2] = 3.5f;
  Probe* second = slot.Make(8);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Probe::made, 2);
  EXPECT_EQ(Probe::destroyed, 1);
  EXPECT_EQ(second->value, 8);
  EXPECT_EQ(second->uninitialised, 0);
  EXPECT_EQ(second->list[2], 0.0f);
  EXPECT_EQ(slot.get(), second);
}

TEST_F(SlotRecordTest, AResetRecordIsGoneBeforeItsDestructorRunsAndOnlyOnce) {
  SlotRecord<Probe> slot;
  g_watched = &slot;
  slot.Make(1);
  slot.Reset();
  EXPECT_EQ(Probe::destroyed, 1);
  EXPECT_EQ(Probe::seenWhileDestroyed, 0);
  EXPECT_FALSE(slot);
  slot.Reset();
  EXPECT_EQ(Probe::destroyed, 1);
  {
    SlotRecord<Probe> other;
    other.Make(2);
  }
  EXPECT_EQ(Probe::destroyed, 2);
}

}  // namespace
