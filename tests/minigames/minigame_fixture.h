#pragma once
// A clean game state with an English text table holding the minigames'
// keys, and the pad's record 0 steered by hand.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/game_state.h"
#include "frontend/text_database.h"
#include "minigames/minigame_provider.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_table_writer.h"

class MinigameTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    ASSERT_TRUE(
        WriteTextArchive(root_, "AMERICAN", {{"general.bin", textfixture::Table(Texts())}}));
    CTextDatabase::CreateArchiveDirectory();
    CTextDatabase::LoadGeneral();
    InstallMinigameMakers();
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_userPause = 0;
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  virtual textfixture::Texts Texts() {
    return {{"ARCADE_KEB", u"BOB"},          {"ZED", u"ZEDD"},
            {"MGCE_T1G01WORDS", u"3"},       {"MGCE_T1G01W01", u"CAT"},
            {"MGCE_T1G01W02", u"ACT"},       {"MGCE_T1G01W03", u"TACK"},
            {"MGCE_BADWORDS", u"1"},         {"MGCE_BADW01", u"TAC"},
            {"MGCE_SHORTWORDS", u"x"},       {"MGCE_T2G01WORDS", u"9999"},
            {"MGCE_T2G01W01", u"ABCDEFGHIJ"}};
  }

 public:
  // One frame of the pad: the buttons held now (the previous frame's become
  // the earlier state).
  static void Hold(std::initializer_list<int> buttons) {
    CPad& p = g_pads[0];
    for (int b = 0; b < kLogicalPadButtons; ++b) p.previous.actions[b] = p.current.actions[b];
    for (int b = 0; b < kLogicalPadButtons; ++b) p.current.actions[b] = 0.0f;
    for (int b : buttons) p.current.actions[b] = 1.0f;
  }
  static void Release() {
    Hold({});
    Hold({});
  }
  static void Stick(int axis, float value) { g_pads[0].current.values[axis] = value; }
};

// The same with a Lua state of its own for calling script commands directly.
class MinigameLuaTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    MinigameTest::TearDown();
  }
  lua_State* L = nullptr;
};
