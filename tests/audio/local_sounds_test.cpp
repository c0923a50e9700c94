#include <gtest/gtest.h>

#include <string>

#include "app/core/frame_timer.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/fire_alarm.h"
#include "audio/landmark_sounds.h"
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

TEST(TownChimeTest, TheCueNamesTheHourOnATwelveHourDial) {
  EXPECT_EQ(TownChimeCue(13), "Clock Tower 01");
  EXPECT_EQ(TownChimeCue(0), "Clock Tower 12");
  EXPECT_EQ(TownChimeCue(12), "Clock Tower 12");
  EXPECT_EQ(TownChimeCue(10), "Clock Tower 10");
  EXPECT_EQ(TownChimeCue(23), "Clock Tower 11");
}

TEST(ClassPeriodTest, MorningAndAfternoonClasses) {
  const std::pair<int, bool> cases[] = {
      {8 * 60 + 59, false}, {9 * 60, true},  {10 * 60 + 59, true}, {11 * 60, false},
      {12 * 60, false},     {13 * 60, true}, {15 * 60, false}};
  for (const auto& [minute, inside] : cases) {
    CGameClock::SetTime(minute / 60, minute % 60);
    EXPECT_EQ(IsClassPeriod(), inside) << minute / 60 << ":" << minute % 60;
  }
  CGameClock::SetTime(12, 0);
}

class Listener : public CEntity {
 public:
  void SetupLighting() override {}
};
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
    const Bytes sounds = WriteEngineSoundBank("W", {{"Bell1", 0, 255}});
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
    SwitchCurrentArea(0);
    ResetAudioManagerState();
    g_player = nullptr;
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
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
  EXPECT_EQ(alarm.Ringing(), 1) << "only the point the listener stands under is in reach";
  EXPECT_TRUE(cSNDAmbienceManager::Get().FireAlarmOn());
  Frame();
  SwitchCurrentArea(14);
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
  player_.SetPositionXYZ(271.0f, -25.0f, 1.0f);
  Frame();
  EXPECT_EQ(FireAlarm::Get().Ringing(), 1);
}

}  // namespace
