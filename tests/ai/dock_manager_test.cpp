/*
 * Exercises dockers, records that offer locations to peds during set periods of the day. A docker
 * is added for an owner and given locations and periods; a ped's search then passes through its
 * active state, whom it receives and whether a location lies in range, height and view. The same
 * data is reached through CDockManager and through AIProvider, which also remembers a ped's chosen
 * spot. Dockers and locations live in fixed pools shared by the whole manager, so the fixture
 * builds and shuts them down around each test.
 */
#include "ai/paths/dock_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/perception/ped_ai.h"
#include "app/core/memory_heap.h"
#include "app/core/pool.h"
#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_data_root.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// SetUp registers this model with sexFlag 1; a ped made with it is refused by a docker that takes
// males only.
constexpr int32_t kFemaleModel = 40;

class DockTest : public TempDataRootTest {
 protected:
  // The order matters: the entity pools must exist before any ped is made, and DATManager before
  // Spot can build a list for a location.
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetAllGameState();
    CPools::Initialise();
    InitSafeReferences();
    CModelInfo::Initialise();
    CPedModelInfo* female = CModelInfo::AddPedModel(kFemaleModel, "girl", false);
    ASSERT_NE(female, nullptr);
    female->sexFlag = 1;
    DATManager::Initialise();
    CDockManager::Initialise();
  }
  // The reverse of SetUp where it counts: the dock manager goes first, and the peds are deleted
  // while the pools they belong to still exist.
  void TearDown() override {
    CDockManager::Shutdown();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    CPools::ShutDown();
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // The fixture owns the ped and deletes it in TearDown, so tests must not. Without a model the
  // ped counts as male in the reception checks.
  CPed* Ped(const CVector& at, int32_t model = -1, uint8_t createdBy = kPedCreatedAmbient,
            int32_t faction = kPedTypeStudent) {
    CPed* p = new CPed(model, createdBy);
    p->facts.Faction = faction;
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.push_back(p);
    return p;
  }
  // A one-point list at `at`; its pool index.
  static int32_t Spot(const CVector& at) {
    auto* list = new PointList(0);
    EXPECT_NE(list, nullptr);
    list->AppendPoint()->position = at;
    return DATManager::PointListPool()->GetIndex(list);
  }
  // Splits a minute of the day into the clock's fields, so 1410 becomes 23:30. Callers keep to 0
  // to 1439, since 1440 would give hour 24.
  static void SetClock(int32_t minute) {
    CGameClock::s_hours = static_cast<uint8_t>(minute / 60);
    CGameClock::s_minutes = static_cast<uint8_t>(minute % 60);
  }
  std::vector<CPed*> peds_;
};

TEST_F(DockTest, NewDockerHasTheDefaults) {
  CDocker* d = CDockManager::AddDocker(7, 9, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, CDocker::kFlagNonMale | CDocker::kFlagMale | CDocker::kFlagHeightCheck);
  EXPECT_EQ(d->owner, 3);
  EXPECT_EQ(d->chanceToDock, 100);
  EXPECT_EQ(d->override, 0);
  EXPECT_FLOAT_EQ(d->minimumRange, 1.0f);
  EXPECT_FLOAT_EQ(d->maximumRange, 30.0f);
  EXPECT_EQ(CDockManager::FindDock(d), d);
  // FindDock may be asked about any address; one that is not a docker gives null.
  int32_t stranger = 0;
  EXPECT_EQ(CDockManager::FindDock(&stranger), nullptr);
  // A re-used record keeps its facing bit and nothing else.
  d->flags = 0xFF;
  d->Init(-2);
  EXPECT_EQ(d->flags,
            0x80 | CDocker::kFlagNonMale | CDocker::kFlagMale | CDocker::kFlagHeightCheck);
}

struct PeriodCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> periods;  // start, duration
  int32_t minute;
  bool active;
};

class DockPeriodTest : public DockTest, public ::testing::WithParamInterface<PeriodCase> {};

// IsActive reads the game clock and also stores its answer in the active flag, so both must agree
// after the call.
TEST_P(DockPeriodTest, ActiveInsideItsPeriods) {
  const PeriodCase& c = GetParam();
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  for (const auto& [start, duration] : c.periods) ASSERT_TRUE(d->AddPeriod(start, duration));
  SetClock(c.minute);
  EXPECT_EQ(d->IsActive(), c.active);
  EXPECT_EQ((d->flags & CDocker::kFlagActive) != 0, c.active);
}

