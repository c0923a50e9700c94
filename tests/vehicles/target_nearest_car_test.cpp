#include <gtest/gtest.h>

#include <map>

#include "acttree/controller/target_facing_tracks.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped_provider.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"

namespace {

std::map<const CEntity*, int32_t> g_classes;
CEntity* g_chosen = nullptr;

struct FakeClasses : VehicleService {
  int32_t VehicleClass(const CEntity* v) override {
    auto it = g_classes.find(v);
    // A vehicle At did not place has no class.
    return it == g_classes.end() ? -1 : it->second;
  }
};
struct FakeTargeting : PedProvider {
  void SetPedTarget(CPed*, CEntity* t, int32_t) override { g_chosen = t; }
};

class TargetNearestCarTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    // The keys are addresses of vehicles deleted after each test, and a later vehicle may be given
    // the same address.
    g_classes.clear();
    g_chosen = nullptr;
  }
  TestVehicle* At(float x, float y, int32_t vehicleClass) {
    TestVehicle* v = Make(0);
    v->SetPositionXYZ(x, y, 0.0f);
    g_classes[v] = vehicleClass;
    return v;
  }
  FakeClasses classes_;
  FakeTargeting peds_;
  ScopedService<VehicleService> vehicles_{&classes_};
  ScopedService<PedService> pedService_{&peds_};
};

TEST_F(TargetNearestCarTest, TheNearestAutomobileIsTargetedAndBikesAreIgnored) {
  CPed* ped = Ped();
  ped->SetPositionXYZ(0, 0, 0);
  TargetNearestCarTrack t;
  EXPECT_FALSE(t.KeepAlive());
  t.Start(&ped->actionTree.contexts[0]);
  EXPECT_FALSE(t.Update(0.02f));  // no car
  At(1, 0, 1);                    // a bike, nearest of all
  TestVehicle* far = At(0, 9, 0);
  TestVehicle* near = At(-4, 0, 0);
  At(0, 0, 2);  // neither
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_chosen, near);
  near->SetPositionXYZ(0, 20, 30);  // height does not count
  t.Update(0.02f);
  EXPECT_EQ(g_chosen, far);
}

}  // namespace
