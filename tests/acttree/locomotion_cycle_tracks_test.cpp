// The cycle-phase and slow-down tracks: made by name, their fields read at
// the offsets the tree data patches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "acttree/controller/board_model.h"
#include "acttree/controller/locomotion_cycle_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

// Drives movement tracks by hand against stub ped and vehicle services, so the results can be
// checked as plain numbers. A test makes a track by name, patches its image at fixed byte offsets,
// calls Start with an ActionContext and then Update with a time in seconds. Where a track needs
// the game, a ScopedService installs a stub whose methods hand out pointers to the stub's own
// fields. The track writes through those pointers or the context's, and the test reads the same
// fields back. Slide and jump tests also fix the global frame step, because their expected values
// are written for a step of 1.
struct RequestsOf : PedService {
  PedActionRequests requests;
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
};

// Start copies the float at offset 24 into the events record, and the first Update returns false,
// which is how the track ends. A null context must still give true from Start, since there is then
// no record to write to.
TEST(LocomotionCycleTrackTest, StartAsksForThePhaseAndEndsAtOnce) {
  auto t = MadeTrack<LocomotionCycleTrack>("LocomotionCycle");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);  // no keep-alive
  t->Image().Set<float>(24, 0.75f);
  PedLocomotionEvents events;
  ActionContext context;
  context.LocomotionEvents = &events;
  EXPECT_TRUE(t->Start(&context));
  EXPECT_FLOAT_EQ(events.CyclePhase(), 0.75f);
  EXPECT_FALSE(t->Update(0.02f));
  LocomotionCycleTrack alone;
  EXPECT_TRUE(alone.Start(nullptr));
}

// The float at offset 24 is the factor, the byte at 28 switches scaling of the desired speed, and
// the byte at 29 switches scaling of the input speed. By default only the desired speed is scaled.
TEST(LocomotionRetardTrackTest, ScalesTheDesiredSpeedAndTheInputAsAsked) {
  auto t = MadeTrack<LocomotionRetardTrack>("LocomotionRetard");
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(24), 0.5f);
  EXPECT_EQ(t->Image().Get<uint8_t>(28), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(29), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  RequestsOf peds;
  ScopedService<PedService> guard{&peds};
  PedLocomotionEvents events;
  events.desiredSpeed = 4.0f;
  peds.requests.IntentionSpeed = 1.0f;
  ActionContext context;
  CPed* somePed = reinterpret_cast<CPed*>(&events);  // only passed through
  context.Ped = somePed;
  context.LocomotionEvents = &events;
  ASSERT_TRUE(t->Start(&context));
  EXPECT_TRUE(t->Update(0.02f));
  // One Start and one Update give 4.0 x 0.5 = 2.0. Had Start scaled as well, the result would be
  // 1.0.
  EXPECT_FLOAT_EQ(events.desiredSpeed, 2.0f);
  EXPECT_FLOAT_EQ(peds.requests.IntentionSpeed, 1.0f);
  // The fields are patched on a running track, so this round also shows that Update reads them
  // afresh. With the switches swapped, the desired speed stays at 2.0 and the input becomes 1.0 x
  // 0.25.
  t->Image().Set<float>(24, 0.25f);
  t->Image().Set<uint8_t>(28, 0);
  t->Image().Set<uint8_t>(29, 1);
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(events.desiredSpeed, 2.0f);
  EXPECT_FLOAT_EQ(peds.requests.IntentionSpeed, 0.25f);
}

struct Partners : PedService {
  CPed* partner = nullptr;
  ActionContext* partnerContext = nullptr;
  CPed* GrapplePartner(CPed*) override { return partner; }
  // Only the current partner has a context. Any other ped gets null, so a track that asked with
  // the wrong ped would leave the partner's value unchanged.
  ActionContext* PedContext(CPed* ped) override {
    return ped == partner ? partnerContext : nullptr;
  }
};

