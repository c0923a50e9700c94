/*
 * Tests where the game puts the player after a knock-out, an arrest or a sleep, how zones and area
 * names are looked up, and what a restart stores. The base fixture resets the shared game state,
 * swaps in a settable clock and loads a small trigger archive, so zone lookups have known data.
 * Tests then add points to g_GameLogic's lists and either ask FindRestartPoint directly or drive
 * OnPlayerDown and Update. The state is global, so it is reset both before and after each fixture
 * test.
 */
#include "app/game_logic.h"

#include <gtest/gtest.h>

#include "story/save/save_block.h"

#include <cstring>

#include <optional>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/game_loop.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "tests/support/log_lines.h"
#include "gameplay/gameplay_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "platform/disk_file.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tools/lib/world_data_writer.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "world/region/area_transitions.h"

namespace {

// Whole hours, turned into minutes by the clock: 3 reads as 180. SetUp puts it back to 12 so one
// test's hour does not leak into the next.
int32_t g_hour = 12;

// A zone trigger: a square outline from (x0, y0) with the given side.
DatPerimeterSpec ZoneSquare(const char* name, float x0, float y0, float side) {
  // The outline is given relative to the trigger's position, so a corner of (40, 30) with side 20
  // covers x 40 to 60 and y 30 to 50.
  DatTriggerSpec t;
  t.name = name;
  t.position[0] = x0;
  t.position[1] = y0;
  DatPerimeterSpec p;
  p.points = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  p.triggers = {t};
  return p;
}

// The game's own gameplay answers, but the clock reads g_hour and the early wake-up's jump to 8
// is counted.
int* g_jumps = nullptr;
// A test that wants the count points g_jumps at its own int. SetUp sets it back to null, so a
// later test does not write through a pointer to a local that is gone.
struct TestClock : GameplayProvider {
  bool ClockMinutes(int32_t* minutes) override {
    *minutes = g_hour * 60;
    return true;
  }
  void SetClockTo8() override {
    if (g_jumps) ++*g_jumps;
  }
};

class GameLogicTest : public TempDataRootTest {
 protected:
  TestClock clock_;
  // Swapped in after the state reset, which registers the game's own providers.
  std::optional<ScopedService<GameplayService>> clockGuard_;
  // The base goes first because root_ is used for the save folder and the zone archive.
  void SetUp() override {
    TempDataRootTest::SetUp();
    plat::SetSaveFolder(root_ + "/saves");
    ResetAllGameState();
    clockGuard_.emplace(&clock_);
    g_hour = 12;
    g_jumps = nullptr;
    g_GameLogic.Init();
    // One zone holds everything: the school.
    LoadZones({ZoneSquare("ZoneSchool", -5000, -5000, 10000)});
  }
  void TearDown() override {
    ResetAllGameState();
    plat::SetSaveFolder("");
    TempDataRootTest::TearDown();
  }
  // May run twice in one test, as GameLogicZoneTest calls it again after the base SetUp; the
  // second load has to replace the first, or the school square would still cover the far-off point
  // that must find nothing. A failed ASSERT leaves this helper but not its caller.
  void LoadZones(const std::vector<DatPerimeterSpec>& zones) {
    DatFileSpec spec;
    spec.perimeters = zones;
    ASSERT_TRUE(WriteTriggerArchive(root_, {{"zones.dat", WriteDatText(spec)}}));
    DATManager::Initialise();
    DATManager::LoadDat("zones.dat", 3);
  }
  // By default a point is open the whole day, 0 to 24, in area 0. The heading is in degrees, and
  // the closing -1 means there is no alternative area.
  static bool Add(int32_t list, CVector at, int32_t first = 0, int32_t end = 24, int32_t area = 0) {
    return g_GameLogic.AddRestartPoint(list, at, 90.0f, area, first, end, CVector(), 0.0f, -1);
  }
};

TEST_F(GameLogicTest, ASixtyFirstPointIsIgnored) {
  for (int i = 0; i < kRestartPointCount; ++i)
    EXPECT_TRUE(Add(kRestartKnockOut, CVector(float(i), 0, 0)));
  // The filled points have x from 0 upwards, so an x of -5 in the list could come only from the
  // refused point overwriting an entry.
  EXPECT_FALSE(Add(kRestartKnockOut, CVector(-5, 0, 0)));
  for (const RestartPoint& r : g_GameLogic.lists[kRestartKnockOut]) EXPECT_NE(r.position.x, -5.0f);
}

TEST_F(GameLogicTest, HourWindowsWrapOverMidnight) {
  // The start hour is inside the window and the end hour is outside: with 22 to 6, hours 22, 23
  // and 5 find index 0, while 6 and 12 give -1 for no match.
  Add(kRestartKnockOut, CVector(1, 2, 3), 22, 6);
  struct Case {
    int32_t hour;
    int32_t found;
  } cases[] = {{23, 0}, {5, 0}, {6, -1}, {12, -1}, {22, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, c.hour, CVector()), c.found) << c.hour;
}

TEST_F(GameLogicTest, InteriorPointsOfTheCurrentAreaComeFirst) {
  Add(kRestartArrest, CVector(1, 0, 0));
  g_GameLogic.AddInteriorRestartPoint(kRestartArrest, 9, CVector(2, 0, 0), 0.0f, 9, 0, 24,
                                      CVector(), 0.0f, -1);
  // The interior point is second in the list. Outside area 9 index 0 is found, and after the
  // switch index 1 wins, so list order alone does not decide.
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartArrest, 12, CVector()), 0);
  SwitchCurrentArea(9);
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartArrest, 12, CVector()), 1);
}

