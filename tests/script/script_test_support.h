#pragma once
// A data root holding a script archive (util plus a main compiled from
// tools/scripts/test_main.lua, also listed as "second"), a fresh host, and
// frames that move game time on.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "peds/ped_services.h"
#include "peds/player_slot.h"
#include "script/script_mgr.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/script_archive_writer.h"

class ScriptHostTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetScriptState();
    ResetPedState();
    CFrameTimer::m_gameTimeMs = 1000;
    const std::vector<uint8_t> util = CompiledScriptBytes("util");
    const std::vector<uint8_t> main = CompiledScriptBytes("test_main");
    ASSERT_FALSE(util.empty());
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(
        WriteScriptArchive(root_, {{"util.lur", util}, {"main.lur", main}, {"second.lur", main}}));
  }
  void TearDown() override {
    ResetScriptState();
    ResetPedState();
    CFrameTimer::m_gameTimeMs = 0;
    TempDataRootTest::TearDown();
  }

  // One frame: game time moves on by `ms`, then the manager's step.
  void Frame(uint32_t ms) {
    CFrameTimer::m_gameTimeMs += ms;
    CScriptMgr::Update(false);
  }
  static int32_t Counter(int n) { return CPlayerSlot::GetStoredCounter(n); }
  static CLuaScript* Main() { return CScriptMgr::FindScript("main.lua"); }
};
