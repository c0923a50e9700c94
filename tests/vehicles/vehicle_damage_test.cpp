// Vehicle damage: who may hurt a vehicle, what health keeps, the driver's share, the player's
// statistic; a car's part damage states and door swing.
#include "vehicles/vehicle_damage_state.h"

#include <gtest/gtest.h>

#include "services/gameplay_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "world/collision/col_model.h"

namespace {

// Stands in for the gameplay service while a test runs. Statistic numbers outside the array are
// dropped, so an unexpected one cannot write past its end.
struct CountingStats : GameplayService {
  int32_t counted[32] = {};
  void IncrementStat(int32_t stat, float) override {
    if (stat >= 0 && stat < 32) ++counted[stat];
  }
};

class VehicleDamageTest : public VehicleTest {
 protected:
  CountingStats statsImpl_;
  // Declared after the object it points to: members are destroyed in reverse, so the guard ends
  // before the statistics do.
  ScopedService<GameplayService> stats_{&statsImpl_};
};

TEST_F(VehicleDamageTest, HealthFallsOnlyBelowTheAmount) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  v->health = 100.0f;
  // Damage equal to the health left is ignored altogether; the amount must be smaller than the
  // health. So 100 from 100 changes nothing, while 30 leaves 70.
  v->InflictDamage(nullptr, -1, 100.0f, 0, 0, 0, nullptr, false);
  EXPECT_FLOAT_EQ(v->health, 100.0f);
  v->InflictDamage(nullptr, -1, 30.0f, 0, 0, 0, nullptr, false);
  EXPECT_FLOAT_EQ(v->health, 70.0f);
  // Immune kinds, and a vehicle that cannot be damaged, ignore hits.
  v->immuneToArea = 1;
  // Area immunity stops kind -4 but not kind 3, which takes the next 10.
  v->InflictDamage(nullptr, -4, 10.0f, 0, 0, 0, nullptr, false);
  EXPECT_FLOAT_EQ(v->health, 70.0f);
  v->InflictDamage(nullptr, 3, 10.0f, 0, 0, 0, nullptr, false);
  EXPECT_FLOAT_EQ(v->health, 60.0f);
  v->flags1 &= static_cast<uint8_t>(~kVehFlags1CanBeDamaged);
  v->InflictDamage(nullptr, 3, 10.0f, 0, 0, 0, nullptr, false);
  EXPECT_FLOAT_EQ(v->health, 60.0f);
}

TEST_F(VehicleDamageTest, ContactRecordsTheStrongestImpact) {
  TestVehicle* v = Make(kVehicleKindBike);
  ASSERT_NE(v, nullptr);
  CColContact contact;
  contact.normal = CVector(0, 0, 1);
  // The amount 4 is stored as an impulse of 20, five times as much. At that rate the later hit of
  // 1 makes 5, below what is held, so the record stays.
  v->InflictDamage(nullptr, -1, 4.0f, 0, 0, 0, &contact, false);
  EXPECT_FLOAT_EQ(v->lastImpactImpulse, 20.0f);
  v->InflictDamage(nullptr, -1, 1.0f, 0, 0, 0, &contact, false);
  EXPECT_FLOAT_EQ(v->lastImpactImpulse, 20.0f);
}

TEST(VehicleDamageState, ComponentThresholdsAndLimits) {
  struct Case {
    int32_t kind;
    float strength;
    bool hit;
  };
  // A hit has to pass 70 after scaling. The side door's scale is 3.2, and the windscreen's is 2.8
  // x 0.6 = 1.68, so 41.7 gives 70.06 and 41.6 gives 69.89.
  const Case cases[] = {
      {7, 22.0f, true},                          // side door: 70.4
      {7, 21.0f, false},                         // 67.2
      {15, 41.7f, true},                         // windscreen: 2.8 x 0.6 x s > 70
      {15, 41.6f, false},   {0, 1000.0f, true},  // group 6 changes nothing but reports the hit
      {-1, 1000.0f, false},
  };
  for (const Case& c : cases) {
    VehicleDamageState d;
    EXPECT_EQ(d.ApplyComponentDamage(c.kind, c.strength, 0.0f), c.hit)
        << c.kind << " " << c.strength;
    if (c.kind == 7) EXPECT_EQ(d.GetDoorState(2), c.hit ? 1 : 0);
    if (c.kind == 15 && c.hit) {
      EXPECT_EQ(d.GetLightState(4), 1);
      EXPECT_EQ(d.GetPanelState(4), 1);
    }
    if (c.kind == 0) EXPECT_EQ(d.CountDamagedComponents(), 0);
  }
  VehicleDamageState d;
  // Component 8 is door 3, which stops at state 3 yet goes on reporting hits. A wheel differs: it
  // takes two steps and then answers false, as does a wheel index out of range.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.ApplyComponentDamage(8, 100.0f, 0.0f));
  EXPECT_EQ(d.GetDoorState(3), 3);
  EXPECT_TRUE(d.ApplyComponentDamage(8, 100.0f, 0.0f));  // at its limit: still a hit
  EXPECT_EQ(d.GetDoorState(3), 3);
  EXPECT_FALSE(d.ProgressWheelDamage(4));
  EXPECT_TRUE(d.ProgressWheelDamage(0));
  EXPECT_TRUE(d.ProgressWheelDamage(0));
  EXPECT_FALSE(d.ProgressWheelDamage(0));
  // Damaged parts are counted, not their stages: one door and one wheel.
  EXPECT_EQ(d.CountDamagedComponents(), 2);
  d.Reset();
  EXPECT_EQ(d.CountDamagedComponents(), 0);
  EXPECT_FLOAT_EQ(d.burstTyreGrip, 0.5f);
}

TEST(CarDoorState, OpenRatioAndClosedAngle) {
  CarDoorState door;
  // The closed angle is the one of smaller magnitude, here 0, and the ratio runs from it to the
  // other angle: half of -1.2566371 is -0.6283186. Reaching ratio 0 also stops the door's swing.
  door.angles[0] = 0.0f;
  door.angles[1] = -1.2566371f;
  door.SetOpenRatio(0.5f);
  EXPECT_FLOAT_EQ(door.angle, -0.6283186f);
  EXPECT_FALSE(door.fullyOpen);
  EXPECT_FALSE(door.IsClosed());
  door.angularSpeed = 3.0f;
  door.SetOpenRatio(0.0f);
  EXPECT_TRUE(door.IsClosed());
  EXPECT_FLOAT_EQ(door.angularSpeed, 0.0f);
  door.SetOpenRatio(1.0f);
  EXPECT_TRUE(door.fullyOpen);
  EXPECT_FLOAT_EQ(door.angle, -1.2566371f);
  // Equal magnitudes: the second angle is the closed one.
  CarDoorState even;
  even.angles[0] = 1.0f;
  even.angles[1] = -1.0f;
  EXPECT_FLOAT_EQ(even.GetClosedAngle(), -1.0f);
}

}  // namespace
