/*
 * Runs the bike's physics, riding, collision, lamp, drawing and query code one method at a time on
 * bikes set up by hand. Most tests write the fields that an earlier stage of the step would have
 * left, such as compression, ground memory or the last impact, call one stage and read the fields
 * it changes. Outside effects go through services, which tests replace for a scope to record
 * sounds, stimuli and particles or to fix the clock, season and camera. Handling records, the
 * frame timer, coronas, lights and skid marks are global, so they are reset around the tests that
 * use them.
 */
#include "vehicles/bike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "anim/am_renobj.h"
#include "anim/am_model.h"
#include "peds/ped_services.h"
#include "services/ai_service.h"
#include "render/coronas.h"
#include "render/ground_lights.h"
#include "render/point_lights.h"
#include "render/skidmarks.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "peds/ped_services_state.h"
#include "peds/player_vehicle.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "vehicles/garage_manager.h"
#include "vehicles/vehicle_provider.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/world/models/car_clump_support.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/collision/col_model.h"

namespace {

// Gives each test a known handling record, clock and tuning, so the expected numbers below can be
// worked out from SetUp.
class BikeTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    // Tests write into the shared handling records, for example the class flag of the police bike,
    // so the records are reset before they are filled.
    ResetHandlingManager();
    gHandlingManager.tyreForceConstant = 0.9f;
    HandlingRecord& h = *gHandlingManager.GetRecord(kFirstBikeHandlingId);
    h.mass = 100.0f;
    h.turnMass = 40.0f;
    h.traction = 0.8f;
    // The travel is the upper limit minus the lower one, 0.1 - (-0.1) = 0.2, which the first test
    // expects as suspensionTravel.
    h.wheelTravelUpper = 0.1f;
    h.wheelTravelLower = -0.1f;
    h.value21 = 1.0f;
    // Many expected speeds are fractions of this top speed: 0.35 is the unsprinted target and 0.25
    // the limit of a rider who asks for half.
    h.gearTable.topSpeed = 0.5f;
    h.steeringLock = 30.0f;
    h.value28 = 0.5f;
    h.value18 = 0.5f;
    h.traction11 = 0.5f;
    h.brakingDeceleration = 0.05f;
    CFrameTimer::m_timeStep = 1.0f;
    // Times are unsigned, so the clock starts well above 0 and tests can place pedal strokes and
    // slides in the past, such as 9000.
    CFrameTimer::m_gameTimeMs = 10000;
    gBikeButes = BikeButes();
  }
  // Sets the wheel places by hand, since model index -1 names no vehicle, but leaves the wheel
  // size alone. The front wheel is index 0 and the rear wheel index 1 in all the per-wheel arrays.
  CBike* MakeBike() {
    auto* b = new CBike(-1, kCreatedByAmbient);
    if (!b) return nullptr;
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    b->Initialise(kFirstBikeHandlingId);
    vehicles_.push_back(b);
    return b;
  }
};

TEST_F(BikeTest, StartsAsAnAISteeredBikeWithFreeWheels) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsBike());
  EXPECT_TRUE(b->IsA(CBike::TypeId()));
  EXPECT_TRUE(b->IsA(CVehicle::TypeId()));
  EXPECT_EQ(b->vehicleKind, kVehicleKindBike);
  EXPECT_EQ(b->GetStatus(), kStatusAISteered);
  EXPECT_EQ(b->gear, 0);
  EXPECT_FLOAT_EQ(b->mass, 100.0f);
  // A compression of 1 means that the wheel hangs free; smaller values mean that the ground pushes
  // it up.
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
  EXPECT_FLOAT_EQ(b->suspensionTravel[1], 0.2f);
  // Spring level 1 rests half-way: 0.5 + 0.5 * 0.2 - (0.3 + 0.1).
  EXPECT_NEAR(b->GetHeightAboveRoad(), 0.2f, 1e-6f);
  EXPECT_FALSE(b->IsDriven());
}

TEST_F(BikeTest, WheelContactPointsAreFrontThenRear) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  b->wheelContact[0].point = CVector(0.0f, 0.6f, 0.0f);
  b->wheelContact[1].point = CVector(0.0f, -0.6f, 0.1f);
  CVector front, rear;
  b->GetWheelContactPoints(front, rear);
  EXPECT_FLOAT_EQ(front.y, 0.6f);
  EXPECT_FLOAT_EQ(rear.y, -0.6f);
  EXPECT_FLOAT_EQ(rear.z, 0.1f);
}

// Both wheel points lie at z 0, so the z values expected here are heights that the method adds.
// The array must have room for eight spheres, as the last one checked is index 7.
TEST_F(BikeTest, PoseSpheresFollowTheWheels) {
  CSphere s[8];
  CBike::ComputePoseSpheres(CVector(0, 1, 0), CVector(0, -1, 0), 2.0f, s);
  EXPECT_FLOAT_EQ(s[0].radius, 0.44f);
  EXPECT_FLOAT_EQ(s[0].centre.z, 0.1f);
  EXPECT_FLOAT_EQ(s[2].centre.y, -0.9f);
  EXPECT_FLOAT_EQ(s[4].centre.y, 0.05f);
  EXPECT_FLOAT_EQ(s[4].centre.z, 0.31f);
  EXPECT_FLOAT_EQ(s[1].radius, 0.76f);
  EXPECT_FLOAT_EQ(s[5].radius, 0.38f);
  EXPECT_FLOAT_EQ(s[7].centre.z, 1.26f);
}

// The strength rises in a straight line from 0 at rest to 250 at 72 km/h and stays there: 36 km/h
// gives half, 125, and 200 km/h still gives 250.
TEST_F(BikeTest, SmashStrengthRunsBetweenItsTwoPoints) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  struct Case {
    float kmh, strength;
  } cases[] = {{0.0f, 0.0f}, {36.0f, 125.0f}, {72.0f, 250.0f}, {200.0f, 250.0f}};
  for (const Case& c : cases) {
    // A speed of 1 is 50 metres a second, so dividing by 3.6 * 50 turns km/h into the bike's unit;
    // 36 km/h becomes 0.2.
    b->moveSpeed = CVector(c.kmh / (3.6f * 50.0f), 0.0f, 0.0f);
    EXPECT_NEAR(b->GetSmashStrength(), c.strength, 1e-3f) << c.kmh;
  }
}

TEST_F(BikeTest, RiderTakesSeatZeroAndStopsTheBike) {
  CBike* b = MakeBike();
  CPed* p = Ped();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(p, nullptr);
  b->moveSpeed = CVector(1, 0, 0);
  // Mounting sets the driver, rider and owner together and brings the bike to a halt.
  b->SetRider(p);
  EXPECT_EQ(b->GetDriver(), p);
  EXPECT_EQ(b->rider, p);
  EXPECT_EQ(b->owner, p);
  EXPECT_TRUE(b->IsDriven());
  EXPECT_FLOAT_EQ(b->moveSpeed.x, 0.0f);
  // RemoveDriver must clear the separate rider pointer too, or the bike would go on pointing at a
  // ped who has left.
  b->RemoveDriver();
  EXPECT_EQ(b->rider, nullptr);
}

// A new rider put on a bike someone sits on takes the seat from them: the one before is off
// the bike, not left holding it as its vehicle once the new rider has gone too.
TEST_F(BikeTest, ANewRiderTakesTheSeatFromTheOneBefore) {
  CBike* b = MakeBike();
  CPed* owner = Ped();
  CPed* thief = Ped();
  ASSERT_TRUE(b && owner && thief);
  b->SetRider(owner);
  b->SetRider(thief);
  EXPECT_EQ(b->GetDriver(), thief);
  EXPECT_EQ(b->rider, thief);
  // Emptying the seat for the new rider must not leave the bike with the status of an abandoned
  // one.
  EXPECT_EQ(b->GetStatus(), kStatusAISteered) << "the new rider's status, not the abandoned one";
  // The link is held on both sides, so the ped who was put off must have lost the vehicle and the
  // seat number as well.
  EXPECT_EQ(owner->vehicle, nullptr);
  EXPECT_EQ(owner->seatIndex, -1);
  EXPECT_EQ(thief->vehicle, b);
  b->SetRider(thief);
  EXPECT_EQ(b->GetDriver(), thief) << "the same rider again keeps the seat";
  b->RemoveDriver();
  EXPECT_EQ(b->rider, nullptr);
  EXPECT_EQ(thief->vehicle, nullptr);
}

// The stimulus is sent when the new rider is not the bike's owner. The owner stays recorded after
// dismounting, which is how getting back on can be told apart from taking the bike.
TEST_F(BikeTest, TakingAnotherPedsBikeIsHeardButGettingBackOnOnesOwnIsNot) {
  struct Heard : AIService {
    std::vector<std::pair<CEntity*, CEntity*>> taken;  // source, target
    void BroadcastStimulus(CEntity* source, int32_t type, CEntity* target) override {
      // Other stimuli sent while mounting are dropped, so the counts below are of this type alone.
      if (type == 20) taken.emplace_back(source, target);
    }
  } heard;
  ScopedService<AIService> guard{&heard};
  CBike* b = MakeBike();
  CPed* owner = Ped();
  CPed* thief = Ped();
  ASSERT_TRUE(b && owner && thief);
  b->SetRider(owner);
  ASSERT_EQ(heard.taken.size(), 1u) << "an unowned bike has no owner yet";
  EXPECT_EQ(heard.taken[0].second, nullptr);
  b->RemoveDriver();
  b->SetRider(owner);
  EXPECT_EQ(heard.taken.size(), 1u) << "back on one's own bike";
  b->RemoveDriver();
  b->SetRider(thief);
  ASSERT_EQ(heard.taken.size(), 2u);
  EXPECT_EQ(heard.taken[1].first, thief);
  // The target is the owner from before the taking, so it has to be read before SetRider records
  // the thief as the new owner.
  EXPECT_EQ(heard.taken[1].second, owner);
  b->RemoveDriver();
}