TEST_F(GameLogicTest, RemovingAPointNeverAddedChangesNothing) {
  Add(kRestartAsleep, CVector(1, 2, 3));
  // Points are matched by position, so (7, 7, 7) must leave the used entry alone.
  g_GameLogic.RemoveRestartPoint(kRestartAsleep, CVector(7, 7, 7));
  EXPECT_TRUE(g_GameLogic.lists[kRestartAsleep][0].IsUsed());
  g_GameLogic.RemoveRestartPoint(kRestartAsleep, CVector(1, 2, 3));
  EXPECT_FALSE(g_GameLogic.lists[kRestartAsleep][0].IsUsed());
  // Freeing an entry leaves endHour at 24, not 0.
  EXPECT_EQ(g_GameLogic.lists[kRestartAsleep][0].endHour, 24);
}

TEST_F(GameLogicTest, NegativeAreaCodesAreRefused) {
  // The area itself may not be negative, although Add passes -1 as the alternative area without
  // being refused.
  EXPECT_FALSE(Add(kRestartKnockOut, CVector(1, 1, 1), 0, 24, -3));
  EXPECT_FALSE(g_GameLogic.SetMissionOverride(true, CVector(), 0.0f, -1));
  EXPECT_FALSE(
      g_GameLogic.SetDefaultPoint(kRestartArrest, CVector(), 0.0f, -2, 0, 24, CVector(), 0.0f, -1));
  EXPECT_FALSE(g_GameLogic.lists[kRestartKnockOut][0].IsUsed());
  EXPECT_TRUE(LogMentions("refused"));
}

