// The garage commands: a garage made from a trigger's prop and a point list
// of door spots, its switch-off and the stored vehicles, and what names none.
#include <cmath>

#include "app/core/general_maths.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "vehicles/garage_manager.h"

namespace {

class GarageCommandsTest : public PedCommandTest {
 protected:
  static constexpr int32_t kShed = 42;
  void SetUp() override {
    PedCommandTest::SetUp();
    CGarageManager::Reset();
    BoxModel(kShed, CVector(-2, -3, -1), CVector(2, 3, 4));
    trigger_ = new Trigger(0);
    ASSERT_NE(trigger_, nullptr);
    trigger_->linkedEntity = Building(kShed, CVector(10, 20, 1));
    bare_ = new Trigger(0);
    ASSERT_NE(bare_, nullptr);
  }
  void TearDown() override {
    CGarageManager::Reset();
    PedCommandTest::TearDown();
  }
  int32_t Add(double trigger, double list) {
    EXPECT_EQ(Call(ScriptCmd_GarageAdd, {trigger, list}), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  Trigger* trigger_ = nullptr;
  Trigger* bare_ = nullptr;
};

TEST_F(GarageCommandsTest, AGarageTakesThePropsBoxAndTheFirstTwoPointsAsDoors) {
  const double t = GetTriggerIndex(trigger_);
  const int32_t three = List({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {90.0f, 180.0f, 0.0f});
  ASSERT_EQ(Add(t, three), 0);
  const CGarageBox& g = CGarageManager::s_garages[0];
  EXPECT_EQ(g.boxMin.x, 8.0f);
  EXPECT_EQ(g.boxMin.y, 17.0f);
  EXPECT_EQ(g.boxMin.z, 0.0f);
  EXPECT_EQ(g.boxMax.x, 12.0f);
  EXPECT_EQ(g.boxMax.y, 23.0f);
  EXPECT_EQ(g.boxMax.z, 5.0f);
  ASSERT_EQ(g.spotCount, 2);
  EXPECT_EQ(g.spots[1].y, 5.0f);
  EXPECT_FLOAT_EQ(g.spotHeadings[0], AngleToHeading(3.1415927f / 2.0f));
  EXPECT_EQ(g.deactivated, 0);
  // Nothing is added for a trigger without a prop, a list that names none, or no numbers.
  struct Bad {
    double trigger, list;
  };
  for (const Bad& b : {Bad{double(GetTriggerIndex(bare_)), double(three)}, Bad{t, -1.0},
                       Bad{t, 1e30}, Bad{-1.0, double(three)}, Bad{std::nan(""), std::nan("")}})
    EXPECT_EQ(Add(b.trigger, b.list), -1);
  EXPECT_EQ(CGarageManager::s_count, 1);
  Call(ScriptCmd_GarageSetIsDeactivated, {1.0});
  EXPECT_EQ(CGarageManager::s_garages[0].deactivated, 1);
  Call(ScriptCmd_GarageClearAll, {});
  EXPECT_EQ(CGarageManager::s_count, 0);
}

TEST_F(GarageCommandsTest, AStoredVehicleIsAVehiclesModelInOneOfTheTwoSlots) {
  struct Case {
    std::vector<double> args;
    int32_t first, second;
  };
  CGarageManager::s_stored[0].model = 7;
  const Case cases[] = {{{0, -1}, -1, -1},    {{2, -1}, -1, -1},   {{-1, -1}, -1, -1},
                        {{1, kShed}, -1, -1}, {{1, 1e30}, -1, -1}, {{std::nan(""), -1}, -1, -1},
                        {{1, 99999}, -1, -1}};
  for (const Case& c : cases) {
    Call(ScriptCmd_GarageSetStoredVehicle, c.args);
    EXPECT_EQ(CGarageManager::GetStoredModel(0), c.first) << &c - cases;
    EXPECT_EQ(CGarageManager::GetStoredModel(1), c.second) << &c - cases;
  }
  // Stored: a model without its vehicle.
  ASSERT_EQ(Call(ScriptCmd_GarageHasStoredVehicle, {}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  CGarageManager::s_stored[1].model = 7;
  ASSERT_EQ(Call(ScriptCmd_GarageHasStoredVehicle, {}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
}

TEST_F(GarageCommandsTest, HostileArgumentsAddNothingAndStoreNothing) {
  CGarageManager::s_stored[0].model = 7;
  const int32_t before = CGarageManager::s_count;
  CallHostileOn(L, {ScriptCmd_GarageAdd, ScriptCmd_GarageSetStoredVehicle,
                    ScriptCmd_GarageHasStoredVehicle, ScriptCmd_GarageSetIsDeactivated});
  EXPECT_EQ(CGarageManager::s_count, before);
  EXPECT_EQ(CGarageManager::GetStoredModel(0), 7);
}

}  // namespace
