// The school period schedule: which period holds the clock, windows around a
// period, lengths and time left, the script functions run on a change of
// period and the day counter.
#include "story/schedule/school_period_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "gameplay/game_clock.h"
#include "tests/acttree/act_test_support.h"
#include "acttree/action_tree_provider.h"
#include "story/story_provider.h"
#include "camera/camera_provider.h"
#include "peds/ped_provider.h"
#include "services/camera_service.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"

namespace {

// The fakes below read these lists at the time of the call. The schedule copies them in Build, so
// a test that edits g_periods has to call Build again before the change shows.
std::vector<TimePeriodRecord> g_periods;
TimeCycleRecord g_cycle{5, "TimeCycle.lur"};
std::vector<std::string> g_calls;
// SetUp leaves both counts alone, so a test that checks them must zero them first.
int g_added = 0, g_removed = 0;

// The periods and the week cycle from the lists above, and the reload callbacks counted.
struct ListedPeriods : ActionTreeService {
  int32_t TimePeriodCount() override { return static_cast<int32_t>(g_periods.size()); }
  // The index is used unchecked and must lie between 0 and TimePeriodCount() - 1.
  bool TimePeriod(int32_t i, TimePeriodRecord& out) override {
    out = g_periods[static_cast<size_t>(i)];
    return true;
  }
  bool TimeCycle(TimeCycleRecord& out) override {
    out = g_cycle;
    return true;
  }
  bool AddButesReloadCallback(void (*f)(void*)) override {
    // The comparison adds 1 only for the schedule's own callback; another function would leave the
    // count as it is.
    g_added += f == CSchoolPeriodSchedule::OnButesReload;
    return true;
  }
  void RemoveButesReloadCallback(void (*f)(void*)) override {
    g_removed += f == CSchoolPeriodSchedule::OnButesReload;
  }
};
// The period functions the schedule calls, recorded as "script:function".
struct RecordedPeriodCalls : ScriptService {
  void CallPeriodFunction(const char* script, const char* fn) override {
    // A null script is recorded as "-", since a std::string cannot be built from a null pointer.
    // The function name has no such fallback and must not be null.
    g_calls.push_back(std::string(script ? script : "-") + ":" + fn);
  }
};

class SchoolScheduleTest : public ::testing::Test {
 protected:
  // The fakes come before the scoped services that take their addresses, so they are built first
  // and destroyed last.
  ListedPeriods periods_;
  RecordedPeriodCalls calls_;
  ScopedService<ActionTreeService> butes_{&periods_};
  ScopedService<ScriptService> script_{&calls_};
  void SetUp() override {
    ResetGameClockState();
    // The schedule is static state shared between tests. The reset also makes period 0 current,
    // which the first Update in a test starts from.
    ResetSchoolScheduleState();
    g_calls.clear();
    // A whole day: night over midnight, morning class, free time, curfew.
    g_periods = {{"PER_MORNING", "F_MorningStart", nullptr, 6, 0, 9, 0, 0},
                 {"PER_CLASS", "F_ClassStart", "F_ClassEnd", 9, 0, 11, 30, 1},
                 {"PER_FREE", nullptr, "F_FreeEnd", 11, 30, 23, 0, 2},
                 {"PER_TIRED", "F_TiredStart", "F_TiredEnd", 23, 0, 6, 0, 3}};
    // Each period ends on the minute the next one starts, so every minute of the day falls in
    // exactly one. The numbers in a record are start hour and minute, end hour and minute, then
    // the type.
    CSchoolPeriodSchedule::Build();
  }
  void TearDown() override {
    ResetSchoolScheduleState();
    ResetGameClockState();
  }
  void At(int h, int m) {
    CGameClock::s_hours = static_cast<uint8_t>(h);
    CGameClock::s_minutes = static_cast<uint8_t>(m);
    // Seconds are cleared so that a time on a boundary is exact.
    CGameClock::s_seconds = 0;
  }
};

TEST_F(SchoolScheduleTest, PeriodOverMidnightHoldsItsHoursOnly) {
  const int32_t tired = CSchoolPeriodSchedule::FindPeriod("PER_TIRED");
  ASSERT_EQ(tired, 3);
  struct Case {
    int h, m;
    bool in;
  };
  // The start is included and the end is not: 23:00 to 6:00 still holds 5:59 but no longer 6:00.
  // The end is smaller than the start here, so a plain start <= now < end would never match.
  for (const Case& c : {Case{23, 30, true}, Case{0, 59, true}, Case{5, 59, true}, Case{6, 0, false},
                        Case{22, 59, false}}) {
    At(c.h, c.m);
    EXPECT_EQ(CSchoolPeriodSchedule::IsInPeriod(tired, 0, -1), c.in) << c.h << ":" << c.m;
  }
  EXPECT_EQ(CSchoolPeriodSchedule::FindPeriod("per_tired"), -1);  // case matters
  EXPECT_FALSE(CSchoolPeriodSchedule::IsInPeriod(-1, 0, -1));
  // A range with equal ends is empty; it is not read as a whole day that wraps round midnight.
  EXPECT_FALSE(CSchoolPeriodSchedule::IsClockInSeconds(3600, 3600));
}

TEST_F(SchoolScheduleTest, WindowsBeforeAndAfterTheStart) {
  struct Case {
    int h, m, before, after;
    bool in;
  };
  // The class runs from 9:00 to 11:30. With 10 before and -1 after, the window opens at 8:50 and
  // lasts to the period's own end. With 0 before and 30 after, it runs from 9:00 up to but not
  // including 9:30.
  const Case cases[] = {{8, 49, 10, -1, false},  {8, 50, 10, -1, true}, {11, 29, 10, -1, true},
                        {11, 30, 10, -1, false}, {9, 29, 0, 30, true},  {9, 30, 0, 30, false},
                        {8, 59, 0, 30, false}};
  for (const Case& c : cases) {
    At(c.h, c.m);
    EXPECT_EQ(CSchoolPeriodSchedule::IsInPeriod(1, c.before, c.after), c.in)
        << c.h << ":" << c.m << " (" << c.before << ", " << c.after << ")";
  }
}

TEST_F(SchoolScheduleTest, LengthsAndMinutesLeftWrapOverMidnight) {
  g_periods[3] = {"PER_TIRED", nullptr, nullptr, 22, 0, 6, 0, 3};
  g_periods[0].endHour = 8;
  CSchoolPeriodSchedule::Build();  // the schedule keeps copies
  // 22:00 is minute 1320 and 6:00 is minute 360, so the difference of -960 gains 1440 and gives
  // 480.
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodLength(3), 480);
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodLength(1), 150);
  At(9, 0);
  // Period 0 ended at 8:00, an hour ago, so the count runs to 8:00 the next day: 480 - 540 + 1440
  // = 1380.
  EXPECT_EQ(CSchoolPeriodSchedule::GetMinutesUntilEnd(0), 1380);
  EXPECT_EQ(CSchoolPeriodSchedule::GetMinutesUntilEnd(1), 150);
}

