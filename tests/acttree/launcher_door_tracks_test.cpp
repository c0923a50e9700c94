// The launcher aim, the spud cannon's fire control and the car door track:
// made by name, their fields read at the offsets the tree data patches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/parametric_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

int g_pedStandIn = 0;  // only its address is passed
CPed* StandInPed() { return reinterpret_cast<CPed*>(&g_pedStandIn); }

// The plain numbers are byte offsets into the image, the same ones the later tests write through.
// For the cannon 24 holds the full charge, 28 the milliseconds between shots and 32 the charge a
// shot costs.
TEST(LauncherDoorTracksTest, DefaultsAtTheirOffsets) {
  auto aim = MadeTrack<AIAimParametricTrack>("AIAimParametricTrack");
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(aim->Image().Size(), 80u);
  EXPECT_EQ(aim->Image().Get<uint8_t>(8), 0);
  EXPECT_EQ(aim->Image().Get<uint8_t>(24), 1);
  EXPECT_FLOAT_EQ(aim->Image().Get<float>(32), 1.0f);
  EXPECT_FLOAT_EQ(aim->Image().Get<float>(40), 360.0f);
  EXPECT_FLOAT_EQ(aim->Image().Get<float>(44), 1.0f);
  EXPECT_EQ(aim->Image().Get<int32_t>(64), 0);

  auto spud = MadeTrack<SpudCannonFireControllerTrack>("SpudCannonFireController");
  ASSERT_NE(spud, nullptr);
  EXPECT_EQ(spud->Image().Size(), 64u);
  EXPECT_EQ(spud->Image().Get<uint8_t>(8), 1);
  EXPECT_FLOAT_EQ(spud->Image().Get<float>(24), 5.0f);
  EXPECT_EQ(spud->Image().Get<int32_t>(28), 200);
  EXPECT_FLOAT_EQ(spud->Image().Get<float>(32), 0.5f);

  auto door = MadeTrack<AnimationDoorControlTrack>("AnimationDoorControl");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->Image().Size(), 40u);
  EXPECT_EQ(door->Image().Get<uint8_t>(8), 1);
  EXPECT_EQ(door->Image().Get<int32_t>(24), 0);
}

// Hands out one request object for input and output: a test presses the trigger in it and reads
// the shot back from it. With `player` set, the ped in the context is also the player's.
struct Shooter : PedService {
  PedActionRequests requests;
  CEntity* prop = nullptr;
  bool player = false;
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  CEntity* PropAnimInUse(CPed*) override { return prop; }
  CPed* PlayerPed() override { return player ? StandInPed() : nullptr; }
};
// Logs loops as text: "+" for a start, "-" for a stop, and "2d:" after the sign when no entity was
// given, which means a sound without a position.
struct LoopsHeard : AudioService {
  std::vector<std::string> heard;
  void StartPropLoop(CEntity* p, const char* name) override {
    heard.push_back(std::string(p ? "+" : "+2d:") + name);
  }
  void StopPropLoop(CEntity* p, const char* name) override {
    heard.push_back(std::string(p ? "-" : "-2d:") + name);
  }
};

// Puts the game clock back when the test is left, also when a failed ASSERT returns early. It is
// declared first in the tests and therefore runs last.
struct TimerReset {
  uint32_t saved = CFrameTimer::m_gameTimeMs;
  ~TimerReset() { CFrameTimer::m_gameTimeMs = saved; }
};