// A period may cross midnight: 1320 + 240 = 1560 wraps to 120, so minute 60 is inside and 180 is
// outside. The end minute itself still counts, as 480 + 60 = 540 shows, and a period of 1440
// minutes covers the whole day wherever it starts.
INSTANTIATE_TEST_SUITE_P(
    Periods, DockPeriodTest,
    ::testing::Values(PeriodCase{"late_night_23_30", {{1320, 240}}, 1410, true},
                      PeriodCase{"late_night_01_00", {{1320, 240}}, 60, true},
                      PeriodCase{"late_night_not_03_00", {{1320, 240}}, 180, false},
                      PeriodCase{"whole_day_at_midnight", {{0, 1440}}, 0, true},
                      PeriodCase{"whole_day_from_5_at_4", {{300, 1440}}, 240, true},
                      PeriodCase{"before_a_morning", {{480, 60}}, 479, false},
                      PeriodCase{"end_minute_counts", {{480, 60}}, 540, true},
                      PeriodCase{"second_of_two", {{480, 60}, {720, 60}}, 750, true},
                      PeriodCase{"no_periods", {}, 600, false}),
    CaseName());

TEST_F(DockTest, TheWholeDayHoldsMinute1440) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  ASSERT_TRUE(d->AddPeriod(0, 1440));
  // The end is kept as 1440 and not wrapped to 0, which would shrink the whole day to a single
  // minute. An end beyond 1440 does wrap: 1320 + 240 gives 120.
  EXPECT_EQ(d->periods[0].end, 1440);
  EXPECT_TRUE(d->IsActiveAt(1440));
  ASSERT_TRUE(d->AddPeriod(1320, 240));
  EXPECT_EQ(d->periods[1].end, 120);
}

// The period ends at 1200 + 120 = 1320. With 10 minutes left, at 1310, the flag is still off; with
// 9 left it is set. Minute 1320 would be the last active one, so 1321 is the first at which both
// flags must be clear.
TEST_F(DockTest, EndingSoonIsSetNearTheEndAndClearedOnceInactive) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  d->minsToRunBeforeEnd = 10;
  ASSERT_TRUE(d->AddPeriod(1200, 120));  // 20:00 to 22:00
  EXPECT_TRUE(d->IsActiveAt(1310));
  EXPECT_FALSE(d->flags & CDocker::kFlagEndingSoon);
  EXPECT_TRUE(d->IsActiveAt(1311));  // 21:51
  EXPECT_TRUE(d->flags & CDocker::kFlagEndingSoon);
  EXPECT_FALSE(d->IsActiveAt(1321));
  EXPECT_EQ(d->flags & (CDocker::kFlagActive | CDocker::kFlagEndingSoon), 0);
}

// The time left has to be counted across midnight. At 1330 it is 120 + 1440 - 1330 = 230 minutes,
// while a plain 120 - 1330 would be negative and look like the end; at 115 just 5 minutes remain.
TEST_F(DockTest, APeriodAcrossMidnightIsNotEndingAtItsStart) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  d->minsToRunBeforeEnd = 10;
  ASSERT_TRUE(d->AddPeriod(1320, 240));  // 22:00 to 02:00
  EXPECT_TRUE(d->IsActiveAt(1330));
  EXPECT_FALSE(d->flags & CDocker::kFlagEndingSoon);
  EXPECT_TRUE(d->IsActiveAt(115));
  EXPECT_TRUE(d->flags & CDocker::kFlagEndingSoon);
}

// The override has three states: forced off beats a whole-day period, forced on works with no
// periods at all, and clearing it hands the decision back to the periods.
TEST_F(DockTest, OverrideWinsOverThePeriods) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  ASSERT_TRUE(d->AddPeriod(0, 1440));
  d->SetOverride(false);
  EXPECT_FALSE(d->IsActiveAt(600));
  d->ClearOverride();
  EXPECT_TRUE(d->IsActiveAt(600));
  CDocker* empty = CDockManager::AddDocker(0, 0, -2);
  empty->SetOverride(true);
  EXPECT_TRUE(empty->IsActiveAt(600));
}