TEST(AnimationDriverTargetSyncTrackTest, ThePartnerTakesThePedsValue) {
  auto t = MadeTrack<AnimationDriverTargetSyncTrack>("AnimationDriverTargetSync");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  float mine = 0.6f, theirs = 0.0f;
  ActionContext own, other;
  own.Parametric = &mine;
  other.Parametric = &theirs;
  int pedA = 0, pedB = 0;  // only their addresses are passed
  own.Ped = reinterpret_cast<CPed*>(&pedA);
  Partners peds;
  ScopedService<PedService> guard{&peds};
  // Having no partner is not a failure: Start still returns true and nothing is written.
  EXPECT_TRUE(t->Start(&own));  // no partner yet
  EXPECT_FLOAT_EQ(theirs, 0.0f);
  peds.partner = reinterpret_cast<CPed*>(&pedB);
  peds.partnerContext = &other;
  EXPECT_TRUE(t->Start(&own));  // Start runs one update
  EXPECT_FLOAT_EQ(theirs, 0.6f);
  // The copy is repeated on each Update, so a later change of the ped's own value reaches the
  // partner too.
  mine = 0.2f;
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(theirs, 0.2f);
}

struct Rider : PedService {
  CEntity* vehicle = nullptr;
  CEntity* RiddenVehicle(CPed*) override { return vehicle; }
};
struct Wheels : VehicleService {
  float angle = 0.0f;
  bool SteeringAngle(const CEntity*, float* radians) override {
    *radians = angle;
    return true;
  }
};

// The floats at 24 and 28 are the output range, those at 32 and 36 the range of angles in radians.
// The angle is mapped linearly from one to the other and held inside its range.
TEST(AnimationDriverSteerTrackTest, TheSteeringAngleMapsToTheValue) {
  auto t = MadeTrack<AnimationDriverSteerTrack>("AnimationDriverSteer");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 1);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(28), 1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(36), 3.14159265f);
  Rider peds;
  Wheels wheels;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<VehicleService> vehicleGuard{&wheels};
  // A start value outside both output ranges used here, so that a write made without a vehicle
  // would show up.
  float value = -7.0f;
  int pedStandIn = 0, vehicleStandIn = 0;  // only their addresses are passed
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&pedStandIn);
  context.Parametric = &value;
  ASSERT_TRUE(t->Start(&context));
  wheels.angle = 1.0f;
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, -7.0f);  // not riding
  peds.vehicle = reinterpret_cast<CEntity*>(&vehicleStandIn);
  t->Image().Set<float>(24, 10.0f);
  t->Image().Set<float>(28, 20.0f);
  t->Image().Set<float>(32, 0.0f);
  t->Image().Set<float>(36, 2.0f);
  // Angle 1.0 is halfway from 0.0 to 2.0, so the value is 10 + 0.5 x (20 - 10) = 15. The later
  // angle of 5.0 is held at 2.0 and gives 20.
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 15.0f);
  wheels.angle = 5.0f;  // clamped at the high end
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 20.0f);
}

struct Floating : PedService {
  CPhysical body;
  float gravity = 0.02f;
  CVector velocity;
  CEntity* PedEntity(CPed*) override { return &body; }
  // The gravity and velocity are handed out by address, so what the track writes lands in this
  // stub, where the test can read it.
  bool LocomotionBody(CPed*, PedLocomotionBody& out) override {
    out.gravity = &gravity;
    out.velocity = &velocity;
    return true;
  }
};

