// The transition doors built from world data: walk-in doors pair their point
// list with the first trigger of the key, opened doors with every one; the
// door machine takes the player through the door's first point.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/game_state.h"
#include "app/demo_providers.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/world_data_writer.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

constexpr float kPi = 3.1415927f;

DatTriggerSpec Trig(const char* name, float x, float y, int32_t area = 0) {
  DatTriggerSpec t;
  t.name = name;
  t.areaCode = area;
  t.position[0] = x;
  t.position[1] = y;
  return t;
}

// A 4 x 4 square from each trigger's position.
DatPerimeterSpec Square(std::vector<DatTriggerSpec> triggers) {
  DatPerimeterSpec p;
  p.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  p.triggers = std::move(triggers);
  return p;
}

DatPointSpec Pt(float x, float y, float z, float heading = 0.0f) {
  DatPointSpec p;
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  p.heading = heading;
  return p;
}

struct Player {
  CVector at;
  float heading = 0.0f;
  CVector placed;
  int placements = 0;
};
Player g_player;

// The test's player, and a destination script that signals at once and a
// screen that is black at once, over the demo's answers the reset registers.
struct DoorPeds : DemoPedProvider {
  bool PlayerPosition(CVector& out) override {
    out = g_player.at;
    return true;
  }
  float PlayerHeading() override { return g_player.heading; }
  void TeleportPlayer(const CVector& at, float heading) override {
    g_player.placed = g_player.at = at;
    g_player.heading = heading;
    ++g_player.placements;
  }
};
struct DoorScripts : DemoScriptProvider {
  void StartAreaScript(const char*) override { AreaTransitionManager::SignalAreaReady(); }
};
struct DoorCamera : DemoCameraProvider {
  bool ScreenBlack(bool& black) override {
    black = true;
    return true;
  }
  void StartAreaFade(float, bool) override {}
  float StepAreaFade() override { return 0.0f; }
  void ResetActiveCamera() override {}
};

// Notes the area changes the peds hear of, and where the player stood then.
struct DoorAI : AIService {
  void PlayerChangedArea(int32_t area, const CVector& from) override {
    areas.push_back(area);
    froms.push_back(from);
    placementsThen = g_player.placements;
  }
  std::vector<int32_t> areas;
  std::vector<CVector> froms;
  int placementsThen = -1;
};

class AreaDoorTest : public TempDataRootTest {
 protected:
  DoorAI ai_;
  std::optional<ScopedService<AIService>> aiGuard_;
  DoorPeds peds_;
  DoorScripts scripts_;
  DoorCamera camera_;
  std::optional<ScopedService<PedService>> pedGuard_;
  std::optional<ScopedService<ScriptService>> scriptGuard_;
  std::optional<ScopedService<CameraService>> cameraGuard_;
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    g_player = Player{};
    pedGuard_.emplace(&peds_);
    aiGuard_.emplace(&ai_);
    scriptGuard_.emplace(&scripts_);
    cameraGuard_.emplace(&camera_);
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }

  // Two walk-in triggers and two opened ones sharing their keys, and the
  // point lists naming them.
  void LoadDoors() {
    DatFileSpec spec;
    spec.perimeters.push_back(Square({Trig("SV_DORM", 10, 10), Trig("SV_DORM", 30, 10),
                                      Trig("DT_SHOP", 50, 10), Trig("DT_SHOP", 70, 10)}));
    DatPointListSpec dorm;
    dorm.name = "SV_DORM";
    dorm.areaCode = 14;
    dorm.points = {Pt(-20, 15, 1, 180.0f), Pt(-20, 25, 1)};
    DatPointListSpec shop;
    shop.name = "DT_SHOP";
    shop.areaCode = 26;
    shop.points = {Pt(5, 5, 2, 90.0f)};
    DatPointListSpec plain;
    plain.name = "PLAIN";
    plain.points = {Pt(1, 1, 1)};
    spec.pointLists = {dorm, shop, plain};
    ASSERT_TRUE(WriteTriggerArchive(root_, {{"doors.dat", WriteDatText(spec)}}));
    DATManager::Initialise();
    DATManager::LoadDat("doors.dat", 2);
    DATManager::RefreshAreas();
  }

  static void RunToTheEnd() {
    for (int i = 0; i < 40 && AreaTransitionManager::IsTransitionInProgress(); ++i)
      AreaTransitionManager::Update();
  }
};

