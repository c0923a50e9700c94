// Paths and point lists read by scripts, and the visual switches.
#include "ai/paths/path_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

class EffectPathCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    DATManager::Initialise();
    PathManager::Create();
  }
  void TearDown() override {
    PathManager::Delete();
    ResetDatManagerState();
    WorldCommandTest::TearDown();
  }
  static int32_t List(const std::vector<CVector>& at) {
    auto* list = new PointList(-1);
    if (!list) return -1;
    for (const CVector& p : at)
      if (Point* point = list->AppendPoint()) {
        point->position = p;
        point->heading = 90.0f;
      }
    return DATManager::PointListPool()->GetIndex(list);
  }
};

TEST_F(EffectPathCommandsTest, APathPointIsTruncatedTowardZero) {
  auto* path = new Path(-1);
  ASSERT_NE(path, nullptr);
  PathPoint p;
  p.position = CVector(10.7f, -3.2f, 1.9f);
  ASSERT_TRUE(path->AddPoint(p));
  const int32_t index = PathManager::Get()->PathPool().GetIndex(path);
  ASSERT_EQ(Call(ScriptCmd_GetPointFromPath, {double(index), 0.0}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 10.0);
  EXPECT_EQ(lua_tonumber(L, -2), -3.0);
  EXPECT_EQ(lua_tonumber(L, -1), 1.0);
  ASSERT_EQ(Call(ScriptCmd_GetPointFromPath, {double(index), 1.0}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 0.0);
  ASSERT_EQ(Call(ScriptCmd_PathGetLastNode, {double(index)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  ASSERT_EQ(Call(ScriptCmd_PathGetLastNode, {-1.0}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(EffectPathCommandsTest, PointListsGiveSixNumbersAPointAndNothingForNoList) {
  const int32_t list = List({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  ASSERT_GE(list, 0);
  EXPECT_EQ(Call(ScriptCmd_GetPointList, {double(list)}), 18);
  EXPECT_EQ(lua_tonumber(L, -12), 4.0);  // the second point's x
  EXPECT_EQ(Call(ScriptCmd_GetPointList, {double(list + 7)}), 0);
  ASSERT_EQ(Call(ScriptCmd_GetPointListSize, {double(list)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 3.0);
  ASSERT_EQ(Call(ScriptCmd_GetPointListSize, {-5.0}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  ASSERT_EQ(Call(ScriptCmd_GetPointFromPointList, {double(list), 99.0}), 6);
  EXPECT_EQ(lua_tonumber(L, -6), 7.0);
  EXPECT_EQ(lua_tonumber(L, -3), 90.0);
}

TEST_F(EffectPathCommandsTest, TheGymFireAlphaStaysInItsRange) {
  const std::pair<double, float> cases[] = {{1.5, 1.0f}, {-1, 0.0f}, {0.25, 0.25f}, {1e30, 1.0f}};
  for (const auto& [in, out] : cases) {
    Call(ScriptCmd_EffectSetGymnFireAlpha, {in});
    EXPECT_FLOAT_EQ(ScriptVisuals().gymFireAlpha, out);
  }
  Call(ScriptCmd_EffectBlindedbyMud, {});
  EXPECT_EQ(ScriptVisuals().mudCount, 120);
}

TEST_F(EffectPathCommandsTest, HostileArgumentsNeverFail) {
  List({{1, 2, 3}});
  CallHostile({ScriptCmd_PathGetLastNode, ScriptCmd_GetPointFromPath, ScriptCmd_GetPointList,
               ScriptCmd_GetPointListSize, ScriptCmd_GetPointFromPointList,
               ScriptCmd_EffectAddLeavesInArea, ScriptCmd_EffectSetGymnFireOn,
               ScriptCmd_EffectSetGymnFireAlpha, ScriptCmd_EffectBlindedbyMud,
               ScriptCmd_DoublePedShadowDistance});
}

}  // namespace
