// Ambient traffic's numbers: the choice of traffic set, where more vehicles are wanted, the
// script's override, the counts the vehicles report, and the spawn delay.
#include "vehicles/ambient_vehicles.h"

#include <gtest/gtest.h>

#include <string>

#include "services/camera_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/vehicle_provider.h"
#include "world/region/area_transitions.h"

namespace {

// Drives the ambient traffic manager directly: the fixture starts it in area 0, and the tests
// write its counts, area numbers and delays by hand, call its methods and read the fields back.
// Numbers flow from an area's periods, or from the script's override, into current, which is
// weighed against the live counts to decide whether to spawn and from which set. The manager and
// the current area are global state shared between tests, so teardown shuts the one down and puts
// the other back to 0.
class AmbientTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    SwitchCurrentArea(0);
    CAmbientVehicles::Initialise();
    m_ = CAmbientVehicles::Get();
    ASSERT_NE(m_, nullptr);
  }
  void TearDown() override {
    // The base teardown runs while the manager still exists, so a vehicle destroyed there can
    // still report to it.
    VehicleTest::TearDown();
    CAmbientVehicles::Shutdown();
    SwitchCurrentArea(0);
  }
  CAmbientVehicles* m_ = nullptr;
};

// A set's shortfall is its target less its live count. In the third case set 0 lacks 5 - 3 = 2 and
// set 1 lacks 1; as 1 is below set 0's live 3, set 1 wins. The single set is taken with none alive
// but not with one, and the excluded set is passed over although it is short.
TEST_F(AmbientTest, TheSetChoiceTakesTheSmallestShortfallBelowTheEarlierLiveCount) {
  struct Case {
    const char* name;
    int32_t target[3], live[3];
    int32_t single, excluded, expected;
  };
  const Case cases[] = {
      {"first short", {2, 0, 0}, {0, 0, 0}, 2, 3, 0},
      {"none short", {1, 1, 0}, {1, 1, 0}, 2, 3, -1},
      // Set 1's shortfall 1 is below set 0's live count 3.
      {"later smaller", {5, 1, 0}, {3, 0, 0}, 2, 3, 1},
      // Set 1's shortfall 2 is not below set 0's live count 1.
      {"later larger", {3, 2, 0}, {1, 0, 0}, 2, 3, 0},
      {"excluded", {0, 0, 1}, {0, 0, 0}, 2, 2, -1},
      {"single live", {0, 0, 3}, {0, 0, 1}, 2, 3, -1},
      {"single none live", {0, 0, 3}, {0, 0, 0}, 2, 3, 2},
  };
  for (const Case& c : cases) {
    // The first entry is the total and the rest are the sets' targets, so set k reads entry k + 1.
    m_->current.SetFromArray({10, c.target[0], c.target[1], c.target[2]});
    for (int32_t k = 0; k < 3; ++k) m_->sets[k].useTotal = c.live[k];
    EXPECT_EQ(m_->ChooseTrafficSet(c.single, c.excluded), c.expected) << c.name;
  }
}

TEST_F(AmbientTest, MoreVehiclesAreWantedBelowTheTotalButNeverInTheSchoolHallways) {
  m_->areas[0].periods[0].SetFromArray({3, 2, 1, 0});
  m_->areas[2].periods[0].SetFromArray({3, 2, 1, 0});
  // Every period gets the same numbers, so the result does not depend on which period is in force.
  for (auto& p : m_->areas[0].periods) p.SetFromArray({3, 2, 1, 0});
  for (auto& p : m_->areas[2].periods) p.SetFromArray({3, 2, 1, 0});
  EXPECT_TRUE(m_->WantsMoreVehiclesAt(CVector()));
  EXPECT_EQ(m_->current.GetNumber(0), 2);
  m_->ambientCount = 3;
  EXPECT_FALSE(m_->WantsMoreVehiclesAt(CVector()));
  // Back to no live vehicles, so that the refusal in area 2 comes from the area and not from a
  // full count.
  m_->ambientCount = 0;
  SwitchCurrentArea(2);
  EXPECT_FALSE(m_->WantsMoreVehiclesAt(CVector()));
}

