// The game clock: setting and advancing, wrapping ranges, the per-frame
// advance at its rate, what stops it, and the tick-rate command.
#include "gameplay/game_clock.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "gameplay/gameplay_provider.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Switches the chosen stop reason on and off; in the story fake it also says whether mission 4 is
// passed.
bool g_flag = false;
// The stop reason the fakes raise while g_flag holds; -1 none.
enum StopReason {
  kNoReason = -1,
  kConversation,
  kCutscene,
  kWidescreen,
  kHudScreen,
  kShop,
  kRecord
};
StopReason g_reason = kNoReason;
bool g_missionActive = false;
// Both parts must hold, so a test can choose a reason once and then raise and drop it through the
// flag alone. With no reason chosen, the flag raises none of them.
bool Raised(StopReason reason) { return g_reason == reason && g_flag; }

struct ClockStory : StoryService {
  bool ConversationRunning() override { return Raised(kConversation); }
  bool CutsceneRunning() override { return Raised(kCutscene); }
  bool MissionPassed(int32_t index) override { return index == 4 && g_flag; }
  // The record reason belongs to a running mission, so choosing it makes a mission active whether
  // the flag is set or not.
  bool AnyMissionActive() override { return g_missionActive || g_reason == kRecord; }
  bool MissionStopsClock() override { return Raised(kRecord); }
};
struct ClockCamera : CameraService {
  bool Widescreen() override { return Raised(kWidescreen); }
};
struct ClockHud : HudService {
  bool ClockStoppingHudVisible() override { return Raised(kHudScreen); }
};
struct ClockGameplay : GameplayService {
  bool ShopOpen() override { return Raised(kShop); }
};

class GameClockTest : public ::testing::Test {
 protected:
  // The fakes stand before their guards, so that they are destroyed after them.
  ClockStory story_;
  ClockCamera camera_;
  ClockHud hud_;
  ClockGameplay gameplay_;
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<GameplayService> gameplayGuard_{&gameplay_};
  void SetUp() override {
    g_flag = false;
    g_reason = kNoReason;
    g_missionActive = false;
    ResetGameClockState();
    // The time is set before Initialise, so that the clock counts from 1000. Otherwise the first
    // frame of a test would hold more time than the test gave it.
    CFrameTimer::m_gameTimeMs = 1000;
    CGameClock::Initialise(kDefaultMsPerGameMinute);
  }
  void TearDown() override {
    ResetGameClockState();
    CFrameTimer::m_gameTimeMs = 0;
  }
  void At(int h, int m) {
    // Writes the fields directly, because SetTime would count a day when going back and mark a
    // jump. Seconds and days are left alone.
    CGameClock::s_hours = static_cast<uint8_t>(h);
    CGameClock::s_minutes = static_cast<uint8_t>(m);
  }
  void Frame(uint32_t ms) {
    // The timer moves first, so the update sees exactly this many more milliseconds.
    CFrameTimer::m_gameTimeMs += ms;
    CGameClock::Update();
  }
};

TEST_F(GameClockTest, InitialiseSetsNoonAndKeepsDaysAndRates) {
  CGameClock::s_days = 6;
  CGameClock::SetTickRate(60.0f);
  CGameClock::SetScriptPaused(true);
  // The 20000 replaces only the rate in use. The normal rate keeps the 60000 / 60 = 1000 set
  // above, while the script pause and the enabling mission are dropped.
  CGameClock::Initialise(20000);
  EXPECT_EQ(CGameClock::GetHours(), 12);
  EXPECT_EQ(CGameClock::GetMinutes(), 0);
  EXPECT_EQ(CGameClock::GetDays(), 6);
  EXPECT_EQ(CGameClock::GetMsPerMinute(), 20000u);
  EXPECT_EQ(CGameClock::s_normalMsPerMinute, 1000u);
  EXPECT_FALSE(CGameClock::s_scriptPaused);
  EXPECT_EQ(CGameClock::s_enablingMission, -1);
}