TEST(LocomotionLiquidTrackTest, BuoyancyReplacesGravityBelowTheSurface) {
  auto t = MadeTrack<LocomotionLiquidTrack>("LocomotionLiquid");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 44u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(24), 1.4f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(32), 1.2f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(36), 0.0f);
  const float savedStep = CFrameTimer::m_timeStep;
  // The expected changes in the table are per-step amounts, taken at a frame step of exactly 1.
  // The old step is put back at the end because the timer is global to the test program.
  CFrameTimer::m_timeStep = 1.0f;
  Floating peds;
  ScopedService<PedService> guard{&peds};
  int standIn = 0;  // only its address is passed
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  ASSERT_TRUE(t->Start(&context));
  struct Case {
    const char* what;
    float z, vz, damping, expected;  // expected: the change of the vertical speed
  };
  // Offset 24 holds the depth limit and 32 the scale: a ped at -3.0 is treated as if at -1.4. The
  // last row has the same depth as the second, so the extra -0.05 is the damping alone, 0.1 x the
  // rising speed of 0.5.
  const Case cases[] = {
      {"above the surface: gravity", 0.5f, 0.0f, 0.0f, 0.02f},
      {"half a scale under", -0.6f, 0.0f, 0.0f, 0.02f * -0.6f / 1.2f - 0.02f},
      {"below the depth limit", -3.0f, 0.0f, 0.0f, 0.02f * -1.4f / 1.2f - 0.02f},
      {"damped while rising", -0.6f, 0.5f, 0.1f, 0.02f * -0.6f / 1.2f - 0.02f - 0.05f},
  };
  for (const Case& c : cases) {
    // Update clears this flag, so it is set again for each case. Otherwise the check below would
    // pass on what the previous case left behind.
    peds.body.physFlagsA |= kPhysAGravity;
    peds.body.SetPositionXYZ(0.0f, 0.0f, c.z);
    peds.body.moveSpeed = CVector(0.0f, 0.0f, c.vz);
    // The vertical speed here differs from the body's, so equal changes in both show that the
    // track adds to each and does not copy one over the other.
    peds.velocity = CVector(1.0f, 0.0f, 0.25f);
    t->Image().Set<float>(36, c.damping);
    EXPECT_TRUE(t->Update(0.02f)) << c.what;
    EXPECT_EQ(peds.body.physFlagsA & kPhysAGravity, 0) << c.what;
    EXPECT_NEAR(peds.body.moveSpeed.z - c.vz, c.expected, 1e-6f) << c.what;
    EXPECT_NEAR(peds.velocity.z - 0.25f, c.expected, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(peds.velocity.x, 1.0f) << c.what;
  }
  CFrameTimer::m_timeStep = savedStep;
}

struct Slope : PedService {
  CPhysical body;
  float gravity = 0.016f;
  CVector velocity;
  CVector normal{0.0f, 0.0f, 1.0f};
  uint8_t sliding = 0;
  float slideTime = 0.0f;
  bool onVehicle = false, isPlayer = false;
  int32_t cornerFrames = 0, wallTouches = 0;
  PedConditionFacts facts;
  PedActionRequests requests;
  CEntity* PedEntity(CPed*) override { return &body; }
  PedConditionFacts* ConditionFacts(CPed*) override { return &facts; }
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  bool GroundNormal(CPed*, CVector* n) override { return (*n = normal, true); }
  // Gravity, velocity, sliding and slide time go out as pointers and can be changed by the track.
  // The vehicle, player, corner and wall values are copies, so a test must set them before the
  // call that reads them.
  bool LocomotionBody(CPed*, PedLocomotionBody& out) override {
    out.gravity = &gravity;
    out.velocity = &velocity;
    out.sliding = &sliding;
    out.slideTime = &slideTime;
    out.onVehicle = onVehicle;
    out.isPlayer = isPlayer;
    out.cornerFrames = cornerFrames;
    out.wallTouches = wallTouches;
    return true;
  }
};

// Sets the global frame step for one scope. The member initializer saves the old value before the
// constructor body overwrites it, and the destructor restores it even when an ASSERT leaves the
// test early.
struct TimeStep {
  float saved = CFrameTimer::m_timeStep;
  explicit TimeStep(float step) { CFrameTimer::m_timeStep = step; }
  ~TimeStep() { CFrameTimer::m_timeStep = saved; }
};

