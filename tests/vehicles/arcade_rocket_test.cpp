// The fairground car's rocket: where it leaves, how fast, and nothing without its attributes.
#include "vehicles/arcade_rocket.h"

#include <gtest/gtest.h>

#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad_buttons.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/test_gamepad.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/world_fixture.h"
#include "tests/vehicles/test_vehicle.h"
#include "weapons/projectile.h"
#include "vehicles/automobile.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"

namespace {

// Checks launching a rocket from a car, first by calling the launch function directly and then
// through the car's control input with a test gamepad. The launch depends on an attribute set
// found in the action trees, which a test loads itself, and on the rocket's model index, which the
// fixture points at a small sphere model. Launched rockets land in the global projectile slots,
// where the tests look for them, so the slots are emptied between cases and at teardown.
constexpr int32_t kRocketModel = 30;

class ArcadeRocketTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    plat::SetLogMuted(true);
    AddSphereModel(kRocketModel, 0.1f);
    savedModel_ = MI_brocket;
    MI_brocket = kRocketModel;
    // A fixed clock of 1000 ms, against which the reload cases below choose their last launch
    // times.
    CFrameTimer::m_gameTimeMs = 1000;
    CProjectileSlots::ResetState();
    // The car is handed a pointer to this record, so the record is zeroed first and, as a fixture
    // member, outlives the car deleted in TearDown.
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
    car_ = new TestVehicle(0, &record_);
    car_->SetHeading(0.0f);  // forward +y
    car_->SetPosition(CVector(10.0f, 20.0f, 1.0f));
    // No archive means no attributes: a test that skips LoadRocketButes runs without them.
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
    // The tree must be loaded before the attributes are built from it. ASSERT_NE returns from the
    // function it stands in, which is why this helper returns void.
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr),
              nullptr);
    BuildGlobalButes();
  }
  // Returns the rocket when exactly one slot is filled. Null stands both for no rocket and for
  // more than one, so a double launch fails a test that expects one.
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
  // The launch counter settles that nothing left, since OnlyRocket also gives null for two
  // rockets.
  EXPECT_EQ(CProjectileSlots::s_launched, 0u);
}

// The rocket starts 2 units ahead of the car, at y 20 + 2 = 22, and at the car's own height; the
// raise is in its velocity, 0.11 upwards. Going forwards at 0.5 it leaves at 1 + 0.5 = 1.5 and
// keeps the sideways 0.1, but the car's vertical 0.2 is not added. In reverse it takes nothing
// from the car.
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
    // Empties the slots, or the next case's rocket would be the second and OnlyRocket would return
    // null.
    CProjectileSlots::RemoveAll();
  }
}

struct LaunchHeard : AudioService {
  int fired = 0;
  void PlaySoundAt(const char* name, const CVector&) override {
    // Comparing as a string matches the text of the name rather than its address.
    if (std::string(name) == "MissleFire") ++fired;
  }
};

TEST_F(ArcadeRocketTest, TheFairgroundCarsFireControlLaunchesARocketAtMostEachHalfSecond) {
  LoadRocketButes();
  LaunchHeard heard;
  ScopedService<AudioService> audio(&heard);
  ResetPadState();
  AttachTestGamepad();
  HandlingRecord handling;
  std::memset(static_cast<void*>(&handling), 0, sizeof(handling));
  const int32_t oldArc = MI_Arc_1;
  // The car's type follows from its model index matching this global, so both are set to 702 and
  // the type is asserted before the cases rely on it.
  MI_Arc_1 = 702;
  auto* car = new CAutomobile(-1, kCreatedByMission);
  ASSERT_NE(car, nullptr);
  car->handling = &handling;
  car->modelIndex = 702;
  car->SetHeading(0.0f);
  car->SetPosition(CVector(10.0f, 20.0f, 1.0f));
  ASSERT_EQ(car->GetVehicleType(), 10);
  // The clock stands at 1000 ms: a last launch at 700 is 300 ms ago and blocks the next one, while
  // 499 is 501 ms ago and lets it go. A trigger already held does not fire, however long ago the
  // last launch was.
  struct Case {
    const char* what;
    bool heldBefore, held;
    uint32_t lastRocket;
    bool fires;
  } cases[] = {
      {"pressed", false, true, 0, true},
      {"pressed within half a second of the last", false, true, 700, false},
      {"pressed just past half a second", false, true, 499, true},
      {"held down from before", true, true, 0, false},
      {"not pressed", false, false, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CProjectileSlots::RemoveAll();
    heard.fired = 0;
    car->lastRocketTime = k.lastRocket;
    // Two dispatches give the pad an earlier and a current state, so a press shows as a change
    // between them. Without the first, the state left by the previous case would count as the
    // earlier one.
    HoldTestGamepad(k.heldBefore ? std::initializer_list<int>{kPadRightTrigger}
                                 : std::initializer_list<int>{});
    DispatchAllPadEvents();
    HoldTestGamepad(k.held ? std::initializer_list<int>{kPadRightTrigger}
                           : std::initializer_list<int>{});
    DispatchAllPadEvents();
    car->ProcessControlInputs();
    CProjectile* rocket = OnlyRocket();
    EXPECT_EQ(rocket != nullptr, k.fires);
    EXPECT_EQ(heard.fired, k.fires ? 1 : 0);
    // A launch stamps the current time; a refused one must leave the old stamp alone, or repeated
    // presses would keep pushing the next launch back.
    EXPECT_EQ(car->lastRocketTime, k.fires ? CFrameTimer::m_gameTimeMs : k.lastRocket);
    if (rocket) EXPECT_NEAR(rocket->GetPosition().y, 22.0f, 1e-4f);
  }
  CProjectileSlots::RemoveAll();
  // The car goes while the local handling record it points to still exists.
  delete car;
  MI_Arc_1 = oldArc;
  ResetPadState();
}

}  // namespace
