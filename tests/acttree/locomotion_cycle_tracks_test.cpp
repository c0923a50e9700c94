// The cycle-phase and slow-down tracks: made by name, their fields read at
// the offsets the tree data patches.
#include <gtest/gtest.h>

#include <memory>

#include "acttree/controller/locomotion_cycle_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "app/core/name_hash.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"

namespace {

struct RequestsOf : PedService {
  PedActionRequests requests;
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
};

template <class T>
std::unique_ptr<T> Made(const char* name) {
  gTrackRegistry.Clear();
  RegisterTrackTypes();
  TrackOrCondition* made = gTrackRegistry.CreateTrack(ComputeNameHash(name));
  gTrackRegistry.Clear();
  auto* t = dynamic_cast<T*>(made);
  if (!t) delete made;
  return std::unique_ptr<T>(t);
}

TEST(LocomotionCycleTrackTest, StartAsksForThePhaseAndEndsAtOnce) {
  auto t = Made<LocomotionCycleTrack>("LocomotionCycle");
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
  auto t = Made<LocomotionRetardTrack>("LocomotionRetard");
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
  auto t = Made<AnimationDriverTargetSyncTrack>("AnimationDriverTargetSync");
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
  auto t = Made<AnimationDriverSteerTrack>("AnimationDriverSteer");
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

}  // namespace