TEST(LocomotionSlideTrackTest, EndsOnFlatOrSteepGround) {
  auto t = MadeTrack<LocomotionSlideTrack>("LocomotionSlide");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 36u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 1);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(24), 8.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(28), 20.0f);
  Slope peds;
  ScopedService<PedService> guard{&peds};
  int standIn = 0;  // only its address is passed
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  ASSERT_TRUE(t->Start(&context));
  // Level ground, a slope of about 11 degrees, a vertical wall and an overhang. On each, Update
  // returns false and adds no speed.
  for (const CVector n : {CVector(0.0f, 0.0f, 1.0f), CVector(0.199f, 0.0f, 0.98f),
                          CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, 0.6f, -0.8f)}) {
    peds.normal = n;
    EXPECT_FALSE(t->Update(0.02f)) << n.z;
    EXPECT_FLOAT_EQ(peds.velocity.Magnitude(), 0.0f) << n.z;
  }
}

TEST(LocomotionSlideTrackTest, PushesDownhillByTheFootingsFactor) {
  TimeStep step{1.0f};
  // Ground tilted down towards +x: downhill (0.8, 0, -0.6), |d| 0.75, a = 6.
  struct Case {
    const char* what;
    bool onVehicle, sliding, moving, player;
    float slideTime, expectedFactor, expectedSlideTime;
  };
  // The steepness is 0.6 / 0.8 = 0.75, and times the 8.0 at offset 24 this makes the acceleration
  // 6. While sliding, the factor equals the slide time at 0.5 but stays at 0.9 when the slide time
  // is 2.0. The slide time grows by the 0.02 of the update only in the two rows that start at
  // rest.
  const Case cases[] = {
      {"standing still starts a slide", false, false, false, false, 0.0f, 0.075f, 0.02f},
      {"on a vehicle", true, false, false, false, 0.0f, 0.3f, 0.02f},
      {"sliding, the slide time limits", false, true, true, false, 0.5f, 0.5f, 0.5f},
      {"sliding long", false, true, true, false, 2.0f, 0.9f, 2.0f},
      {"moving, not sliding", false, false, true, false, 1.0f, 0.075f, 1.0f},
      {"the player in a corner", false, false, true, true, 0.05f, 0.075f + 0.15f, 0.05f},
  };
  for (const Case& c : cases) {
    // Track and stub are made anew for each case, since slide time, heading and velocity would
    // otherwise carry over.
    auto t = MadeTrack<LocomotionSlideTrack>("LocomotionSlide");
    Slope peds;
    ScopedService<PedService> guard{&peds};
    peds.normal = CVector(0.6f, 0.0f, 0.8f);
    peds.onVehicle = c.onVehicle;
    peds.sliding = c.sliding ? 1 : 0;
    peds.slideTime = c.slideTime;
    peds.isPlayer = c.player;
    peds.cornerFrames = c.player ? 3 : 0;
    peds.wallTouches = c.player ? 2 : 0;
    // The motion is along y, where the downhill direction has no part, so the push can be checked
    // on x and z while y must stay as it was.
    const CVector before = c.moving ? CVector(0.0f, 0.1f, 0.0f) : CVector();
    peds.velocity = before;
    int standIn = 0;
    ActionContext context;
    context.Ped = reinterpret_cast<CPed*>(&standIn);
    ASSERT_TRUE(t->Start(&context));
    EXPECT_TRUE(t->Update(0.02f)) << c.what;
    // Standing still: 0.075 x 0.02 x 6 = 0.009, which is 0.0072 along x and -0.0054 along z.
    const float amount = c.expectedFactor * 0.02f * 6.0f;
    EXPECT_NEAR(peds.velocity.x - before.x, amount * 0.8f, 1e-6f) << c.what;
    EXPECT_NEAR(peds.velocity.z - before.z, amount * -0.6f, 1e-6f) << c.what;
    EXPECT_NEAR(peds.velocity.y, before.y, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(peds.slideTime, c.expectedSlideTime) << c.what;
    // Only a sliding ped is turned downhill (heading -pi/2), at 6.31 rad/s.
    EXPECT_NEAR(peds.body.GetHeading(), c.sliding ? -6.31f * 0.02f : 0.0f, 1e-5f) << c.what;
  }
}

TEST(LocomotionSlideTrackTest, TheAccelerationStopsAtItsMaximum) {
  TimeStep step{1.0f};
  auto t = MadeTrack<LocomotionSlideTrack>("LocomotionSlide");
  // The slope alone would give 8 x 0.75 = 6, but offset 28 caps it at 2, so x gains 0.0024 instead
  // of 0.0072.
  t->Image().Set<float>(28, 2.0f);
  Slope peds;
  ScopedService<PedService> guard{&peds};
  peds.normal = CVector(0.6f, 0.0f, 0.8f);
  int standIn = 0;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  ASSERT_TRUE(t->Start(&context));
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_NEAR(peds.velocity.x, 0.075f * 0.02f * 2.0f * 0.8f, 1e-7f);
}

// Offsets 24 and 28 give the jump's height and distance. Start works out the flight from them and
// the gravity: 60 receives the air-control speed, 64 to 72 the velocity and 76 the flight time in
// steps.
TEST(LocomotionJumpTrackTest, LaunchesOnABallisticArcAndFreesTheLocomotionAtTheEnd) {
  TimeStep step{1.0f};
  auto t = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 84u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(24), 1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(28), 2.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(64), 0.0f);
  Slope peds;
  ScopedService<PedService> guard{&peds};
  peds.facts.PedFlags[8] = 1;
  // Only the direction of this speed counts for a normal jump. Its size of 0.05 is replaced by
  // distance over flight time, 2 / 22.36 = 0.0894.
  peds.body.moveSpeed = CVector(0.05f, 0.0f, 0.0f);
  float parametric = 0.7f;
  int standIn = 0;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  context.Parametric = &parametric;
  t->Image().Set<float>(32, 1.0f);  // air-control distance
  ASSERT_TRUE(t->Start(&context));
  EXPECT_EQ(peds.facts.PedFlags[8], 0);
  EXPECT_EQ(peds.facts.PedFlags[88], 0);
  EXPECT_FLOAT_EQ(parametric, 0.0f);
  // Height 1 under 0.016 a step: 2 x sqrt(2 / 0.016) steps in the air.
  const float half = std::sqrt(2.0f / 0.016f);
  EXPECT_NEAR(t->Image().Get<float>(76), 2.0f * half, 1e-4f);
  EXPECT_NEAR(t->Image().Get<float>(64), 2.0f / (2.0f * half), 1e-6f);
  EXPECT_NEAR(t->Image().Get<float>(72), half * 0.016f, 1e-6f);
  EXPECT_NEAR(t->Image().Get<float>(60), 1.0f / (2.0f * half), 1e-6f);
  peds.gravity = 0.5f;  // a gravity track of the node may change it: the jump's own returns
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_NEAR(peds.body.moveSpeed.z, half * 0.016f, 1e-6f);
  EXPECT_NEAR(peds.velocity.x, peds.body.moveSpeed.x, 1e-7f);
  EXPECT_FLOAT_EQ(peds.gravity, 0.016f);
  // The first Update still stands at time zero: it applies the launch velocity, and the value
  // begins to rise on the second, to 1 / 22.36 = 0.0447.
  EXPECT_FLOAT_EQ(parametric, 0.0f);
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_NEAR(parametric, 1.0f / (2.0f * half), 1e-6f);
  // This goes well past the 22.36 steps of flight, so the value must stop at 1 and not run on.
  for (int i = 0; i < 30; ++i) t->Update(0.02f);
  EXPECT_FLOAT_EQ(parametric, 1.0f);
  // End sets flag 8 again, which Start had cleared, and that gives the locomotion back.
  EXPECT_TRUE(t->End());
  EXPECT_EQ(peds.facts.PedFlags[8], 1);
}