TEST_F(GameClockTest, SetTimeOnlyRunsForward) {
  struct Case {
    int fromH, fromM, toH, toM, days, jumped;
  };
  // A target earlier than the present time means the next day: 10:00 to 9:59 adds one, while 12:00
  // to 12:00 adds none. Three minutes forward are no jump, but nearly a whole day is one even
  // without a change of date.
  const Case cases[] = {{12, 0, 12, 0, 0, 0},
                        {23, 30, 8, 0, 1, 1},
                        {10, 0, 10, 3, 0, 0},
                        {10, 0, 9, 59, 1, 1},
                        {0, 0, 23, 59, 0, 1}};
  for (const Case& c : cases) {
    CGameClock::s_days = 0;
    At(c.fromH, c.fromM);
    // Not zero, so the check below shows that SetTime clears the seconds.
    CGameClock::s_seconds = 40;
    CGameClock::SetTime(c.toH, c.toM);
    EXPECT_EQ(CGameClock::GetHours(), c.toH) << c.fromH << ":" << c.fromM;
    EXPECT_EQ(CGameClock::GetMinutes(), c.toM) << c.fromH << ":" << c.fromM;
    EXPECT_EQ(CGameClock::GetDays(), c.days) << c.fromH << ":" << c.fromM;
    EXPECT_EQ(CGameClock::GetSeconds(), 0);
    // The flag is written anew by each SetTime: the 10:03 case expects it clear right after a case
    // that set it.
    EXPECT_EQ(CGameClock::HasJumped(), c.jumped != 0) << c.fromH << ":" << c.fromM;
  }
}

TEST_F(GameClockTest, AdvanceMinutesCarriesIntoDays) {
  At(22, 50);
  // Three whole days and 20 minutes: 22:50 becomes 23:10 and the day count goes up by 3, without a
  // fourth midnight.
  CGameClock::AdvanceMinutes(3 * 1440 + 20);
  EXPECT_EQ(CGameClock::GetHours(), 23);
  EXPECT_EQ(CGameClock::GetMinutes(), 10);
  EXPECT_EQ(CGameClock::GetDays(), 3);
}

TEST_F(GameClockTest, TimeRangesWrapOverMidnightAndIgnoreSeconds) {
  struct Case {
    int sh, sm, eh, em, h, m;
    bool in;
  };
  // The start belongs to the range and the end does not. A start later than the end runs over
  // midnight, so 5:59 is inside 22:00 to 6:00 and 6:00 is outside. Equal ends make an empty range,
  // not a full day.
  const Case cases[] = {{22, 0, 6, 0, 23, 59, true},
                        {22, 0, 6, 0, 5, 59, true},
                        {22, 0, 6, 0, 6, 0, false},
                        {22, 0, 6, 0, 21, 59, false},
                        {9, 0, 9, 0, 9, 0, false},
                        {9, 0, 17, 0, 9, 0, true},
                        {9, 0, 17, 0, 17, 0, false},
                        // A wrapped range holds from its very start, minutes counted.
                        {22, 0, 6, 0, 22, 0, true},
                        {22, 30, 6, 0, 22, 30, true},
                        {22, 30, 6, 0, 22, 29, false}};
  for (const Case& c : cases) {
    At(c.h, c.m);
    EXPECT_EQ(CGameClock::IsTimeInRange(c.sh, c.sm, c.eh, c.em), c.in)
        << c.sh << ":" << c.sm << "-" << c.eh << ":" << c.em << " at " << c.h << ":" << c.m;
  }
}

TEST_F(GameClockTest, ForceNightOnlyInDaytime) {
  At(18, 59);
  EXPECT_TRUE(CGameClock::IsDaytime());
  // Day runs up to 18:59, and forcing night from there sets 19:05. At 19:00 it is night already,
  // so the second call leaves the minutes at 0.
  CGameClock::ForceNight();
  EXPECT_EQ(CGameClock::GetHours(), 19);
  EXPECT_EQ(CGameClock::GetMinutes(), 5);
  At(19, 0);
  EXPECT_TRUE(CGameClock::IsNighttime());
  CGameClock::ForceNight();
  EXPECT_EQ(CGameClock::GetMinutes(), 0);
  At(5, 59);
  EXPECT_TRUE(CGameClock::IsNighttime());
}