// Contact with the ground at the old place must not carry over. A ground memory left above 0 would
// count the wheel as grounded at the new place, though nothing is under it.
TEST_F(BikeTest, TeleportFreesTheWheels) {
  CBike* b = MakeBike();
  b->compression[0] = 0.3f;
  b->groundMemory[1] = 2.0f;
  b->turnSpeed = CVector(0, 0, 1);
  b->Teleport(5.0f, 6.0f, 7.0f);
  EXPECT_FLOAT_EQ(b->GetPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
  EXPECT_FLOAT_EQ(b->groundMemory[1], 0.0f);
  EXPECT_FLOAT_EQ(b->turnSpeed.z, 0.0f);
}

// Without a sprint the target is 0.7 of the top speed, 0.7 * 0.5 = 0.35, and a full sprint raises
// it to the whole 0.5.
TEST_F(BikeTest, TargetSpeedRisesWithSprint) {
  CBike* b = MakeBike();
  EXPECT_FLOAT_EQ(b->GetTargetSpeed(), 0.35f);
  b->sprintAmount = 1.0f;
  EXPECT_FLOAT_EQ(b->GetTargetSpeed(), 0.5f);
}

// The old value is kept before the wheel is set free, so stages that run before the new contacts
// are known can still see whether the wheels stood on the ground.
TEST_F(BikeTest, CompressionMovesToThePreviousStep) {
  CBike* b = MakeBike();
  b->compression[0] = 0.4f;
  b->ResetWheelCompression();
  EXPECT_FLOAT_EQ(b->previousCompression[0], 0.4f);
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
}

// At rest the bars ease back towards the middle, here from 0.5 to 0.48 in one step; once the bike
// moves they take the steer angle at once.
TEST_F(BikeTest, HandlebarsSettleAtRestAndFollowTheSteerWhenMoving) {
  CBike* b = MakeBike();
  b->handlebarAngle = 0.5f;
  b->UpdateHandlebarAngle(1.0f);
  EXPECT_FLOAT_EQ(b->handlebarAngle, 0.48f);
  b->moveSpeed = CVector(0.1f, 0, 0);
  // An angle of 0.2 is just what the steering can reach in one step, so no second call is needed.
  b->SetSteerAngle(0.2f);
  b->UpdateHandlebarAngle(1.0f);
  EXPECT_FLOAT_EQ(b->handlebarAngle, 0.2f);
}

// Each case gives the tyre a forward axis, a side axis, a contact speed and a contact offset, then
// asks for drive or braking against a grip. With a grip of 0.01 even small demands go past the
// limit, and the returned state tells in which way the tyre gave.
TEST_F(BikeTest, TyreGripStates) {
  CBike* b = MakeBike();
  const CVector F(0, 1, 0), S(1, 0, 0), O(0, 0.6f, -0.3f);
  struct Case {
    const char* what;
    CVector v;
    float drive, brake, grip;
    int32_t kind;
    int32_t state;
  } cases[] = {
      {"rolling straight grips", CVector(0, 0.001f, 0), 0, 0, 1.0f, 0, kGripGripping},
      {"braking past the grip locks", CVector(0, 0.2f, 0), 0, 5.0f, 0.01f, 0, kGripLocked},
      {"forced sliding", CVector(0.1f, 0.0f, 0), 0, 0, 1.0f, 2, kGripSliding},
      {"driving slow past the grip spins", CVector(0, 0.01f, 0), 1.0f, 0, 0.01f, 0, kGripWheelspin},
      {"sideways past the grip slides", CVector(1.0f, 0.3f, 0), 0, 0, 0.01f, 0, kGripSliding},
  };
  for (const Case& c : cases) {
    // One bike serves all the cases and the reduced mark does not clear itself, so it is cleared
    // here together with the speed the last call may have changed.
    b->tyreGripReduced = 0;
    b->moveSpeed = CVector();
    EXPECT_EQ(b->ApplyTyreForces(F, S, c.v, O, 2.0f, c.drive, c.brake, c.grip, 1.0f, 0, 0, c.kind,
                                 0, 1.0f, 0.0f),
              c.state)
        << c.what;
  }
  // A non-gripping incoming state marks the tyre for good.
  b->ApplyTyreForces(F, S, CVector(), O, 2.0f, 0, 0, 1.0f, 1.0f, 0, kGripSliding, 0, 0, 1, 0);
  // The second call passes no bad state, so the mark still being 1 shows that it stays from the
  // first call.
  b->ApplyTyreForces(F, S, CVector(), O, 2.0f, 0, 0, 1.0f, 1.0f, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(b->tyreGripReduced, 1);
}

// The bike moves purely sideways at 0.1, and one call takes off half of that, leaving 0.05.
TEST_F(BikeTest, SideSlipIsPushedBackOnAnUprightRiddenBike) {
  CBike* b = MakeBike();
  b->SetRider(Ped());
  b->moveSpeed = CVector(0.1f, 0, 0);
  b->ApplyTyreForces(CVector(0, 1, 0), CVector(1, 0, 0), b->moveSpeed, CVector(), 2.0f, 0, 0, 10.0f,
                     1.0f, 0, 0, 0, 0, 1.0f, 0.0f);
  EXPECT_NEAR(b->moveSpeed.x, 0.05f, 1e-6f);
}

// Rhythm needs both a short gap between the last two strokes and a recent last stroke. In the
// first case these are 300 and 200 ms, so the decay is 0.001 instead of 0.01; in the second the
// gap is 800 ms, and in the third the last stroke is 500 ms old.
TEST_F(BikeTest, SprintFadesSlowlyOnlyWhilePedallingInRhythm) {
  CBike* b = MakeBike();
  struct Case {
    uint32_t previous, last, now;
    float start, expected;
  } cases[] = {
      {9500, 9800, 10000, 1.1f, 1.1f - 0.001f},  // in rhythm: a tenth of the decay, up to 1.1
      {9000, 9800, 10000, 1.1f, 1.0f},           // a beat missed: full decay, capped at 1
      {9500, 9500, 10000, 0.5f, 0.49f},          // the last stroke too long ago
  };
  for (const Case& c : cases) {
    b->previousPedalTime = c.previous;
    b->lastPedalTime = c.last;
    b->sprintAmount = c.start;
    b->UpdateSprint(1.0f, c.now, true);
    EXPECT_NEAR(b->sprintAmount, c.expected, 1e-6f) << c.previous;
  }
  b->sprintAmount = 0.0f;
  // A stroke adds its strength to the sprint and stamps the time from the frame timer, which SetUp
  // put at 10000.
  b->Pedal(0.3f);
  EXPECT_FLOAT_EQ(b->sprintAmount, 0.3f);
  EXPECT_EQ(b->lastPedalTime, 10000u);
}

// The angle moves by at most 0.2 a step: from 0 towards 0.5 it gets to 0.2, and from there 0.3 is
// near enough to be reached exactly.
TEST_F(BikeTest, SteeringMovesAtItsRateAndTheLockIsFullAtRest) {
  CBike* b = MakeBike();
  b->SetSteerAngle(0.5f);
  EXPECT_FLOAT_EQ(b->steerAngle, 0.2f);
  b->SetSteerAngle(0.3f);
  EXPECT_FLOAT_EQ(b->steerAngle, 0.3f);
  // The bike faces +y, so this is rolling backwards, and the lock is still the full steeringLock
  // of 30 degrees.
  b->moveSpeed = CVector(0, -0.1f, 0);
  EXPECT_FLOAT_EQ(b->GetSteerLock(), 30.0f);
}

// Nothing else acts on the bike in this call, so the upward speed gained is the push of both
// springs alone. To hold the bike it has to match what gravity takes away in a step.
TEST_F(BikeTest, TheSpringsHoldTheBikeAtItsRestCompression) {
  CBike* b = MakeBike();
  for (CColContact& c : b->wheelContact) c.normal = CVector(0, 0, 1);
  b->compression[0] = b->compression[1] = 0.5f;  // 1 - 1 / (2 x level 1)
  CVector offsets[2];
  b->ApplySuspensionForces(offsets);
  EXPECT_NEAR(b->moveSpeed.z, 0.008f, 1e-6f);
}

// A touching wheel sets its memory to 2. In the air the memory runs down by the step, 2 - 0.5 =
// 1.5, and while some is left the wheel still counts as grounded, so a small bump does not take
// away grip.
TEST_F(BikeTest, GroundMemoryBridgesShortHops) {
  CBike* b = MakeBike();
  b->wheelContact[0].normal = CVector(0, 0, 1);
  b->compression[0] = 0.1f;
  CVector offsets[2];
  b->ProcessSuspension(0.5f, offsets);
  EXPECT_FLOAT_EQ(b->groundMemory[0], 2.0f);
  EXPECT_EQ(b->groundedWheels, 1);
  EXPECT_EQ(b->rearGrounded, 0);
  // This sets the wheel free, so the second ProcessSuspension sees it in the air.
  b->ResetWheelCompression();
  b->ProcessSuspension(0.5f, offsets);
  EXPECT_FLOAT_EQ(b->groundMemory[0], 1.5f);
  EXPECT_EQ(b->groundedWheels, 1);
}

// A touching wheel's ground gives its track: soft ground and sand by day, snow on most ground
// outdoors in winter; a wheel in the air keeps only the season's kind.
TEST_F(BikeTest, TheWheelsTrackKindFollowsItsGroundAndTheSeason) {
  struct Seasons : GameplayService {
    int32_t season = 0;
    int32_t Season() override { return season; }
  } season;
  struct Area : WorldService {
    bool outside = true;
    bool CurrentAreaIsExterior() override { return outside; }
  } area;
  ScopedService<GameplayService> seasonGuard(&season);
  ScopedService<WorldService> areaGuard(&area);
  // Kind 3 is the snow track. It replaces the ground's own kind outdoors in winter, even for a
  // wheel in the air, while the loose mark needs a touching wheel. Indoors the winter has no
  // effect: surface 27 gives kind 2 as by day in season 0.
  struct Case {
    int32_t season;
    bool outside;
    uint8_t surface;
    float frontCompression;  // the rear wheel hangs free
    uint8_t kind, loose;
  } cases[] = {{0, true, 3, 0.5f, 1, 0},  {0, true, 5, 0.5f, 1, 0},   {0, true, 27, 0.5f, 2, 1},
               {0, true, 54, 0.5f, 2, 1}, {0, true, 8, 0.5f, 0, 0},   {0, true, 27, 1.0f, 0, 0},
               {2, true, 0, 0.5f, 3, 1},  {2, true, 61, 0.5f, 3, 1},  {2, true, 8, 0.5f, 3, 0},
               {2, true, 3, 1.0f, 3, 0},  {2, false, 27, 0.5f, 2, 1}, {2, false, 0, 0.5f, 0, 0}};
  CBike* b = MakeBike();
  for (const Case& k : cases) {
    season.season = k.season;
    area.outside = k.outside;
    b->wheelLooseSurface[0] = 1;  // a stale byte from the step before
    for (CColContact& c : b->wheelContact) {
      c.normal = CVector(0, 0, 1);
      c.surfaceB = k.surface;
    }
    b->compression[0] = k.frontCompression;
    // The rear wheel hangs free in every case, so its kind depends on the season and the area
    // alone and it is never loose.
    b->compression[1] = 1.0f;
    CVector offsets[2];
    b->ProcessSuspension(0.5f, offsets);
    EXPECT_EQ(b->wheelTrackKind[0], k.kind) << k.season << " " << int(k.surface);
    EXPECT_EQ(b->wheelLooseSurface[0], k.loose) << k.season << " " << int(k.surface);
    EXPECT_EQ(b->wheelTrackKind[1], k.season == 2 && k.outside ? 3 : 0) << "the free rear wheel";
    EXPECT_EQ(b->wheelLooseSurface[1], 0);
  }
}

// A new bike has both wheels free. The front spin drops from 0.2 to 0.19 before it is added to the
// angle, while the rear keeps its 0.2.
TEST_F(BikeTest, WheelsInTheAirKeepSpinningTheFrontSlowing) {
  CBike* b = MakeBike();
  b->wheelSpin[0] = b->wheelSpin[1] = 0.2f;
  b->ProcessWheels(1.0f);
  EXPECT_FLOAT_EQ(b->wheelSpin[0], 0.19f);
  EXPECT_FLOAT_EQ(b->wheelAngle[0], 0.19f);
  EXPECT_FLOAT_EQ(b->wheelAngle[1], 0.2f);
}

// At a creep of about 0.004 with both wheels on the ground and no pedal pressed, the speed is set
// to 0 outright. The exact comparison with 0 is meant, since a speed that was just slowed would
// not be equal to it.
TEST_F(BikeTest, ACoastingBikeOnItsWheelsStopsDead) {
  struct Case {
    float brake;
    bool stops;
  } cases[] = {{0.0f, true}, {1.0f, false}};
  for (const Case& c : cases) {
    CBike* b = MakeBike();
    for (CColContact& k : b->wheelContact) k.normal = CVector(0, 0, 1);
    b->compression[0] = b->compression[1] = 0.857f;  // half-way along the spring
    b->moveSpeed = CVector(0.001f, 0.004f, 0);
    // With the brake on, the normal tyre forces do the slowing, so some speed is left after the
    // step.
    b->brakePedal = c.brake;
    b->ProcessWheels(1.0f);
    EXPECT_EQ(b->moveSpeed.x == 0.0f && b->moveSpeed.y == 0.0f, c.stops) << c.brake;
  }
}

// The bike has 5 active collision spheres when empty and 8 with a rider. ProcessControl sets the
// count afresh, so it follows a mount or dismount at the next step.
TEST_F(BikeTest, ARiderRaisesTheSphereCountForTheStepAndThePedalsLastOneStep) {
  CBike* b = MakeBike();
  b->ProcessControl();
  EXPECT_EQ(b->activeSpheres, 5);
  b->SetRider(Ped());
  b->gasPedal = 1.0f;
  b->ProcessControl();
  EXPECT_EQ(b->activeSpheres, 8);
  // The pedal is cleared at the end of the step, so whoever controls the bike must set it again
  // before each step.
  EXPECT_FLOAT_EQ(b->gasPedal, 0.0f);
  b->RemoveDriver();
  b->ProcessControl();
  EXPECT_EQ(b->activeSpheres, 5);
}

// The impulse is scaled to the values named in the cases, 25 * 8 = 200, then weighed by direction.
// The last case shows the weighing: 60 head-on counts as 36 and does not throw the rider.
TEST_F(BikeTest, TheCrashTestWeighsTheImpactByItsDirection) {
  struct Case {
    const char* what;
    float impulse;  // x = impulse x 8 on a 100-mass AI bike
    CVector normal;
    bool thrown;
  } cases[] = {
      {"head-on 200", 25.0f, CVector(0, 1, 0), true},
      {"sideways 200", 25.0f, CVector(1, 0, 0), true},
      {"head-on 10", 1.25f, CVector(0, 1, 0), false},
      {"head-on 60, 36 weighed", 7.5f, CVector(0, 1, 0), false},
  };
  for (const Case& c : cases) {
    CBike* b = MakeBike();
    CPed* p = Ped();
    b->SetRider(p);
    b->flags1 |= kVehFlags1CanBeDamaged;
    b->lastImpactImpulse = c.impulse;
    b->lastImpactDirection = c.normal;
    // The crash test acts on the ped in the seat, so the case would prove nothing if the ped were
    // not linked to this bike.
    ASSERT_TRUE(p->IsInThisVehicle(b)) << c.what;
    // The record is cleared right before the call, so a hit found afterwards came from this crash
    // test.
    p->hitRecorded = 0;
    b->ProcessCrashTest();
    EXPECT_EQ(p->hitRecorded != 0, c.thrown) << c.what;
  }
}

TEST_F(BikeTest, TheControlStepRunsTheCrashTestOnTheLastImpact) {
  CBike* b = MakeBike();
  CPed* p = Ped();
  b->SetRider(p);
  b->flags1 |= kVehFlags1CanBeDamaged;
  b->lastImpactImpulse = 25.0f;
  b->lastImpactDirection = CVector(0, 1, 0);
  p->hitRecorded = 0;
  b->ProcessControl();
  EXPECT_NE(p->hitRecorded, 0);
  // The impulse is set back to 0 after the test; otherwise the same impact would throw the next
  // rider as well.
  EXPECT_FLOAT_EQ(b->lastImpactImpulse, 0.0f);  // spent by the step
}

// What happens to a rider depends on who created the ped: an ambient one is deleted with the bike,
// one created with 2 is just put off. In the other direction the bike stays whoever the rider was.
TEST_F(BikeTest, ADeletedBikeTakesItsAmbientRiderAlongAndADeletedRiderLeavesTheBike) {
  CBike* b = MakeBike();
  CPed* ambient = Ped(kPedCreatedAmbient);
  b->SetRider(ambient);
  // The pools' used counts show whether an object was deleted without touching a pointer that may
  // no longer be valid.
  CPool* peds = CPools::GetPedPool();
  CPool* vehicles = CPools::GetVehiclePool();
  const int32_t pedCount = peds->GetNoOfUsedSpaces();
  vehicles_.pop_back();
  delete b;
  EXPECT_EQ(peds->GetNoOfUsedSpaces(), pedCount - 1);
  // The ambient ped was deleted together with the bike, so the fixture must forget its pointer or
  // it would delete the ped again.
  peds_.clear();
  struct Case {
    uint8_t createdBy;
  } cases[] = {{2}, {kPedCreatedAmbient}};
  for (const Case& k : cases) {
    CBike* c = MakeBike();
    CPed* p = Ped(k.createdBy);
    c->SetRider(p);
    const int32_t vehicleCount = vehicles->GetNoOfUsedSpaces();
    // Ped added this ped last, so pop_back takes off the right one before it is deleted by hand.
    peds_.pop_back();
    delete p;  // the bike stays, its seat empty
    EXPECT_EQ(vehicles->GetNoOfUsedSpaces(), vehicleCount) << int(k.createdBy);
    EXPECT_EQ(c->GetDriver(), nullptr) << int(k.createdBy);
  }
  CBike* d = MakeBike();
  CPed* mission = Ped(2);
  d->SetRider(mission);
  const int32_t before = peds->GetNoOfUsedSpaces();
  vehicles_.pop_back();
  delete d;  // a mission rider stays
  EXPECT_EQ(peds->GetNoOfUsedSpaces(), before);
  // The surviving ped must not go on pointing at the deleted bike.
  EXPECT_FALSE(mission->IsInVehicle());
}

// A bike that touches something has to lie still for more than ten steps in a row before it turns
// static: ten are too few and the eleventh does it. One that touches nothing sleeps at its first
// still step, and one on another entity stays awake because that entity may move.
TEST_F(BikeTest, AStillAbandonedBikeFallsAsleepUnlessItStandsOnAnEntity) {
  struct Case {
    const char* what;
    bool touched;
    bool onEntity;
    int32_t steps;
    bool asleep;
  } cases[] = {
      {"still, touching nothing: at once", false, false, 1, true},
      {"still but touching: not yet", true, false, 10, false},
      {"still but touching: after eleven steps", true, false, 11, true},
      {"standing on another entity", true, true, 30, false},
  };
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    b->SetStatus(kStatusAbandoned);
    b->SetIsStatic(false);
    // Half compression on both wheels makes the bike stand on its wheels as far as the previous
    // step is concerned.
    b->previousCompression[0] = b->previousCompression[1] = 0.5f;
    TestVehicle* under = Make(kVehicleKindCar);
    // The reference is set through the safe call, so that it is cleared if the other entity is
    // deleted before the bike.
    if (k.onEntity) SetEntitySafeReference(&b->groundEntity[1], under);
    for (int32_t i = 0; i < k.steps; ++i) {
      // The touched flag is set before each step, as the collision pass would do, so the bike
      // counts as touching throughout and not just in the first step.
      if (k.touched) b->flags2 |= kVehFlags2Touched;
      b->ProcessSleep();
      b->ProcessGroundEntities();
    }
    EXPECT_EQ(b->GetFlag(kEfStatic), k.asleep) << k.what;
    if (k.onEntity) {
      // Standing on an entity keeps the counter at 0, so even 30 steps bring the bike no nearer to
      // sleep.
      EXPECT_EQ(b->restCounter, 0) << k.what;
      EXPECT_NE(b->flags2 & kVehFlags2OnEntity, 0) << k.what;
    }
  }
}

TEST_F(BikeTest, TheStabiliserDampsTheRollAndTiltingTakesTheBikeOffItsStand) {
  CBike* b = MakeBike();
  b->bikeFlags |= kBikeControlled;
  // Ground memory above 0 makes both wheels count as grounded without running the suspension.
  b->groundMemory[0] = b->groundMemory[1] = 1.0f;
  const CVector roll = 0.05f * b->GetMatrix().forward;
  b->turnSpeed = roll;
  b->ProcessStabiliser();
  // The dot product with the forward axis picks the roll out of the turn speed. It must end
  // between 0 and 0.05, as a damping that overshoots would rock the bike.
  const float after = DotProduct(b->turnSpeed, b->GetMatrix().forward);
  EXPECT_LT(std::fabs(after), 0.05f);
  EXPECT_GT(after, 0.0f);  // damped, not reversed
  struct Case {
    const char* what;
    float pitch, roll;
    bool onStand;
  } cases[] = {
      {"level", 0.0f, 0.0f, true},
      {"leaning past its stand", 0.0f, 0.4f, false},
      {"nose down a slope", 0.6f, 0.0f, false},
  };
  for (const Case& k : cases) {
    CBike* c = MakeBike();
    // The order is pitch, roll, heading, in radians: a roll of 0.4 is about 23 degrees and a pitch
    // of 0.6 about 34.
    c->SetOrientation(k.pitch, k.roll, 0.0f);
    c->bikeFlags |= kBikeOnStand;
    c->ProcessStabiliser();
    EXPECT_EQ((c->bikeFlags & kBikeOnStand) != 0, k.onStand) << k.what;
  }
}

// Righting must act about the bike's length alone. A part of the turn speed along the up axis
// would change the heading each time a leaning bike stands up.
TEST_F(BikeTest, TheStabiliserRightsALeaningBikeWithoutTurningIt) {
  struct Case {
    const char* what;
    float roll, heading;
  } cases[] = {{"leaning one way, facing north", 0.4f, 0.0f},
               {"leaning the other way, facing north", -0.4f, 0.0f},
               {"leaning, facing east", 0.3f, -1.5707964f},
               {"leaning, facing south-west", -0.5f, 2.3f}};
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    b->SetOrientation(0.0f, k.roll, k.heading);
    b->bikeFlags |= kBikeControlled;
    // With the centre of mass off the middle, a sideways push at the origin has a lever arm along
    // the bike and would turn it, so the test would notice a force that is applied at the wrong
    // point.
    b->centreOfMass = CVector(0.0f, 0.1f, -0.2f);
    b->turnSpeed = CVector();
    b->ProcessStabiliser();
    const CMatrix& m = b->GetMatrix();
    EXPECT_NEAR(DotProduct(b->turnSpeed, m.up), 0.0f, 1e-6f) << k.what;
    // The up axis turns towards the vertical.
    EXPECT_GT(CrossProduct(b->turnSpeed, m.up).z, 0.0f) << k.what;
  }
}

