// The mission vehicle triggers against stand-ins of the missions, the
// vehicles, the population and the HUD: the blip a mission's bit takes away,
// the vehicle made within the trigger distance and kept until 20 past it,
// removal by exact place, the prompt next to it and the start when driven.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameplay/mission_vehicle_triggers.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"

namespace {

constexpr int32_t kVehicle = 12;

struct FakeStory : StoryService {
  bool canStart = true;
  uint32_t flags = 0;
  std::vector<int32_t> started;
  bool CanStartMission(int32_t, bool) override { return canStart; }
  bool MissionStatus(int32_t, uint16_t*, uint32_t* out) override {
    *out = flags;
    return true;
  }
  const char* MissionTitleKey(int32_t) override { return "M_TITLE"; }
  void StartMissionFromTrack(int32_t mission, uint8_t) override { started.push_back(mission); }
};

// One vehicle at most, with a fixed handle. The tests set driven by hand, while live follows the
// calls that make and delete the vehicle.
struct FakeVehicles : VehicleService {
  bool live = false, driven = false;
  int32_t made = 0, deleted = 0;
  CVector at;
  int32_t CreateTriggerVehicle(int32_t, const CVector& p, float) override {
    ++made;
    live = true;
    at = p;
    return kVehicle;
  }
  void DeleteTriggerVehicle(int32_t) override {
    ++deleted;
    live = false;
  }
  bool ScriptVehiclePosition(int32_t handle, CVector& out) override {
    // A deleted vehicle has no position, so a handle kept too long is answered with false.
    if (!live || handle != kVehicle) return false;
    out = at;
    return true;
  }
  bool PlayerDrivesVehicle(int32_t) override { return driven; }
};

struct FakePeds : PedService {
  CObject player;
  // Separate from the driven flag of FakeVehicles, so a test can put the player in some other
  // vehicle.
  bool inVehicle = false;
  CEntity* PlayerPedEntity() override { return &player; }
  bool PlayerInVehicle() override { return inVehicle; }
};

struct FakeAI : AIService {
  bool TriggerDistances(PopulationTriggerDistances* out) override {
    // The vehicle is made within 50 of the player and removed beyond 70, since it is kept for
    // another 20.
    out->vehicle = 50.0f;
    return true;
  }
};

struct FakeHud : HudService {
  int32_t nextBlip = 1;
  std::vector<int32_t> removed;
  std::vector<std::string> prompts, titles;
  int32_t markers = 0;
  int32_t AddCoordBlip(int32_t, const CVector&, int32_t, uint8_t, int32_t) override {
    return nextBlip++;
  }
  void RemoveBlip(int32_t blip) override { removed.push_back(blip); }
  void ShowPromptText(const char* key) override { prompts.emplace_back(key); }
  void ShowMissionTitle(const char* key, float, float) override { titles.emplace_back(key); }
  void RequestWorldMarker(uint8_t, const CVector&, float, float) override { ++markers; }
};

class MissionVehicleTriggers : public ::testing::Test {
 protected:
  // The triggers are global state and are reset on both sides of a test. The player starts at the
  // origin, and the tests move either the player or the trigger along x only.
  void SetUp() override {
    ResetMissionVehicleTriggersState();
    peds.player.SetPosition(CVector(0.0f, 0.0f, 0.0f));
  }
  void TearDown() override { ResetMissionVehicleTriggersState(); }
  static MissionVehicleTrigger At(float x) {
    MissionVehicleTrigger t;
    t.mission = 2;
    // The height of 1 is part of the place: Remove compares it as well.
    t.position = CVector(x, 0.0f, 1.0f);
    t.markerKind = 3;
    std::strcpy(t.prompt, "BIKE_GO");
    return t;
  }
  void PlayerAt(float x) { peds.player.SetPosition(CVector(x, 0.0f, 0.0f)); }

