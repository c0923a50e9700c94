#include "frontend/screens/start_screens.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "frontend/front_end.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"

namespace {

class StartScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(StartScreensTest, TheStartScreensLeaveTheTitleInTheirOpen) {
  SetInterimMissions({"C_Biology_1"});
  FEBiology biology;
  FEGeography geography;
  FESaveAmbrose ambrose;
  for (FrontEndScreen* screen :
       {static_cast<FrontEndScreen*>(&biology), static_cast<FrontEndScreen*>(&geography),
        static_cast<FrontEndScreen*>(&ambrose)}) {
    FrontEndState& fe = CurrentFrontEnd();
    fe.title = 1;
    fe.screenOpen = 1;
    fe.startMenuCloseRequested = 0;
    screen->Open();
    EXPECT_EQ(fe.title, 0);
    EXPECT_EQ(fe.screenOpen, 0);
    EXPECT_EQ(fe.startMenuCloseRequested, 1);
  }
  const CMissionStatus* status =
      CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(ComputeNameHash("C_Biology_1")));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->flags & kMissionForcedAvailable);
}

TEST_F(StartScreensTest, BiologyWithoutItsMissionOnlyLeavesTheTitle) {
  SetInterimMissions({});
  FEBiology biology;
  CurrentFrontEnd().title = 1;
  biology.Open();
  EXPECT_EQ(CurrentFrontEnd().title, 0);
}

}  // namespace