TEST_F(GameLogicTest, KnockedOutTheGameWaitsForBlackThenMovesThePlayerToThePoint) {
  Add(kRestartKnockOut, CVector(10, 20, 30));
  // Going down only records the reason and starts the wait; the move comes from a later Update.
  EXPECT_EQ(g_GameLogic.OnPlayerDown(false, false, false), 0);
  EXPECT_EQ(g_RestartReason, kRestartKnockedOut);
  EXPECT_TRUE(g_GameLogic.waiting);
  TheCamera.fadeState = 2;  // still fading
  g_GameLogic.Update();
  EXPECT_EQ(g_RestartReason, kRestartKnockedOut);
  CFrameTimer::m_gameTimeMs += 1000;  // the one-second fade has run
  TheCamera.UpdateFade();
  ASSERT_EQ(TheCamera.GetFadeState(), 1);
  // Fade state 1 means fully black. This Update ends the wait, clears the reason and files the
  // move request.
  g_GameLogic.Update();
  EXPECT_EQ(g_RestartReason, kRestartNone);
  EXPECT_FALSE(g_GameLogic.waiting);
  EXPECT_TRUE(ShouldMovePlayer());
  EXPECT_EQ(g_nShouldMovePlayerMode, 1);
  EXPECT_FLOAT_EQ(g_PlayerMoveRequest.position.y, 20.0f);
  // The point's 90 degrees arrive here in radians: 90 * pi / 180 = 1.5707964.
  EXPECT_NEAR(g_PlayerMoveRequest.heading, 1.5707964f, 1e-6f);
}

TEST_F(GameLogicTest, AnAlternativeAreaGivesTheAlternativePlace) {
  g_GameLogic.AddRestartPoint(kRestartArrest, CVector(1, 1, 1), 0.0f, 0, 0, 24, CVector(5, 6, 7),
                              180.0f, 14);
  g_RestartReason = kRestartArrested;
  // The point has both a place of its own, (1, 1, 1) in area 0, and an alternative in area 14; the
  // alternative must win with its position and area together.
  const CGameLogic::Placement p = g_GameLogic.ChoosePlacement(kRestartArrested);
  EXPECT_EQ(p.area, 14);
  EXPECT_FLOAT_EQ(p.position.x, 5.0f);
}

TEST_F(GameLogicTest, ArrestedDuringAMissionFailsItAndRestartsNobody) {
  SetInterimMissions({"1_02"});
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 0);
  // True as the first argument means arrested; the knock-out test passes false there. With a
  // mission running the mission takes the outcome, so no restart reason or wait may remain.
  g_GameLogic.OnPlayerDown(true, false, false);
  EXPECT_EQ(CMissionMgr::GetPrimarySlot()->state, kSlotEnded);
  EXPECT_TRUE(CMissionMgr::GetPrimarySlot()->busted);
  EXPECT_EQ(g_RestartReason, kRestartNone);
  EXPECT_FALSE(g_GameLogic.waiting);
}

TEST_F(GameLogicTest, WakeUpFlagFollowsTheReasonAndTheEarlyClockJumps) {
  int jumps = 0;
  g_jumps = &jumps;
  g_hour = 3;
  g_RestartReason = kRestartStay;
  // Hour 3 is early enough for the jump, and one Update must ask for it exactly once.
  g_GameLogic.Update();
  EXPECT_TRUE(g_GameLogic.wakeUpInBed);
  EXPECT_EQ(jumps, 1);
  g_RestartReason = kRestartNone;
  g_GameLogic.Update();
  EXPECT_FALSE(g_GameLogic.wakeUpInBed);
}

TEST(AreaNameTest, NamesCodesAndExteriors) {
  EXPECT_STREQ(GetAreaName(0), "MainMap");
  EXPECT_STREQ(GetAreaName(63), "X_Library2");
  EXPECT_STREQ(GetAreaName(64), "INVALID");
  EXPECT_STREQ(GetAreaName(-1), "INVALID");
  EXPECT_EQ(GetAreaCodeFromName("Hair_Salon"), 46);
  EXPECT_EQ(GetAreaCodeFromName("hair_salon"), -1);
  EXPECT_EQ(GetAreaCodeFromName(nullptr), -1);
  EXPECT_EQ(GetAreaCodeFromName(""), -1);
  EXPECT_EQ(GetAreaCodeFromName("ZZZ"), -1);
  // Near misses: a cut-off name, a longer one, stray spaces, and a byte above 127, which is
  // negative where char is signed.
  for (const char* near : {"MainMa", "MainMapX", "Pool ", " Pool", "Hair_Salon\xE9"})
    EXPECT_EQ(GetAreaCodeFromName(near), -1) << near;
  // Every name finds the first code that carries it.
  for (int32_t code = 0; code < kAreaNameCount; ++code) {
    // Names may repeat, so a code need not map back to itself. The search ends at the latest when
    // first reaches code.
    int32_t first = 0;
    while (std::strcmp(GetAreaName(first), GetAreaName(code)) != 0) ++first;
    EXPECT_EQ(GetAreaCodeFromName(GetAreaName(code)), first) << GetAreaName(code);
  }
  EXPECT_TRUE(IsExteriorArea(42));
  EXPECT_FALSE(IsExteriorArea(14));
}

}  // namespace

