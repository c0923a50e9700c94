/*
 * Drives ControllerTrack and IdleTrack on a ped and checks the action requests, pad registration
 * and car controls they leave behind. Stick input goes from g_axis through ApplyAxes into the
 * record that plays as the primary pad, and Update turns it into a speed, a direction and request
 * slots. The other file-level globals back the two fake services, so a test sets them before Start
 * and can read the result from them. Pad records and registrations outlive a test, so the fixture
 * restores or clears them.
 */
#include "acttree/controller/controller_tracks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/pad.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"

namespace {

float g_axis[20] = {};
ControllerPedState g_state;
// SetUp does not reset the autopilot values; the idle test writes mode, gas and cruise itself for
// each case.
int32_t g_mode = 0;
float g_gas = 0.0f;
uint8_t g_cruise = 0;
uint8_t g_apState = 5;

constexpr float kPi = 3.14159265358979f;

// The real peds, with the test's own ped state and random number.
struct StickPeds : PedProvider {
  bool StickPedState(CPed*, ControllerPedState& out) override {
    out = g_state;
    return true;
  }
  // Fixed offset from the lower bound, so results repeat. The upper bound is ignored, so a range
  // narrower than 1.5 gets a value beyond it.
  float RandomInRange(float lo, float) override { return lo + 1.5f; }
};

struct StalledCar : VehicleService {
  // Hands out pointers to the globals, so what a track writes to the car is what the test reads
  // back.
  bool StalledAutopilot(CPed*, IdleAutopilot& out) override {
    out.mode = &g_mode;
    out.gasPedal = &g_gas;
    out.cruiseSpeedByte = &g_cruise;
    out.autopilotState = &g_apState;
    return true;
  }
};

class ControllerTrackTest : public ::testing::Test {
 protected:
  StickPeds pedProvider_;
  StalledCar car_;
  // Members are destroyed in reverse order: the ped goes first, then the service scopes, then the
  // providers whose addresses they hold.
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<VehicleService> vehicles_{&car_};
  CPed ped;

  void SetUp() override {
    // Copied before ApplyAxes overwrites the axis values.
    savedPad_ = g_pads[ResolvePad(0)];
    for (float& a : g_axis) a = 0.0f;
    ApplyAxes();
    g_state = ControllerPedState{};
    ResetPadControlledEntities();
  }
  void TearDown() override {
    // Resolves the pad again, so a test that changes which record plays as primary must undo that
    // before it finishes.
    g_pads[ResolvePad(0)] = savedPad_;
    ResetPadControlledEntities();
  }
  // The test's axes as the primary pad's values.
  static void ApplyAxes() {
    for (int32_t a = 0; a < 20; ++a) g_pads[ResolvePad(0)].current.values[a] = g_axis[a];
  }
  CPad savedPad_;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
  // The left stick as the track reads it: x = -axis 16, y = axis 17.
  static void Stick(float x, float y) {
    g_axis[16] = -x;
    g_axis[17] = y;
    ApplyAxes();
  }
};

TEST_F(ControllerTrackTest, StickLengthGivesTheSpeed) {
  struct Case {
    float y;
    bool vehicle;
    float speed;
  };
  // The mapping is not proportional: half deflection on foot gives 0.30, more than half of 0.49.
  const Case cases[] = {{1.0f, false, 0.49f}, {0.5f, false, 0.30f}, {1.0f, true, 0.99f}};
  for (const Case& c : cases) {
    g_state.inVehicle = c.vehicle;
    ControllerTrack t;
    ASSERT_TRUE(t.Start(Context()));
    Stick(0.0f, c.y);
    EXPECT_TRUE(t.Update(0.02f));
    EXPECT_NEAR(Requests().IntentionSpeed, c.speed, 1e-5f) << c.y;
    // Straight up the stick points along the camera, here +y.
    EXPECT_NEAR(Requests().IntentionDirection[1], 1.0f, 1e-5f);
    t.End();
  }
}

TEST_F(ControllerTrackTest, ShapingBendsOnlyNearStraightAhead) {
  const float five = 5.0f * kPi / 180.0f;
  // Five degrees is about 0.087 rad and must come out below about 0.044. At pi/16, about 0.196
  // rad, output equals input again, and 0.3 rad passes unchanged on both sides.
  EXPECT_LT(std::fabs(ShapeStickAngle(five)), five * 0.5f);
  EXPECT_NEAR(ShapeStickAngle(kPi / 16.0f), kPi / 16.0f, 1e-6f);
  EXPECT_FLOAT_EQ(ShapeStickAngle(0.3f), 0.3f);
  EXPECT_FLOAT_EQ(ShapeStickAngle(-0.3f), -0.3f);
  EXPECT_LT(ShapeStickAngle(-five), 0.0f);
}

TEST_F(ControllerTrackTest, ReleasingTheStickReleasesTheDirectionRequests) {
  ControllerTrack t;
  t.Start(Context());
  Stick(1.0f, 0.0f);  // hard right
  t.Update(0.02f);
  EXPECT_TRUE(Requests().GetActionRequest(17)->flags & ActionRequestSlot::kHeld);
  EXPECT_GT(Requests().IntentionSpeed, 0.0f);
  // Kept to show that release zeroes the speed but leaves the last direction in place.
  const float dx = Requests().IntentionDirection[0];
  Stick(0.0f, 0.0f);
  t.Update(0.02f);
  for (int32_t i = 15; i <= 18; ++i)
    EXPECT_TRUE(Requests().GetActionRequest(i)->flags & ActionRequestSlot::kReleased) << i;
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 0.0f);
  EXPECT_FLOAT_EQ(Requests().IntentionDirection[0], dx);
}

