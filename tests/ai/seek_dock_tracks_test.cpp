/*
 * Checks the tracks that send a ped to a dock spot or to a car's door, and the one that resets a
 * ped. Fake ped and vehicle services record a track's orders and requests, and their accept flag
 * lets a test refuse a move order, which close to the goal is how a track learns that it has
 * arrived. The tests set the clock, place the ped and call Update by hand. Options go into a
 * track's image before Start.
 */
#include <gtest/gtest.h>

#include "acttree/controller/flag_tracks.h"
#include "acttree/controller/seek_dock_tracks.h"
#include "ai/paths/dock_manager.h"
#include "ai/perception/ped_ai.h"
#include "gameplay/game_clock.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "world/entities/physical.h"
#include "tests/ai/errand_track_support.h"
#include "services/vehicle_service.h"
#include "app/core/name_hash.h"
#include "world/models/model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

constexpr int32_t kUmbrellaModel = 301;

// The recording mover, with the motion intention, the held weapon and the fade.
struct DockMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  void SetMotionDirections(CPed*, const CVector& d) override { facing = d; }
  int32_t HeldWeaponModel(CPed*) override { return held; }
  void StopFollowingLeader(CPed*) override { ++leaderStops; }
  void StartFadingOut(CPed*) override { ++fades; }
  // The alpha changes only when a test sets it, so the test decides when a fade is over.
  uint8_t PedAlpha(const CPed*) override { return alpha; }
  PedActionRequests requests;
  uint8_t alpha = 255;
  CVector facing;
  int32_t held = -1;
  int32_t leaderStops = 0;
  int32_t fades = 0;
};

class DockTrackTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    // The DAT manager comes up first because dockers refer to their spots through its point list
    // pool. TearDown shuts the two down in the opposite order.
    DATManager::Initialise();
    CDockManager::Initialise();
    SetClock(12 * 60);
  }
  void TearDown() override {
    CDockManager::Shutdown();
    DATManager::Shutdown();
    ErrandTracksTest::TearDown();
  }
  static void SetClock(int32_t minute) {
    // The argument is in minutes since midnight: 12 * 60 + 55 is 775, which gives 12 hours and 55
    // minutes.
    CGameClock::s_hours = static_cast<uint8_t>(minute / 60);
    CGameClock::s_minutes = static_cast<uint8_t>(minute % 60);
  }
  // A docker open 11:00-13:00 with one spot at `at`; the ped is sent there.
  CDocker* SendToDock(const CVector& at, uint8_t runPercentage = 0, uint8_t minsBeforeEnd = 0) {
    CDocker* d = CDockManager::AddDocker(0, 0, 1);
    EXPECT_NE(d, nullptr);
    auto* list = new PointList(0);
    list->AppendPoint()->position = at;
    // The location receives the list's pool index and not its pointer, so the list has to stay
    // alive after this helper returns.
    CDockLocation* spot = d->AddLocation(DATManager::PointListPool()->GetIndex(list), -1);
    EXPECT_NE(spot, nullptr);
    // The arguments are a start and a length in minutes: 660 plus 120 ends at 780, which is 13:00.
    EXPECT_TRUE(d->AddPeriod(11 * 60, 120));
    d->runPercentage = runPercentage;
    d->minsToRunBeforeEnd = minsBeforeEnd;
    ai_->currentDock = spot;
    return d;
  }
  DockMover dock_;
  // Declared after dock_, so it is destroyed first and the service never points to a mover that is
  // gone.
  ScopedService<PedService> dockGuard_{&dock_};
};

TEST_F(DockTrackTest, WithoutADockTheTrackDoesNotStart) {
  DockTrack t;
  EXPECT_FALSE(t.Start(&context_));
  // A start that fails must leave the ped following its leader.
  EXPECT_EQ(dock_.leaderStops, 0);
}