TEST(LocomotionJumpTrackTest, AirControlBrakesAgainstTheStickAndPullsUpToItsSpeedWithIt) {
  TimeStep step{1.0f};
  const float span = 2.0f * std::sqrt(2.0f / 0.016f);
  const float launchSpeed = 2.0f / span, airSpeed = 4.0f / span;
  struct Case {
    const char* what;
    float stickX, stickY;
    float expectedSpeed;  // horizontal, after one steered update
  };
  // Offset 36 holds the rate, 2. Braking scales with how far the stick points away from the
  // flight: fully when against, half when across or centred, not at all when along. Against,
  // 0.0894 x exp(-0.04) = 0.0859. Along, the speed closes 3.9% of the gap to 0.1789 and reaches
  // 0.0929.
  const Case cases[] = {
      {"stick against", -1.0f, 0.0f, launchSpeed * std::exp(-2.0f * 0.02f)},
      {"stick across: alignment one half", 0.0f, 1.0f,
       launchSpeed * std::exp(-0.5f * 2.0f * 0.02f)},
      {"stick along", 1.0f, 0.0f,
       launchSpeed + (1.0f - std::exp(-0.02f * 2.0f)) * (airSpeed - launchSpeed)},
      {"no stick: alignment one half", 0.0f, 0.0f, launchSpeed * std::exp(-0.5f * 2.0f * 0.02f)},
  };
  for (const Case& c : cases) {
    auto t = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
    t->Image().Set<float>(32, 4.0f);
    t->Image().Set<float>(36, 2.0f);
    Slope peds;
    ScopedService<PedService> guard{&peds};
    peds.body.moveSpeed = CVector(0.05f, 0.0f, 0.0f);
    peds.requests.IntentionDirection[0] = c.stickX;
    peds.requests.IntentionDirection[1] = c.stickY;
    peds.requests.IntentionSpeed = 1.0f;
    int standIn = 0;
    ActionContext context;
    context.Ped = reinterpret_cast<CPed*>(&standIn);
    ASSERT_TRUE(t->Start(&context));
    ASSERT_TRUE(t->Update(0.02f));
    const float x = t->Image().Get<float>(64);
    EXPECT_NEAR(x, c.expectedSpeed, 1e-6f) << c.what;
    EXPECT_NEAR(t->Image().Get<float>(68), 0.0f, 1e-7f) << c.what;  // no turn rate: no turn
    EXPECT_NEAR(peds.body.moveSpeed.x, x, 1e-7f) << c.what;
    EXPECT_NEAR(peds.velocity.x, x, 1e-7f) << c.what;
  }
}

