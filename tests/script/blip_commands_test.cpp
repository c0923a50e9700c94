// The blip and radar commands on the radar component: making blips from
// what scripts give, refusing what names nothing, and the radar's settings.
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "world/entities/pools.h"

namespace {

class BlipCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    HUDManager::Initialise();
    radar_ = HUDManager::Get<HUDRadar>(kHudRadar);
    ASSERT_NE(radar_, nullptr);
  }
  void TearDown() override {
    HUDManager::Shutdown();
    WorldCommandTest::TearDown();
  }
  int32_t Handle(Command c, const std::vector<ScriptArg>& args) {
    EXPECT_EQ(Call(c, args), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  HUDRadar* radar_ = nullptr;
};

TEST_F(BlipCommandsTest, APositionBlipIsSizeFiveAndTheOriginMakesNone) {
  const int32_t h = Handle(ScriptCmd_BlipAddXYZ, {1.0, 2.0, 3.0, 4.0});
  ASSERT_NE(h, -1);
  const int32_t slot = radar_->SlotOf(h);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(radar_->blips[slot].kind, 4);
  EXPECT_EQ(radar_->blips[slot].size, 5);
  EXPECT_EQ(radar_->blips[slot].icon, 4);
  EXPECT_EQ(Handle(ScriptCmd_BlipAddXYZ, {0.0, 0.0, 0.0, 4.0}), -1);
  EXPECT_EQ(Handle(ScriptCmd_BlipAddXYZ, {std::nan(""), 0.0, 0.0, 4.0}), -1);
  const int32_t save = Handle(ScriptCmd_BlipAddSave, {5.0, 5.0, 0.0});
  ASSERT_GE(radar_->SlotOf(save), 0);
  EXPECT_EQ(radar_->blips[radar_->SlotOf(save)].kind, 10);
  EXPECT_EQ(radar_->blips[radar_->SlotOf(save)].icon, 8);
}

TEST_F(BlipCommandsTest, EntityBlipsAreMadeOnlyForWhatResolves) {
  const std::vector<ScriptArg> bad[] = {{-1.0, 0.0, 1.0},         {12345.0, 0.0, 1.0},
                                        {std::nan(""), 0.0, 1.0}, {1e30, 0.0, 1.0},
                                        {ScriptNil{}, 0.0, 1.0},  {std::string("car"), 0.0, 1.0}};
  for (const auto& args : bad) {
    EXPECT_EQ(Handle(ScriptCmd_BlipAddObject, args), -1);
    EXPECT_EQ(Handle(ScriptCmd_AddBlipForPickup, args), -1);
    EXPECT_EQ(Handle(ScriptCmd_AddBlipForCar, args), -1);
    EXPECT_EQ(Handle(ScriptCmd_AddBlipForChar, args), -1);
    ASSERT_EQ(Call(ScriptCmd_AddBlipForProp, args), 1);
    EXPECT_FALSE(lua_toboolean(L, -1));
  }
  EXPECT_EQ(radar_->CountBlipsInUse(), 0);
}

TEST_F(BlipCommandsTest, AHandleKeptPastItsSlotsReuseChangesNothing) {
  const int32_t old = Handle(ScriptCmd_BlipAddXYZ, {1.0, 1.0, 1.0, 4.0});
  Call(ScriptCmd_BlipRemove, {static_cast<double>(old)});
  const int32_t fresh = Handle(ScriptCmd_BlipAddXYZ, {2.0, 2.0, 2.0, 5.0});
  ASSERT_NE(fresh, old);
  const int32_t slot = radar_->SlotOf(fresh);
  ASSERT_EQ(slot, old & 0xFFF);
  const uint32_t blink = radar_->blips[slot].blinkUntil;
  Call(ScriptCmd_BlipChangeIcon, {static_cast<double>(old), 9.0});
  Call(ScriptCmd_BlipSetSize, {static_cast<double>(old), 9.0});
  Call(ScriptCmd_BlipRemove, {static_cast<double>(old)});
  EXPECT_EQ(radar_->blips[slot].icon, 5);
  EXPECT_EQ(radar_->blips[slot].size, 5);
  EXPECT_EQ(radar_->blips[slot].blinkUntil, blink);
  EXPECT_EQ(radar_->CountBlipsInUse(), 1);
  // A live handle takes a change; an icon past the table is refused.
  Call(ScriptCmd_BlipChangeIcon, {static_cast<double>(fresh), 9.0});
  Call(ScriptCmd_BlipChangeIcon, {static_cast<double>(fresh), 99.0});
  EXPECT_EQ(radar_->blips[slot].icon, 9);
  Call(ScriptCmd_BlipRemove, {static_cast<double>(fresh)});
  EXPECT_EQ(radar_->CountBlipsInUse(), 0);
}

TEST_F(BlipCommandsTest, TheRangesComeBackFromTheTable) {
  for (int i = 0; i < 4; ++i) radar_->layoutRanges[i] = 40 + i;
  Call(ScriptCmd_RadarSetMinMax, {10.0, 90.0, 50.0});
  Call(ScriptCmd_RadarSetIndoorRange, {20.0});
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeMinimum], 10);
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeNormal], 50);
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeMaximum], 90);
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeIndoor], 20);
  Call(ScriptCmd_RadarSetMinMax, {0.0, 90.0, 50.0});
  Call(ScriptCmd_RadarSetIndoorRange, {-3.0});
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeMinimum], 10);
  EXPECT_EQ(radar_->liveRanges[HUDRadar::kRangeIndoor], 20);
  Call(ScriptCmd_RadarRestoreMinMax, {});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(radar_->liveRanges[i], 40 + i);
}

