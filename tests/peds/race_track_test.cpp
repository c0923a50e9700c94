/*
 * Runs a RaceTrack through Update against fake ped, minigame and vehicle services. The fakes
 * answer from globals at namespace scope and record there what the track orders, so a test changes
 * a fact, calls Update and then reads the move order, the autopilot values or the rocket count.
 * SetUp puts a bike-riding racer in third place behind the player and starts the track, and each
 * test departs from that scene. On a bike or on foot the track is expected to issue MoveTo orders,
 * in a car to drive through RaceLineDriveTo.
 */
#include "acttree/controller/race_track.h"

#include <gtest/gtest.h>

#include <map>

#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/controller_tracks.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/minigame_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/physical.h"

namespace {

struct Order {
  int count = 0;
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
};

Order g_order;
CPed* g_player = nullptr;
CPed* g_target = nullptr;
std::map<const CPed*, CEntity*> g_rides;
RaceTrackFacts g_facts;
bool g_haveRace = true;
bool g_upkeep = true;
int g_upkeeps = 0;
CVector g_steer;
float g_speed = 1.0f;
std::map<const CEntity*, int32_t> g_class;
float g_gas = 0.0f;
int32_t g_tempAction = 0;
int32_t g_mode = 0;
uint8_t g_cruise = 0;
uint8_t g_state = 0;
int g_drives = 0;
CVector g_driveTo;
std::map<const CEntity*, int32_t> g_type;
int g_rockets = 0;
const CPed* g_rocketOwner = nullptr;

struct RacePeds : PedProvider {
  bool MoveTo(CPed*, const CVector& point, uint32_t flags, float speed, float radius) override {
    // The old count is read before the assignment replaces the whole record, so the count runs on
    // while the other fields hold the latest order alone.
    g_order = Order{g_order.count + 1, point, flags, speed, radius};
    return true;
  }
  CPed* PlayerPed() override { return g_player; }
  CPed* CurrentTargetPed(CPed*) override { return g_target; }
  CEntity* RiddenVehicle(CPed* ped) override {
    const auto it = g_rides.find(ped);
    // A ped without an entry rides nothing; the on-foot test erases the racer's entry to get this
    // null.
    return it == g_rides.end() ? nullptr : it->second;
  }
};

struct RaceGames : MinigameService {
  bool RaceFacts(CPed*, RaceTrackFacts& out) override {
    // The facts are copied out even when the answer is false, so a track that ignored the return
    // value would still see a running race.
    out = g_facts;
    return g_haveRace;
  }
  bool RaceUpdateRacer(CPed*) override {
    ++g_upkeeps;
    return g_upkeep;
  }
  bool RaceSteeringTarget(CPed*, float, CVector* out) override {
    *out = g_steer;
    return true;
  }
  float RaceSpeedFactor(CPed*) override { return g_speed; }
};

struct RaceVehicles : VehicleService {
  bool RiddenControls(CEntity* vehicle, RiddenVehicleControls& out) override {
    // The subscript adds class 0 for a vehicle that has no entry yet.
    out.vehicleClass = g_class[vehicle];
    // The track gets pointers to the globals, so what it writes through them is what the tests
    // read back, and a test can set the pedal beforehand.
    out.gasPedal = &g_gas;
    out.tempAction = &g_tempAction;
    return true;
  }
  bool StalledAutopilot(CPed*, IdleAutopilot& out) override {
    out.mode = &g_mode;
    out.cruiseSpeedByte = &g_cruise;
    out.autopilotState = &g_state;
    return true;
  }
  void RaceLineDriveTo(CEntity*, const CVector& point) override {
    ++g_drives;
    g_driveTo = point;
  }
  int32_t VehicleType(const CEntity* vehicle) override {
    const auto it = g_type.find(vehicle);
    // A vehicle has no type until a test gives it one, which keeps rockets out of the other car
    // tests.
    return it == g_type.end() ? -1 : it->second;
  }
  bool FireArcadeRocket(CEntity*, CPed* owner) override {
    ++g_rockets;
    g_rocketOwner = owner;
    return true;
  }
};

class RaceTrackTest : public WorldTest {
 protected:
  RacePeds peds_;
  RaceGames games_;
  RaceVehicles vehicles_;
  // The slots are declared after the fakes they point to, so they are destroyed first and never
  // hold a pointer to a dead fake.
  ScopedService<PedService> pedSlot_{&peds_};
  ScopedService<MinigameService> gameSlot_{&games_};
  ScopedService<VehicleService> vehicleSlot_{&vehicles_};
  CPed ped;
  CPed rival;
  CPhysical bike;
  CPhysical rivalBike;
  RaceTrack track;