TEST_F(SchoolScheduleTest, ChangeOfPeriodRunsTheOldEndAndTheNewStart) {
  At(9, 30);
  CSchoolPeriodSchedule::Update();  // from period 0 into the class
  EXPECT_EQ(CSchoolPeriodSchedule::s_current, 1);
  // The morning has no end function, so leaving it records nothing and only the class start
  // appears.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"TimeCycle.lur:F_ClassStart"}));
  EXPECT_EQ(CSchoolPeriodSchedule::s_dayCounter, 0);
  g_calls.clear();
  // The functions run once per change; a second Update within the same period is silent.
  CSchoolPeriodSchedule::Update();
  EXPECT_TRUE(g_calls.empty());
  // A jump over the free period runs neither of its functions.
  At(23, 10);
  CSchoolPeriodSchedule::Update();
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"TimeCycle.lur:F_ClassEnd", "TimeCycle.lur:F_TiredStart"}));
  EXPECT_TRUE(CSchoolPeriodSchedule::IsCurfew());
  // An index of -1 asks for the current period, here the night with type 3.
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodType(-1), 3);
  g_calls.clear();
  At(6, 5);
  CSchoolPeriodSchedule::Update();  // the next morning
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"TimeCycle.lur:F_TiredEnd", "TimeCycle.lur:F_MorningStart"}));
  // Going from the last period back to the first counts one new day; the earlier move from morning
  // to class did not.
  EXPECT_EQ(CSchoolPeriodSchedule::s_dayCounter, 1);
  EXPECT_EQ(CSchoolPeriodSchedule::FindNextClassPeriod(), 1);
}

