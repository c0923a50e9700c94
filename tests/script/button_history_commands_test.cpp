// The button history's, the diary's, the signs' and the errand and fight-style
// commands, with bad arguments too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/frame_timer.h"
#include "hud/hud_button_history.h"
#include "hud/hud_diary.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_signs.h"
#include "hud/hud_social.h"
#include "render/objects/txd_store.h"
#include "script/script_command_handlers.h"

namespace {

NiTexture* SomeIcon(int) { return CTxdStore::GetFallbackTexture(); }

class ButtonHistoryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HUDManager::Initialise();
    L = luaL_newstate();
    kept_ = HUDButtonHistory::s_iconSource;
    HUDButtonHistory::s_iconSource = SomeIcon;
  }
  void TearDown() override {
    HUDButtonHistory::s_iconSource = kept_;
    lua_close(L);
    HUDManager::Shutdown();
    CFrameTimer::Unpause();
  }
  template <class... Args>
  int Run(int (*command)(lua_State*), Args... args) {
    lua_settop(L, 0);
    (Push(args), ...);
    return command(L);
  }
  void Push(double v) { lua_pushnumber(L, v); }
  void Push(bool v) { lua_pushboolean(L, v); }
  void Push(std::nullptr_t) { lua_pushnil(L); }
  void Push(const char* s) { lua_pushstring(L, s); }
  static HUDButtonHistory* History() {
    return HUDManager::Get<HUDButtonHistory>(kHudButtonHistory);
  }
  lua_State* L = nullptr;
  NiTexture* (*kept_)(int) = nullptr;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(ButtonHistoryCommandsTest, StepsComeInPairsTriplesAndFours) {
  Run(ScriptCmd_ButtonHistoryAddSequence, 1.0, false, 2.0, true, 3.0);  // the odd one is left
  EXPECT_EQ(History()->stepCount, 2);
  EXPECT_EQ(History()->steps[0].stepTime, HUDButtonHistory::kDefaultStepMs);
  EXPECT_EQ(History()->steps[1].hold, 1);
  Run(ScriptCmd_ButtonHistoryAddSequenceTimeInterval, 4.0, false, 1.5);
  EXPECT_EQ(History()->steps[2].stepTime, 1500);
  Run(ScriptCmd_ButtonHistoryAddSequenceTimeIntervalCharge, 5.0, 2.0, 0.5, 1.0);
  EXPECT_EQ(History()->steps[3].chargeMin, 500);
  EXPECT_EQ(History()->steps[3].chargeMax, 1000);
  Run(ScriptCmd_ButtonHistoryAddChargeText, 4.0);
  EXPECT_EQ(History()->steps[3].chargeText, 1);
  Run(ScriptCmd_ButtonHistoryClearSequence);
  EXPECT_EQ(History()->stepCount, 0);
}

TEST_F(ButtonHistoryCommandsTest, NilNaNAndHugeArgumentsGetNeutralAnswers) {
  Run(ScriptCmd_ButtonHistoryAddSequenceTimeInterval, 4.0, false, 1e30);
  Run(ScriptCmd_ButtonHistoryAddSequenceTimeInterval, 4.0, false, kNaN);
  EXPECT_EQ(History()->steps[0].stepTime, 2000000000);
  EXPECT_EQ(History()->steps[1].stepTime, 0);
  Run(ScriptCmd_ButtonHistoryAddSequence, 1e30, false, nullptr, false, -5.0, true);
  EXPECT_EQ(History()->stepCount, 2) << "no step for an action out of range";
  Run(ScriptCmd_ButtonHistorySetSequenceTime, kNaN);
  EXPECT_EQ(History()->sequenceTimeLimit, -1);
  Run(ScriptCmd_ButtonHistorySetNumButtonsDisplayed, 7.0, 5.0);
  Run(ScriptCmd_ButtonHistorySetNumButtonsDisplayed, 0.0, 1e30);
  EXPECT_LE(History()->lines[0].capacity, 64);
  Run(ScriptCmd_ButtonHistorySetTimeDisplayed, 1.0, kNaN);
  EXPECT_EQ(Run(ScriptCmd_ButtonHistoryGetFromHistory, nullptr, kNaN), 2);
  Run(ScriptCmd_ButtonHistoryAddSequenceLocalText, nullptr);
  EXPECT_STREQ(History()->localText, "");
  Run(ScriptCmd_ButtonHistoryAddSequenceLocalText, "%s%s%n_A_VERY_LONG_KEY_THAT_GOES_ON_AND_ON");
  EXPECT_EQ(std::strlen(History()->localText), 31u);
  Run(ScriptCmd_ButtonHistorySetCallbackFailed, 3.0);  // not a function: nothing stored
}