// The stick lies about 0.64 rad to the right of the flight, but the rate at offset 40 allows only
// 1 x 0.02 rad in one update. Headings are measured as atan2(-x, y), so zero is +y and a right
// turn is negative.
TEST(LocomotionJumpTrackTest, ATurnRateTurnsTheFlightTowardsTheStick) {
  TimeStep step{1.0f};
  auto t = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
  t->Image().Set<float>(40, 1.0f);
  Slope peds;
  ScopedService<PedService> guard{&peds};
  peds.body.moveSpeed = CVector(0.0f, 0.05f, 0.0f);  // heading 0
  peds.requests.IntentionDirection[0] = 0.6f;        // ahead and to the right
  peds.requests.IntentionDirection[1] = 0.8f;
  peds.requests.IntentionSpeed = 1.0f;
  int standIn = 0;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  ASSERT_TRUE(t->Start(&context));
  ASSERT_TRUE(t->Update(0.02f));
  const float x = t->Image().Get<float>(64), y = t->Image().Get<float>(68);
  EXPECT_NEAR(std::atan2(-x, y), -0.02f, 1e-5f);  // 1 rad/s for 0.02 s, to the right
}

TEST(LocomotionJumpTrackTest, StandingStillJumpsAheadAndNoGravityLandsAtOnce) {
  TimeStep step{1.0f};
  auto t = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
  Slope peds;
  ScopedService<PedService> guard{&peds};
  // With no speed to take a direction from, the jump must use the body's heading.
  peds.body.SetHeading(-1.5707963f);  // facing +x
  int standIn = 0;
  float parametric = 0.0f;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  context.Parametric = &parametric;
  ASSERT_TRUE(t->Start(&context));
  EXPECT_GT(t->Image().Get<float>(64), 0.0f);
  EXPECT_NEAR(t->Image().Get<float>(68), 0.0f, 1e-6f);
  auto weightless = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
  // Zero gravity would make the flight time infinite, so Start sets time and speed to zero. The
  // value then reaches 1 on the second Update, as the first one stands at time zero.
  peds.gravity = 0.0f;
  ASSERT_TRUE(weightless->Start(&context));
  EXPECT_FLOAT_EQ(weightless->Image().Get<float>(76), 0.0f);
  EXPECT_FLOAT_EQ(weightless->Image().Get<float>(64), 0.0f);
  EXPECT_TRUE(weightless->Update(0.02f));
  EXPECT_TRUE(weightless->Update(0.02f));
  EXPECT_FLOAT_EQ(parametric, 1.0f);
}