TEST_F(GameClockTest, MinuteAdvancesOnlyAfterMoreThanItsRate) {
  // The default rate is 2000 ms a minute, and the minute moves only when more than that has
  // passed. Exactly 2000 is not enough; one more millisecond is.
  Frame(2000);
  EXPECT_EQ(CGameClock::GetMinutes(), 0);
  EXPECT_EQ(CGameClock::GetSeconds(), 0);  // 2,000 ms is a whole minute: 60 mod 60
  Frame(1);
  EXPECT_EQ(CGameClock::GetMinutes(), 1);
  // The last update is set to the present time and not to 2000 ms after the old one, so the extra
  // millisecond is not carried over.
  EXPECT_EQ(CGameClock::s_lastUpdate, CFrameTimer::m_gameTimeMs);
  Frame(1000);
  EXPECT_EQ(CGameClock::GetSeconds(), 30);
  // A long frame moves several minutes at once and marks the jump.
  Frame(20000);
  // The 1000 ms before this frame have not been used up by a minute: 21000 / 2000 gives 10 whole
  // minutes, and 1 + 10 = 11.
  EXPECT_EQ(CGameClock::GetMinutes(), 11);
  EXPECT_TRUE(CGameClock::HasJumped());
}

TEST_F(GameClockTest, HourAndDayWrapWithTheMinutes) {
  At(23, 59);
  // A single minute past 23:59 carries through the hour into the day.
  Frame(2001);
  EXPECT_EQ(CGameClock::GetHours(), 0);
  EXPECT_EQ(CGameClock::GetMinutes(), 0);
  EXPECT_EQ(CGameClock::GetDays(), 1);
}

TEST_F(GameClockTest, EachStopReasonHoldsTheClockAndTimeIsNotMadeUp) {
  struct Reason {
    const char* name;
    StopReason reason;
  };
  const Reason reasons[] = {
      {"conversation", kConversation}, {"cutscene", kCutscene}, {"widescreen", kWidescreen},
      {"HUD screen", kHudScreen},      {"shop", kShop},         {"mission record", kRecord},
  };
  for (const Reason& r : reasons) {
    g_reason = kNoReason;
    At(10, 0);
    g_reason = r.reason;
    g_flag = true;
    // Ten seconds pass while the clock is held. They must be dropped, not saved: after the reason
    // ends, a frame of 1000 ms shows 30 seconds, where counting all 11000 ms would give 5 minutes.
    Frame(10000);
    EXPECT_TRUE(CGameClock::IsStopped()) << r.name;
    EXPECT_EQ(CGameClock::GetMinutes(), 0) << r.name;
    g_flag = false;
    Frame(1000);
    EXPECT_FALSE(CGameClock::IsStopped()) << r.name;
    EXPECT_EQ(CGameClock::GetMinutes(), 0) << r.name;
    EXPECT_EQ(CGameClock::GetSeconds(), 30) << r.name;
  }
}

TEST_F(GameClockTest, EnablingMissionStopsTheClockUntilPassed) {
  // The fake story passes mission 4 while g_flag holds.
  g_flag = false;
  CGameClock::SetEnablingMission(4);
  Frame(5000);
  EXPECT_TRUE(CGameClock::IsStopped());
  g_flag = true;
  // With mission 4 passed the clock runs again, and only this frame counts: 5000 / 2000 gives 2
  // minutes, with nothing from the 5000 ms spent stopped.
  Frame(5000);
  EXPECT_FALSE(CGameClock::IsStopped());
  EXPECT_EQ(CGameClock::GetMinutes(), 2);
  // The script pause stops the clock on its own, although the enabling mission is passed.
  CGameClock::SetScriptPaused(true);
  Frame(5000);
  EXPECT_TRUE(CGameClock::IsStopped());
}

TEST_F(GameClockTest, TickRateSetsBothRatesAndTheMissionRateRuns) {
  // The argument is game minutes per real minute: 60000 / 30 = 2000 ms for each. Without a second
  // argument the mission rate takes the same value.
  CGameClock::SetTickRate(30.0f);
  EXPECT_EQ(CGameClock::s_normalMsPerMinute, 2000u);
  EXPECT_EQ(CGameClock::s_missionMsPerMinute, 2000u);
  CGameClock::SetTickRate(30.0f, 60.0f);
  EXPECT_EQ(CGameClock::s_normalMsPerMinute, 2000u);
  EXPECT_EQ(CGameClock::s_missionMsPerMinute, 1000u);
  // 60000 / 100000 is below 1 and becomes 0 as a whole number.
  CGameClock::SetTickRate(30.0f, 100000.0f);  // truncates to 0: the normal rate
  EXPECT_EQ(CGameClock::s_missionMsPerMinute, 2000u);
  // Zero would be a divisor here, so the call changes nothing and the earlier 2000 stays.
  CGameClock::SetTickRate(0.0f);  // refused
  EXPECT_EQ(CGameClock::s_normalMsPerMinute, 2000u);
  CGameClock::SetTickRate(30.0f, 60.0f);
  g_missionActive = true;
  // The rate in use is chosen during the update. With a mission active it is 1000, and 1001 ms are
  // just enough for one minute.
  Frame(1001);
  EXPECT_EQ(CGameClock::GetMsPerMinute(), 1000u);
  EXPECT_EQ(CGameClock::GetMinutes(), 1);
}