// The charge can be followed by hand. It starts at 0.6 and a shot at 1000 ms takes 0.5, leaving
// 0.1. At 1100 the 200 ms gap has not passed. At 1300 it has, but 0.1 pays for no shot and the
// cannon counts as empty. Updates of 0.1 s and 0.4 s bring it back to 0.6, enough to fire at 1600.
TEST(SpudCannonFireControllerTrackTest, FiresWhileChargedThenDryFiresUntilItRecharges) {
  TimerReset timer;
  auto t = MadeTrack<SpudCannonFireControllerTrack>("SpudCannonFireController");
  // Lowered from the default 5.0 so that one shot is enough to run out.
  t->Image().Set<float>(24, 0.6f);
  Shooter peds;
  int propStandIn = 0;
  peds.prop = reinterpret_cast<CEntity*>(&propStandIn);
  LoopsHeard audio;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<AudioService> audioGuard{&audio};
  ActionContext context;
  context.Ped = StandInPed();
  ASSERT_TRUE(t->Start(&context));
  // Offset 40 is the current charge, which Start fills from the full charge at 24.
  EXPECT_FLOAT_EQ(t->Image().Get<float>(40), 0.6f);

  CFrameTimer::m_gameTimeMs = 1000;
  // Request 8 is the trigger the track reads, and 22 the shot it answers with.
  peds.requests.SetActionRequest(8, 2, 0.0f);
  EXPECT_TRUE(t->Update(0.0f));
  EXPECT_TRUE(peds.requests.IsActionRequestPressed(22));  // the shot
  EXPECT_NEAR(t->Image().Get<float>(40), 0.1f, 1e-6f);
  EXPECT_EQ(t->Image().Get<uint32_t>(48), 1000u);
  EXPECT_EQ(audio.heard, std::vector<std::string>({"+SPUDCANNONFIRE3"}));

  // Too soon for the next: nothing. Then out of charge: empty, and it dry-fires.
  peds.requests.ClearActionRequests();
  // Clearing removed the old shot along with the trigger, so the trigger is pressed again. A 22
  // seen after this point can only be a new shot.
  peds.requests.SetActionRequest(8, 2, 0.0f);
  CFrameTimer::m_gameTimeMs = 1100;
  EXPECT_TRUE(t->Update(0.0f));
  EXPECT_FALSE(peds.requests.IsActionRequestPressed(22));
  // Offset 53 marks the empty state. The charge is already too low at 1100 ms, but the mark stays
  // 0 because the time between shots is checked first.
  EXPECT_EQ(t->Image().Get<uint8_t>(53), 0);
  CFrameTimer::m_gameTimeMs = 1300;
  EXPECT_TRUE(t->Update(0.0f));
  EXPECT_EQ(t->Image().Get<uint8_t>(53), 1);
  EXPECT_TRUE(t->Update(0.1f));
  // The dry-fire loop is started before the firing loop is stopped, and the comparison fixes that
  // order.
  EXPECT_EQ(audio.heard,
            std::vector<std::string>({"+SPUDCANNONFIRE3", "+SpudCanDryFire", "-SPUDCANNONFIRE3"}));
  EXPECT_FALSE(peds.requests.IsActionRequestPressed(22));

  // Recharged past one shot it leaves the empty state and fires again.
  EXPECT_TRUE(t->Update(0.4f));  // charge 0.6 > 0.5
  EXPECT_EQ(t->Image().Get<uint8_t>(53), 0);
  CFrameTimer::m_gameTimeMs = 1600;
  EXPECT_TRUE(t->Update(0.0f));
  EXPECT_TRUE(peds.requests.IsActionRequestPressed(22));
  EXPECT_EQ(audio.heard.back(), "+SPUDCANNONFIRE3");

  // Letting go stops every loop; the end stops nothing more.
  peds.requests.ClearActionRequests();
  EXPECT_TRUE(t->Update(0.0f));
  EXPECT_EQ(audio.heard.back(), "-SPUDCANNONFIRE3");
  // The loops already ended with the trigger, so End must not stop them a second time.
  const size_t heard = audio.heard.size();
  t->End();
  EXPECT_EQ(audio.heard.size(), heard);
}

// Here the trigger is still held when the track ends, the case in which End itself has to stop the
// running loop. Otherwise it would play on after the track is gone.
TEST(SpudCannonFireControllerTrackTest, ThePlayersLoopsAreUnpositionedAndTheEndStopsThem) {
  TimerReset timer;
  auto t = MadeTrack<SpudCannonFireControllerTrack>("SpudCannonFireController");
  Shooter peds;
  peds.player = true;
  LoopsHeard audio;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<AudioService> audioGuard{&audio};
  ActionContext context;
  context.Ped = StandInPed();
  ASSERT_TRUE(t->Start(&context));
  CFrameTimer::m_gameTimeMs = 5000;
  // Strength 1 instead of the 2 used in the test above: both count as a held trigger.
  peds.requests.SetActionRequest(8, 1, 0.0f);
  EXPECT_TRUE(t->Update(0.02f));
  t->End();
  EXPECT_EQ(audio.heard, std::vector<std::string>({"+2d:SPUDCANNONFIRE3", "-2d:SPUDCANNONFIRE3"}));
  // Without a ped or its requests nothing fires and nothing breaks.
  auto alone = MadeTrack<SpudCannonFireControllerTrack>("SpudCannonFireController");
  EXPECT_TRUE(alone->Start(nullptr));
  EXPECT_TRUE(alone->Update(0.02f));
}