TEST_F(BikeTest, TheLeanTorqueRollsTheBikeWithoutTurningIt) {
  // The headings are north, east and one in between, so a torque worked out in world axes instead
  // of the bike's own would fail for some of them.
  const float headings[] = {0.0f, -1.5707964f, 2.3f};
  for (float h : headings) {
    CBike* b = MakeBike();
    b->SetHeading(h);
    b->bikeFlags |= kBikeControlled;
    b->centreOfMass = CVector(0.0f, 0.1f, -0.2f);
    b->leanAngle = 0.3f;
    b->turnSpeed = CVector();
    b->ApplyLeanTorque();
    const CMatrix& m = b->GetMatrix();
    EXPECT_NEAR(DotProduct(b->turnSpeed, m.up), 0.0f, 1e-6f) << h;
    // The direction of the roll is left open here; the check is that there is one, and that no
    // turn comes with it.
    EXPECT_GT(std::fabs(DotProduct(b->turnSpeed, m.forward)), 0.0f) << h;
  }
}

TEST_F(BikeTest, AnAIRiderSlidesUntilItsRequestDrops) {
  CBike* b = MakeBike();
  // Nobody on it: no slide.
  b->slideAmount = 0.5f;
  // The request is dropped along with the amount, so a rider who mounts later does not start out
  // in a slide.
  b->slideRequest = 1;
  b->ProcessSlide();
  EXPECT_FLOAT_EQ(b->slideAmount, 0.0f);
  EXPECT_EQ(b->slideRequest, 0);
  CPed* p = Ped();
  b->SetRider(p);
  p->seated = 1;
  // The slide needs wheels that stood on the ground in the previous step, so both are given half
  // compression.
  b->previousCompression[0] = b->previousCompression[1] = 0.5f;
  b->slideRequest = 1;
  b->ProcessSlide();  // starts at once for a rider that is not the player
  EXPECT_FLOAT_EQ(b->slideAmount, 1.0f);
  EXPECT_EQ(b->lastSlideTime, CFrameTimer::m_gameTimeMs);
  // Speed squared is 0.1 * 0.1 + 0.2 * 0.2 = 0.05, which makes k = 1.2 - 0.05 / 0.15 = 0.867, and
  // one step takes the amount from 1 to about 0.978.
  b->moveSpeed = CVector(0.1f, 0.2f, 0.0f);  // sliding sideways
  b->steerAngle = 0.2f;
  b->wheelContact[1].point = b->GetPosition() + CVector(0.0f, -0.6f, 0.0f);
  const CVector before = b->moveSpeed;
  b->ProcessSlide();
  // At speed^2 0.05, k = 0.867: the amount falls by 0.025 k.
  EXPECT_NEAR(b->slideAmount, 1.0f - 0.025f * (1.2f - 0.05f / 0.15f), 1e-5f);
  EXPECT_NE(b->moveSpeed.x, before.x);
  EXPECT_NE(b->turnSpeed.z, 0.0f);
  // Dropping the request ends the slide at once instead of letting the amount run out.
  b->slideRequest = 0;
  b->ProcessSlide();
  EXPECT_FLOAT_EQ(b->slideAmount, 0.0f);
}

