// The cycle-phase and slow-down tracks: made by name, their fields read at
// the offsets the tree data patches.
#include <gtest/gtest.h>

#include <memory>

#include "acttree/controller/locomotion_cycle_tracks.h"
#include "acttree/controller/ped_action_tree.h"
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

struct RequestsOf : PedService {
  PedActionRequests requests;
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
};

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
  EXPECT_FLOAT_EQ(events.desiredSpeed, 2.0f);
  EXPECT_FLOAT_EQ(peds.requests.IntentionSpeed, 1.0f);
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
  EXPECT_TRUE(t->Start(&own));  // no partner yet
  EXPECT_FLOAT_EQ(theirs, 0.0f);
  peds.partner = reinterpret_cast<CPed*>(&pedB);
  peds.partnerContext = &other;
  EXPECT_TRUE(t->Start(&own));  // Start runs one update
  EXPECT_FLOAT_EQ(theirs, 0.6f);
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
  const Case cases[] = {
      {"above the surface: gravity", 0.5f, 0.0f, 0.0f, 0.02f},
      {"half a scale under", -0.6f, 0.0f, 0.0f, 0.02f * -0.6f / 1.2f - 0.02f},
      {"below the depth limit", -3.0f, 0.0f, 0.0f, 0.02f * -1.4f / 1.2f - 0.02f},
      {"damped while rising", -0.6f, 0.5f, 0.1f, 0.02f * -0.6f / 1.2f - 0.02f - 0.05f},
  };
  for (const Case& c : cases) {
    peds.body.physFlagsA |= kPhysAGravity;
    peds.body.SetPositionXYZ(0.0f, 0.0f, c.z);
    peds.body.moveSpeed = CVector(0.0f, 0.0f, c.vz);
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

}  // namespace