// The docker's pace: first match wins.
TEST_F(DockTrackTest, SpeedByHurryUmbrellaClosingAndRunChance) {
  CModelInfo::AddWeaponModel(kUmbrellaModel, "Umbrella");
  struct Case {
    uint8_t hurry;
    int32_t held;
    uint8_t run;
    int32_t clock;
    float speed;
  } cases[] = {
      {1, kUmbrellaModel, 100, 12 * 60, 1.5f},  // hurrying beats everything
      {0, kUmbrellaModel, 100, 12 * 60, 0.3f},  // the umbrella holds a docker back
      {0, -1, 100, 12 * 60, 0.7f},              // a sure run chance runs
      {0, -1, 0, 12 * 60 + 55, 0.7f},           // the dock closes within 10 minutes
      {0, -1, 0, 12 * 60, 0.3f},                // otherwise a stroll
  };
  for (const Case& c : cases) {
    // Each case adds its own docker, so the one from the case before is removed first.
    CDockManager::RemoveAll();
    SetClock(c.clock);
    // The dock closes at 13:00. At 12:55 five minutes are left, inside the 10 passed here, so the
    // ped runs even with a run chance of 0. At noon sixty are left and the run chance decides.
    SendToDock(CVector(5, 0, 1), c.run, 10);
    dock_.held = c.held;
    DockTrack t;
    t.Image().Set<uint8_t>(offsetof(DockTrackImage, hurry), c.hurry);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_FLOAT_EQ(t.Speed(), c.speed) << "hurry " << int(c.hurry) << " run " << int(c.run);
  }
  EXPECT_EQ(dock_.leaderStops, 5);
}

TEST_F(DockTrackTest, WalksToTheSpotThenWalksOnAndFadesOut) {
  SendToDock(CVector(5, 0, 1));
  DockTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  ASSERT_EQ(dock_.orders.size(), 1u);
  EXPECT_FLOAT_EQ(dock_.orders[0].point.x, 5.0f);
  EXPECT_EQ(dock_.orders[0].flags, 0x1Cu);
  EXPECT_FLOAT_EQ(dock_.orders[0].radius, 0.75f);
  EXPECT_FALSE(t.Docked());
  // At the spot the order fails: the docker walks straight on instead of stopping.
  ped_->SetPositionXYZ(4.6f, 0.0f, 1.0f);
  dock_.accept = false;
  ASSERT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Docked());
  EXPECT_EQ(dock_.fades, 1);
  EXPECT_FLOAT_EQ(dock_.requests.IntentionSpeed, 0.3f);
  EXPECT_GT(dock_.facing.MagnitudeSqr(), 0.5f);
  // Docked, it keeps walking and gives no more orders.
  ASSERT_TRUE(t.Update(0.03f));
  // The refused order was recorded as the second one. The count staying at 2 shows that a docked
  // ped is given no third, and the fade is not started again either.
  EXPECT_EQ(dock_.orders.size(), 2u);
  EXPECT_EQ(dock_.fades, 1);
  EXPECT_EQ(ped_->deactivated, 0u) << "still fading";
  // Faded out, it is deactivated.
  dock_.alpha = 0;
  // Deactivation waits for alpha 0; any earlier and the ped would stop while still visible.
  ASSERT_TRUE(t.Update(0.03f));
  EXPECT_EQ(ped_->deactivated, 1u);
}

TEST_F(DockTrackTest, AFailedOrderAwayFromTheSpotIsNotArrival) {
  SendToDock(CVector(5, 0, 1));
  dock_.accept = false;
  DockTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // The ped has not been moved to the spot, so the same refusal as at arrival does not dock it.
  // The track goes on and can order again.
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_FALSE(t.Docked());
  EXPECT_EQ(dock_.fades, 0);
}

TEST_F(DockTrackTest, AClosedDockEndsTheTrackAndDropsTheAssignment) {
  SendToDock(CVector(5, 0, 1));
  DockTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // 14:00 is an hour past closing. Clearing the assignment along with ending the track keeps the
  // ped from being held to a closed dock.
  SetClock(14 * 60);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(ai_->currentDock, nullptr);
}

TEST_F(DockTrackTest, AHurriedDockerIgnoresTheHours) {
  SendToDock(CVector(5, 0, 1));
  DockTrack t;
  t.Image().Set<uint8_t>(offsetof(DockTrackImage, hurry), 1);
  ASSERT_TRUE(t.Start(&context_));
  SetClock(14 * 60);
  // The clock is the same as for the closed dock above. The hurry flag alone keeps the track
  // running and the assignment in place.
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_NE(ai_->currentDock, nullptr);
}