TEST_F(AmbientTest, TheScriptsNumbersReplaceTheAreasUntilReverted) {
  for (auto& p : m_->areas[0].periods) p.SetFromArray({1, 1, 0, 0});
  m_->SetOverrideNumbers({6, 0, 4, 0});
  m_->UpdateCurrentNumbers(CVector());
  EXPECT_EQ(m_->current.total, 6);
  EXPECT_EQ(m_->current.GetNumber(1), 4);
  m_->RevertToDefaultVehicles();
  m_->UpdateCurrentNumbers(CVector());
  EXPECT_EQ(m_->current.total, 1);
  EXPECT_EQ(m_->current.GetNumber(1), 0);
}

TEST_F(AmbientTest, AmbientAndParkedVehiclesAreCountedAndChangesOfKindFollow) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  // The test vehicle has no model: it reports nothing until it gets one.
  EXPECT_EQ(m_->ambientCount, 0);
  CAmbientVehicles::OnVehicleModelSet(4, kCreatedByAmbient);
  CAmbientVehicles::OnVehicleModelSet(4, kCreatedByParked);
  CAmbientVehicles::OnVehicleModelSet(4, kCreatedByMission);
  // The mission vehicle is not counted, so three reports give 2. The parked one's destruction and
  // the other's leaving ambient use then take off one each.
  EXPECT_EQ(m_->ambientCount, 2);
  CAmbientVehicles::OnVehicleDestroyed(4, kCreatedByParked);
  CAmbientVehicles::OnLeftAmbient(4);
  EXPECT_EQ(m_->ambientCount, 0);
}

class Cutscene : public StoryService {
 public:
  bool CutsceneRunning() override { return true; }
};

TEST_F(AmbientTest, ACutsceneHoldsSpawningAndTwoFramesPassBeforeItResumes) {
  {
    Cutscene cut;
    ScopedService<StoryService> g{&cut};
    m_->spawnDelay = 0;
    // With the cutscene running, the update raises the delay from 0 to 2. Once the guard goes out
    // of scope, each update takes one off: 2, 1, 0.
    m_->Update();
    EXPECT_EQ(m_->spawnDelay, 2);
  }
  m_->Update();
  EXPECT_EQ(m_->spawnDelay, 1);
  m_->Update();
  EXPECT_EQ(m_->spawnDelay, 0);
  m_->DelaySpawning();
  EXPECT_EQ(m_->spawnDelay, 10);
}

TEST_F(AmbientTest, ASceneLoadsStartDelayHoldsBothPoliceChoicesBack) {
  VehicleProvider provider;
  provider.DelayTrafficStart(27000);
  EXPECT_EQ(m_->policeCarCooldownEnd, 27000u);
  EXPECT_EQ(m_->bikeCopCooldownEnd, 27000u);
  // TearDown calls Shutdown again, so it has to bear a call with no manager left.
  CAmbientVehicles::Shutdown();
  m_ = nullptr;
  // With no manager there is nothing to hold back.
  provider.DelayTrafficStart(1);
  EXPECT_EQ(CAmbientVehicles::Get(), nullptr);
}

// The camera sees everything until told otherwise.
struct Sight : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return seen; }
  bool seen = true;
};

TEST_F(AmbientTest, ACarFallenFarBehindIsFlaggedWhileSeenAndRemovedOnceOutOfView) {
  Sight sight;
  ScopedService<CameraService> g{&sight};
  struct Case {
    const char* what;
    float behind;
    uint8_t createdBy;
    bool flagged, removedUnseen;
  } cases[] = {{"near the player", 60.0f, kCreatedByAmbient, false, false},
               {"far behind", 100.0f, kCreatedByAmbient, true, true},
               {"a parked one far behind", 100.0f, kCreatedByParked, true, true},
               {"a mission car far behind", 100.0f, kCreatedByMission, false, false}};
  for (const Case& k : cases) {
    TestVehicle* v = Make(kVehicleKindCar);
    ASSERT_NE(v, nullptr);
    v->createdBy = k.createdBy;
    v->SetPositionXYZ(0.0f, -k.behind, 0.0f);
    sight.seen = true;
    m_->CheckRemoval(v);
    EXPECT_EQ(v->removeWhenUnseen, k.flagged ? 1 : 0) << k.what;
    sight.seen = false;
    const int32_t before = VehiclePoolCountFree();
    m_->CheckRemoval(v);
    EXPECT_EQ(VehiclePoolCountFree(), before + (k.removedUnseen ? 1 : 0)) << k.what;
    // The removed car is the last one made, so this drops its freed pointer from the fixture's
    // list.
    if (k.removedUnseen) vehicles_.pop_back();
  }
}

}  // namespace