// A ped can be tied to a vehicle by two links. One door test fills `other` and the next fills
// `riding`, so between them both ways to the car are covered.
struct DoorRider : PedService {
  CEntity* riding = nullptr;
  CEntity* other = nullptr;
  CEntity* RiddenVehicle(CPed*) override { return riding; }
  CEntity* OtherVehicle(CPed*) override { return other; }
};
// Keeps every ratio that was set, so a test can tell one call from none or several. Class 0 acts
// as a car and 1 as a bike.
struct DoorCar : VehicleService {
  int32_t vehicleClass = 0;
  std::vector<std::pair<int32_t, float>> set;
  int32_t VehicleClass(const CEntity*) override { return vehicleClass; }
  void SetComponentOpenRatio(CEntity*, int32_t component, float ratio) override {
    set.emplace_back(component, ratio);
  }
};

// All rows fit (open - value) / (open - closed). For ends 0 and 2 and value 1 that is 1 / 2 = 0.5;
// for ends 1 and 0 and value 0.25 it is -0.25 / -1 = 0.25. The ends may come in either order. Door
// numbers 0 to 5 map to components in no regular order, so each one has its row.
TEST(AnimationDoorControlTrackTest, TheValueSwingsTheChosenComponent) {
  struct Case {
    int32_t door;
    float closed, open, value;
    int32_t component;
    float ratio;
  };
  const Case cases[] = {
      {0, 0.0f, 1.0f, 0.25f, 17, 0.75f},  // the far end higher: 1 - e
      {1, 1.0f, 0.0f, 0.25f, 18, 0.25f}, {2, 0.0f, 2.0f, 1.0f, 15, 0.5f},
      {3, 2.0f, 0.0f, 1.0f, 11, 0.5f},   {4, 0.0f, 1.0f, 0.0f, 16, 1.0f},
      {5, 1.0f, 0.0f, 1.0f, 12, 1.0f},
  };
  int carStandIn = 0;
  for (const Case& c : cases) {
    auto t = MadeTrack<AnimationDoorControlTrack>("AnimationDoorControl");
    t->Image().Set<int32_t>(24, c.door);
    t->Image().Set<float>(28, c.closed);
    t->Image().Set<float>(32, c.open);
    DoorRider peds;
    peds.other = reinterpret_cast<CEntity*>(&carStandIn);  // the other link serves too
    DoorCar cars;
    ScopedService<PedService> pedGuard{&peds};
    ScopedService<VehicleService> carGuard{&cars};
    float value = c.value;
    ActionContext context;
    context.Ped = StandInPed();
    // The track reads its input through this pointer, so `value` must live until the last Update.
    context.Parametric = &value;
    ASSERT_TRUE(t->Start(&context));
    EXPECT_TRUE(t->Update(0.02f)) << c.door;
    ASSERT_EQ(cars.set.size(), 1u) << c.door;
    EXPECT_EQ(cars.set[0].first, c.component);
    EXPECT_FLOAT_EQ(cars.set[0].second, c.ratio) << c.door;
  }
}