TEST_F(DockTrackTest, ClosingSoonHurriesTheDockerOn) {
  SendToDock(CVector(5, 0, 1), 0, 30);
  DockTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // At 12:45 fifteen minutes are left, inside the 30 given to the docker. The pace is raised
  // during Update to 1.0, which is not the 0.7 chosen when a track starts late, and the next order
  // must carry it.
  SetClock(12 * 60 + 45);
  ASSERT_TRUE(t.Update(0.03f));
  EXPECT_FLOAT_EQ(t.Speed(), 1.0f);
  EXPECT_FLOAT_EQ(dock_.orders.back().speed, 1.0f);
}

TEST_F(DockTrackTest, AGoneDockerEndsTheTrack) {
  SendToDock(CVector(5, 0, 1));
  DockTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // The docker goes away while its track is running, so the track has to notice on its next Update
  // and end.
  CDockManager::RemoveAll();
  EXPECT_FALSE(t.Update(0.03f));
}

// The reset puts gravity and the node-set flags back.
struct ResetRecorder : FakeMover {
  void ResetPedState(CPed*) override { ++resets; }
  int32_t resets = 0;
};

TEST_F(DockTrackTest, PedResetAsksForTheResetAndEnds) {
  ResetRecorder r;
  // This guard replaces the fixture's mover with the recorder until the test ends.
  ScopedService<PedService> guard{&r};
  PedResetTrack t;
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_EQ(r.resets, 1);
  ActionContext empty;
  // An empty context names no ped: Start still succeeds, but no reset is asked for and the count
  // stays at 1.
  EXPECT_TRUE(t.Start(&empty));
  EXPECT_EQ(r.resets, 1);
}

// The peds' own reset: a floating ped gets its gravity back, node flags go.
TEST_F(DockTrackTest, TheResetRestoresGravityAndTheNodeFlags) {
  ped_->gravity = 0.0f;
  ped_->physFlagsA = 0;
  ped_->SetPedFlag(12, 1);
  ped_->SetPedFlag(88, 1);
  ped_->SetPedFlag(8, 0);
  PedProvider peds;
  // Called on the real provider and not through the service, where the fixture's fake would
  // answer. Flags 12 and 88 are cleared, while 8 and 81 are switched on, so the reset does not
  // simply zero everything.
  peds.ResetPedState(ped_);
  EXPECT_FLOAT_EQ(ped_->gravity, 0.016f);
  EXPECT_NE(ped_->physFlagsA & kPhysAGravity, 0);
  EXPECT_EQ(ped_->GetPedFlag(12), 0);
  EXPECT_EQ(ped_->GetPedFlag(88), 0);
  EXPECT_EQ(ped_->GetPedFlag(8), 1);
  EXPECT_EQ(ped_->GetPedFlag(81), 1);
}

}  // namespace

namespace {

// A car stood at (10, 0, 1) facing +y, its left door 1 to the left, its right door 1 to the right.
struct SeekCars : VehicleService {
  int32_t VehicleClass(const CEntity* e) override { return e == car ? 0 : -1; }
  bool SeatOffsets(CEntity*, int32_t seat, CVector* entry, CVector* seatOffset) override {
    *entry = seat == 0 ? CVector(-1, 0, 0) : CVector(1, 0, 0);
    *seatOffset = CVector(0, 0, 0);
    return true;
  }
  CEntity* car = nullptr;
};

struct SeekMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  // Only kind 3 yields the car, so a track that asks for another kind finds no target.
  CEntity* TargetOfKind(CPed*, int32_t kind) override { return kind == 3 ? car : nullptr; }
  void SetMovingOutOfWay(CPed*, bool on) override { outOfWay = on; }
  PedActionRequests requests;
  CEntity* car = nullptr;
  bool outOfWay = false;
};

class SeekEntityTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    // A ped stands in for the car. The tracks need its position and heading, and SeekCars reports
    // it as a vehicle.
    CPed* car = MakePed(CVector(10, 0, 1), 0.0f);
    cars_.car = seek_.car = car->AsEntity();
  }
  void PlacePed(const CVector& at, float heading) {
    ped_->SetPositionXYZ(at.x, at.y, at.z);
    ped_->SetHeading(heading);
  }
  SeekCars cars_;
  ScopedService<VehicleService> carGuard_{&cars_};
  SeekMover seek_;
  ScopedService<PedService> seekGuard_{&seek_};
};