TEST_F(SchoolScheduleTest, NextClassDoesNotWrapAndDaysFollowTheCycle) {
  At(12, 0);
  CSchoolPeriodSchedule::Update();
  EXPECT_EQ(CSchoolPeriodSchedule::s_current, 2);
  // The search looks past the current period 2 and accepts the night, so type 3 counts here and
  // not only type 1.
  EXPECT_EQ(CSchoolPeriodSchedule::FindNextClassPeriod(), 3);
  g_periods[3].type = 0;
  CSchoolPeriodSchedule::Build();
  // With the night's type set to 0 nothing later qualifies. Build kept period 2 current and the
  // search stops at the end of the list; otherwise the class at index 1 would be found.
  EXPECT_EQ(CSchoolPeriodSchedule::FindNextClassPeriod(), -1);
  CSchoolPeriodSchedule::s_dayCounter = 7;
  // With true the counter is taken within the five-day cycle, 7 % 5 = 2; with false the raw 7 is
  // compared.
  EXPECT_TRUE(CSchoolPeriodSchedule::IsDay(2, true));
  EXPECT_FALSE(CSchoolPeriodSchedule::IsDay(2, false));
  EXPECT_TRUE(CSchoolPeriodSchedule::IsDay(7, false));
  EXPECT_EQ(GetCurrentDay(true), 2);
  SetCurrentDay(4);
  EXPECT_EQ(GetCurrentDay(false), 4);
  // The days of the cycle are 0 to 4, so 5 is stored as 0, which shows even when read without the
  // cycle.
  SetCurrentDay(5);
  EXPECT_EQ(GetCurrentDay(false), 0);
}

TEST_F(SchoolScheduleTest, NoPeriodsMeansNothingHappens) {
  g_periods.clear();
  CSchoolPeriodSchedule::Build();
  At(9, 30);
  CSchoolPeriodSchedule::Update();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(CSchoolPeriodSchedule::s_dayCounter, 0);
  // With no periods there is no current one to look up, and the type falls back to 0.
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodType(-1), 0);
  EXPECT_FALSE(CSchoolPeriodSchedule::IsCurfew());
}

TEST_F(SchoolScheduleTest, ARebuiltAttributeTreeRebuildsTheSchedule) {
  // SetUp has already built once and registered the callback. Without this reset the builds below
  // would find it registered and add nothing.
  ResetSchoolScheduleState();
  int& added = g_added;
  int& removed = g_removed;
  added = removed = 0;
  CSchoolPeriodSchedule::Build();
  CSchoolPeriodSchedule::Build();
  EXPECT_EQ(added, 1) << "registered once";
  g_periods.pop_back();
  // A reload takes the callback off, then builds again, which registers it a second time and reads
  // the shortened list of three.
  CSchoolPeriodSchedule::OnButesReload(nullptr);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(CSchoolPeriodSchedule::GetCount(), 3);
  CSchoolPeriodSchedule::Shutdown();
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(CSchoolPeriodSchedule::GetCount(), 0);
}

// The periods and the week cycle read from the attribute tree's own sets.
class SchoolScheduleTreeTest : public ActTreeTest {
 protected:
  // Here the period data passes through the real action tree provider, and only the script calls
  // are recorded.
  ScopedProvider<PedService, PedProvider> peds_;
  ScopedProvider<CameraService, CameraProvider> camera_;
  ScopedProvider<ActionTreeService, ActionTreeProvider> butes_;
  RecordedPeriodCalls calls_;
  ScopedService<ScriptService> script_{&calls_};
  void SetUp() override {
    ActTreeTest::SetUp();
    ResetGameClockState();
    ResetSchoolScheduleState();
    g_calls.clear();
  }
  void TearDown() override {
    ResetSchoolScheduleState();
    ResetButesTree();
    ResetGameClockState();
    ActTreeTest::TearDown();
  }
};