namespace {

// Replaces the single school zone with three. The carnival lies wholly inside the rich square,
// which makes the choice between overlapping zones testable.
class GameLogicZoneTest : public GameLogicTest {
 protected:
  void SetUp() override {
    GameLogicTest::SetUp();
    // The poor side west of x = 0, the rich side east of it, the carnival
    // inside the rich side's north.
    LoadZones({ZoneSquare("ZonePoor", -100, -50, 100), ZoneSquare("ZoneRich", 0, -50, 100),
               ZoneSquare("ZoneCarnival", 40, 30, 20)});
  }
};

TEST_F(GameLogicZoneTest, ZonesAreTheWorldDataTriggersOfTheirNames) {
  ASSERT_NE(FindZoneTrigger("ZonePoor"), nullptr);
  EXPECT_EQ(FindZoneTrigger("ZoneIndustrial"), nullptr);
  EXPECT_EQ(FindZoneTrigger(""), nullptr);
  // Zone number 3 goes with ZonePoor and 4 with ZoneRich.
  EXPECT_TRUE(IsInZone(3, CVector(-20, 0, 500)));  // heights do not matter
  EXPECT_FALSE(IsInZone(3, CVector(20, 0, 0)));
  EXPECT_TRUE(IsInZone(4, CVector(20, 0, 0)));
  EXPECT_FALSE(IsInZone(2, CVector(20, 0, 0)));
}

TEST_F(GameLogicZoneTest, AnExteriorPointIsChosenInThePlayersZone) {
  Add(kRestartKnockOut, CVector(-30, 0, 0));  // poor
  Add(kRestartKnockOut, CVector(30, 0, 0));   // rich
  Add(kRestartKnockOut, CVector(45, 35, 0));  // rich, but in the carnival
  // The point at (45, 35) lies in both the rich and the carnival square, yet a player at (10, 10)
  // must get index 1: a point in the carnival counts for the carnival alone.
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, 12, CVector(-10, 10, 0)), 0);
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, 12, CVector(10, 10, 0)), 1);
  // In the carnival the carnival's point wins, and rich points never count.
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, 12, CVector(50, 40, 0)), 2);
  // Outside every zone no exterior point fits.
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, 12, CVector(900, 900, 0)), -1);
}

TEST_F(GameLogicTest, ARestartSavesTheControllerSettings) {
  const std::string file = plat::SaveFolder() + "/" + kControllerSettingsFileName;
  // The file must be absent first, or finding it afterwards would prove nothing.
  ASSERT_EQ(plat::GetPathKind(file), plat::PathKind::kNothing);
  CVector at;
  g_GameLogic.RestartPlayer(true, &at);
  EXPECT_EQ(plat::GetPathKind(file), plat::PathKind::kFile);
}

// The scripts read the last respawn's argument with the saved position.
TEST_F(GameLogicTest, ARestartKeepsItsForcedFlagForTheScripts) {
  CVector at;
  g_GameLogic.RestartPlayer(true, &at);
  EXPECT_EQ(GetSavedPositionInfo().savedFlag, 1);
  // The second restart must overwrite the 1 left by the first.
  g_GameLogic.RestartPlayer(false, &at);
  EXPECT_EQ(GetSavedPositionInfo().savedFlag, 0);
}

}  // namespace