// Two equal ends leave no span to divide by, and doors outside 0 to 5 have no component; both end
// the track, as does a missing vehicle. A bike is treated differently: no component is touched,
// yet Update still returns true.
TEST(AnimationDoorControlTrackTest, EndsWithoutACarADoorOrTwoValues) {
  int carStandIn = 0;
  struct Case {
    bool car;
    int32_t door;
    float closed, open;
    int32_t vehicleClass;
    bool keeps;
  };
  const Case cases[] = {
      {false, 0, 0.0f, 1.0f, 0, false}, {true, 6, 0.0f, 1.0f, 0, false},
      {true, -1, 0.0f, 1.0f, 0, false}, {true, 0, 0.5f, 0.5f, 0, false},
      {true, 0, 0.0f, 1.0f, 1, true},  // a bike: nothing moves, the track goes on
  };
  for (const Case& c : cases) {
    auto t = MadeTrack<AnimationDoorControlTrack>("AnimationDoorControl");
    t->Image().Set<int32_t>(24, c.door);
    t->Image().Set<float>(28, c.closed);
    t->Image().Set<float>(32, c.open);
    DoorRider peds;
    if (c.car) peds.riding = reinterpret_cast<CEntity*>(&carStandIn);
    DoorCar cars;
    cars.vehicleClass = c.vehicleClass;
    ScopedService<PedService> pedGuard{&peds};
    ScopedService<VehicleService> carGuard{&cars};
    float value = 0.5f;
    ActionContext context;
    context.Ped = StandInPed();
    context.Parametric = &value;
    // Start succeeds even in the hopeless cases. It is the first Update that ends the track by
    // returning false.
    ASSERT_TRUE(t->Start(&context));
    EXPECT_EQ(t->Update(0.02f), c.keeps) << c.door;
    EXPECT_TRUE(cars.set.empty());
  }
}

// With the ped at the origin, a target's position is also its offset from the ped, so the angles
// can be read straight from the table.
struct Aimer : PedService {
  bool PedPosition(CPed*, CVector& out) override {
    out = CVector(0.0f, 0.0f, 0.0f);
    return true;
  }
};
struct Threats : AIService {
  CEntity* threat = nullptr;
  CEntity* Threat(const CPed*) override { return threat; }
};

// The output is (angle - low) / (high - low), held between 0 and 1. A target along +x is at 270
// degrees: 270 / 360 = 0.75, and with the range reversed -90 / -360 = 0.25. Upwards, 10 across and
// 10 up is 45 degrees: 0.5 of 90, but past the end of a range to 30 and so held at 1.
TEST(AIAimParametricTrackTest, TheAimAroundAndUpMapsToTheOutputAndNoTargetKeepsTheLast) {
  struct Case {
    uint8_t horizontal;
    float low, high;
    CVector at;
    float output;
  };
  const Case cases[] = {
      {1, 0.0f, 360.0f, CVector(0.0f, 10.0f, 0.0f), 0.5f},    // straight ahead: 180 degrees
      {1, 0.0f, 360.0f, CVector(10.0f, 0.0f, 0.0f), 0.75f},   // to the side: 270
      {1, 360.0f, 0.0f, CVector(10.0f, 0.0f, 0.0f), 0.25f},   // the range backwards
      {0, 0.0f, 90.0f, CVector(10.0f, 0.0f, 10.0f), 0.5f},    // 45 degrees up
      {0, 0.0f, 30.0f, CVector(10.0f, 0.0f, 10.0f), 1.0f},    // held at the top
      {0, 0.0f, 90.0f, CVector(10.0f, 0.0f, -100.0f), 0.0f},  // held at the bottom
  };
  for (const Case& c : cases) {
    auto t = MadeTrack<AIAimParametricTrack>("AIAimParametricTrack");
    t->Image().Set<uint8_t>(24, c.horizontal);
    t->Image().Set<float>(36, c.low);
    t->Image().Set<float>(40, c.high);
    // Offset 52 is the output used until a target has been seen for the first time.
    t->Image().Set<float>(52, 0.3f);
    Aimer peds;
    Threats ai;
    ScopedService<PedService> pedGuard{&peds};
    ScopedService<AIService> aiGuard{&ai};
    CPhysical target;
    target.SetPosition(c.at);
    // No output can be -1, so a value that has changed proves that the track wrote it.
    float value = -1.0f;
    ActionContext context;
    context.Ped = StandInPed();
    context.Parametric = &value;
    ASSERT_TRUE(t->Start(&context));
    EXPECT_TRUE(t->Update(0.02f));
    EXPECT_FLOAT_EQ(value, 0.3f);  // no target: the initial output
    ai.threat = &target;
    EXPECT_TRUE(t->Update(0.02f));
    EXPECT_NEAR(value, c.output, 1e-5f) << c.at.x << "," << c.at.z;
    ai.threat = nullptr;
    // Spoiled again so that merely leaving the value alone would fail: without a target the track
    // has to write its last output anew in each update.
    value = -1.0f;
    EXPECT_TRUE(t->Update(0.02f));
    EXPECT_NEAR(value, c.output, 1e-5f);  // the last output held
  }
}

}  // namespace