TEST_F(SchoolScheduleTreeTest, PeriodsComeFromTheTimeCycleGroupWithTheirDefaults) {
  ActTreeWriter w;
  const int cycle =
      w.AddTemplate("TimeCycleButes", {ActPatch::U32(24, 3), ActPatch::Text(28, "Timetable.lur")});
  // The night keeps its default functions; the day names its start and none at its end.
  const int night =
      w.AddTemplate("TimePeriodButes", {ActPatch::Text(24, "PER_NIGHT"), ActPatch::U32(36, 22),
                                        ActPatch::U32(44, 6), ActPatch::U32(52, 3)});
  // Writing 0 at 32 makes the end function null, which differs from leaving it out: the night does
  // that and keeps F_End. The values at 36 and 40 are the start hour and minute, 44 is the end
  // hour and 52 the type.
  const int day = w.AddTemplate(
      "TimePeriodButes",
      {ActPatch::Text(24, "PER_DAY"), ActPatch::Text(28, "F_DayStart"), ActPatch::U32(32, 0),
       ActPatch::U32(36, 6), ActPatch::U32(40, 15), ActPatch::U32(44, 22), ActPatch::U32(52, 1)});
  // The order of the leaves gives the period index, so Night is 0 and Day is 1. The cycle's set
  // hangs on the Globals node above them.
  w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                .Add(ActNodeSpec::Playable("Globals").Plays(cycle).Add(
                    ActNodeSpec::Bank("TimeCycle")
                        .Add(ActNodeSpec::Bank("TimePeriods")
                                 .Add(ActNodeSpec::Leaf("Night").Plays(night))
                                 .Add(ActNodeSpec::Leaf("Day").Plays(day))))));
  ASSERT_NE(Load(w.Build()), nullptr);
  // The global sets are built from the loaded tree, so this comes after Load and before the
  // schedule reads them.
  BuildGlobalButes();

  CSchoolPeriodSchedule::Build();
  ASSERT_EQ(CSchoolPeriodSchedule::GetCount(), 2);
  EXPECT_EQ(CSchoolPeriodSchedule::FindPeriod("PER_DAY"), 1);
  EXPECT_STREQ(CSchoolPeriodSchedule::s_periods[0].startFunction, "F_Start");
  EXPECT_STREQ(CSchoolPeriodSchedule::s_periods[0].endFunction, "F_End");
  EXPECT_EQ(CSchoolPeriodSchedule::s_periods[1].endFunction, nullptr);
  int32_t h = 0, m = 0;
  CSchoolPeriodSchedule::GetStartTime(1, &h, &m);
  EXPECT_EQ(h * 100 + m, 615);
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodType(0), 3);
  EXPECT_EQ(CSchoolPeriodSchedule::GetPeriodLength(0), 480);

  // Noon: the night (current at the reset) ends, the day starts.
  CGameClock::s_hours = 12;
  CSchoolPeriodSchedule::Update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Timetable.lur:F_End", "Timetable.lur:F_DayStart"}));
  CSchoolPeriodSchedule::s_dayCounter = 4;
  // 4 % 3 = 1.
  EXPECT_TRUE(CSchoolPeriodSchedule::IsDay(1, true)) << "a three-day cycle";
  const ButesCallback* c = ButesCallbackList();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->function, CSchoolPeriodSchedule::OnButesReload);
  CSchoolPeriodSchedule::Shutdown();
  EXPECT_EQ(ButesCallbackList(), nullptr);
}

TEST_F(SchoolScheduleTreeTest, WithoutTheGroupThereAreNoPeriodsAndTheCycleIsDefault) {
  BuildGlobalButes();
  CSchoolPeriodSchedule::Build();
  EXPECT_EQ(CSchoolPeriodSchedule::GetCount(), 0);
  CSchoolPeriodSchedule::s_dayCounter = 7;
  // The default of five days in TimeCycleButes is not applied here, as 7 % 5 = 2 would make this
  // false.
  EXPECT_TRUE(CSchoolPeriodSchedule::IsDay(7, true)) << "no cycle set: every day its own";
  TimePeriodButes defaults;
  EXPECT_STREQ(defaults.StartFunction(), "F_Start");
  EXPECT_EQ(defaults.Name(), nullptr);
  EXPECT_EQ(defaults.EndHour(), 24);
  TimeCycleButes cycle;
  EXPECT_EQ(cycle.DaysInCycle(), 5);
  EXPECT_STREQ(cycle.Script(), "STimeCycle.lua");
  EXPECT_STREQ(cycle.MissedCurfewFunction(), "F_MissedCurfew");
}

}  // namespace

namespace {

// The period condition asks the story for a period by name and its minutes of the day.
TEST_F(SchoolScheduleTest, TheStoryAnswersAPeriodByNameAndItsMinutes) {
  StoryProvider story;
  // Times are minutes since midnight, so 11:30 is 11 * 60 + 30 = 690. The night comes back as 1380
  // to 360 without unwrapping, and a caller has to expect an end below the start.
  const struct {
    const char* name;
    int32_t index, start, end;
  } cases[] = {{"PER_MORNING", 0, 360, 540},
               {"PER_CLASS", 1, 540, 690},
               {"PER_TIRED", 3, 1380, 360},
               {"PER_NONE", -1, 0, 0},
               {nullptr, -1, 0, 0}};
  for (const auto& c : cases) {
    const int32_t index = story.FindPeriod(c.name);
    EXPECT_EQ(index, c.index) << (c.name ? c.name : "null");
    // No minute of the day is -7, so an output left unwritten would fail the checks below.
    int32_t start = -7, end = -7;
    EXPECT_EQ(story.PeriodMinutes(index, &start, &end), c.index >= 0);
    if (c.index < 0) continue;
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
  }
  int32_t start = 0, end = 0;
  // Index 4 is one past the last of the four periods.
  EXPECT_FALSE(story.PeriodMinutes(4, &start, &end));
}

}  // namespace