TEST_F(ControllerTrackTest, APedDeletedWhileItHoldsThePadLeavesThePadUnowned) {
  {
    // Destroyed at the closing brace while still registered; the pad must then report null rather
    // than a dangling pointer.
    CPed gone;
    SetPadControlledEntity(1, &gone);
    EXPECT_EQ(GetPadControlledEntity(1), &gone);
  }
  EXPECT_EQ(GetPadControlledEntity(1), nullptr);
  SetPadControlledEntity(1, &ped);
  // Setting the same entity again must not add a reference that the single reset leaves behind.
  SetPadControlledEntity(1, &ped);  // set twice, released once
  ResetPadControlledEntities();
  EXPECT_EQ(GetPadControlledEntity(1), nullptr);
  EXPECT_EQ(ped.AsEntity()->CountSafeReferences(), 0);
}

TEST_F(ControllerTrackTest, PadRegistrationGoesWithTheLastEnd) {
  ControllerTrack first, second;
  first.Start(Context());
  CEntity* me = GetPadControlledEntity(0);
  ASSERT_NE(me, nullptr);
  second.Start(Context());
  EXPECT_EQ(GetPadControlledEntity(0), me);
  // Registration is not counted per track: this one End clears the pad although both tracks
  // started.
  second.End();
  EXPECT_EQ(GetPadControlledEntity(0), nullptr);
  // Without a registered entity the first track ends.
  EXPECT_FALSE(first.Update(0.02f));
}

// A gamepad record that plays as the primary pad is read and registered as
// the primary pad, not as whatever pad its record number names.
TEST_F(ControllerTrackTest, TheStickIsThePrimaryPadsWhateverItsRecord) {
  // Both records are saved because this test writes to both, while the fixture saved just the one
  // that was primary in SetUp.
  const CPad saved[2] = {g_pads[0], g_pads[1]};
  g_pads[1].isXInput = 1;
  SetXInputPlayingPad(1, true);
  ASSERT_EQ(GetPrimaryPadIndex(), 1);
  // The records get different values, so a speed above zero proves that record 1 was read.
  g_pads[0].current.values[17] = 0.0f;
  g_pads[1].current.values[17] = 1.0f;
  {
    ControllerTrack t;
    ASSERT_TRUE(t.Start(Context()));
    EXPECT_EQ(GetPadControlledEntity(kPrimaryPad), ped.AsEntity());
    EXPECT_EQ(GetPadControlledEntity(kSecondaryPad), nullptr);
    EXPECT_TRUE(t.Update(0.02f));
    EXPECT_GT(Requests().IntentionSpeed, 0.0f);
    t.End();
  }
  SetXInputPlayingPad(1, false);
  g_pads[0] = saved[0];
  g_pads[1] = saved[1];
}

TEST_F(ControllerTrackTest, IdleRestartsAStalledAmbientCar) {
  struct Case {
    int32_t mode;
    float gas;
    bool ambient;
    int32_t modeAfter;
    uint8_t cruise;
  };
  // A restart needs an ambient ped, zero gas and mode 11 or 1. The last three rows each break one
  // condition, and cruise stays at the 0 written before Start.
  const Case cases[] = {{11, 0.0f, true, 1, 7},
                        {1, 0.0f, true, 1, 7},
                        {11, 0.5f, true, 11, 0},
                        {11, 0.0f, false, 11, 0},
                        {3, 0.0f, true, 3, 0}};
  for (const Case& c : cases) {
    g_state.ambient = c.ambient;
    g_state.inVehicle = true;
    g_mode = c.mode;
    g_gas = c.gas;
    g_cruise = 0;
    // Gives slot 3 a request first, so the final check shows that it is no longer held after
    // Start, whether or not the car restarts.
    Requests().SetActionRequest(3, 2, 0.0f);
    IdleTrack t;
    EXPECT_TRUE(t.KeepAlive());
    t.Start(Context());
    EXPECT_EQ(g_mode, c.modeAfter) << c.mode;
    EXPECT_EQ(g_cruise, c.cruise) << c.mode;
    EXPECT_FALSE(Requests().GetActionRequest(3)->flags & ActionRequestSlot::kHeld);
  }
}

}  // namespace
