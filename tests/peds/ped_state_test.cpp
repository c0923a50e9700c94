/*
 * Puts a lone CPed into chosen states by writing its fields, flags and requests, then checks how
 * its own queries and PedProvider's answers change. Each fixture test starts with fresh pools and
 * a clock at 10000 ms, so a timer's end can be worked out by hand. The model index, time step and
 * vehicle service that some tests replace are globals and are put back before the test ends. The
 * last test checks the live-ped look-up while a crowd grows to 600 and shrinks again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"

namespace {

// An empty ScopedService keeps its slot without a service. As members the two are built before
// SetUp and outlast TearDown, so the ped is also created and deleted without them.
class PedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    savedTime = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    delete ped;
    CFrameTimer::m_gameTimeMs = savedTime;
    CPools::ShutDown();
  }
  uint32_t savedTime = 0;
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
  CPed* ped = nullptr;
};

TEST_F(PedStateTest, WalkingAboutNeedsSpeedAndNoStrafe) {
  ped->Requests()->IntentionSpeed = 0.5f;
  EXPECT_TRUE(ped->IsWalkingAbout());
  EXPECT_FALSE(ped->IsDownOrSitting());
  EXPECT_FALSE(ped->IsJumping());
  EXPECT_FALSE(ped->IsInCombat());
  // The speed is still 0.5 here, so the strafe alone turns the answer; the 0.44 case below clears
  // the flag first and fails on speed alone.
  ped->SetPedFlag(kPedFlagIsMovingOutOfWay, 1);
  EXPECT_TRUE(ped->IsStrafing());
  EXPECT_FALSE(ped->IsWalkingAbout());
  ped->SetPedFlag(kPedFlagIsMovingOutOfWay, 0);
  ped->Requests()->IntentionSpeed = 0.44f;
  EXPECT_FALSE(ped->IsWalkingAbout());
}

TEST_F(PedStateTest, ArmedAndTheActionTimer) {
  EXPECT_FALSE(ped->IsArmed());
  ped->heldWeapon = 12;
  EXPECT_TRUE(ped->IsArmed());
  ped->SetActionTimer(2.0f);
  EXPECT_TRUE(ped->IsActionTimerRunning());
  // 10000 ms plus 2 s is 12000 ms, and the end moment itself already counts as over.
  CFrameTimer::m_gameTimeMs = 12000;
  EXPECT_FALSE(ped->IsActionTimerRunning());
}

TEST_F(PedStateTest, ATimerNeverSetIsAnsweredAsEndedAtZero) {
  PedProvider provider;
  // Starts at -1 so that the 0 expected for a timer never set must have been written by the call.
  // The end is in seconds: 10 on the clock plus 2 gives 12.
  float end = -1.0f;
  ASSERT_TRUE(provider.ActionTimerEnd(ped, &end));
  EXPECT_FLOAT_EQ(end, 0.0f);
  ped->SetActionTimer(2.0f);
  ASSERT_TRUE(provider.ActionTimerEnd(ped, &end));
  EXPECT_FLOAT_EQ(end, 12.0f);
  EXPECT_FALSE(provider.ActionTimerEnd(nullptr, &end));
}

TEST_F(PedStateTest, HeadingNowTurnsBothMotionDirections) {
  const float h = 1.5707964f;  // forward (-1, 0)
  ped->SetHeadingNow(h);
  EXPECT_FLOAT_EQ(ped->facts.Heading, h);
  const PedActionRequests* r = ped->Requests();
  // The cosine of a float quarter turn is not exactly zero, so the components are compared with a
  // tolerance.
  EXPECT_NEAR(r->IntentionDirection[0], -1.0f, 1e-6f);
  EXPECT_NEAR(r->FaceDirection[0], -1.0f, 1e-6f);
  EXPECT_NEAR(r->IntentionDirection[1], 0.0f, 1e-6f);
  ped->Requests()->IntentionDirection[0] = 0.0f;
  ped->ResetMotionIntention();
  EXPECT_NEAR(r->IntentionDirection[0], -1.0f, 1e-5f);
  ped->SetCurrentHeading(0.25f);
  EXPECT_FLOAT_EQ(ped->facts.Heading, 0.25f);
}

TEST_F(PedStateTest, OnOrHoldingABoard) {
  // The board's model index is a global, so it gets a known value, 40, and is put back for later
  // tests. Holding that index means holding a board; -1 empties the hand so that the flag alone
  // answers.
  const int32_t saved = MI_SK8Board;
  MI_SK8Board = 40;
  EXPECT_FALSE(ped->IsOnBoardOrHoldingBoard());
  ped->heldWeapon = 40;
  EXPECT_TRUE(ped->IsOnBoardOrHoldingBoard());
  ped->heldWeapon = -1;
  ped->SetPedFlag(kPedFlagOnSkateboard, 1);
  EXPECT_TRUE(ped->IsOnBoardOrHoldingBoard());
  MI_SK8Board = saved;
}

TEST_F(PedStateTest, PoseLockAndPoseNeed) {
  EXPECT_FALSE(ped->IsPoseLocked());
  ped->SetPedFlag(kPedFlagSkitching, 1);
  EXPECT_TRUE(ped->IsPoseLocked());
  ped->SetPedFlag(kPedFlagSkitching, 0);
  ped->jointDriversActive = 1;
  EXPECT_TRUE(ped->IsPoseLocked());
  // Off screen the ped needs no pose, even with its pose still locked by jointDriversActive. It
  // stays off screen below, so a true answer there comes from the partner or the prop.
  ped->SetFlag(kEfOffScreen, true);
  EXPECT_FALSE(ped->IsAnimPoseNeeded());
  CPed* partner = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(partner, nullptr);
  ped->grapplePartner = partner;
  EXPECT_TRUE(ped->IsAnimPoseNeeded());
  ped->grapplePartner = nullptr;
  delete partner;
  // A prop animation the ped uses needs its pose; another prop does not.
  CPropAnim* prop = new CPropAnim(-1, nullptr);
  ped->propInUse = prop;
  EXPECT_TRUE(ped->IsAnimPoseNeeded());
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(other, nullptr);
  ped->propInUse = other;
  EXPECT_FALSE(ped->IsAnimPoseNeeded());
  ped->propInUse = nullptr;
  delete other;
  delete prop;
}

struct GravityCase {
  const char* what;
  // `second` picks the switch that `on` is written to: false for the ped's own bit, true for
  // secondGravity.
  bool on, second;
  bool ownBit, secondBit;  // after the call
  bool scanReset;          // the collider scan and the fall start afresh
  bool pulls;              // gravity then lowers the vertical speed
};

// Either switch off holds the ped up; only the ped's own switch restarts its
// fall and its collider scan.
TEST_F(PedStateTest, GravityHasTwoSwitches) {
  const GravityCase cases[] = {
      {"own off", false, false, false, true, true, false},
      {"own on", true, false, true, true, true, true},
      {"second off", false, true, true, false, false, false},
      {"second on", true, true, true, true, false, true},
  };
  const float savedStep = CFrameTimer::m_timeStep;
  CFrameTimer::m_timeStep = 1.0f;
  for (const GravityCase& c : cases) {
    ped->physFlagsA |= kPhysAGravity;
    ped->secondGravity = 1;
    ped->moveSpeed.z = -2.0f;
    ped->colliderScanPosition = CVector(1.0f, 2.0f, 3.0f);
    ped->fallStartPosition = CVector(4.0f, 5.0f, 6.0f);
    ped->SetEffectedByGravity(c.on, c.second);
    EXPECT_EQ((ped->physFlagsA & kPhysAGravity) != 0, c.ownBit) << c.what;
    EXPECT_EQ(ped->secondGravity != 0, c.secondBit) << c.what;
    // The restart writes 1000 and 9999; the row began with 1 and 4, so these values cannot be
    // leftovers.
    EXPECT_EQ(ped->colliderScanPosition.x == 1000.0f, c.scanReset) << c.what;
    EXPECT_EQ(ped->fallStartPosition.x == 9999.0f, c.scanReset) << c.what;
    const float before = ped->moveSpeed.z;
    // Setting the ped's own switch, on or off, also clears the vertical speed, from -2 to 0.
    // `before` is read after that, so the check below sees the pull alone.
    EXPECT_EQ(before, c.scanReset ? 0.0f : -2.0f) << c.what;
    ped->ApplyGravity();
    EXPECT_EQ(ped->moveSpeed.z < before, c.pulls) << c.what;
  }
  CFrameTimer::m_timeStep = savedStep;
}

// A walk that ends where the ped leaves the world deactivates it, through the
// peds' answer to the wander track.
TEST_F(PedStateTest, TheServiceAnswersTheAlphaLastGiven) {
  PedProvider peds;
  ped->SetAlpha(40, false);
  EXPECT_EQ(peds.PedAlpha(ped), 40);
  EXPECT_EQ(peds.PedAlpha(nullptr), 255) << "no ped reads as fully drawn";
}

struct SeatLog : VehicleService {
  std::vector<std::pair<CEntity*, CPed*>> unseated;
  void UnseatPed(CEntity* vehicle, CPed* ped) override { unseated.emplace_back(vehicle, ped); }
};

TEST_F(PedStateTest, AWalksEndDeactivatesThePedAndItsVehiclesSeatsLetItGo) {
  SeatLog seats;
  ScopedService<VehicleService> guard{&seats};
  PedProvider peds;
  EXPECT_EQ(ped->deactivated, 0u);
  peds.VehicleNotify(nullptr);
  peds.VehicleNotify(ped);
  EXPECT_EQ(ped->deactivated, 1u);
  EXPECT_TRUE(seats.unseated.empty()) << "no vehicle, no seats told";
  CPed* car = new CPed(-1, kPedCreatedAmbient);  // any entity serves as the vehicle
  ASSERT_NE(car, nullptr);
  ped->vehicle = car;
  // Set back to 0 so that the 1 below comes from the second notification.
  ped->deactivated = 0;
  peds.VehicleNotify(ped);
  EXPECT_EQ(ped->deactivated, 1u);
  ASSERT_EQ(seats.unseated.size(), 1u);
  EXPECT_EQ(seats.unseated[0].first, car);
  EXPECT_EQ(seats.unseated[0].second, ped);
  ped->vehicle = nullptr;
  delete car;
}

// The live-ped look-up goes through a table made again at each birth and
// death, and past the count it holds through the sorted index: both answer
// every live ped, and nothing for another entity or a ped gone.
TEST_F(PedStateTest, EveryLivePedIsFoundAndNothingElseAsPedsComeAndGo) {
  // Adding at the back and removing at the front of a deque leave the other peds in place, which
  // `alive` needs because it holds their addresses.
  std::deque<CPed> crowd;  // off the pool, so the crowd may outgrow it
  std::vector<CPed*> alive{ped};
  std::vector<const CEntity*> gone;
  CBuilding building;
  // An ASSERT in here leaves the lambda and not the test, so after a failure the growing or
  // shrinking goes on.
  auto check = [&](const char* when, size_t count) {
    for (CPed* p : alive) ASSERT_EQ(LivePed(p->AsEntity()), p) << when << " " << count;
    for (const CEntity* e : gone) {
      // A new ped may take a gone one's place.
      const bool back =
          std::any_of(alive.begin(), alive.end(), [&](CPed* p) { return p->AsEntity() == e; });
      if (!back) ASSERT_EQ(LivePed(const_cast<CEntity*>(e)), nullptr) << when << " " << count;
    }
    ASSERT_EQ(LivePed(&building), nullptr);
    ASSERT_EQ(LivePed(nullptr), nullptr);
  };
  auto grow = [&](size_t to) {
    while (alive.size() < to) {
      crowd.emplace_back(-1, kPedCreatedAmbient);
      alive.push_back(&crowd.back());
      if (alive.size() % 37 == 0 || (alive.size() >= 505 && alive.size() <= 515))
        check("growing", alive.size());
    }
  };
  auto shrink = [&](size_t to) {
    // The oldest of the crowd goes first: shrink(4) from 20 leaves the fixture's ped and the three
    // newest. `to` must be at least 1, since the fixture's ped is not in the crowd and front()
    // needs an element.
    while (alive.size() > to) {
      // Taken before pop_front destroys the ped; afterwards the address serves for look-up and
      // comparison and must not be read through.
      gone.push_back(crowd.front().AsEntity());
      alive.erase(std::find(alive.begin(), alive.end(), &crowd.front()));
      crowd.pop_front();
      if (alive.size() % 41 == 0 || (alive.size() >= 505 && alive.size() <= 515) ||
          alive.size() < 8)
        check("shrinking", alive.size());
    }
  };
  check("alone", 1);
  grow(20);
  shrink(4);
  grow(600);
  check("full", alive.size());
  shrink(1);
  check("alone again", alive.size());
}

}  // namespace