TEST_F(BikeTest, ASlideTurnsTheBikeTheWayItSteers) {
  // Facing +y, sliding forward and out to the right: a positive steer is to the left, a
  // positive turn about z turns the bike left.
  struct Case {
    const char* what;
    float steer, heading;
  } cases[] = {{"left, facing north", 0.3f, 0.0f},
               {"right, facing north", -0.3f, 0.0f},
               {"right, facing east", -0.5f, -1.5707964f},
               {"left, facing west", 0.5f, 1.5707964f}};
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    CPed* p = Ped();
    b->SetRider(p);
    p->seated = 1;
    b->SetHeading(k.heading);
    b->previousCompression[0] = b->previousCompression[1] = 0.5f;
    b->slideRequest = 1;
    // This first call just starts the slide; the turning is checked on the second one.
    b->ProcessSlide();
    ASSERT_FLOAT_EQ(b->slideAmount, 1.0f) << k.what;
    const CMatrix& m = b->GetMatrix();
    // The speed is built from the bike's own axes, so each heading gets the same slide: 0.2 ahead
    // and 0.1 to the right.
    b->moveSpeed = 0.2f * m.forward + 0.1f * m.right;
    b->steerAngle = k.steer;
    b->wheelContact[1].point = b->GetPosition() - 0.6f * m.forward - 0.3f * m.up;
    // Any turn left by the starting call is removed, so the sign checked below belongs to one
    // sliding step.
    b->turnSpeed = CVector();
    b->ProcessSlide();
    // The product is positive just when turn and steer have the same sign, so one check covers
    // left and right.
    EXPECT_GT(b->turnSpeed.z * k.steer, 0.0f) << k.what;
  }
}

TEST_F(BikeTest, ThePlayerControlsYawInTheAirButNotOnBothWheels) {
  CBike* b = MakeBike();
  auto* player = new CPlayerPed();
  ASSERT_NE(player, nullptr);
  // The list takes over the player ped, as it does the peds made by Ped.
  peds_.push_back(player);
  player->facts.Faction = kPedTypePlayer1;
  // The player lookups go through this global, so the ped must be entered here as well as given
  // the player's faction.
  PedServices().spawnedPlayer = player;
  VehicleProvider().PutOnBike(player, b);
  ASSERT_EQ(b->GetStatus(), kStatusPlayer);
  BikeHandlingRecord* bike = gHandlingManager.GetBikeRecord(kFirstBikeHandlingId);
  ASSERT_NE(bike, nullptr);
  bike->values[21 - 2] = 1.0f;  // ground yaw control
  b->handling->id = kFirstBikeHandlingId;
  struct Case {
    const char* what;
    uint8_t grounded;
    bool turns;
  } cases[] = {{"in the air", 0, true}, {"on both wheels", 2, false}};
  for (const Case& k : cases) {
    b->turnSpeed = CVector();
    // The count is set by hand in place of a suspension step, so the balance code sees 0 or 2
    // grounded wheels with everything else equal.
    b->groundedWheels = k.grounded;
    b->steerInput = 1.0f;
    b->pitchInput = 0.0f;
    b->pitchControl = 1;
    b->ProcessPlayerBalance();
    EXPECT_EQ(b->turnSpeed.MagnitudeSqr() > 0.0f, k.turns) << k.what;
    // Pitch control set in the air lasts while the bike flies and is cleared on both wheels, so a
    // landing ends it.
    EXPECT_EQ(b->pitchControl, k.turns ? 1 : 0) << k.what;
  }
  b->RemoveDriver();
  // Both sides of the link are undone, the bike's seat and the player's vehicle.
  player->SetVehicle(nullptr);
}

// The player's trails show while both wheels hang free, and go when a wheel
// touches or the bike passes out of the player's hands.
TEST_F(BikeTest, ThePlayersTrailsFollowTheWheelsAndGoWithThePlayer) {
  CBike* b = MakeBike();
  auto* player = new CPlayerPed();
  peds_.push_back(player);
  player->facts.Faction = kPedTypePlayer1;
  PedServices().spawnedPlayer = player;
  VehicleProvider().PutOnBike(player, b);
  ASSERT_EQ(b->GetStatus(), kStatusPlayer);
  struct Case {
    const char* what;
    float front, rear;
    uint8_t on;
  } cases[] = {{"both free", 1.0f, 1.0f, 1},
               {"front touching", 0.6f, 1.0f, 0},
               {"rear touching", 1.0f, 0.9f, 0},
               {"both free again", 1.0f, 1.0f, 1}};
  for (const Case& k : cases) {
    b->compression[0] = k.front;
    b->compression[1] = k.rear;
    // The grounded count stays 0 in every case while the trails go on and off, so they follow the
    // compressions: 0.9 on one wheel is enough to end them.
    b->groundedWheels = 0;
    b->ProcessPlayerBalance();
    EXPECT_EQ(b->trailsOn, k.on) << k.what;
  }
  b->RemoveDriver();
  player->SetVehicle(nullptr);
  b->SetStatus(kStatusAbandoned);
  // ProcessPlayerBalance is not called here, so the status step has to switch the trails off and
  // give back their keys, -1 meaning none.
  b->ProcessStatus();
  EXPECT_EQ(b->trailsOn, 0) << "abandoned";
  EXPECT_EQ(b->trailKeys[0], -1);
}