TEST_F(BlipCommandsTest, TheLocksAndTheFlagsReachTheRadar) {
  Call(ScriptCmd_RadarLockOnFloor, {2.0});
  Call(ScriptCmd_RadarLockOnPoint, {1.0, 2.0, 3.0, 0.5});
  EXPECT_TRUE(radar_->floorLock);
  EXPECT_EQ(radar_->lockedFloor, 2);
  EXPECT_TRUE(radar_->pointLock);
  EXPECT_EQ(radar_->lockPoint.y, 2.0f);
  Call(ScriptCmd_RadarReleaseLock, {});
  EXPECT_FALSE(radar_->floorLock);
  EXPECT_FALSE(radar_->pointLock);
  Call(ScriptCmd_RadarHidePlayerBlip, {true});
  Call(ScriptCmd_RadarBusBlipSetVisible, {false});
  EXPECT_TRUE(radar_->hidePlayerBlip);
  EXPECT_FALSE(radar_->showNearestBusStop);
  Call(ScriptCmd_RadarSetVisibility, {false});
  EXPECT_FALSE(radar_->IsVisible());
  EXPECT_FALSE(HUDManager::GetComponent(kHudTimeCycle)->IsVisible());
}

TEST_F(BlipCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_BlipAddXYZ,
               ScriptCmd_BlipAddPoint,
               ScriptCmd_BlipAddSave,
               ScriptCmd_BlipAddObject,
               ScriptCmd_AddBlipForPickup,
               ScriptCmd_AddBlipForCar,
               ScriptCmd_AddBlipForProp,
               ScriptCmd_AddBlipForChar,
               ScriptCmd_BlipRemoveFromChar,
               ScriptCmd_BlipRemove,
               ScriptCmd_BlipSetVisionConeAlwaysOn,
               ScriptCmd_BlipSetVisionConeCanSee,
               ScriptCmd_BlipSetSize,
               ScriptCmd_BlipSetMarkerSize,
               ScriptCmd_BlipSetShortRanged,
               ScriptCmd_BlipChangeIcon,
               ScriptCmd_BlipSetFlashing,
               ScriptCmd_BlipAddArrow,
               ScriptCmd_HUDFlashAllObjectiveBlips,
               ScriptCmd_RadarSetVisibility,
               ScriptCmd_RadarSetMinMax,
               ScriptCmd_RadarSetIndoorRange,
               ScriptCmd_RadarRestoreMinMax,
               ScriptCmd_RadarBusBlipSetVisible,
               ScriptCmd_RadarLockOnFloor,
               ScriptCmd_RadarLockOnPoint,
               ScriptCmd_RadarReleaseLock,
               ScriptCmd_RadarHidePlayerBlip});
  // Every blip the lists made stays within the table.
  EXPECT_LE(radar_->CountBlipsInUse(), kRadarBlipCount);
}

}  // namespace

namespace {

class PedBlipCommandsTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    HUDManager::Initialise();
    radar_ = HUDManager::Get<HUDRadar>(kHudRadar);
    ASSERT_NE(radar_, nullptr);
  }
  void TearDown() override {
    HUDManager::Shutdown();
    PedCommandTest::TearDown();
  }
  HUDRadar* radar_ = nullptr;
};

TEST_F(PedBlipCommandsTest, APedKeepsOneBlipAndLosesItWithItsRemoval) {
  const int32_t ped = HandledPed({3, 3, 0});
  ASSERT_NE(ped, -1);
  ASSERT_EQ(Call(ScriptCmd_AddBlipForChar, {double(ped), 0, 4}), 1);
  const int32_t first = static_cast<int32_t>(lua_tonumber(L, -1));
  ASSERT_EQ(Call(ScriptCmd_AddBlipForChar, {double(ped), 0, 17}), 1);
  const int32_t second = static_cast<int32_t>(lua_tonumber(L, -1));
  ASSERT_GE(radar_->SlotOf(second), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(radar_->CountBlipsInUse(), 1);
  EXPECT_EQ(radar_->blips[radar_->SlotOf(second)].kind, 13);
  EXPECT_EQ(radar_->blips[radar_->SlotOf(second)].target, CPools::GetPedHandle(PedOf(ped)));
  Call(ScriptCmd_BlipRemoveFromChar, {double(ped)});
  EXPECT_EQ(radar_->CountBlipsInUse(), 0);
}

}  // namespace