TEST_F(SeekEntityTest, ByDefaultWalksToTheCarsLeftDoorFacingAlongItTurned) {
  SeekEntityPositionTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_FALSE(seek_.orders.empty());
  // The car stands at x = 10 with heading 0, so the left door's offset of -1 gives 9 without any
  // turning. The spot's forward axis is +x, from that door towards the car.
  EXPECT_NEAR(seek_.orders[0].point.x, 9.0f, 1e-4f);
  EXPECT_NEAR(seek_.orders[0].point.y, 0.0f, 1e-4f);
  EXPECT_EQ(seek_.orders[0].flags, 0x1011Cu);
  EXPECT_FLOAT_EQ(seek_.orders[0].speed, 1.0f);
  EXPECT_FLOAT_EQ(seek_.orders[0].radius, 1.0f);
  // The car's forward axis turned by three quarters.
  EXPECT_NEAR(t.Spot().forward.x, 1.0f, 1e-4f);
  EXPECT_NEAR(t.Spot().forward.y, 0.0f, 1e-4f);
}

TEST_F(SeekEntityTest, TheRightHandSocketNameTakesTheRightDoor) {
  SeekEntityPositionTrack t;
  // The image holds the hash of the socket's name, not the text. The right door is at 10 + 1 = 11,
  // and the facing flips to -x, again towards the car.
  t.Image().Set<uint32_t>(offsetof(SeekEntityPositionTrackImage, socket),
                          ComputeNameHash("GetOnRHS"));
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_FALSE(seek_.orders.empty());
  EXPECT_NEAR(seek_.orders[0].point.x, 11.0f, 1e-4f);
  EXPECT_NEAR(t.Spot().forward.x, -1.0f, 1e-4f);
}

TEST_F(SeekEntityTest, AFasterPedIsNotSlowed) {
  seek_.requests.IntentionSpeed = 1.5f;
  SeekEntityPositionTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_FALSE(seek_.orders.empty());
  // The default order speed is 1.0; the ped already intends 1.5, and the higher of the two is
  // kept.
  EXPECT_FLOAT_EQ(seek_.orders[0].speed, 1.5f);
}

TEST_F(SeekEntityTest, WithoutANearDistanceItEndsWithinTheArrivalRadius) {
  SeekEntityPositionTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  seek_.accept = false;
  // With no near distance or facing tolerance set, the refused order ends the track at once. Near
  // stays false and the ped is not asked to move out of the way.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_FALSE(t.Near());
  EXPECT_FALSE(seek_.outOfWay);
}

TEST_F(SeekEntityTest, WithAFacingToleranceItTurnsOnAtTheSpot) {
  SeekEntityPositionTrack t;
  t.Image().Set<uint32_t>(offsetof(SeekEntityPositionTrackImage, socket),
                          ComputeNameHash("GetOnRHS"));
  t.Image().Set<float>(offsetof(SeekEntityPositionTrackImage, nearDistance), 2.0f);
  t.Image().Set<float>(offsetof(SeekEntityPositionTrackImage, facingTolerance), 0.1f);
  // The ped is put exactly on the right door's spot, so it is within the near distance of 2 from
  // the start and only the facing is left to settle.
  PlacePed(CVector(11, 0, 1), 0.0f);
  seek_.accept = false;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Near());
  EXPECT_TRUE(seek_.outOfWay);
  // Facing +y, the spot faces -x: still turning, standing.
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Arrived());
  EXPECT_FLOAT_EQ(seek_.requests.IntentionSpeed, 0.0f);
  EXPECT_NEAR(seek_.requests.FaceDirection[0], -1.0f, 1e-4f);
  // Turned to face -x: done.
  PlacePed(CVector(11, 0, 1), 1.5707963f);
  // A quarter turn from +y gives -x, which is the spot's own direction and so within the tolerance
  // of 0.1. After End the out-of-way request must be off again, or the ped would keep it once the
  // track is over.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(t.End());
  EXPECT_FALSE(seek_.outOfWay);
}

TEST_F(SeekEntityTest, AGoneTargetEndsTheTrack) {
  seek_.car = nullptr;
  SeekEntityPositionTrack t;
  t.Start(&context_);
  // Start's result is left open here. What matters is that Update ends the track and that no order
  // was sent towards a missing target.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(seek_.orders.empty());
}

}  // namespace