// Gas and brake come from the asked speed and the bike's forward speed. Over the rider's limit the
// bike never gets gas: it brakes fully without a demand and coasts with one. With no demand under
// the limit, a still bike is held by a light 0.1 brake and a moving one is braked fully.
TEST_F(BikeTest, AnAIRidersPedalsFollowItsSpeedDemand) {
  struct Case {
    const char* what;
    float forwardSpeed, request, steer, speed;
    float gas, brake;
  } cases[] = {
      // Top speed 0.5: a request of 0.5 caps the bike at 0.25.
      {"past the rider's limit, no demand", 0.4f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f},
      {"past the limit, demanding", 0.4f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
      {"pedalling", 0.1f, 1.0f, 0.4f, 0.5f, 0.7f, 0.0f},
      {"no demand at rest", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.1f},
      {"no demand moving", 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
      {"backing slowly", 0.0f, 1.0f, 0.0f, -0.5f, -0.5f, 0.0f},
  };
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    CPed* p = Ped();
    b->SetRider(p);
    p->Requests()->IntentionSpeed = k.request;
    // The forward axis turns the case's number into a world speed, so the case values are speeds
    // along the bike.
    b->moveSpeed = k.forwardSpeed * b->GetMatrix().forward;
    b->gasPedal = b->brakePedal = 0.0f;
    b->ApplyAIControls(k.steer, k.speed, 0.0f);
    EXPECT_FLOAT_EQ(b->gasPedal, k.gas) << k.what;
    EXPECT_FLOAT_EQ(b->brakePedal, k.brake) << k.what;
  }
}

// The wish is a world direction and the answer is in the bike's frame, x to its right and y ahead.
// Facing -x, the world's -x becomes (0, 1) and the world's +y becomes (1, 0).
TEST_F(BikeTest, AnAIRiderSteersTowardsWhereItWantsToGo) {
  CBike* b = MakeBike();
  EXPECT_EQ(b->GetDriverIntentDirection().MagnitudeSqr(), 0.0f);  // nobody on it
  CPed* p = Ped();
  b->SetRider(p);
  b->SetHeading(1.5707964f);  // facing -x
  float* d = p->Requests()->IntentionDirection;
  d[0] = -1.0f;  // straight ahead of the bike
  d[1] = 0.0f;
  const CVector ahead = b->GetDriverIntentDirection();
  EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ahead.y, 1.0f, 1e-5f);
  // To the bike's right: the bars turn right (negative) up to the lock.
  d[0] = 0.0f;
  d[1] = 1.0f;
  const CVector right = b->GetDriverIntentDirection();
  EXPECT_NEAR(right.x, 1.0f, 1e-5f);
  p->Requests()->IntentionSpeed = 1.0f;
  d[0] = -0.5f;  // to the right and a little ahead
  // The steer moves by at most 0.2 a step, so the lock of 30 degrees, 0.524 radians, takes three
  // steps and ten are plenty.
  for (int i = 0; i < 10; ++i) b->SteerTowardsTarget();
  EXPECT_NEAR(b->steerAngle, -30.0f * 3.14159265f / 180.0f, 1e-4f);
  // No movement request: the bars return and the pedals rest.
  d[0] = d[1] = 0.0f;
  for (int i = 0; i < 10; ++i) b->SteerTowardsTarget();
  EXPECT_FLOAT_EQ(b->steerAngle, 0.0f);
  EXPECT_FLOAT_EQ(b->gasPedal, 0.0f);
}

// An upright bike passes the check without harm. At a roll of 1.6, about 92 degrees, the rider is
// thrown even though the bike stands still.
TEST_F(BikeTest, TippingPastTheSpeedsAngleThrowsTheRider) {
  CBike* b = MakeBike();
  CPed* p = Ped();
  b->SetRider(p);
  CColContact c;
  b->CheckTippedOver(c);
  EXPECT_EQ(p->hitRecorded, 0);
  b->SetOrientation(0.0f, 1.6f, 0.0f);  // on its side
  b->CheckTippedOver(c);
  EXPECT_NE(p->hitRecorded, 0);
}

// The normal points back at the bike, so the closing speed is the whole speed along y. Between
// 0.15 and 0.25 lies the limit above which a hit throws the rider.
TEST_F(BikeTest, AWallHitAboveTheShoveSpeedThrowsTheRider) {
  struct Case {
    float closing;
    bool thrown;
  } cases[] = {{0.25f, true}, {0.15f, false}};
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    CPed* p = Ped();
    b->SetRider(p);
    TestVehicle* wall = Make(kVehicleKindCar);
    ASSERT_NE(wall, nullptr);
    CColContact c;
    c.SetEntity(wall);
    c.normal = CVector(0, -1, 0);
    // Cleared after mounting, so a mark set by SetRider could not be taken for a throw.
    p->hitRecorded = 0;
    b->ProcessImpactReaction(CVector(0, k.closing, 0), c, true);
    EXPECT_EQ(p->hitRecorded != 0, k.thrown) << k.closing;
  }
}

// The limit for hurting a walker depends on who rides: at 0.1 the player's bike already shoves,
// while another rider's bike needs more speed and does it at 0.25.
TEST_F(BikeTest, ABikeMeetingAPedShovesOrRunsItOver) {
  struct Case {
    const char* what;
    float closing;
    bool playerRides;
    bool hit;
  } cases[] = {
      {"the player's bike at 0.1 shoves", 0.1f, true, true},
      {"an AI rider's bike at 0.1 leaves it", 0.1f, false, false},
      {"any bike at 0.25 runs it over", 0.25f, false, true},
  };
  for (const Case& k : cases) {
    CBike* b = MakeBike();
    CPed* rider = Ped();
    b->SetRider(rider);
    // The status alone makes this the player's bike; the ped on it is an ordinary one.
    if (k.playerRides) b->SetStatus(kStatusPlayer);
    CPed* walker = Ped();
    b->moveSpeed = CVector(0, k.closing, 0);
    CColContact c;
    c.SetEntity(walker);
    c.normal = CVector(0, -1, 0);
    walker->hitRecorded = 0;
    b->ProcessImpactReaction(b->moveSpeed, c, true);
    EXPECT_EQ(walker->hitRecorded != 0, k.hit) << k.what;
  }
}

// Counts the strike sound by its name and ignores other sounds.
struct StrikeHeard : AudioService {
  int knocks = 0;
  void PlaySoundAt(const char* name, const CVector&) override {
    if (std::string(name) == "Bike_Hit") ++knocks;
  }
};

// The time of the last sound is shared by all bikes. After the one at 10000, the strikes at 10500
// and 10999 are silent even from the other bike, and 11000, a full 1000 ms later, is heard again.
TEST_F(BikeTest, StruckPedsAreHeardOnceASecondForAllBikes) {
  StrikeHeard heard;
  ScopedService<AudioService> guard{&heard};
  // A sound time left by an earlier test could silence the first strike, since the clock starts at
  // 10000 for each test.
  CBike::ResetStatics();
  CBike* first = MakeBike();
  CBike* second = MakeBike();
  CPed* walker = Ped();
  for (CBike* b : {first, second}) b->moveSpeed = CVector(0, 0.25f, 0);
  CColContact c;
  c.SetEntity(walker);
  c.normal = CVector(0, -1, 0);
  struct Step {
    uint32_t at;
    CBike* bike;
    int knocks;
  } steps[] = {{10000, first, 1}, {10500, second, 1}, {10999, first, 1}, {11000, second, 2}};
  for (const Step& k : steps) {
    CFrameTimer::m_gameTimeMs = k.at;
    walker->hitRecorded = 0;
    k.bike->ProcessImpactReaction(k.bike->moveSpeed, c, true);
    // Just the sound is held back; the walker is struck at each of the four times.
    EXPECT_NE(walker->hitRecorded, 0) << k.at;
    EXPECT_EQ(heard.knocks, k.knocks) << k.at;
  }
  // The last sound was at 11000, later than the clock of the next test, so the shared time is
  // cleared again.
  CBike::ResetStatics();
}

TEST_F(BikeTest, ThePlayerOnABikeIsFoundWhereTheBikeIs) {
  CBike* b = MakeBike();
  auto* player = new CPlayerPed();
  ASSERT_NE(player, nullptr);
  peds_.push_back(player);
  player->facts.Faction = kPedTypePlayer1;
  PedServices().spawnedPlayer = player;
  // Ped and bike start at different places, so the 10 read below can come from the bike alone.
  player->SetPosition(CVector(1, 2, 3));
  b->SetPosition(CVector(10, 20, 0.5f));
  EXPECT_EQ(FindPlayerVehicle(), nullptr);
  VehicleProvider().PutOnBike(player, b);
  EXPECT_EQ(FindPlayerVehicle(), b);
  EXPECT_EQ(b->GetDriver(), player);
  EXPECT_EQ(b->GetStatus(), kStatusPlayer);
  b->moveSpeed = CVector(0.1f, 0, 0);
  EXPECT_FLOAT_EQ(FindPlayerSpeed().x, 0.1f);
  float at[3];
  FindPlayerCoors(at);
  EXPECT_FLOAT_EQ(at[0], 10.0f);
  // What the player slot and the scripts read of the ridden bike.
  VehicleProvider provider;
  b->compression[0] = 0.4f;
  b->distanceMoved = 0.25f;
  PlayerVehicleState state;
  ASSERT_TRUE(provider.PlayerVehicle(&state));
  EXPECT_EQ(state.vehicleClass, kVehicleKindBike);
  EXPECT_FLOAT_EQ(state.wheelContact[0], 0.4f);
  EXPECT_FLOAT_EQ(state.wheelContact[1], 1.0f);  // in the air
  EXPECT_FLOAT_EQ(state.frameDistance, 0.25f);
  EXPECT_FLOAT_EQ(state.speed, 0.1f);
  EXPECT_FLOAT_EQ(state.upZ, 1.0f);
  EXPECT_TRUE(provider.IsPlayerVehicle(CPools::GetVehicleHandle(b)));
  // A second bike shows that the handle is compared with the ridden one, and that being a bike is
  // not enough.
  CBike* other = MakeBike();
  EXPECT_FALSE(provider.IsPlayerVehicle(CPools::GetVehicleHandle(other)));
  // Off the bike the player is found on foot again.
  b->RemoveDriver();
  player->SetVehicle(nullptr);
  FindPlayerCoors(at);
  EXPECT_FLOAT_EQ(at[0], 10.0f);  // it got on where the bike stood
  EXPECT_EQ(FindPlayerVehicle(), nullptr);
  EXPECT_FLOAT_EQ(FindPlayerSpeed().x, 0.0f);
  // On foot there is no vehicle state to give, so the provider answers false.
  EXPECT_FALSE(VehicleProvider().PlayerVehicle(&state));
}