  void SetUp() override {
    WorldTest::SetUp();
    g_order = Order{};
    g_player = &rival;
    // No test sets a target, so the rival enters the scene as the player ped.
    g_target = nullptr;
    g_rides = {{&ped, &bike}, {&rival, &rivalBike}};
    g_facts = RaceTrackFacts{};
    g_facts.race = g_facts.started = g_facts.racer = true;
    g_facts.place = 3;
    g_facts.playerPlace = 1;
    // The tests count statistics from 1 while the array counts from 0: statistic 5 is stats[4],
    // statistic 13 is stats[12].
    const float stats[13] = {1.3f, 1.0f, 10.0f, 1.3f, 10.0f, 0.7f, 0, 0, 0, 0, 0, 0, 0.5f};
    for (int i = 0; i < 13; ++i) g_facts.stats[i] = stats[i];
    g_haveRace = g_upkeep = true;
    g_upkeeps = 0;
    g_steer = CVector(0.0f, 20.0f, 0.0f);
    g_speed = 1.0f;
    g_class = {{&bike, kVehicleClassBike}, {&rivalBike, kVehicleClassBike}};
    g_gas = 0.0f;
    g_tempAction = g_mode = 0;
    g_cruise = g_state = 0;
    g_drives = 0;
    g_type.clear();
    g_rockets = 0;
    g_rocketOwner = nullptr;
    // Forward +y, right +x: the racer at the origin, the rival riding ahead on its line.
    for (CEntity* e : {static_cast<CEntity*>(&ped), static_cast<CEntity*>(&bike)}) {
      // Ped and bike are placed separately because nothing here links their positions, and both
      // have to agree with the scene.
      e->SetHeading(0.0f);
      e->SetPosition(CVector(0.0f, 0.0f, 0.0f));
    }
    for (CEntity* e : {static_cast<CEntity*>(&rival), static_cast<CEntity*>(&rivalBike)}) {
      e->SetHeading(0.0f);
      e->SetPosition(CVector(0.0f, 5.0f, 0.0f));
    }
    rivalBike.moveSpeed = CVector(0.0f, 0.2f, 0.0f);
    track.Start(&ped.actionTree.contexts[0]);
  }
};

TEST_F(RaceTrackTest, AggressionGrowsDownTheListWithinZeroToOne) {
  struct Case {
    float base;
    int32_t place;
    float aggression;
  } cases[] = {{0.5f, 3, 0.65f}, {0.5f, 1, 0.55f}, {0.98f, 2, 1.0f}, {-0.2f, 1, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(RacerAggression(c.base, c.place), c.aggression, 1e-6f);
}

TEST_F(RaceTrackTest, WithoutARaceOrOnceTheUpkeepRefusesTheTrackEnds) {
  // The facts still say there is a race here, so the first refusal comes from the service's answer
  // alone.
  g_haveRace = false;
  EXPECT_FALSE(track.Update(0.02f));
  g_haveRace = true;
  g_facts.race = false;
  EXPECT_FALSE(track.Update(0.02f));
  g_facts.race = true;
  g_upkeep = false;
  EXPECT_FALSE(track.Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
}

// Both speeds and the ped's intended speed start above zero, so the zeros afterwards show that the
// track cleared them.
TEST_F(RaceTrackTest, BeforeTheStartTheRacerAndItsVehicleAreHeldStill) {
  g_facts.started = false;
  bike.moveSpeed = CVector(0.0f, 0.3f, 0.0f);
  bike.turnSpeed = CVector(0.0f, 0.0f, 0.1f);
  ped.requests.IntentionSpeed = 1.0f;
  g_class[&bike] = kVehicleClassCar;
  EXPECT_TRUE(track.Update(0.02f));
  // The wait before the start returns ahead of the racer's upkeep.
  EXPECT_EQ(g_upkeeps, 0);
  EXPECT_EQ(bike.moveSpeed.MagnitudeSqr(), 0.0f);
  EXPECT_EQ(bike.turnSpeed.MagnitudeSqr(), 0.0f);
  EXPECT_EQ(ped.requests.IntentionSpeed, 0.0f);
  EXPECT_EQ(g_tempAction, 1);
  EXPECT_EQ(g_order.count, 0);
}

TEST_F(RaceTrackTest, AnAggressiveRiderAttacksARivalAheadOnItsLine) {
  // Statistic 13 of 0.5 in place 3: 0.65, above the attack's 0.6.
  EXPECT_TRUE(track.Update(0.02f));
  EXPECT_EQ(g_upkeeps, 1);
  // This flag word sets an attack apart from the line-following orders below, which carry 0xC010
  // or 0xC000.
  EXPECT_EQ(g_order.flags, 0x1C408u);
  // 30 steps of the rival's velocity ahead of it, the clearance (no collision boxes: 0.2) to
  // the side the rival is not on.
  EXPECT_NEAR(g_order.point.x, 0.2f, 1e-5f);
  // The rival is at y 5 and moves 0.2 a step: 5 + 30 x 0.2 = 11.
  EXPECT_NEAR(g_order.point.y, 11.0f, 1e-5f);
  EXPECT_FLOAT_EQ(g_order.speed, 1.3f);  // the larger of the pace and statistic 1
  EXPECT_FLOAT_EQ(g_order.radius, 0.3f);
  EXPECT_EQ(g_mode, 3);
  EXPECT_EQ(g_cruise, 1);
}

TEST_F(RaceTrackTest, ARiderFarBehindAttacksAtItsOwnPace) {
  g_facts.lead = -12.0f;  // behind by more than statistic 5
  // A pace below statistic 1's 1.3 shows that the larger-of-the-two rule no longer applies, since
  // that rule would give 1.3.
  g_speed = 1.2f;
  track.Update(0.02f);
  EXPECT_EQ(g_order.flags, 0x1C408u);
  EXPECT_FLOAT_EQ(g_order.speed, 1.2f);
}

TEST_F(RaceTrackTest, AMildRiderNeitherAttacksNorGivesWayAndBrakingChangesItsFlags) {
  struct Case {
    float gas;
    uint32_t flags;
  } cases[] = {{0.0f, 0xC010u}, {-0.01f, 0xC000u}, {-0.0005f, 0xC010u}};
  // 0.5 + 0.05 stays below the 0.6 an attack needs.
  g_facts.place = 1;  // 0.55
  g_speed = 1.25f;
  for (const Case& c : cases) {
    g_gas = c.gas;
    EXPECT_TRUE(track.Update(0.02f));
    EXPECT_EQ(g_order.flags, c.flags);
    EXPECT_EQ(g_order.point.y, 20.0f);
    EXPECT_FLOAT_EQ(g_order.speed, 1.25f);
    EXPECT_EQ(g_mode, 8);
    EXPECT_EQ(g_cruise, 1);
  }
}

TEST_F(RaceTrackTest, ATimidRiderSwervesFromARivalComingUpBeside) {
  g_facts.stats[12] = 0.2f;  // 0.35 in place 3
  rival.SetPosition(CVector(1.5f, -1.0f, 0.0f));
  rivalBike.SetPosition(CVector(1.5f, -1.0f, 0.0f));
  // The rival is 1 behind and 1.5 to the right, and faster than the racer's bike, which is given
  // no speed: that makes it come up beside.
  rivalBike.moveSpeed = CVector(0.0f, 0.3f, 0.0f);
  track.Update(0.02f);
  // The rival on the right: the target moves 0.3 of its distance to the left.
  EXPECT_EQ(g_mode, 25);
  // The steering target is 20 away, so the shift is 0.3 x 20 = 6 towards -x, and y is unchanged.
  EXPECT_NEAR(g_order.point.x, -6.0f, 1e-4f);
  EXPECT_NEAR(g_order.point.y, 20.0f, 1e-4f);
  EXPECT_EQ(g_order.flags, 0xC010u);
}

TEST_F(RaceTrackTest, ARacerOnFootWalksAtItsPace) {
  g_rides.erase(&ped);
  track.Update(0.02f);
  EXPECT_EQ(g_order.flags, 0xC010u);
  EXPECT_EQ(g_order.point.y, 20.0f);
  EXPECT_EQ(g_mode, 0);  // no vehicle: no autopilot written
}

TEST_F(RaceTrackTest, ACarAheadOfThePlayerFollowsTheLineAndSlowsWhenFar) {
  g_class[&bike] = kVehicleClassCar;
  g_facts.place = 1;
  g_facts.playerPlace = 2;
  g_facts.stats[1] = 40.0f;  // cruise byte
  g_facts.stats[4] = 10.0f;
  g_facts.stats[5] = 0.5f;
  rival.SetPosition(CVector(0.0f, -20.0f, 0.0f));
  rivalBike.SetPosition(CVector(0.0f, -20.0f, 0.0f));
  EXPECT_TRUE(track.Update(0.02f));
  // A car gets no MoveTo order; its goal goes to the vehicle service and its speed into the
  // autopilot's cruise byte.
  EXPECT_EQ(g_order.count, 0);
  EXPECT_EQ(g_drives, 1);
  EXPECT_EQ(g_driveTo.y, 20.0f);
  EXPECT_EQ(g_mode, 8);
  EXPECT_EQ(g_state, 2);
  EXPECT_EQ(g_cruise, 20);  // 40 x statistic 6, the player 20 back, beyond statistic 5
  // Close by, the byte stays.
  rivalBike.SetPosition(CVector(0.0f, -5.0f, 0.0f));
  // Only the rival's bike has moved and the rival itself is still 20 back, so the distance must be
  // taken to the player's vehicle: 5 is within statistic 5's 10.
  track.Update(0.02f);
  EXPECT_EQ(g_cruise, 40);
}

// Each row after the first changes one condition of a shot that would otherwise be fired, so a
// failure names the rule that broke. The time limit is strict: 6001 ms fires, 6000 does not.
TEST_F(RaceTrackTest, AnArcadeCarFiresOnceASliceAtAPlayerCloseAheadOnceSixSecondsHavePassed) {
  struct Case {
    const char* what;
    int32_t type;
    bool wrecked;
    uint32_t sinceStart;
    float playerY;
    int rockets;  // over 16 frames
  };
  const Case cases[] = {
      {"close ahead", 10, false, 6001, 5.0f, 1},
      {"a kart of another type", 7, false, 6001, 5.0f, 0},
      {"wrecked", 10, true, 6001, 5.0f, 0},
      {"six seconds to the ms", 10, false, 6000, 5.0f, 0},
      {"behind its line", 10, false, 6001, -5.0f, 0},
      {"beyond the range", 10, false, 6001, 14.2f, 0},
  };
  // The clock and the frame counter are static and outlive the test, so they are put back at the
  // end.
  const uint32_t savedTime = CFrameTimer::m_gameTimeMs, savedFrame = CFrameTimer::m_frameCounter;
  for (const Case& c : cases) {
    g_class[&bike] = kVehicleClassCar;
    g_type[&bike] = c.type;
    bike.SetStatus(c.wrecked ? 5 : 0);
    rival.SetPosition(CVector(0.0f, c.playerY, 0.0f));
    rivalBike.SetPosition(CVector(0.0f, c.playerY, 0.0f));
    // The clock must exceed the largest sinceStart, or the unsigned subtraction below would wrap:
    // 20000 - 6001 = 13999.
    CFrameTimer::m_gameTimeMs = 20000;
    g_facts.startTime = CFrameTimer::m_gameTimeMs - c.sinceStart;
    g_rockets = 0;
    // Sixteen consecutive frame numbers, 100 to 115, contain the racer's own slice once, wherever
    // it falls, so a count of 1 means one shot per sixteen frames.
    for (uint32_t f = 0; f < 16; ++f) {
      CFrameTimer::m_frameCounter = 100 + f;
      EXPECT_TRUE(track.Update(0.02f)) << c.what;
    }
    EXPECT_EQ(g_rockets, c.rockets) << c.what;
    if (c.rockets) EXPECT_EQ(g_rocketOwner, &ped) << c.what;
  }
  CFrameTimer::m_gameTimeMs = savedTime;
  CFrameTimer::m_frameCounter = savedFrame;
}

}  // namespace