TEST_F(GameClockTest, StoreAndRestoreTime) {
  At(8, 15);
  CGameClock::s_seconds = 12;
  CGameClock::StoreTime();
  // SetTime clears the seconds, so getting 12 back shows that they were stored too. Restoring also
  // goes back from 14:00 to 8:15, which SetTime would treat as the next day.
  CGameClock::SetTime(14, 0);
  CGameClock::RestoreTime();
  EXPECT_EQ(CGameClock::GetHours(), 8);
  EXPECT_EQ(CGameClock::GetMinutes(), 15);
  EXPECT_EQ(CGameClock::GetSeconds(), 12);
}

// The player, the bike's lamps and the sky read the hour through the gameplay
// service: they see the clock, not a fixed noon.
TEST_F(GameClockTest, TheGameplayServiceAnswersTheClock) {
  GameplayProvider provider;
  At(21, 37);
  CGameClock::s_seconds = 42;
  EXPECT_EQ(provider.ClockHour(), 21);
  EXPECT_EQ(provider.ClockMinute(), 37);
  EXPECT_EQ(provider.ClockSecond(), 42);
  int32_t minutes = 0;
  ASSERT_TRUE(provider.ClockMinutes(&minutes));
  // Minutes since midnight: 1260 + 37 = 1297.
  EXPECT_EQ(minutes, 21 * 60 + 37);
}

}  // namespace

// The pass-out sends the clock to 02:00 and a morning restart to 08:00, always forward.
TEST_F(GameClockTest, TheGameplayServiceSetsTheClockForward) {
  GameplayProvider provider;
  // A day is added only when the target hour has already passed: 3:00 goes to 2:00 of the next
  // day, 1:30 to 2:00 of the same one. Standing at exactly 2:00 adds none.
  struct Case {
    bool toEight;
    int fromH, fromM;
    int hour;
    int addedDays;
  } cases[] = {{false, 1, 30, 2, 0},
               {false, 3, 0, 2, 1},
               {false, 2, 0, 2, 0},
               {true, 5, 0, 8, 0},
               {true, 23, 30, 8, 1}};
  for (const Case& c : cases) {
    At(c.fromH, c.fromM);
    // The day count runs on from case to case, so only the difference is compared.
    const int32_t days = CGameClock::GetDays();
    if (c.toEight)
      provider.SetClockTo8();
    else
      provider.AdvanceClockTo2am();
    EXPECT_EQ(CGameClock::GetHours(), c.hour) << c.fromH << ":" << c.fromM;
    EXPECT_EQ(CGameClock::GetMinutes(), 0);
    EXPECT_EQ(CGameClock::GetDays() - days, c.addedDays) << c.fromH << ":" << c.fromM;
  }
}

// The completion categories read the player's record through the peds and the story.
TEST_F(GameClockTest, TheGameplayServiceReadsThePlayersRecord) {
  // Each fake answers for a single number and gives false or 0 for the rest, so a provider that
  // passed on the wrong number would be noticed.
  struct Record : PedService {
    bool IsMiniObjectiveComplete(int32_t objective) override { return objective == 3; }
    int32_t ClassGrade(int32_t cls) override { return cls == 6 ? 4 : 0; }
  } peds;
  struct Errands : StoryService {
    int32_t ErrandCompletions(int32_t errand) override { return errand == 2 ? 5 : 0; }
  } story;
  ScopedService<PedService> pedGuard{&peds};
  // Takes the place of the fixture's own story fake for this test. As a local it is destroyed
  // before the fixture's guards are.
  ScopedService<StoryService> errandGuard{&story};
  GameplayProvider provider;
  EXPECT_TRUE(provider.MiniObjectiveComplete(3));
  EXPECT_FALSE(provider.MiniObjectiveComplete(4));
  EXPECT_EQ(provider.ErrandCompletions(2), 5);
  EXPECT_EQ(provider.ErrandCompletions(1), 0);
  EXPECT_EQ(provider.ClassGrade(6), 4);
  EXPECT_EQ(provider.ClassGrade(5), 0);
}