TEST_F(BikeTest, TheConditionsReadTheBikesOwnFields) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  // The flags are assigned whole, not added, so the facts can be compared for equality.
  b->bikeFlags = kBikeControlled | kBikePadlocked;
  b->compression[0] = 0.4f;
  b->lastPedalTime = 9500;
  b->sprintAmount = 0.6f;
  b->slideAmount = 0.5f;
  b->lastSlideTime = 9000;
  ConditionVehicleFacts f;
  ASSERT_TRUE(VehicleProvider().VehicleFacts(b, &f));
  EXPECT_EQ(f.vehicleClass, 1);
  EXPECT_EQ(f.bikeFlags, kBikeControlled | kBikePadlocked);
  // The general flags carry the same bits as the bike flags for a bike.
  EXPECT_EQ(f.flags, static_cast<uint32_t>(kBikeControlled | kBikePadlocked));
  EXPECT_FLOAT_EQ(f.wheelContact[0], 0.4f);
  // The untouched rear wheel still reads 1, hanging free, which shows that each wheel is read for
  // itself.
  EXPECT_FLOAT_EQ(f.wheelContact[1], 1.0f);
  EXPECT_EQ(f.lastPedalMs, 9500u);
  EXPECT_FLOAT_EQ(f.sprintAmount, 0.6f);
  EXPECT_FLOAT_EQ(f.powerSlide, 0.5f);
  EXPECT_EQ(f.lastPowerSlideMs, 9000u);
  EXPECT_FLOAT_EQ(f.maxSteerDegrees, 30.0f);
  EXPECT_EQ(f.status, kStatusAISteered);
}

// RiddenControls hands out pointers into the bike, so what a riding track writes is in the bike at
// once. They are valid just as long as the bike is.
TEST_F(BikeTest, TheRidingTracksWorkTheBikesOwnControls) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  VehicleProvider p;
  RiddenVehicleControls v;
  ASSERT_TRUE(p.RiddenControls(b, v));
  EXPECT_EQ(v.body, b);
  EXPECT_EQ(v.vehicleClass, kVehicleClassBike);
  EXPECT_FLOAT_EQ(v.maxSpeed, 0.5f);
  EXPECT_FLOAT_EQ(v.maxSteerAngle, 30.0f);
  // What a track writes lands in the bike: the target speed the wheels aim at, the hop.
  *v.desiredSpeed = 0.4f;
  *v.hopStrength = 0.1f;
  *v.gasPedal = 1.0f;
  EXPECT_FLOAT_EQ(b->playerTargetSpeed, 0.4f);
  EXPECT_FLOAT_EQ(b->HopRequest(), 0.1f);
  EXPECT_FLOAT_EQ(b->gasPedal, 1.0f);
  // The pedal latch lands once: a let-go bike aims at its idle target until pedalled again.
  b->idleDesiredSpeed = 0.1f;
  // The track starts zeroed and gets just the values used here. Both cones are 0.5236 radians, 30
  // degrees.
  PedalTrackImage pedal{};
  pedal.forwardCone = pedal.backwardCone = 0.5236f;
  pedal.againstSpeed = 0.8f;
  pedal.topSpeedFactor = 1.0f;
  PedalBike(pedal, v, RiderControl{0.0f, 1.0f}, 1.0f, true);
  EXPECT_FLOAT_EQ(b->pedalReleased, 0.0f);
  // Pedalling straight ahead aims at the top speed times the track's factor, 0.5 * 1 = 0.5.
  EXPECT_FLOAT_EQ(b->playerTargetSpeed, 0.5f);
  PedalBike(pedal, v, RiderControl{}, 0.0f, true);
  EXPECT_FLOAT_EQ(b->pedalReleased, 1.0f);
  EXPECT_FLOAT_EQ(b->playerTargetSpeed, 0.1f);
  // A value that differs from the idle target shows whether the next let-go frame writes again.
  b->playerTargetSpeed = 0.3f;
  PedalBike(pedal, v, RiderControl{}, 0.0f, true);
  EXPECT_FLOAT_EQ(b->playerTargetSpeed, 0.3f) << "a second let-go frame leaves the target";
  // The bike keeps no steer target of its own; a car has no bike fields.
  EXPECT_EQ(v.steerInputTarget, nullptr);
  // The same v is used again, so the bike's pointers from the first call must be overwritten with
  // null; otherwise a car's track would write into the bike.
  TestVehicle* car = Make(kVehicleKindCar);
  ASSERT_TRUE(p.RiddenControls(car, v));
  EXPECT_EQ(v.vehicleClass, kVehicleClassCar);
  EXPECT_EQ(v.desiredSpeed, nullptr);
  EXPECT_EQ(v.sprintBoost, nullptr);
  CPed* ped = Ped();
  EXPECT_FALSE(p.RiddenControls(ped, v));
  EXPECT_FALSE(p.RiddenControls(nullptr, v));
}

// The two boosts add up to 0.4, as no step runs between them to decay the sprint, and the second
// moves the first stroke's time from last to previous.
TEST_F(BikeTest, ASprintBoostIsAPedalStrokeAndMovesTheStrokeTimes) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  VehicleProvider p;
  CFrameTimer::m_gameTimeMs = 10000;
  p.AddSprintBoost(b, 0.2f);
  CFrameTimer::m_gameTimeMs = 10250;
  p.AddSprintBoost(b, 0.2f);
  EXPECT_FLOAT_EQ(b->sprintAmount, 0.4f);
  uint32_t last = 0, previous = 0;
  ASSERT_TRUE(p.SprintTimes(b, &last, &previous));
  EXPECT_EQ(last, 10250u);
  EXPECT_EQ(previous, 10000u);
  TestVehicle* car = Make(kVehicleKindCar);
  // A car has no sprint, so the boost is ignored and there are no times to give.
  p.AddSprintBoost(car, 0.2f);
  EXPECT_FALSE(p.SprintTimes(car, &last, &previous));
  // The steering goes through the bike's own rate limit (0.2 a step).
  p.SetSteerAngle(b, 0.5f);
  EXPECT_FLOAT_EQ(b->steerAngle, 0.2f);
}

TEST_F(BikeTest, ABikeMadeFromItsModelTakesTheWheelsAndHandlingOfTheModel) {
  // The model table is global, so it is opened here and shut down at the end of the test.
  CModelInfo::Initialise();
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(700, "testbike", false);
  ASSERT_NE(info, nullptr);
  info->vehicleClass = 1;
  info->wheelScale = 0.6f;
  info->handlingIndex = static_cast<int16_t>(kFirstBikeHandlingId);
  info->colourPairCount = 2;
  info->primaryColours[0] = 7;
  info->secondaryColours[0] = 8;
  info->primaryColours[1] = 9;
  info->secondaryColours[1] = 10;
  RwClumpModel* clump = RwClumpModel::Create("testbike");
  // The chassis is raised by 0.2 and the front wheel sits 0.1 above it, so the composed height is
  // 0.3, the same as the rear wheel's.
  RwTransformFrame* chassis = AddClumpFrame(clump, nullptr, "chassis_dummy", CVector(0, 0, 0.2f));
  AddClumpFrame(clump, chassis, "wheel_front", CVector(0.0f, 0.5f, 0.1f));
  AddClumpFrame(clump, nullptr, "wheel_rear", CVector(0.0f, -0.55f, 0.3f));
  info->SetClump(clump, false);

  // The constructor does all the work for a known model; neither Initialise nor the wheel places
  // are given by the test.
  auto* b = new CBike(700, kCreatedByMission);
  ASSERT_NE(b, nullptr);
  vehicles_.push_back(b);
  EXPECT_EQ(b->modelIndex, 700);
  EXPECT_EQ(b->handling, gHandlingManager.GetRecord(kFirstBikeHandlingId));
  EXPECT_FLOAT_EQ(b->mass, 100.0f);
  EXPECT_FLOAT_EQ(b->wheelSize, 0.6f);
  // The front wheel hangs under the chassis frame: its place is composed up to the root.
  EXPECT_FLOAT_EQ(b->wheelModelPosition[0].y, 0.5f);
  EXPECT_FLOAT_EQ(b->wheelModelPosition[0].z, 0.3f);
  EXPECT_FLOAT_EQ(b->wheelModelPosition[1].y, -0.55f);
  // The suspension line starts at the wheel height plus the upper travel, 0.3 + 0.1 = 0.4.
  EXPECT_FLOAT_EQ(b->lineTopZ[0], 0.4f);
  EXPECT_EQ(b->GetStatus(), kStatusAISteered);
  // The model hands out its colour pairs in turn: the first bike takes the second pair.
  EXPECT_EQ(b->primaryColour, 9);
  EXPECT_EQ(b->secondaryColour, 10);

  // A model index that names no vehicle leaves the wheels to the caller.
  auto* bare = new CBike(701, kCreatedByMission);
  ASSERT_NE(bare, nullptr);
  vehicles_.push_back(bare);
  EXPECT_EQ(bare->handling, nullptr);
  EXPECT_FLOAT_EQ(bare->wheelSize, 1.0f);

  // The bikes go before the model table they were built from, and the list is emptied so that they
  // are not deleted again.
  for (CVehicle* v : vehicles_) delete v;
  vehicles_.clear();
  CModelInfo::ShutDown();
}

// The word shifts the switching minute in both the evening and the morning hour, so that not all
// bikes change at once: with 30 the lamps come on after 20:30 and go off at 7:30. It also sets the
// limit for fog and rain, 30 / 50000 = 0.0006, which 0.001 exceeds; a word of 50000 puts it at 1.
TEST(BikeLights, TheLampsFollowTheHourFogAndRain) {
  struct Case {
    const char* what;
    int32_t hour, minute;
    uint16_t word;
    float fog, rain;
    bool on;
  } cases[] = {
      {"noon", 12, 0, 30, 0.0f, 0.0f, false},
      {"20:30 with s 30", 20, 30, 30, 0.0f, 0.0f, false},
      {"20:31 with s 30", 20, 31, 30, 0.0f, 0.0f, true},
      {"21:00", 21, 0, 30, 0.0f, 0.0f, true},
      {"06:59: before the bike's morning", 6, 59, 30, 0.0f, 0.0f, true},
      {"07:29 with s 30", 7, 29, 30, 0.0f, 0.0f, true},
      {"07:30 with s 30", 7, 30, 30, 0.0f, 0.0f, false},
      {"fog above the word / 50000", 12, 0, 30, 0.001f, 0.0f, true},
      {"rain above the word / 50000", 12, 0, 30, 0.0f, 0.001f, true},
      {"fog below it", 12, 0, 50000, 0.5f, 0.5f, false},
  };
  for (const Case& k : cases) {
    // WantsLights takes all it needs as arguments, the 7 being the bike's morning hour, so no bike
    // or fixture is needed.
    SCOPED_TRACE(k.what);
    EXPECT_EQ(CBike::WantsLights(k.hour, k.minute, k.word, 7, k.fog, k.rain), k.on);
  }
}

