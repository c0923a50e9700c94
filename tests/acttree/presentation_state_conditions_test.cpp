// Camera, button and HUD conditions and the mission, schedule, clock and
// script records against stand-ins of their owners.
#include <gtest/gtest.h>

#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "story/schedule/school_period_schedule.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"

using cond_test::KindCase;
using cond_test::Scene;
using cond_test::Words;

namespace {
// The one store of answers behind all the fakes below. A case sets a few fields, the condition
// asks a service, and the fake reads the field back. The initial values describe a neutral scene:
// no button down, the player in control of the camera, and -1 for every mission slot that is
// empty. Replacing the whole struct is therefore enough to clear one case's settings before the
// next.
struct StandIns {
  int32_t desired = 0, active = 0, fade = 0;
  bool reset = false, widescreen = false, control = true, scripted = false, blending = false;
  bool down[10] = {}, wasDown[10] = {};
  bool locked = false;
  bool excepted[12] = {};
  bool visible[48] = {};
  bool weaponsLocked = false, wheel = false, freeze = false;
  bool conversation = false;
  int32_t errands = 0, skipped = 0, clock = 0, day = 0, lua = 0;
  // Index 0 is the primary slot and index 1 the secondary.
  int32_t running[2] = {-1, -1};
  int32_t current = -1, classMission = -1;
  bool passed[4] = {}, unlocked[4] = {};
  // Counts the lookups by key, so that a test can tell a cached index from a repeated search.
  int findCalls = 0;
} g_s;

// The one key that the fake story knows; it stands for mission index 2.
constexpr HashID kYard = 0x7a4d;

// Answers the camera and button questions. The calls with out parameters return true to say that a
// value was written.
struct FakeCamera : CameraService {
  bool DesiredCamera(int32_t* controller) override {
    *controller = g_s.desired;
    return true;
  }
  bool DesiredCameraReset() override { return g_s.reset; }
  bool ActiveCameraKind(int32_t* kind) override {
    *kind = g_s.active;
    return true;
  }
  bool Widescreen() override { return g_s.widescreen; }
  bool PlayerCameraControl() override { return g_s.control; }
  bool AllowsScriptedCameraChange() override { return g_s.scripted; }
  int32_t FadeState() override { return g_s.fade; }
  bool CameraBlending() override { return g_s.blending; }
  bool CameraButton(int32_t i, bool* d, bool* w) override {
    // Outside the ten buttons nothing is written, so the caller has to go by the return value.
    if (i < 0 || i >= 10) return false;
    *d = g_s.down[i];
    *w = g_s.wasDown[i];
    return true;
  }
};

struct FakeScript : ScriptService {
  bool ButtonLockOn() override { return g_s.locked; }
  // The index is an input number, which is not the button number: the case for button 7 sets the
  // exception at index 2.
  bool ButtonLockExcepts(int32_t input) override {
    return input >= 0 && input < 12 && g_s.excepted[input];
  }
  // The names are ignored and any function gives the same result, so a false LuaCond cannot come
  // from the script call failing.
  bool CallScriptFunction(const char*, const char*, int32_t* result) override {
    *result = g_s.lua;
    return true;
  }
};

struct FakeHud : HudService {
  // Reads the table without a range check, so the condition must turn away kinds such as 48 and -1
  // before it asks.
  bool HudComponentVisible(int32_t kind) override { return g_s.visible[kind]; }
  bool WeaponHudLocked() override { return g_s.weaponsLocked; }
  bool WeaponWheelOpen() override { return g_s.wheel; }
  bool PictureFreeze() override { return g_s.freeze; }
};

struct FakeStory : StoryService {
  bool ConversationRunning() override { return g_s.conversation; }
  int32_t ErrandCompletions(int32_t errand) override { return errand == 3 ? g_s.errands : 0; }
  // Gives -1 for an unknown key; the mission queries below answer false for that index.
  int32_t FindMission(HashID key) override {
    ++g_s.findCalls;
    return key == kYard ? 2 : -1;
  }
  // The slot must be 0 or 1, as it is used directly as an index.
  int32_t RunningMission(int32_t slot) override { return g_s.running[slot]; }
  int32_t CurrentMission() override { return g_s.current; }
  int32_t CurrentClassMission() override { return g_s.classMission; }
  bool MissionPassed(int32_t m) override { return m >= 0 && m < 4 && g_s.passed[m]; }
  bool MissionUnlocked(int32_t m) override { return m >= 0 && m < 4 && g_s.unlocked[m]; }
  bool ClassesSkipped(int32_t* count) override {
    *count = g_s.skipped;
    return true;
  }
  // Any name leads to period 0, and any period runs from 9:00 to 10:00.
  int32_t FindPeriod(const char*) override { return 0; }
  bool PeriodMinutes(int32_t, int32_t* start, int32_t* end) override {
    *start = 9 * 60;
    *end = 10 * 60;
    return true;
  }
};

struct FakeClock : GameplayService {
  bool TimeInRange(int32_t sh, int32_t sm, int32_t eh, int32_t em) override {
    const int32_t from = sh * 60 + sm, to = eh * 60 + em;
    // The start is included and the end is not. When the start is later than the end, the range
    // runs over midnight: 22:00-06:00 is 1320 to 360, so 23:30 (1410) passes as at least 1320, and
    // 6:00 (360) fails because it is not below 360. Equal ends give an empty range.
    return from <= to ? g_s.clock >= from && g_s.clock < to : g_s.clock >= from || g_s.clock < to;
  }
  bool ClockMinutes(int32_t* minutes) override {
    *minutes = g_s.clock;
    return true;
  }
};

// The schedule's week: five days.
struct FakeCycle : ActionTreeService {
  // Fills in just the cycle length, which DayCond needs to reduce the day counter.
  bool TimeCycle(TimeCycleRecord& out) override {
    out.daysInCycle = 5;
    return true;
  }
};

// Installs all six fakes and runs tables of cases. Each guard is declared after the fake it points
// to and is therefore destroyed before it.
class PresentationStateConditionTest : public ::testing::Test {
 protected:
  FakeCamera camera_;
  FakeScript script_;
  FakeHud hud_;
  FakeStory story_;
  FakeClock clock_;
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<ScriptService> scriptGuard_{&script_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<GameplayService> clockGuard_{&clock_};
  FakeCycle cycle_;
  ScopedService<ActionTreeService> cycleGuard_{&cycle_};
  void SetUp() override { Reset(); }
  // Static, so that it can be handed to RunKindCases as a plain callback.
  static void Reset() {
    g_s = StandIns{};
    // The day counter belongs to the real schedule class and not to g_s, so it needs its own reset
    // or day 9 would leak into later cases.
    CSchoolPeriodSchedule::s_dayCounter = 0;
  }
  // Cases rely on the reset between them: "up, mode 1" has no setup of its own and would fail with
  // button 1 still down from the case before it.
  void Run(const std::vector<KindCase>& cases) { cond_test::RunKindCases(cases, Reset); }
};

// Turns a lambda over StandIns into the setup form that takes a Scene, which it ignores. The
// parameter is a function pointer, so the lambdas passed in must not capture anything.
auto With(void (*f)(StandIns&)) {
  return [f](Scene&) { f(g_s); };
}
}  // namespace

// The words are the button and the mode. Mode 0 asks for held, 1 for up, and 2 and 3 for pressed
// in this update, which means down now but not at the last one. Any other mode is false even with
// the button down.
TEST_F(PresentationStateConditionTest, Buttons) {
  // A lock makes a held button read as up unless its input is excepted. Buttons 5 and 9 are held
  // under the lock with no exception set and still count as down. Button 12 lies outside the
  // table, so it also reads as up.
  Run({
      {"held, mode 0", "ButtonState", Words({1, 0}), With([](StandIns& s) { s.down[1] = true; }),
       true},
      {"up, mode 1", "ButtonState", Words({1, 1}), nullptr, true},
      {"just pressed, mode 2", "ButtonState", Words({1, 2}),
       With([](StandIns& s) { s.down[1] = true; }), true},
      {"held since the last update, mode 2", "ButtonState", Words({1, 2}),
       With([](StandIns& s) { s.down[1] = s.wasDown[1] = true; }), false},
      {"mode 3 as mode 2", "ButtonState", Words({0, 3}),
       With([](StandIns& s) { s.down[0] = true; }), true},
      {"unknown mode", "ButtonState", Words({1, 4}), With([](StandIns& s) { s.down[1] = true; }),
       false},
      {"locked button reads up", "ButtonState", Words({1, 0}), With([](StandIns& s) {
         // The button really is down; the lock on the next line is what hides it.
         s.down[1] = true;
         s.locked = true;
       }),
       false},
      {"button 7 shares button 1's exception", "ButtonState", Words({7, 0}), With([](StandIns& s) {
         s.down[7] = true;
         s.locked = true;
         // Input 2 is the exception that buttons 1 and 7 have in common, so excepting it frees
         // both.
         s.excepted[2] = true;
       }),
       true},
      {"button 5 ignores the lock", "ButtonState", Words({5, 0}), With([](StandIns& s) {
         s.down[5] = true;
         s.locked = true;
       }),
       true},
      {"button 9 is read without the lock", "ButtonState", Words({9, 0}), With([](StandIns& s) {
         s.down[9] = true;
         s.locked = true;
       }),
       true},
      {"outside the table reads up", "ButtonState", Words({12, 0}), nullptr, false},
  });
}

// Some conditions are not a plain copy of what the service says. CameraLocked is the opposite of
// the player's control, and CameraFading holds for state 2 but not for state 1, where the screen
// is already black.
TEST_F(PresentationStateConditionTest, CameraAndHud) {
  // The HUD kinds 48 and -1 are the first values past either end of the table of 48. They must be
  // refused before the service is asked.
  Run({
      {"desired camera", "CameraDesired", Words({4}), With([](StandIns& s) { s.desired = 4; }),
       true},
      {"another camera", "CameraDesired", Words({4}), nullptr, false},
      {"active kind", "CameraActive", Words({3}), With([](StandIns& s) { s.active = 3; }), true},
      {"reset with a desired camera",
       "CameraDesiredReset",
       {},
       With([](StandIns& s) {
         // The reset flag alone is not enough. The next case leaves the desired camera at 0 and
         // expects false.
         s.reset = true;
         s.desired = 2;
       }),
       true},
      {"reset while the desired camera is 0",
       "CameraDesiredReset",
       {},
       With([](StandIns& s) { s.reset = true; }),
       false},
      {"player has control", "CameraLocked", {}, nullptr, false},
      {"player without control",
       "CameraLocked",
       {},
       With([](StandIns& s) { s.control = false; }),
       true},
      {"scripted change allowed",
       "CameraAllowScriptedChange",
       {},
       With([](StandIns& s) { s.scripted = true; }),
       true},
      {"blending", "CameraBlending", {}, With([](StandIns& s) { s.blending = true; }), true},
      {"fading", "CameraFading", {}, With([](StandIns& s) { s.fade = 2; }), true},
      {"faded to black is not fading",
       "CameraFading",
       {},
       With([](StandIns& s) { s.fade = 1; }),
       false},
      {"widescreen",
       "CameraInWidescreen",
       {},
       With([](StandIns& s) { s.widescreen = true; }),
       true},
      {"radar shown", "HudComponentVisible", Words({11}),
       With([](StandIns& s) { s.visible[11] = true; }), true},
      {"radar hidden", "HudComponentVisible", Words({11}), nullptr, false},
      {"kind past the table", "HudComponentVisible", Words({48}), nullptr, false},
      {"negative kind", "HudComponentVisible", Words({static_cast<uint32_t>(-1)}), nullptr, false},
      {"weapon HUD locked",
       "WeaponHudLocked",
       {},
       With([](StandIns& s) { s.weaponsLocked = true; }),
       true},
      {"wheel open", "WeaponHudActive", {}, With([](StandIns& s) { s.wheel = true; }), true},
      {"wheel open, other name",
       "WeaponWheelOn",
       {},
       With([](StandIns& s) { s.wheel = true; }),
       true},
      {"picture freeze",
       "IsTakingPictureFreeze",
       {},
       With([](StandIns& s) { s.freeze = true; }),
       true},
  });
}

// The -2 in the mission records means that the key has not been looked up yet. The word after
// LastMission's key chooses the slot, 1 for primary and 0 for secondary. In ClassSkipped the
// second word turns the test around: with 1 it asks for fewer than the count, with 0 for at least
// the count.
TEST_F(PresentationStateConditionTest, MissionScheduleClockAndScriptRecords) {
  // PeriodCond's later words are minutes before the start, a limit on the minutes after it (-1 for
  // none) and the period's index. Ten minutes before 9:00 opens the window at 8:50, the end at
  // 10:00 is outside, and a limit of 30 closes it before 9:40. DayCond's second word reduces the
  // counter by the cycle: 9 % 5 = 4, so day 4 matches. Day 2, which 9 % 7 would give, must not.
  // With 0 the counter is compared as it is.
  Run({
      {"conversation without a ped",
       "ConversationActive",
       {},
       With([](StandIns& s) { s.conversation = true; }),
       true},
      {"no conversation", "ConversationActive", {}, nullptr, false},
      {"errand done once", "ErrandCond", Words({3}), With([](StandIns& s) { s.errands = 1; }),
       true},
      {"errand never done", "ErrandCond", Words({3}), nullptr, false},
      {"last mission in the primary slot", "LastMission",
       Words({kYard, 1, static_cast<uint32_t>(-2)}), With([](StandIns& s) { s.running[0] = 2; }),
       true},
      {"named mission only in the secondary slot", "LastMission",
       Words({kYard, 1, static_cast<uint32_t>(-2)}), With([](StandIns& s) { s.running[1] = 2; }),
       false},
      {"secondary slot asked", "LastMission", Words({kYard, 0, static_cast<uint32_t>(-2)}),
       With([](StandIns& s) { s.running[1] = 2; }), true},
      {"unlocked", "MissionUnlocked", Words({kYard, static_cast<uint32_t>(-2)}),
       With([](StandIns& s) { s.unlocked[2] = true; }), true},
      {"passed counts as unlocked", "MissionUnlocked", Words({kYard, static_cast<uint32_t>(-2)}),
       With([](StandIns& s) { s.passed[2] = true; }), true},
      {"unknown mission", "MissionUnlocked", Words({0x1234, static_cast<uint32_t>(-2)}), nullptr,
       false},
      {"fewer skipped than 2", "ClassSkipped", Words({2, 1}),
       With([](StandIns& s) { s.skipped = 1; }), true},
      {"at least 2 skipped", "ClassSkipped", Words({2, 0}),
       With([](StandIns& s) { s.skipped = 2; }), true},
      {"22:00-06:00 at 23:30", "TimeCond", Words({22, 0, 6, 0}),
       With([](StandIns& s) { s.clock = 23 * 60 + 30; }), true},
      {"22:00-06:00 at 06:00", "TimeCond", Words({22, 0, 6, 0}),
       With([](StandIns& s) { s.clock = 6 * 60; }), false},
      // The period's index already looked up (its name is tree text).
      {"ten minutes before the 9:00 period", "PeriodCond",
       Words({1, 10, static_cast<uint32_t>(-1), 0}),
       With([](StandIns& s) { s.clock = 8 * 60 + 50; }), true},
      {"after the period's end", "PeriodCond", Words({1, 10, static_cast<uint32_t>(-1), 0}),
       With([](StandIns& s) { s.clock = 10 * 60; }), false},
      {"only the first 30 minutes", "PeriodCond", Words({1, 0, 30, 0}),
       With([](StandIns& s) { s.clock = 9 * 60 + 40; }), false},
      {"day 9 is day 4 of a five-day cycle", "DayCond", Words({4, 1}),
       With([](StandIns&) { CSchoolPeriodSchedule::s_dayCounter = 9; }), true},
      {"not day 2 of a seven-day week", "DayCond", Words({2, 1}),
       With([](StandIns&) { CSchoolPeriodSchedule::s_dayCounter = 9; }), false},
      {"day 9 outside the cycle", "DayCond", Words({9, 0}),
       With([](StandIns&) { CSchoolPeriodSchedule::s_dayCounter = 9; }), true},
      {"passed mission", "MissionCond", Words({kYard, static_cast<uint32_t>(-2)}),
       With([](StandIns& s) { s.passed[2] = true; }), true},
      {"running mission stands for its name", "MissionCond",
       Words({ComputeNameHash("CurrentMission"), static_cast<uint32_t>(-2)}), With([](StandIns& s) {
         // The hash of "CurrentMission" is replaced by this index, so the passed flag of mission 1
         // decides and no key is looked up for it.
         s.current = 1;
         s.passed[1] = true;
       }),
       true},
      {"no running class mission", "MissionCond",
       Words({ComputeNameHash("CurrentClassMission"), static_cast<uint32_t>(-2)}), nullptr, false},
  });
}

// A period or script named in the record needs the tree's text; the names
// are slots into the tree body, absent here.
TEST_F(PresentationStateConditionTest, RecordsWithoutTheirTextsAreFalse) {
  // The script's result is set to 1 on purpose, so the false answer has to come from the absent
  // names. The middle case needs no text because its index is already 0: its window starts at 668
  // and ends at 600, so it wraps, and 9:00 (540) passes as below 600. The last case differs in
  // having index -1, which forces a lookup by name.
  Run({{"script without its tree", "LuaCond", Words({0, 0, 1, 2}),
        With([](StandIns& s) { s.lua = 1; }), false},
       // -2^31 minutes before 9:00 is 11:08 within a day: the window runs from
       // there to 10:00 the next morning, and no arithmetic overflows.
       {"minutes before at the edge of the range", "PeriodCond",
        Words({1, 0x80000000u, static_cast<uint32_t>(-1), 0}),
        With([](StandIns& s) { s.clock = 9 * 60; }), true},
       {"period not looked up, no tree", "PeriodCond",
        Words({1, 0, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)}),
        With([](StandIns& s) { s.clock = 9 * 60; }), false}});
}

