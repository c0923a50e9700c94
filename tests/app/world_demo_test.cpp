// The demo world: the start of a game places a ground slab and moving
// objects by hand (the buildings stream in from the placement files once the
// game runs); the world process moves them and the state hash sees it.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "shell_harness.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"

namespace shelltest {
namespace {

class WorldDemoTest : public ShellTest {};

int32_t MovingCount() {
  int32_t n = 0;
  for (PtrNode* p = CWorld::ms_movingList; p; p = GetNextPtrNode(p)) ++n;
  return n;
}

TEST_F(WorldDemoTest, StartOfGamePlacesEntitiesThatTheProcessMoves) {
  StartUpWithoutLoop();
  // The ground slab and the two far blocks; four drifting props, three balls and a crate.
  EXPECT_EQ(CPools::GetBuildingPool()->GetNoOfUsedSpaces(), 3);
  EXPECT_EQ(CPools::GetDummyPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), 8);
  EXPECT_EQ(MovingCount(), 7);
  auto* first = static_cast<CObject*>(CPools::GetObjectPool()->GetAt(0));
  ASSERT_NE(first, nullptr);
  const float x0 = first->GetPosition().x;
  const uint64_t before = HashAllGameState();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  for (uint32_t f = 1; f <= 20; ++f) {
    CFrameTimer::m_frameCounter = f;
    CWorld::Process();
  }
  EXPECT_NEAR(first->GetPosition().x, x0 + 20 * 0.3f, 1e-3f);
  // The slow one came to rest and left the moving list.
  EXPECT_EQ(MovingCount(), 6);
  EXPECT_NE(HashAllGameState(), before);
  ShutDownHarness();
}

TEST_F(WorldDemoTest, DroppedBallsLandOnTheGroundAndRest) {
  StartUpWithoutLoop();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  for (uint32_t f = 1; f <= 120; ++f) {
    CFrameTimer::m_frameCounter = f;
    CFrameTimer::m_gameTimeMs += 33;
    CWorld::Process();
  }
  int32_t balls = 0;
  int32_t broken = 0;
  for (int32_t i = 0; i < CPools::GetObjectPool()->GetCapacity(); ++i) {
    auto* o = static_cast<CObject*>(CPools::GetObjectPool()->GetAt(i));
    if (!o || o->GetColModel() == nullptr) continue;
    if (o->IsDestructible()) {  // the crate under the second ball
      broken += o->IsDestroyed();
      continue;
    }
    ++balls;
    // On the slab's top (z 0) with a radius of 0.5, never below it.
    EXPECT_GE(o->GetPosition().z, 0.5f);
    EXPECT_LT(o->GetPosition().z, 0.56f);
    EXPECT_TRUE(IsEntityStatic(o));
  }
  EXPECT_EQ(balls, 3);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(CObject::s_brokenCount, 1u);
  ShutDownHarness();
}

}  // namespace
}  // namespace shelltest
