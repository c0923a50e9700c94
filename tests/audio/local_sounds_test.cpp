/*
 * Checks sounds tied to places and times: the clock tower's cue, the class periods, the fire
 * alarm's bells and the positional loops, the last both directly and through AudioProvider.
 * FireAlarmTest loads a small bank with an indoor and an outdoor bell cue and places the listener
 * through g_player. Reach, area changes and vanished props are looked at after Frame, which moves
 * the time on and runs the audio manager's Update. The alarm and the loops are reached through
 * Get(), so their state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/core/frame_timer.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/fire_alarm.h"
#include "audio/landmark_sounds.h"
#include "audio/positional_loops.h"
#include "gameplay/game_clock.h"
#include "platform/clock_control.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"
#include "world/region/area_transitions.h"

namespace {

// Hours wrap at twelve, with 0 shown as 12: 13 gives 01, 23 gives 11, and both 0 and 12 give 12.
// The number has two digits, as it is part of the cue's name.
TEST(TownChimeTest, TheCueNamesTheHourOnATwelveHourDial) {
  EXPECT_EQ(TownChimeCue(13), "Clock Tower 01");
  EXPECT_EQ(TownChimeCue(0), "Clock Tower 12");
  EXPECT_EQ(TownChimeCue(12), "Clock Tower 12");
  EXPECT_EQ(TownChimeCue(10), "Clock Tower 10");
  EXPECT_EQ(TownChimeCue(23), "Clock Tower 11");
}

// Times are minutes since midnight, split again for the clock. A period includes its first minute
// but not its end: 9:00 and 10:59 are inside, 8:59 and 11:00 are not.
TEST(ClassPeriodTest, MorningAndAfternoonClasses) {
  const std::pair<int, bool> cases[] = {
      {8 * 60 + 59, false}, {9 * 60, true},  {10 * 60 + 59, true}, {11 * 60, false},
      {12 * 60, false},     {13 * 60, true}, {15 * 60, false}};
  for (const auto& [minute, inside] : cases) {
    CGameClock::SetTime(minute / 60, minute % 60);
    EXPECT_EQ(IsClassPeriod(), inside) << minute / 60 << ":" << minute % 60;
  }
  // The clock is global, so the loop's last time, 15:00, would otherwise stay set for later tests.
  CGameClock::SetTime(12, 0);
}

class Listener : public CEntity {
 public:
  void SetupLighting() override {}
};
// Read anew on each PlayerPedEntity call, so it must be null or point to a live Listener; TearDown
// clears it before player_ is destroyed.
Listener* g_player = nullptr;
struct ListenerPeds : PedService {
  CEntity* PlayerPedEntity() override { return g_player; }
};

class FireAlarmTest : public SoundBankTest {
 protected:
  ListenerPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<ShellService> shell_;
  Listener player_;

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    player_.SetPositionXYZ(39.0f, -73.0f, 1.0f);
    g_player = &player_;
    const Bytes waves = WriteWaveBank("W", {{SineTone(880, 0.2, 22050, 0.5), 22050}});
    // The 255 makes the bell loop until stopped, so a bell cannot run out in the middle of a test
    // and lower the count.
    const Bytes sounds = WriteEngineSoundBank("W", {{"Bell1", 0, 255}});
    // A failed load leaves SetUp here, and googletest then skips the test body, so no test runs
    // without its bells.
    ASSERT_NE(Sys().LoadBank(
                  AddBank("S", WriteSeaFile({{"F_Alrm_On_Int", "Bell", 1.0f, {grain::Wave(1)}},
                                             {"F_Alrm_On_Ext", "Bell", 1.0f, {grain::Wave(1)}}},
                                            sounds, waves)),
                  false),
              nullptr);
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
  }
  void TearDown() override {
    // The current area is global, and the indoor bell test leaves it at 14.
    SwitchCurrentArea(0);
    ResetAudioManagerState();
    g_player = nullptr;
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // Both clocks move by the same 20 ms before Update, so code reading either one sees the same
  // step.
  void Frame() {
    CFrameTimer::m_gameTimeMs += 20;
    plat::clock::AdvanceMs(20);
    cSNDAudioManager::Update();
  }
};

// Outdoors only the bells in reach ring; going in swaps them for the
// indoor bell; Stop silences everything and the announcements forget it.
TEST_F(FireAlarmTest, OutdoorBellsInReachThenTheIndoorBell) {
  FireAlarm& alarm = FireAlarm::Get();
  alarm.Start();
  EXPECT_TRUE(alarm.Active());
  // Start rings the bells in reach by itself: no frame has run yet.
  EXPECT_EQ(alarm.Ringing(), 1) << "only the point the listener stands under is in reach";
  EXPECT_TRUE(cSNDAmbienceManager::Get().FireAlarmOn());
  Frame();
  SwitchCurrentArea(14);
  // The frame lets the alarm notice the new area. The count stays 1 because one indoor bell takes
  // the place of the one outdoor bell.
  Frame();
  EXPECT_TRUE(alarm.Indoors());
  EXPECT_EQ(alarm.Ringing(), 1);
  alarm.Stop();
  EXPECT_EQ(alarm.Ringing(), 0);
  EXPECT_FALSE(alarm.Active());
  EXPECT_FALSE(cSNDAmbienceManager::Get().FireAlarmOn());
}

TEST_F(FireAlarmTest, AStartedAlarmStartsOnceAndFarBellsWaitForTheListener) {
  player_.SetPositionXYZ(500.0f, 500.0f, 1.0f);
  FireAlarm::Get().Start();
  EXPECT_EQ(FireAlarm::Get().Ringing(), 0);
  FireAlarm::Get().Start();
  EXPECT_EQ(FireAlarm::Get().Ringing(), 0);
  // This place is in reach of one alarm point, so the next frame rings its bell without another
  // Start: an active alarm keeps looking at bells that were too far away.
  player_.SetPositionXYZ(271.0f, -25.0f, 1.0f);
  Frame();
  EXPECT_EQ(FireAlarm::Get().Ringing(), 1);
}

}  // namespace

namespace {

class Prop : public CEntity {
 public:
  void SetupLighting() override {}
};

// A loop on a prop follows it, stops when the listener is 30.4 away and does
// not start again by itself; one sound per prop.
TEST_F(FireAlarmTest, APropsLoopStopsOutOfReachAndStaysStopped) {
  PositionalLoops& loops = PositionalLoops::Get();
  Prop prop;
  prop.SetPositionXYZ(40.0f, -73.0f, 1.0f);
  const int32_t bell = cSNDAudioManager::GetSoundId("F_Alrm_On_Int");
  EXPECT_TRUE(loops.PlayOnEntity(&prop, bell, 4, nullptr));
  EXPECT_FALSE(loops.PlayOnEntity(&prop, bell, 4, nullptr)) << "already looping there";
  Frame();
  EXPECT_EQ(loops.Playing(), 1);
  EXPECT_TRUE(loops.IsPlaying(&prop, nullptr, bell));
  // The prop stands at x 40, so x 70.4 puts the listener exactly 30.4 away.
  player_.SetPositionXYZ(40.0f + 30.4f, -73.0f, 1.0f);
  Frame();
  EXPECT_EQ(loops.Playing(), 0);
  player_.SetPositionXYZ(40.0f, -73.0f, 1.0f);
  Frame();
  EXPECT_EQ(loops.Playing(), 0);
  loops.StopAll();
}

TEST_F(FireAlarmTest, TenLoopsAtMostAndAStoppedSlotIsTakenAgain) {
  PositionalLoops& loops = PositionalLoops::Get();
  const int32_t bell = cSNDAudioManager::GetSoundId("F_Alrm_On_Int");
  // The points run from x 40 to 49, one to ten units from the listener, and differ from each
  // other, so none is refused as already looping.
  for (int i = 0; i < kPositionalLoopSlots; ++i)
    EXPECT_TRUE(loops.PlayAtPoint(CVector(40.0f + i, -73.0f, 1.0f), bell, 1, nullptr));
  // The refusal comes from the full slots, not from the distance: the same point, about 83 units
  // from the listener, is accepted below once a slot is free. Starting a loop does not test the
  // reach.
  EXPECT_FALSE(loops.PlayAtPoint(CVector(0.0f, 0.0f, 0.0f), bell, 1, nullptr));
  // With neither prop nor point given, the sound alone selects what to stop, and the slots all
  // hold this sound.
  loops.Stop(nullptr, nullptr, bell);
  EXPECT_TRUE(loops.PlayAtPoint(CVector(0.0f, 0.0f, 0.0f), bell, 1, nullptr));
  loops.StopAll();
  EXPECT_EQ(loops.Playing(), 0);
}

// A prop that goes while its loop plays takes the loop with it.
TEST_F(FireAlarmTest, ALoopEndsWithItsProp) {
  PositionalLoops& loops = PositionalLoops::Get();
  auto prop = std::make_unique<Prop>();
  prop->SetPositionXYZ(40.0f, -73.0f, 1.0f);
  ASSERT_TRUE(
      loops.PlayOnEntity(prop.get(), cSNDAudioManager::GetSoundId("F_Alrm_On_Int"), 4, nullptr));
  Frame();
  prop.reset();
  // These updates run with the prop already destroyed, so a slot that still held its address would
  // read freed memory.
  Frame();
  Frame();
  EXPECT_EQ(loops.Playing(), 0);
  EXPECT_EQ(loops.Slot(0).entity, nullptr);
}

// The tracks' loops through the audio provider: on a prop, at a point (the
// listener's when none is given), owned by a ped whose clean-up stops only
// its own; a point that is no number starts nothing.
TEST_F(FireAlarmTest, TheTracksLoopsAreOwnedByTheirRequester) {
  PositionalLoops& loops = PositionalLoops::Get();
  AudioProvider audio;
  Prop owner;
  Prop other;
  Prop prop;
  prop.SetPositionXYZ(40.0f, -73.0f, 1.0f);
  const int32_t bell = cSNDAudioManager::GetSoundId("F_Alrm_On_Int");
  // Three of the six requests count: two for owner, and the point at x 41 for other. The NaN
  // point, the null prop and the sound -1 are refused and must not appear in other's count.
  audio.StartEntityLoop(&prop, bell, 4, &owner);
  audio.StartPointLoop(nullptr, bell, 2, &owner);
  const CVector at(41.0f, -73.0f, 1.0f);
  audio.StartPointLoop(&at, bell, 1, &other);
  const CVector nowhere(std::nanf(""), 0.0f, 0.0f);
  audio.StartPointLoop(&nowhere, bell, 1, &other);
  audio.StartEntityLoop(nullptr, bell, 1, &other);
  audio.StartEntityLoop(&prop, -1, 1, &other);
  EXPECT_EQ(loops.Requested(&owner), 2);
  EXPECT_EQ(loops.Requested(&other), 1);
  EXPECT_TRUE(audio.HasOwnedLoops(&owner));
  EXPECT_FALSE(audio.HasOwnedLoops(nullptr));
  audio.CleanupOwnedLoops(&owner);
  EXPECT_FALSE(audio.HasOwnedLoops(&owner));
  EXPECT_TRUE(audio.HasOwnedLoops(&other));
  // The clean-up freed the prop, so the same sound can start on it again, this time without a
  // requester; a stop with a null requester then finds it.
  audio.StartEntityLoop(&prop, bell, 4, nullptr);
  EXPECT_TRUE(loops.IsPlaying(&prop, nullptr, bell));
  audio.StopEntityLoop(nullptr, &prop, bell);
  EXPECT_FALSE(loops.IsPlaying(&prop, nullptr, bell));
  loops.StopAll();
}

}  // namespace
