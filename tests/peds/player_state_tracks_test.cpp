/*
 * Tests the tracks that step, reset or refresh the player's physical state and the one that sets a
 * ped's action timer. Tracks are made by name or directly, started on a ped's first action context
 * and updated once, and the results are read from CPlayerSlot and the ped. The physical state and
 * the game clock are static, so the fixture puts both back after each test.
 */
#include "acttree/controller/player_state_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/player_slot.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {
class PlayerStateTracksTest : public ::testing::Test {
 protected:
  PedProvider pedProvider_;
  ScopedService<PedService> peds_{&pedProvider_};
  CPed ped;
  // Read while the fixture is being built, before a test body can move the clock, so TearDown has
  // the original time to restore.
  uint32_t savedTime_ = CFrameTimer::m_gameTimeMs;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  void TearDown() override {
    CPlayerSlot::SetPhysicalState(0);
    CFrameTimer::m_gameTimeMs = savedTime_;
  }
};

TEST(PlayerStateTrackRecords, MadeByNameAtTheirSizesWithTheirDefaults) {
  for (const char* name : {"IncreasePlayerPhysicalState", "DecreasePlayerPhysicalState",
                           "ResetPlayerPhysicalState", "RefreshPlayerPhysicalState"}) {
    SCOPED_TRACE(name);
    auto t = MadeTrack<PlayerPhysicalStateTrack>(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Image().Size(), 28u);
    EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  }
  ExpectTrackRecord({"SetActionTimer", 32, {{24, 1.0f}}, {}});
}

TEST_F(PlayerStateTracksTest, PhysicalStateStepsActOnceAtTheFirstUpdate) {
  struct Case {
    const char* name;
    int32_t before, after;
  };
  // An increase goes straight to 2, from 0 as well as from 1, while a decrease takes one step and
  // stops at 0.
  const Case cases[] = {{"IncreasePlayerPhysicalState", 0, 2},
                        {"IncreasePlayerPhysicalState", 1, 2},
                        {"DecreasePlayerPhysicalState", 2, 1},
                        {"DecreasePlayerPhysicalState", 0, 0},
                        {"ResetPlayerPhysicalState", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlayerSlot::SetPhysicalState(c.before);
    auto t = MadeTrack<PlayerPhysicalStateTrack>(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Start(Context()));
    EXPECT_EQ(CPlayerSlot::GetPhysicalState(), c.before);  // nothing until the update
    EXPECT_FALSE(t->Update(1.0f));
    EXPECT_EQ(CPlayerSlot::GetPhysicalState(), c.after) << c.before;
  }
}

TEST_F(PlayerStateTracksTest, ActionTimerEndsItsSecondsAfterNow) {
  CFrameTimer::m_gameTimeMs = 12500;
  SetActionTimerTrack t;
  t.Image().Set<float>(offsetof(SetActionTimerTrackImage, seconds), 2.0f);
  t.Start(Context());
  EXPECT_FALSE(t.Update(1.0f));
  // 12500 ms is 12.5 s on the clock, and 2 s more gives 14.5.
  EXPECT_FLOAT_EQ(ped.actionTimerEnd, 14.5f);
  SetActionTimerTrack none;
  none.Start(nullptr);
  EXPECT_FALSE(none.Update(1.0f));  // no ped: nothing
}
}  // namespace
