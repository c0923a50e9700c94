// The fairground car's rocket: where it leaves, how fast, and nothing without its attributes.
#include "vehicles/arcade_rocket.h"

#include <gtest/gtest.h>

#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/butes_tree.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/world_fixture.h"
#include "tests/vehicles/test_vehicle.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"

namespace {

constexpr int32_t kRocketModel = 30;

class ArcadeRocketTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    plat::SetLogMuted(true);
    AddSphereModel(kRocketModel, 0.1f);
    savedModel_ = MI_brocket;
    MI_brocket = kRocketModel;
    CFrameTimer::m_gameTimeMs = 1000;
    CProjectileSlots::ResetState();
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
    car_ = new TestVehicle(0, &record_);
    car_->SetHeading(0.0f);  // forward +y
    car_->SetPosition(CVector(10.0f, 20.0f, 1.0f));
    StartTreeSystemWithoutArchive();
    InitialiseActionNodeNames();
  }
  void TearDown() override {
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    delete car_;
    ResetButesTree();
    ShutdownActionTrees();
    MI_brocket = savedModel_;
    plat::SetLogMuted(false);
    WorldTest::TearDown();
  }
  // The attribute set at Weapons / Projectiles / ArcadeRaceRocket.
  static void LoadRocketButes() {
    ActTreeWriter w;
    const int rocket = w.AddTemplate("ProjectileButes", {});
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                  .Add(ActNodeSpec::Playable("Globals").Add(ActNodeSpec::Bank("Weapons").Add(
                      ActNodeSpec::Bank("Projectiles")
                          .Add(ActNodeSpec::Leaf("ArcadeRaceRocket").Plays(rocket))))));
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr),
              nullptr);
    BuildGlobalButes();
  }
  static CProjectile* OnlyRocket() {
    CProjectile* found = nullptr;
    for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
      if (CEntity* e = CProjectileSlots::GetProjectile(i)) {
        if (found) return nullptr;
        found = static_cast<CProjectile*>(e);
      }
    return found;
  }
  HandlingRecord record_;
  TestVehicle* car_ = nullptr;
  int32_t savedModel_ = -1;
};

TEST_F(ArcadeRocketTest, WithoutItsAttributesNoRocketLeaves) {
  EXPECT_FALSE(LaunchArcadeRocket(car_, nullptr));
  EXPECT_EQ(OnlyRocket(), nullptr);
  EXPECT_EQ(CProjectileSlots::s_launched, 0u);
}

TEST_F(ArcadeRocketTest, ItLeavesAheadRaisedAndTakesTheCarsSpeedOnlyGoingForwards) {
  LoadRocketButes();
  struct Case {
    const char* what;
    CVector carSpeed;
    CVector velocity;
  };
  const Case cases[] = {
      {"standing", CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.11f)},
      {"forwards, drifting right", CVector(0.1f, 0.5f, 0.2f), CVector(0.1f, 1.5f, 0.11f)},
      {"reversing", CVector(0.1f, -0.5f, 0.0f), CVector(0.0f, 1.0f, 0.11f)},
  };
  for (const Case& c : cases) {
    car_->moveSpeed = c.carSpeed;
    ASSERT_TRUE(LaunchArcadeRocket(car_, nullptr)) << c.what;
    CProjectile* rocket = OnlyRocket();
    ASSERT_NE(rocket, nullptr) << c.what;
    EXPECT_EQ(rocket->modelIndex, kRocketModel) << c.what;
    EXPECT_NEAR(rocket->GetPosition().x, 10.0f, 1e-4f) << c.what;
    EXPECT_NEAR(rocket->GetPosition().y, 22.0f, 1e-4f) << c.what;
    EXPECT_NEAR(rocket->GetPosition().z, 1.0f, 1e-4f) << c.what;
    EXPECT_NEAR(rocket->moveSpeed.x, c.velocity.x, 1e-4f) << c.what;
    EXPECT_NEAR(rocket->moveSpeed.y, c.velocity.y, 1e-4f) << c.what;
    EXPECT_NEAR(rocket->moveSpeed.z, c.velocity.z, 1e-4f) << c.what;
    CProjectileSlots::RemoveAll();
  }
}

}  // namespace