// The wish is followed outright for a ridden bike only. A wreck ignores it, and an abandoned bike
// can just lose its lamps, and then only when the camera is too far away to see them go out.
TEST_F(BikeTest, TheLampsWishIsTakenByStatus) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  // Measured from the origin the near camera is about 14 away and the far one about 85.
  const CVector near(10.0f, 10.0f, 0.0f), far(80.0f, 30.0f, 0.0f);
  struct Case {
    const char* what;
    uint8_t status;
    bool wasOn, wish;
    const CVector* camera;
    bool on;
  } cases[] = {
      {"ridden: on", kStatusAISteered, false, true, &near, true},
      {"ridden: off", kStatusAISteered, true, false, &near, false},
      {"wrecked keeps its lamps", kStatusWrecked, true, false, &far, true},
      {"abandoned never switches on", kStatusAbandoned, false, true, &far, false},
      {"abandoned keeps them with the camera near", kStatusAbandoned, true, false, &near, true},
      {"abandoned switches off with the camera far", kStatusAbandoned, true, false, &far, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    b->SetStatus(k.status);
    // The other bits of flags1 are kept, as the lamps are one bit among them.
    b->flags1 = static_cast<uint8_t>(k.wasOn ? b->flags1 | kVehFlags1LightsOn
                                             : b->flags1 & ~kVehFlags1LightsOn);
    b->DecideLights(k.wish, k.camera);
    EXPECT_EQ((b->flags1 & kVehFlags1LightsOn) != 0, k.on);
  }
}

TEST_F(BikeTest, ABikeIsDrawnInItsColoursUnlessHiddenOrLeftRiderlessInACutscene) {
  CutsceneStory story;
  ScopedService<StoryService> storyService(&story);
  CModelInfo::Initialise();
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(700, "testbike", false);
  ASSERT_NE(info, nullptr);
  info->handlingIndex = static_cast<int16_t>(kFirstBikeHandlingId);
  RwClumpModel* clump = RwClumpModel::Create("testbike");
  AddClumpFrame(clump, nullptr, "wheel_front", CVector(0.0f, 0.5f, 0.1f));
  info->SetClump(clump, false);
  auto* b = new CBike(700, kCreatedByMission);
  ASSERT_NE(b, nullptr);
  vehicles_.push_back(b);
  ASSERT_NE(b->rwObject, nullptr);
  b->primaryColour = 3;
  b->secondaryColour = 4;
  b->renderFlags = kBikeRenderRefreshSpheres;

  // The draw count is a running total, so the checks compare with its value before the first
  // Render.
  const int32_t before = CEntity::s_drawCount;
  b->Render();
  EXPECT_EQ(CEntity::s_drawCount, before + 1);
  // The model is shared by its bikes, so each bike has to put its own colours into it before it is
  // drawn.
  EXPECT_EQ(info->currentPrimary, 3);
  EXPECT_EQ(info->currentSecondary, 4);
  for (RwMeshInstance* a : static_cast<RwClumpModel*>(b->rwObject)->atomics)
    EXPECT_FLOAT_EQ(a->sphereRadius, b->GetBoundRadius());
  story.running = true;
  b->Render();
  EXPECT_EQ(CEntity::s_drawCount, before + 1);
  // Held by an action, the riderless bike is part of the scene.
  b->SetStatus(kStatusHeldByAction);
  b->Render();
  EXPECT_EQ(CEntity::s_drawCount, before + 2);
  // The cutscene is ended first, so the invisible flag is the sole reason that the bike is not
  // drawn.
  story.running = false;
  b->SetFlag(kEfInvisible, true);
  b->Render();
  b->PreRender();
  EXPECT_EQ(CEntity::s_drawCount, before + 2);

  for (CVehicle* v : vehicles_) delete v;
  vehicles_.clear();
  CModelInfo::ShutDown();
}

TEST_F(BikeTest, AGaragesStoredBikeComesOutOnItsStandAbandonedAndGarageHeld) {
  CModelInfo::Initialise();
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(700, "testbike", false);
  ASSERT_NE(info, nullptr);
  info->vehicleClass = 1;
  info->handlingIndex = static_cast<int16_t>(kFirstBikeHandlingId);
  info->SetClump(RwClumpModel::Create("testbike"), false);
  // IsBikeModel looks at the range of vehicle models as well as the class, so the new index is
  // entered before the model is used.
  CModelInfo::ms_vehicleRange.Include(700);
  ASSERT_TRUE(CModelInfo::IsBikeModel(700));
  GarageStoredVehicle stored;
  stored.model = 700;
  ASSERT_TRUE(stored.Create(CVector(5.0f, 6.0f, 0.0f), 0.0f));
  auto* b = static_cast<CBike*>(stored.vehicle);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->bikeFlags & kBikeOnStand, 0);
  EXPECT_EQ(b->GetStatus(), kStatusAbandoned);
  EXPECT_EQ(b->createdBy, kCreatedByGarage);
  // Once the bike is out, the store no longer holds it, so it cannot be taken out a second time.
  EXPECT_FALSE(stored.InStorage());
  // Create put the bike into the world and not on the fixture's list, so the test takes it out and
  // deletes it before the models are shut down.
  CWorld::Remove(b);
  delete b;
  // The store's pointer is cleared by the bike's deletion and not left dangling.
  EXPECT_EQ(stored.vehicle, nullptr);
  CModelInfo::ShutDown();
}

TEST_F(BikeTest, PlacedWhereNoGroundIsFoundItKeepsThePointAndHeading) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  b->PlaceAt(3.0f, 4.0f, 5.0f, 4.0f);
  const CVector& p = b->GetPosition();
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.y, 4.0f);
  EXPECT_FLOAT_EQ(p.z, 5.0f);
  // The heading is wrapped into the range from -pi to pi: 4 becomes 4 - 6.283 = -2.283.
  EXPECT_NEAR(b->GetHeading(), 4.0f - 2.0f * 3.14159265f, 1e-4f);
}

}  // namespace