TEST_F(DockTest, LimitsRefuseWithALogLine) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  for (int32_t i = 0; i < CDocker::kMaxPeriods; ++i) ASSERT_TRUE(d->AddPeriod(i * 60, 30));
  EXPECT_FALSE(d->AddPeriod(900, 30));
  EXPECT_EQ(d->periodCount, CDocker::kMaxPeriods);
  CDocker* e = CDockManager::AddDocker(0, 0, -2);
  // A start below 0 or above 1440 and a negative duration are refused without using up a period
  // slot.
  EXPECT_FALSE(e->AddPeriod(-1, 30));
  EXPECT_FALSE(e->AddPeriod(60, -5));
  EXPECT_FALSE(e->AddPeriod(1441, 0));
  EXPECT_EQ(e->periodCount, 0);
  // The indices need not belong to existing point lists, because adding a location only has to
  // respect the limit for each docker.
  for (int32_t i = 0; i < CDocker::kMaxLocations; ++i) ASSERT_NE(d->AddLocation(i, -1), nullptr);
  EXPECT_EQ(d->AddLocation(99, -1), nullptr);
  EXPECT_TRUE(LogMentions("at most 40 locations"));
  // Counting starts at 2 because d and e already hold two places in the pool.
  for (int32_t i = 2; i < CDockManager::kDockerPoolSize; ++i)
    ASSERT_NE(CDockManager::AddDocker(0, 0, -2), nullptr);
  EXPECT_EQ(CDockManager::AddDocker(0, 0, -2), nullptr);
  EXPECT_TRUE(LogMentions("docker pool"));
  EXPECT_EQ(CDockManager::GetDockerCount(), CDockManager::kDockerPoolSize);
}

