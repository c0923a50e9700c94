// The restart hears the scripts: the callback "RegisterCallbackOnBusted"
// stored runs once the screen is black, with whether the player was busted,
// and is let go after.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/game_logic.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "peds/player_slot.h"
#include "platform/paths_control.h"
#include "script/lua_script.h"
#include "script/script_mgr.h"
#include "services/script_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/script_archive_writer.h"

namespace {

class RestartCallbackTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    plat::SetSaveFolder(root_ + "/saves");
    ResetAllGameState();
    ASSERT_TRUE(WriteScriptArchive(root_, {{"util.lur", CompiledScriptBytes("util")},
                                           {"main.lur", CompiledScriptBytes("test_main")}}));
    CScriptMgr::Initialise();
    g_GameLogic.Init();
    CLuaScript* main = CScriptMgr::FindScript("main.lua");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->StartThread("restarts"), nullptr);
    CFrameTimer::m_gameTimeMs = 1000;  // the host runs no thread at time 0
    CScriptMgr::Update(false);
    CPlayerSlot::SetStoredCounter(0, -7);
  }
  void TearDown() override {
    ResetAllGameState();
    plat::SetSaveFolder("");
    TempDataRootTest::TearDown();
  }
  // Down, then the one-second fade to black runs and the restart follows.
  static void GoDown(bool busted) {
    g_GameLogic.OnPlayerDown(busted, false, false);
    g_GameLogic.Update();
    EXPECT_EQ(CPlayerSlot::GetStoredCounter(0), -7) << "not before the screen is black";
    CFrameTimer::m_gameTimeMs += 1000;
    TheCamera.UpdateFade();
    ASSERT_EQ(TheCamera.GetFadeState(), 1);
    g_GameLogic.Update();
  }
};

TEST_F(RestartCallbackTest, RunsOnceWithTheBustedFlagWhenTheScreenIsBlack) {
  GoDown(true);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(0), 2);
  CPlayerSlot::SetStoredCounter(0, -7);
  GoDown(false);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(0), -7) << "let go after its one call";
  EXPECT_FALSE(svc::Script().CallRestartCallback(false));
}

TEST_F(RestartCallbackTest, TheGameLogicsStartLetsItGo) {
  g_GameLogic.Init();
  GoDown(false);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(0), -7);
}

}  // namespace