  FakeStory story;
  FakeVehicles vehicles;
  FakePeds peds;
  FakeAI ai;
  FakeHud hud;
  ScopedService<StoryService> storyGuard{&story};
  ScopedService<VehicleService> vehicleGuard{&vehicles};
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<HudService> hudGuard{&hud};
};

TEST_F(MissionVehicleTriggers, RemovesOnlyAtTheExactPlace) {
  CMissionVehicleTriggers::Add(At(10.0f));
  ASSERT_EQ(CMissionVehicleTriggers::Count(), 1);
  EXPECT_EQ(CMissionVehicleTriggers::Get(0)->blip, 1);
  // The first call has the wrong height and the second the wrong area, and either is enough to
  // keep the trigger. Character triggers differ here, as their removal ignores the height.
  CMissionVehicleTriggers::Remove(0, CVector(10.0f, 0.0f, 1.5f));
  CMissionVehicleTriggers::Remove(1, CVector(10.0f, 0.0f, 1.0f));
  EXPECT_EQ(CMissionVehicleTriggers::Count(), 1);
  CMissionVehicleTriggers::Remove(0, CVector(10.0f, 0.0f, 1.0f));
  EXPECT_EQ(CMissionVehicleTriggers::Count(), 0);
  EXPECT_EQ(hud.removed, std::vector<int32_t>{1});
}

TEST_F(MissionVehicleTriggers, MakesTheVehicleNearAndKeepsItUntilTwentyPast) {
  CMissionVehicleTriggers::Add(At(10.0f));
  PlayerAt(-45.0f);  // 55 away: beyond the trigger distance
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(vehicles.made, 0);
  // 10 away and inside the 50, so the vehicle is made.
  PlayerAt(0.0f);
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(vehicles.made, 1);
  // 65 lies between the 50 for making and the 70 for removing. The gap keeps a vehicle from coming
  // and going while the player moves about near the limit.
  PlayerAt(-55.0f);  // 65 away: still stands
  CMissionVehicleTriggers::Update();
  EXPECT_TRUE(vehicles.live);
  // One past the 70, so the vehicle is deleted and the trigger's handle returns to -1.
  PlayerAt(-61.0f);  // 71 away
  CMissionVehicleTriggers::Update();
  EXPECT_FALSE(vehicles.live);
  EXPECT_EQ(CMissionVehicleTriggers::Get(0)->vehicle, -1);
}

TEST_F(MissionVehicleTriggers, BitSixTakesTheBlipButTheVehicleStillComes) {
  CMissionVehicleTriggers::Add(At(10.0f));
  // Set after Add has already made the blip, so Update has to take it away. The same Update still
  // makes the vehicle: the bit concerns the blip alone.
  story.flags = 1u << 6;
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(CMissionVehicleTriggers::Get(0)->blip, -1);
  EXPECT_EQ(vehicles.made, 1);
  // The player is still 10 away, so it is the mission's refusal and not the distance that removes
  // the vehicle.
  story.canStart = false;
  CMissionVehicleTriggers::Update();
  EXPECT_FALSE(vehicles.live);
}

TEST_F(MissionVehicleTriggers, PromptsNextToTheVehicleAndStartsWhenDriven) {
  CMissionVehicleTriggers::Add(At(1.0f));
  // The Update that makes the vehicle shows nothing yet. The marker, the prompt and the title come
  // with the next one, which is why each is expected exactly once after two calls.
  CMissionVehicleTriggers::Update();  // made
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(hud.markers, 1);
  EXPECT_EQ(hud.prompts, std::vector<std::string>{"BIKE_GO"});
  EXPECT_EQ(hud.titles, std::vector<std::string>{"M_TITLE"});
  // Standing next to the vehicle only prompts; it doesn't start the mission.
  EXPECT_TRUE(story.started.empty());
  peds.inVehicle = true;  // in another vehicle: nothing
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(hud.prompts.size(), 1u);
  // Driving the trigger's own vehicle is what starts the mission, with no button asked for. The 2
  // is the mission number that At gives the trigger.
  vehicles.driven = true;
  CMissionVehicleTriggers::Update();
  EXPECT_EQ(story.started, std::vector<int32_t>{2});
}

}  // namespace