// Two dockers of owner 1 stand side by side at the end, so a removal that skipped the entry after
// a removed one would leave one behind. The survivor moves up to index 0, and each removed docker
// must return its location to the pool too.
TEST_F(DockTest, RemovingAnOwnerReleasesItsDockersAndLocations) {
  const int32_t owners[] = {1, 2, 1, 1};
  std::vector<CDocker*> made;
  for (int32_t owner : owners) {
    CDocker* d = CDockManager::AddDocker(0, 0, owner);
    d->AddLocation(Spot(CVector()), -1);
    made.push_back(d);
  }
  CDockManager::RemoveDockersOfOwner(1);
  ASSERT_EQ(CDockManager::GetDockerCount(), 1);
  EXPECT_EQ(CDockManager::GetDocker(0), made[1]);
  EXPECT_EQ(CDockManager::DockerPool()->GetNoOfUsedSpaces(), 1);
  EXPECT_EQ(CDockManager::LocationPool()->GetNoOfUsedSpaces(), 1);
  // The old pointer is passed only to be looked up; the record behind it has been released.
  EXPECT_EQ(CDockManager::FindDock(made[0]), nullptr);
  CDockManager::RemoveAll();
  EXPECT_EQ(CDockManager::GetDockerCount(), 0);
  EXPECT_EQ(CDockManager::LocationPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_FALSE(CDockManager::IsLocationActive(nullptr));
}

struct ReceptionCase {
  const char* name;
  uint8_t flags;
  int32_t model;
  uint8_t createdBy;
  int32_t faction;
  bool receives;
};

class DockReceptionTest : public DockTest, public ::testing::WithParamInterface<ReceptionCase> {};

// The flags are overwritten as a whole, so each case is decided by its own bits and not by the
// defaults.
TEST_P(DockReceptionTest, WhoADockerTakes) {
  const ReceptionCase& c = GetParam();
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  d->flags = c.flags;
  EXPECT_EQ(d->Receives(Ped(CVector(), c.model, c.createdBy, c.faction)), c.receives);
}

constexpr uint8_t kBoth = CDocker::kFlagMale | CDocker::kFlagNonMale;
// Path followers are turned away unless the patrol bit is set, whatever their sex. The prefect of
// the last case is an ambient ped, so his refusal comes from the kids-only bit and not from the
// patrol rule.
INSTANTIATE_TEST_SUITE_P(
    Reception, DockReceptionTest,
    ::testing::Values(
        ReceptionCase{"boy", kBoth, -1, kPedCreatedAmbient, kPedTypeStudent, true},
        ReceptionCase{"girl", kBoth, kFemaleModel, kPedCreatedAmbient, kPedTypeStudent, true},
        ReceptionCase{"girl_at_boys_only", CDocker::kFlagMale, kFemaleModel, kPedCreatedAmbient,
                      kPedTypeStudent, false},
        ReceptionCase{"boy_at_girls_only", CDocker::kFlagNonMale, -1, kPedCreatedAmbient,
                      kPedTypeStudent, false},
        ReceptionCase{"patrol_refused", kBoth, -1, kPedCreatedPathFollower, kPedTypePrefect, false},
        ReceptionCase{"patrol_taken", kBoth | CDocker::kFlagPatrol, -1, kPedCreatedPathFollower,
                      kPedTypePrefect, true},
        ReceptionCase{"kids_nerd", kBoth | CDocker::kFlagKidsOnly, -1, kPedCreatedAmbient, 1, true},
        ReceptionCase{"kids_player", kBoth | CDocker::kFlagKidsOnly, -1, kPedCreatedAmbient,
                      kPedTypePlayer1, true},
        ReceptionCase{"kids_zelko", kBoth | CDocker::kFlagKidsOnly, -1, kPedCreatedAmbient, 11,
                      true},
        ReceptionCase{"kids_no_teacher", kBoth | CDocker::kFlagKidsOnly, -1, kPedCreatedAmbient,
                      kPedTypeTeacher, false},
        ReceptionCase{"kids_no_prefect", kBoth | CDocker::kFlagKidsOnly, -1, kPedCreatedAmbient,
                      kPedTypePrefect, false}),
    CaseName());

struct AcceptCase {
  const char* name;
  CVector spot;
  float heading;  // the ped's, at the origin; 0 faces +y
  bool heightCheck, facingCheck;
  bool accepts;
};

class DockAcceptTest : public DockTest, public ::testing::WithParamInterface<AcceptCase> {};

// The range is fixed at 1 to 30 units and the ped stands at the origin, so each spot's coordinates
// are also its offset from the ped.
TEST_P(DockAcceptTest, ALocationTakesAPedInRangeAndInFront) {
  const AcceptCase& c = GetParam();
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  CDockLocation* l = d->AddLocation(Spot(c.spot), -1);
  ASSERT_NE(l, nullptr);
  CPed* p = Ped(CVector());
  p->SetHeading(c.heading);
  EXPECT_EQ(l->CanAccept(p, 1.0f, 30.0f, c.heightCheck, c.facingCheck), c.accepts);
}

// The far limit is inclusive. The spot on the floor above is about 11.2 units away, well within
// range, so only the height check can refuse it. The facing check rejects what lies behind the
// ped, while a spot exactly beside it, at 90 degrees, still passes.
INSTANTIATE_TEST_SUITE_P(
    Accept, DockAcceptTest,
    ::testing::Values(AcceptCase{"ahead", CVector(0, 10, 0), 0.0f, true, true, true},
                      AcceptCase{"too_close", CVector(0, 0.5f, 0), 0.0f, true, true, false},
                      AcceptCase{"too_far", CVector(0, 31, 0), 0.0f, true, true, false},
                      AcceptCase{"at_the_far_limit", CVector(0, 30, 0), 0.0f, true, true, true},
                      AcceptCase{"floor_above", CVector(0, 10, 5), 0.0f, true, true, false},
                      AcceptCase{"floor_above_unchecked", CVector(0, 10, 5), 0.0f, false, true,
                                 true},
                      AcceptCase{"behind", CVector(0, -10, 0), 0.0f, true, true, false},
                      AcceptCase{"behind_unchecked", CVector(0, -10, 0), 0.0f, true, false, true},
                      AcceptCase{"beside", CVector(10, 0, 0), 0.0f, true, true, true}),
    CaseName());

// At noon, minute 720, the period from 660 to 780 is running, so adding it is what makes the bench
// available. The ped has no female model, so switching off the reception of males hides the bench
// again though the docker stays active.
TEST_F(DockTest, APedFindsASpotOnlyAtAnActiveDocker) {
  SetClock(12 * 60);
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  CDockLocation* bench = d->AddLocation(Spot(CVector(0, 5, 0)), -1);
  CPed* p = Ped(CVector());
  EXPECT_EQ(CDockManager::FindDockLocationForPed(p), nullptr);  // no periods yet
  ASSERT_TRUE(d->AddPeriod(11 * 60, 120));
  EXPECT_EQ(CDockManager::FindDockLocationForPed(p), bench);
  EXPECT_TRUE(CDockManager::IsLocationActive(bench));
  d->SetSexReception(false, true);
  EXPECT_EQ(CDockManager::FindDockLocationForPed(p), nullptr);
  EXPECT_EQ(CDockManager::FindDockLocationForPed(nullptr), nullptr);
}

// The dock conditions' service: a found spot comes with its docker's chance
// to dock, a chosen one is kept, and it lapses when its docker goes.
TEST_F(DockTest, TheServiceKeepsAChosenSpotWhileItsDockerLasts) {
  SetClock(12 * 60);
  CDocker* d = CDockManager::AddDocker(0, 0, 7);
  CDockLocation* bench = d->AddLocation(Spot(CVector(0, 5, 0)), -1);
  ASSERT_TRUE(d->AddPeriod(11 * 60, 120));
  d->chanceToDock = 60;
  CPed* p = Ped(CVector());
  AIProvider ai;
  int32_t percent = -1;
  EXPECT_FALSE(ai.HasDock(p));
  ASSERT_EQ(ai.FindDock(p, &percent), bench);
  EXPECT_EQ(percent, 60);
  float distance = -1.0f;
  EXPECT_EQ(ai.NearestFleeDock(p, &distance), bench);
  EXPECT_FLOAT_EQ(distance, 5.0f);
  ai.AssignDock(p, bench);
  EXPECT_TRUE(ai.HasDock(p));
  // From here on bench points to a released location. The service has to test an assigned spot
  // against the live dockers at each question, since nothing tells the ped that its docker has
  // gone.
  CDockManager::RemoveDockersOfOwner(7);
  EXPECT_FALSE(ai.HasDock(p));
  EXPECT_EQ(ai.FindDock(p, &percent), nullptr);
  EXPECT_EQ(ai.NearestFleeDock(p, &distance), nullptr);
  ai.AssignDock(p, bench);  // a stale spot is never taken on
  EXPECT_FALSE(ai.HasDock(p));
  // The provider has made AI data for this ped, and DockTest's TearDown does not release it, so it
  // must go here before the ped is deleted.
  ReleaseAllPedAI();
}

TEST_F(DockTest, NearestSpotIgnoresThePeriodsButNotTheHeight) {
  CDocker* a = CDockManager::AddDocker(0, 0, -2);
  CDocker* b = CDockManager::AddDocker(0, 0, -2);
  a->AddLocation(Spot(CVector(20, 0, 0)), -1);
  CDockLocation* near = b->AddLocation(Spot(CVector(0, 8, 1)), -1);
  b->AddLocation(Spot(CVector(0, 2, 6)), -1);  // a floor up
  CPed* p = Ped(CVector());
  float distance = -1.0f;
  EXPECT_EQ(CDockManager::FindNearestDockLocation(p, &distance), near);
  EXPECT_NEAR(distance, std::sqrt(65.0f), 1e-4f);
  b->SetSexReception(false, false);
  a->SetSexReception(false, false);
  distance = -1.0f;
  EXPECT_EQ(CDockManager::FindNearestDockLocation(p, &distance), nullptr);
  // When nothing is found the distance is left as the caller set it, so the returned pointer has
  // to be checked first.
  EXPECT_FLOAT_EQ(distance, -1.0f);
}

// Index -1 stands for no point list or no prop. Such a location can be added and asked for its
// position, which reads as the origin, so IsValid is the way to tell it from a real spot there.
TEST_F(DockTest, ALocationWithoutAListStandsAtTheOrigin) {
  CDocker* d = CDockManager::AddDocker(0, 0, -2);
  CDockLocation* none = d->AddLocation(-1, -1);
  CDockLocation* spot = d->AddLocation(Spot(CVector(3, 4, 5)), -1);
  EXPECT_FALSE(none->IsValid());
  EXPECT_EQ(none->GetProp(), nullptr);
  EXPECT_EQ(none->GetPosition().x, 0.0f);
  EXPECT_TRUE(spot->IsValid());
  EXPECT_EQ(spot->GetPosition().z, 5.0f);
}

// Recreating the manager has to empty the location pool as well as the docker list, or locations
// would stay taken after each restart.
TEST_F(DockTest, RestartLeavesNoDockers) {
  CDockManager::AddDocker(0, 0, -2)->AddLocation(Spot(CVector()), -1);
  RecreateDockManager();
  EXPECT_EQ(CDockManager::GetDockerCount(), 0);
  EXPECT_EQ(CDockManager::LocationPool()->GetNoOfUsedSpaces(), 0);
}

}  // namespace
