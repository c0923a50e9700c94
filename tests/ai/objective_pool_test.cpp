// Where objectives live: small kinds in the fixed pool until it is full, then
// on the heap, large kinds always on the heap; a slot let go of and taken
// again holds an objective exactly as a new one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective.h"

namespace {

static_assert(sizeof(WanderObjective) <= kPooledObjectiveBytes);
static_assert(sizeof(FollowPathObjective) > kPooledObjectiveBytes);

TEST(ObjectivePool, SmallObjectivesFillThePoolThenTakeTheHeapAndAllGoBack) {
  const int32_t pooled = PooledObjectiveCount();
  const int32_t live = LiveObjectiveCount();
  std::vector<Objective*> made;
  for (int32_t i = 0; i < kPooledObjectives + 8; ++i) {
    Objective* o = i % 2 ? static_cast<Objective*>(new WanderObjective(nullptr, 0.5f))
                         : new IdleObjective(nullptr);
    o->AddRef();
    made.push_back(o);
  }
  EXPECT_EQ(PooledObjectiveCount(), kPooledObjectives);
  EXPECT_EQ(LiveObjectiveCount(), live + kPooledObjectives + 8);
  // Let go of in an order unlike the making: heap ones among pooled ones.
  for (size_t i = 0; i < made.size(); i += 2) made[i]->Release();
  for (size_t i = 1; i < made.size(); i += 2) made[i]->Release();
  EXPECT_EQ(PooledObjectiveCount(), pooled);
  EXPECT_EQ(LiveObjectiveCount(), live);
}

TEST(ObjectivePool, ALargeObjectiveComesFromTheHeap) {
  const int32_t pooled = PooledObjectiveCount();
  auto* path = new FollowPathObjective(nullptr);
  EXPECT_EQ(PooledObjectiveCount(), pooled);
  EXPECT_EQ(path->pathIndex, -1);
  EXPECT_EQ(path->speed, 0.3f);
  delete path;
  EXPECT_EQ(PooledObjectiveCount(), pooled);
}

TEST(ObjectivePool, ASlotTakenAgainHoldsAnObjectiveAsNewAsAFreshOne) {
  auto* used = new WanderObjective(reinterpret_cast<CPed*>(0x40), 0.9f);
  used->AddRef();
  used->AddRef();
  used->speed = 2.0f;
  void* where = used;
  used->Release();
  used->Release();
  // The slot let go of last is the one taken next.
  auto* again = new WanderObjective(nullptr, 0.3f);
  ASSERT_EQ(static_cast<void*>(again), where);
  auto* fresh = new WanderObjective(nullptr, 0.3f);
  ASSERT_NE(static_cast<void*>(fresh), where);
  EXPECT_EQ(again->references, 0);
  EXPECT_EQ(again->owner, nullptr);
  EXPECT_EQ(again->kind, kObjectiveWander);
  EXPECT_EQ(again->speed, 0.3f);
  EXPECT_EQ(
      std::memcmp(static_cast<void*>(again), static_cast<void*>(fresh), sizeof(WanderObjective)),
      0);
  delete again;
  delete fresh;
}

}  // namespace