TEST_F(ButtonHistoryCommandsTest, AButtonAddedIsReadBackWithItsHeldFlag) {
  Run(ScriptCmd_ButtonHistoryAddButton, 0.0, 6.0, true);
  ASSERT_EQ(Run(ScriptCmd_ButtonHistoryGetFromHistory, 0.0, 8.0), 2);
  EXPECT_EQ(lua_tonumber(L, -2), 6.0);
  EXPECT_TRUE(lua_toboolean(L, -1));
}

TEST_F(ButtonHistoryCommandsTest, TheDiaryCommandShowsAndHidesThePage) {
  Run(ScriptCmd_HUDDiaryVisible, true);
  EXPECT_TRUE(HUDManager::GetComponent(kHudDiary)->IsVisible());
  EXPECT_TRUE(CFrameTimer::m_userPause);
  Run(ScriptCmd_HUDDiaryVisible, nullptr);
  EXPECT_FALSE(HUDManager::GetComponent(kHudDiary)->IsVisible());
  EXPECT_FALSE(CFrameTimer::m_userPause);
}

TEST_F(ButtonHistoryCommandsTest, TheSignKeyCountsAreHeldToWhatTheKeyNamesHold) {
  HUD2DSigns* signs = HUDManager::Get<HUD2DSigns>(kHud2DSigns);
  ASSERT_NE(signs, nullptr);
  struct Row {
    double given;
    int32_t held;
  };
  for (const Row& r : {Row{12.0, 12}, Row{-3.0, 0}, Row{kNaN, 0}, Row{1e30, 1000}, Row{2.0, 2}}) {
    Run(ScriptCmd_HUDSetNumGlobeKeys, r.given);
    Run(ScriptCmd_HUDSetNumFortuneTellerKeys, r.given);
    EXPECT_EQ(signs->globe.count, r.held) << r.given;
    EXPECT_EQ(signs->fortune.count, r.held) << r.given;
  }
  Run(ScriptCmd_HUDSetNumGlobeKeys, nullptr);
  EXPECT_EQ(signs->globe.count, 0);
}

TEST_F(ButtonHistoryCommandsTest, TheErrandCommandShowsTheTextAndCountsItsArguments) {
  HUDSocialErrands* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  ASSERT_NE(errands, nullptr);
  errands->SetVisible(false);
  Run(ScriptCmd_DoSocialErrands, true, "ERRAND_%s%n_0123456789012345678901234567890123", 3.0);
  EXPECT_TRUE(errands->IsVisible());
  EXPECT_TRUE(errands->showIcon);
  EXPECT_EQ(errands->kind, 1);
  EXPECT_EQ(std::strlen(errands->key), size_t(HUDSocialErrands::kKeySize - 1));
  EXPECT_EQ(errands->number, 3.0f);
  Run(ScriptCmd_DoSocialErrands, false, "ERR");
  EXPECT_EQ(errands->kind, 0);
  EXPECT_STREQ(errands->key, "ERR");
  Run(ScriptCmd_DoSocialErrands, nullptr, nullptr, kNaN);
  EXPECT_EQ(errands->key[0], 0);
  EXPECT_FALSE(std::isnan(errands->number));
  Run(ScriptCmd_DoSocialErrands);
  EXPECT_FALSE(errands->showIcon);
}

TEST_F(ButtonHistoryCommandsTest, TheFightStyleIsOnWithoutAnArgument) {
  HUDSecondaryHealthBar* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  ASSERT_NE(bar, nullptr);
  Run(ScriptCmd_HUDSetFightStyle, false);
  EXPECT_FALSE(bar->fightLayout);
  Run(ScriptCmd_HUDSetFightStyle);
  EXPECT_TRUE(bar->fightLayout);
  Run(ScriptCmd_HUDSetFightStyle, false);
  Run(ScriptCmd_HUDSetFightStyle, nullptr);
  EXPECT_TRUE(bar->FightLayoutOn());
}

}  // namespace