struct Boarder : Slope {
  bool onGround = true;
  float heading = 0.0f;
  bool BoardRiderState(CPed*, BoardRider& out) override {
    out.body = &body;
    out.onGround = onGround;
    out.heading = &heading;
    // The flags are the same array that the condition facts hand out, so a change made through
    // either route is seen by the test.
    out.flags = facts.PedFlags;
    return true;
  }
};

TEST(LocomotionJumpTrackTest, ABoardJumpKeepsItsSpeedAndLiftsOffTheGround) {
  TimeStep step{1.0f};
  const float lift = std::sqrt(2.0f / 0.016f) * 0.016f;
  struct Case {
    const char* what;
    bool onGround;
    float vz, expectedZ;
  };
  // The lift is 11.18 x 0.016 = 0.1789 and is added to the present vertical speed. Only a downward
  // speed on the ground is dropped first, so the rows give 0.1789, 0.1289 and 0.2289.
  const Case cases[] = {
      {"standing, sinking: the fall is dropped", true, -0.05f, lift},
      {"in the air, falling: kept", false, -0.05f, lift - 0.05f},
      {"standing, rising: kept", true, 0.05f, lift + 0.05f},
  };
  for (const Case& c : cases) {
    auto t = MadeTrack<LocomotionJumpTrack>("LocomotionJump");
    // The byte at offset 44 selects the board jump, which keeps the horizontal speed of 0.1 and
    // 0.2 instead of deriving it from the distance. Flag 88 is set from Start until End.
    t->Image().Set<uint8_t>(44, 1);
    Boarder peds;
    ScopedService<PedService> guard{&peds};
    peds.onGround = c.onGround;
    peds.body.mass = peds.body.turnMass = 10.0f;
    peds.body.moveSpeed = CVector(0.1f, 0.2f, c.vz);
    int standIn = 0;
    ActionContext context;
    context.Ped = reinterpret_cast<CPed*>(&standIn);
    ASSERT_TRUE(t->Start(&context));
    EXPECT_EQ(peds.facts.PedFlags[88], 1) << c.what;
    EXPECT_FLOAT_EQ(t->Image().Get<float>(64), 0.1f) << c.what;
    EXPECT_FLOAT_EQ(t->Image().Get<float>(68), 0.2f) << c.what;
    EXPECT_NEAR(t->Image().Get<float>(72), c.expectedZ, 1e-6f) << c.what;
    EXPECT_TRUE(t->Update(0.02f)) << c.what;
    EXPECT_NEAR(peds.body.moveSpeed.z, c.expectedZ, 1e-6f) << c.what;
    // Without steering the board keeps its heading and loses its turn.
    EXPECT_NEAR(peds.heading, 0.0f, 1e-5f) << c.what;
    EXPECT_TRUE(t->End());
    EXPECT_EQ(peds.facts.PedFlags[88], 0) << c.what;
  }
}

}  // namespace