TEST_F(AreaDoorTest, WalkInListsTakeTheFirstTriggerAndOpenedListsEveryTrigger) {
  LoadDoors();
  ASSERT_EQ(AreaTransitionManager::GetDoorCount(), 3);
  const Trigger* first = GetTriggerByIndex(FindTriggerIndexByName("SV_DORM"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AreaTransitionManager::GetDoorArea(first), 14);
  int32_t shops = 0;
  for (int32_t i = 1; i < DATManager::kTriggerPoolSize; ++i) {
    const Trigger* t = GetTriggerByIndex(i);
    if (!t || t == first) continue;
    const int32_t area = AreaTransitionManager::GetDoorArea(t);
    if (t->nameKey == first->nameKey) {
      EXPECT_EQ(area & 0xFF, 0xFF);  // the second walk-in trigger is no door
    } else {
      EXPECT_EQ(area, 26);
      ++shops;
    }
  }
  EXPECT_EQ(shops, 2);
  // Unloading the file empties the list again.
  DATManager::UnloadDat(2);
  EXPECT_EQ(AreaTransitionManager::GetDoorCount(), 0);
  // A restart's removal and a shutdown leave no door on a freed trigger.
  for (void (*drop)() : {DATManager::RemoveAll, DATManager::Shutdown}) {
    LoadDoors();
    ASSERT_EQ(AreaTransitionManager::GetDoorCount(), 3);
    drop();
    EXPECT_EQ(AreaTransitionManager::GetDoorCount(), 0);
  }
}

TEST_F(AreaDoorTest, WalkingIntoAWalkInDoorTakesThePlayerToItsFirstPoint) {
  LoadDoors();
  g_player.at = CVector(8, 12, 0.5f);  // beside the door
  AreaTransitionManager::Update();
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  g_player.at = CVector(12, 12, 0.5f);  // inside it
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDestinationArea(), 14);
  RunToTheEnd();
  EXPECT_EQ(GetCurrentArea(), 14);
  ASSERT_EQ(g_player.placements, 1);
  // The peds hear of it once, before the player is moved from the door he went through.
  EXPECT_EQ(ai_.areas, std::vector<int32_t>{14});
  EXPECT_EQ(ai_.placementsThen, 0);
  ASSERT_EQ(ai_.froms.size(), 1u);
  EXPECT_FLOAT_EQ(ai_.froms[0].x, 12.0f);
  EXPECT_FLOAT_EQ(g_player.placed.x, -20.0f);
  EXPECT_FLOAT_EQ(g_player.placed.y, 15.0f);
  // The point's angle less a quarter turn.
  EXPECT_NEAR(g_player.heading, kPi / 2.0f, 1e-5f);
}

TEST_F(AreaDoorTest, AnOpenedDoorLeadsInAndItsStoredApproachLeadsBackOut) {
  LoadDoors();
  const Trigger* shop = nullptr;
  for (int32_t i = 1; i < DATManager::kTriggerPoolSize && !shop; ++i)
    if (const Trigger* t = GetTriggerByIndex(i); t && AreaTransitionManager::GetDoorArea(t) == 26)
      shop = t;
  ASSERT_NE(shop, nullptr);
  // Standing in an opened door does nothing until the player opens it.
  g_player.at = CVector(52, 12, 0.5f);
  g_player.heading = 0.0f;
  AreaTransitionManager::Update();
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  AreaTransitionManager::SetTransitionDoor(shop);
  AreaTransitionManager::Update();
  RunToTheEnd();
  EXPECT_EQ(GetCurrentArea(), 26);
  EXPECT_FLOAT_EQ(g_player.placed.x, 5.0f);
  EXPECT_EQ(AreaTransitionManager::GetTransitionDoor(), nullptr);
  // The shop is a placement area: the way back is 2.5 units behind where
  // the player stood, facing away from the door, in area 0.
  AreaTransitionManager::SetTransitionDoor(shop);
  AreaTransitionManager::Update();
  RunToTheEnd();
  EXPECT_EQ(GetCurrentArea(), 0);
  EXPECT_NEAR(g_player.placed.x, 52.0f, 1e-4f);
  EXPECT_NEAR(g_player.placed.y, 12.0f - 2.5f, 1e-4f);
  EXPECT_NEAR(g_player.heading, -kPi, 1e-5f);
}

// A prop holds its door by the trigger's record, a base that sits apart from
// the trigger's own address: the doors must answer to it all the same.
TEST_F(AreaDoorTest, ADoorNamedByItsTriggerRecordIsTheSameDoor) {
  LoadDoors();
  const Trigger* shop = nullptr;
  for (int32_t i = 1; i < DATManager::kTriggerPoolSize && !shop; ++i)
    if (const Trigger* t = GetTriggerByIndex(i); t && AreaTransitionManager::GetDoorArea(t) == 26)
      shop = t;
  ASSERT_NE(shop, nullptr);
  const TriggerRecord* record = shop;
  ASSERT_NE(static_cast<const void*>(record), static_cast<const void*>(shop));
  EXPECT_EQ(AreaTransitionManager::GetDoorArea(record), 26);
  g_player.at = CVector(52, 12, 0.5f);
  AreaTransitionManager::SetTransitionDoor(record);
  EXPECT_EQ(AreaTransitionManager::GetTransitionDoor(), shop);
  AreaTransitionManager::Update();
  RunToTheEnd();
  EXPECT_EQ(GetCurrentArea(), 26);
}

}  // namespace