// Checks the defaults that a record made by the registry's factory starts with. The first word
// sits at offset 4, so the -1 values at 12 and 16 are PeriodCond's third and fourth words: no
// limit, and not looked up.
TEST_F(PresentationStateConditionTest, HeapRecordsCarryTheirDefaultsAndNames) {
  cond_test::EnsureRegistered();
  struct Case {
    const char* kind;
    uint32_t offset;
    int32_t value;
  };
  const Case cases[] = {{"CameraDesired", 4, 1},    {"LastMission", 8, 1},  {"LastMission", 12, -2},
                        {"MissionUnlocked", 8, -2}, {"ClassSkipped", 4, 1}, {"PeriodCond", 12, -1},
                        {"PeriodCond", 16, -1},     {"MissionCond", 8, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TrackRegistryEntry* e = gConditionRegistry.Find(ComputeNameHash(c.kind));
    ASSERT_NE(e, nullptr);
    // The factory hands over a new object, and the unique_ptr takes ownership of it.
    std::unique_ptr<Condition> made(static_cast<Condition*>(e->HeapFactory()));
    ASSERT_NE(made, nullptr);
    // This field is a single byte. Reading four bytes here would take in the three that follow it.
    if (c.offset == 8 && std::string(c.kind) == "LastMission") {
      EXPECT_EQ(made->Image().Get<uint8_t>(c.offset), 1);
    } else {
      EXPECT_EQ(made->Image().Get<int32_t>(c.offset), c.value);
    }
  }
  CTimeCond time;
  CLuaCond lua;
  CConversationActiveCond conversation;
  EXPECT_STREQ(time.Name(), "TimeCond");
  EXPECT_STREQ(lua.Name(), "LuaCond");
  EXPECT_STREQ(conversation.Name(), "ConversationActive");
  // A condition is its own type and also a Condition, but never a sibling kind.
  EXPECT_TRUE(time.IsA(CTimeCond::GetTypeId()));
  EXPECT_TRUE(time.IsA(Condition::GetTypeId()));
  EXPECT_FALSE(lua.IsA(CTimeCond::GetTypeId()));
  CMissionCond mission;
  EXPECT_TRUE(mission.IsA(CMissionCond::GetTypeId()));
  EXPECT_FALSE(mission.IsA(CTimeCond::GetTypeId()));
}

// A mission is looked up once; the record keeps the index.
TEST_F(PresentationStateConditionTest, MissionLookupIsCachedInTheRecord) {
  cond_test::EnsureRegistered();
  Scene scene;
  // Index 2 is what the fake returns for kYard, so both evaluations are true.
  g_s.passed[2] = true;
  // One stored record serves both evaluations; a fresh one each time would start at -2 again and
  // hide the caching.
  cond_test::Stored s("MissionCond", Words({kYard, static_cast<uint32_t>(-2)}));
  ASSERT_TRUE(s.condition);
  EXPECT_TRUE(s.Evaluate(&scene.context));
  EXPECT_TRUE(s.Evaluate(&scene.context));
  EXPECT_EQ(g_s.findCalls, 1);
  // The looked-up index has replaced the -2 in the record's second word.
  EXPECT_EQ(s.condition->Image().Get<int32_t>(8), 2);
}
