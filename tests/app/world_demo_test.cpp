// The demo world: the start of a game places buildings, dummies and moving
// objects; the world process moves them and the state hash sees it.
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
  EXPECT_EQ(CPools::GetBuildingPool()->GetNoOfUsedSpaces(), 4);
  EXPECT_EQ(CPools::GetDummyPool()->GetNoOfUsedSpaces(), 3);
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), 4);
  EXPECT_EQ(MovingCount(), 4);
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
  EXPECT_EQ(MovingCount(), 3);
  EXPECT_NE(HashAllGameState(), before);
  ShutDownHarness();
}

}  // namespace
}  // namespace shelltest