namespace {

// A clock on the full hour, at night unless a test changes the hour.
struct NightClock : GameplayService {
  int32_t hour = 22;
  int32_t ClockHour() override { return hour; }
  int32_t ClockMinute() override { return 0; }
};
struct CameraAtOrigin : CameraService {
  bool CameraPosition(CVector& out) override {
    out = CVector();
    return true;
  }
};
// Adds 1 for each particle of kind 4, as the comparison counts as 1 or 0.
struct PuffCount : RenderService {
  int32_t puffs = 0;
  void AddParticle(int32_t kind, const CVector&, const CVector&, float, uint32_t, int16_t,
                   uint8_t) override {
    puffs += kind == 4;
  }
};

// Finds the slot that holds a lamp's corona, or null when the lamp registered none. A key of 0
// finds nothing, so it cannot match a slot whose id is 0.
const CRegisteredCorona* FindCorona(uintptr_t key) {
  for (int i = 0; i < CCoronas::kSlots; ++i)
    if (key != 0 && CCoronas::Slot(i).id == key) return &CCoronas::Slot(i);
  return nullptr;
}

TEST_F(BikeTest, APoliceBikesLampsShowAtNightAndItsBrakeLampByDayButABicycleOnlyPuffs) {
  NightClock clock;
  CameraAtOrigin camera;
  PuffCount particles;
  ScopedService<GameplayService> clockGuard(&clock);
  ScopedService<CameraService> cameraGuard(&camera);
  ScopedService<RenderService> renderGuard(&particles);
  CCoronas::Reset();
  const int32_t oldCop = MI_bikecop;
  // The police bike is known by its model index, so the global is pointed at an index for this
  // test and put back afterwards.
  MI_bikecop = 712;
  CBike* cop = MakeBike();
  ASSERT_NE(cop, nullptr);
  cop->modelIndex = 712;
  cop->handling->flags |= 0x10000;  // of the bike class
  ASSERT_EQ(cop->GetVehicleType(), 3);
  cop->SetStatus(kStatusAISteered);
  CMatrix m;
  // Half a turn makes the bike at y 40 face the camera at the origin, so the head lamp is seen and
  // the tail lamp, key 14, is not.
  m.SetRotationZ(3.1415927f);  // toward the camera
  m.position = CVector(0.0f, 40.0f, 0.0f);
  cop->SetMatrix(m, true);
  CGroundLights::Clear();
  CPointLights::Clear();
  cop->PreRender();
  EXPECT_NE(FindCorona(cop->LampKey(0)), nullptr) << "the head lamp faces the camera";
  EXPECT_EQ(FindCorona(cop->LampKey(14)), nullptr);
  // Both lamps light the ground and what stands near, seen or not.
  ASSERT_EQ(CGroundLights::Count(), 2);
  EXPECT_EQ(CGroundLights::At(0).kind, cop->handling->frontLightType + 4);
  EXPECT_EQ(CGroundLights::At(1).kind, cop->handling->rearLightType + 8);
  ASSERT_EQ(CPointLights::Count(), 2);
  EXPECT_EQ(CPointLights::At(0).kind, 1);
  EXPECT_EQ(CPointLights::At(1).kind, 0);
  EXPECT_FLOAT_EQ(CPointLights::At(1).range, 3.5f);

  // By day, seen from behind: the brake lamp, but nothing while reversing.
  CCoronas::Reset();
  clock.hour = 12;
  m.SetRotationZ(0.0f);
  m.position = CVector(0.0f, 40.0f, 0.0f);
  cop->SetMatrix(m, true);
  cop->brakePedal = 1.0f;
  CGroundLights::Clear();
  CPointLights::Clear();
  cop->PreRender();
  // The brake lamp shows although the lights are off, as it follows the pedal and not the hour.
  EXPECT_EQ(cop->flags1 & kVehFlags1LightsOn, 0);
  EXPECT_NE(FindCorona(cop->LampKey(14)), nullptr);
  ASSERT_EQ(CGroundLights::Count(), 1) << "the brake lamp's red on the ground";
  EXPECT_EQ(CGroundLights::At(0).kind, cop->handling->rearLightType + 8);
  EXPECT_EQ(CPointLights::Count(), 0);
  CCoronas::Reset();
  CGroundLights::Clear();
  // The brake is still pressed, so it is the negative gas, the reversing, that puts the brake lamp
  // out.
  cop->gasPedal = -1.0f;
  cop->PreRender();
  EXPECT_EQ(FindCorona(cop->LampKey(14)), nullptr);
  EXPECT_EQ(CGroundLights::Count(), 0);
  MI_bikecop = oldCop;

  // This bike does not have the police model's index, so even at night it gets no lamp and leaves
  // just one puff from pedalling.
  CBike* bicycle = MakeBike();
  ASSERT_NE(bicycle, nullptr);
  bicycle->SetMatrix(m, true);
  bicycle->gasPedal = 1.0f;
  clock.hour = 22;
  CCoronas::Reset();
  particles.puffs = 0;
  bicycle->PreRender();
  EXPECT_EQ(particles.puffs, 1);
  EXPECT_EQ(FindCorona(bicycle->LampKey(0)), nullptr);
  EXPECT_EQ(FindCorona(bicycle->LampKey(14)), nullptr);
  CCoronas::Reset();
  CGroundLights::Clear();
  CPointLights::Clear();
}

// The lamps sit at the model's "Headlight" and "Taillight" sockets, the head lamp's ground light
// turned with its socket; a model without sockets or lamp positions has them half a unit ahead
// and 0.7 behind the middle.
TEST_F(BikeTest, ThePoliceBikesLampsSitAtItsSocketsElseAtTheirFallbackPoints) {
  NightClock clock;
  CameraAtOrigin camera;
  ScopedService<GameplayService> clockGuard(&clock);
  ScopedService<CameraService> cameraGuard(&camera);
  const int32_t oldCop = MI_bikecop;
  MI_bikecop = 712;
  CBike* cop = MakeBike();
  ASSERT_NE(cop, nullptr);
  cop->modelIndex = 712;
  cop->handling->flags |= 0x10000;
  cop->SetStatus(kStatusAISteered);
  CMatrix m;
  m.SetRotationZ(3.1415927f);  // toward the camera
  m.position = CVector(0.0f, 40.0f, 0.0f);
  cop->SetMatrix(m, true);
  AM_Model model;
  model.socketOffsetCount = 2;
  model.socketOffsets = new AM_SocketOffSet[2];
  model.socketOffsets[0].nameKey = ComputeNameHash("Headlight");
  model.socketOffsets[0].offsetPosition = CVector(0.2f, 1.1f, 0.9f);
  // This is a quarter turn about z with the scalar part first, which takes the forward axis (0, 1,
  // 0) to (-1, 0, 0).
  model.socketOffsets[0].offsetRotation = AM_Quat{0.70710678f, 0.0f, 0.0f, 0.70710678f};
  model.socketOffsets[1].nameKey = ComputeNameHash("Taillight");
  model.socketOffsets[1].offsetPosition = CVector(-0.1f, -0.9f, 0.7f);
  AM_RenObj renObj;
  renObj.model = &model;
  AM_RenObj* own = cop->animModel;
  // With sockets the lamps are expected at the socket offsets as they stand, although the bike is
  // at y 40. Without them the points come from the bike's matrix: it faces -y, so half a unit
  // ahead is 39.5 and 0.7 behind is 40.7.
  struct Case {
    bool sockets;
    CVector head, headForward, tail;
  } cases[] = {
      {true, CVector(0.2f, 1.1f, 0.9f), CVector(-1.0f, 0.0f, 0.0f), CVector(-0.1f, -0.9f, 0.7f)},
      {false, CVector(0.0f, 39.5f, 0.0f), CVector(0.0f, -1.0f, 0.0f), CVector(0.0f, 40.7f, 0.0f)}};
  for (const Case& k : cases) {
    cop->animModel = k.sockets ? &renObj : own;
    // The lamps are global lists that grow with each PreRender, so they are emptied for the counts
    // to be those of one case.
    CCoronas::Reset();
    CGroundLights::Clear();
    CPointLights::Clear();
    cop->PreRender();
    const CRegisteredCorona* head = FindCorona(cop->LampKey(0));
    ASSERT_NE(head, nullptr) << k.sockets;
    EXPECT_NEAR((head->position - k.head).Magnitude(), 0.0f, 1e-4f) << k.sockets;
    ASSERT_EQ(CGroundLights::Count(), 2);
    EXPECT_NEAR((CGroundLights::At(0).position - k.head).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((CGroundLights::At(0).forward - k.headForward).Magnitude(), 0.0f, 1e-4f)
        << k.sockets;
    EXPECT_NEAR((CGroundLights::At(1).position - k.tail).Magnitude(), 0.0f, 1e-4f) << k.sockets;
    // The rear glow stands at the tail lamp.
    ASSERT_EQ(CPointLights::Count(), 2);
    EXPECT_NEAR((CPointLights::At(1).position - k.tail).Magnitude(), 0.0f, 1e-4f);
  }
  // The local renObj dies when the test returns, before the bike does, so the bike gets its own
  // instance back.
  cop->animModel = own;
  MI_bikecop = oldCop;
  CCoronas::Reset();
  CGroundLights::Clear();
  CPointLights::Clear();
}

// A skidding rear wheel on the ground screeches on its surface and lays a mark of its track
// kind; a gripping one, one in the air or one on surface 30 neither, unless its ground is loose,
// which takes a silent track.
TEST_F(BikeTest, ASkiddingGroundedRearWheelSoundsItsSurfaceAndLaysAMark) {
  struct Skids : AudioService {
    std::vector<int32_t> surfaces;
    void PlayVehicleSkidSound(CEntity*, uint8_t surface, float level) override {
      EXPECT_EQ(level, -1.0f);
      surfaces.push_back(surface);
    }
  } audio;
  ScopedService<AudioService> guard(&audio);
  // Sound and mark are decided apart. Loose ground takes a mark from a gripping tyre, even with
  // ground memory 0, but makes no sound; a locked tyre with memory 0 does neither, loose or not.
  // On surface 30 a locked tyre is silent and marks only when the ground is loose.
  struct Case {
    int32_t grip;
    float ground;
    uint8_t surface;
    uint8_t kind, loose;
    bool sounds, marks;
  } cases[] = {
      {kGripSliding, 1.0f, 4, 0, 0, true, true},    {kGripSliding, 1.0f, 27, 2, 1, true, true},
      {kGripGripping, 1.0f, 4, 0, 0, false, false}, {kGripGripping, 1.0f, 27, 2, 1, false, true},
      {kGripGripping, 0.0f, 0, 3, 1, false, true},  {kGripLocked, 0.0f, 4, 0, 0, false, false},
      {kGripLocked, 0.0f, 27, 2, 1, false, false},  {kGripLocked, 1.0f, 30, 0, 0, false, false},
      {kGripLocked, 1.0f, 30, 1, 1, false, true}};
  for (const Case& k : cases) {
    // Marks from the case before would still be growing, so they are cleared for the count to be 0
    // or 1.
    CSkidmarks::Reset();
    audio.surfaces.clear();
    CBike* b = MakeBike();
    ASSERT_NE(b, nullptr);
    b->gripState[1] = k.grip;
    b->groundMemory[1] = k.ground;
    b->wheelContact[1].surfaceB = k.surface;
    b->wheelTrackKind[1] = k.kind;
    b->wheelLooseSurface[1] = k.loose;
    b->UpdateRearWheelMarks();
    ASSERT_EQ(audio.surfaces.size(), k.sounds ? 1u : 0u) << k.grip << " " << int(k.surface);
    if (k.sounds) EXPECT_EQ(audio.surfaces[0], k.surface);
    int32_t growing = 0;
    for (int i = 0; i < CSkidmarks::kMarks; ++i) {
      // Only marks in the growing state belong to the wheel's current contact, so slots in other
      // states are passed over.
      if (CSkidmarks::Mark(i).state != CSkidmarks::kGrowing) continue;
      ++growing;
      EXPECT_EQ(CSkidmarks::Mark(i).colourKind, k.kind);
    }
    EXPECT_EQ(growing, k.marks ? 1 : 0) << k.grip << " " << int(k.surface);
  }
  CSkidmarks::Reset();
}

// What the bike sounds read: the bike's own forward speed, grounded wheels,
// the wheels' surfaces, and its pedalling as braking, cranking or coasting.
TEST_F(BikeTest, TheSoundsReadTheBikesSpeedWheelsAndPedalling) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  b->forwardSpeed = 0.2f;
  b->moveSpeed = CVector(0.3f, 0.4f, 0.5f);
  b->distanceMoved = 0.25f;
  b->groundedWheels = 2;
  b->wheelContact[0].surfaceB = 4;
  b->wheelContact[1].surfaceB = 27;
  b->inWater = 1;
  VehicleProvider provider;
  VehicleSoundFacts f;
  struct Case {
    float brake;
    uint32_t pedalled;
    int32_t state;
  };
  // With the clock at 10000, a stroke at 9900 counts as cranking and one at 9000 as coasting. The
  // brake goes before both, and a time of 0, never pedalled, is coasting too.
  const Case cases[] = {{0.5f, 9900, 1}, {0.0f, 9900, 3}, {0.0f, 9000, 0}, {0.0f, 0, 0}};
  for (const Case& c : cases) {
    b->brakePedal = c.brake;
    b->lastPedalTime = c.pedalled;
    ASSERT_TRUE(provider.SoundFacts(b, f));
    EXPECT_EQ(f.pedalState, c.state) << c.brake << " " << c.pedalled;
  }
  EXPECT_TRUE(f.bike);
  EXPECT_FLOAT_EQ(f.forwardSpeed, 0.2f);
  // The flat speed leaves out z: the root of 0.3 squared plus 0.4 squared is 0.5.
  EXPECT_FLOAT_EQ(f.speed2D, 0.5f);
  EXPECT_FLOAT_EQ(f.velocity[0], 0.3f);
  EXPECT_FLOAT_EQ(f.velocity[1], 0.4f);
  EXPECT_FLOAT_EQ(f.velocity[2], 0.5f);
  EXPECT_FLOAT_EQ(f.movedDistance, 0.25f);
  EXPECT_FLOAT_EQ(f.maxSpeed, 0.5f);
  EXPECT_EQ(f.wheelsOnGround, 2);
  EXPECT_EQ(f.surfaces[0], 4);
  EXPECT_EQ(f.surfaces[1], 27);
  EXPECT_EQ(f.inWater, 1);
  EXPECT_EQ(f.driver, nullptr);
  EXPECT_FALSE(f.driverPresent);
  CPed* rider = Ped();
  ASSERT_NE(rider, nullptr);
  provider.PutOnBike(rider, b);
  ASSERT_TRUE(provider.SoundFacts(b, f));
  EXPECT_EQ(f.driver, rider);
  EXPECT_TRUE(f.driverPresent);
  EXPECT_FALSE(provider.SoundFacts(rider, f)) << "a ped is no vehicle";
  EXPECT_FALSE(provider.SoundFacts(nullptr, f));
}

}  // namespace
