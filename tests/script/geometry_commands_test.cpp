// The geometry commands on the nearest building of a model, and the ball
// and socket test, with what names nothing.
#include <cmath>

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "app/core/pool.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

class GeometryCommandsTest : public PedCommandTest {
 protected:
  static constexpr int32_t kFence = 43;
  void SetUp() override {
    PedCommandTest::SetUp();
    BoxModel(kFence, CVector(-1, -0.1f, 0), CVector(1, 0.1f, 2));
    fence_ = Building(kFence, CVector(5, 5, 0));
  }
  bool Ask(int (*command)(lua_State*), const std::vector<double>& args) {
    EXPECT_EQ(Call(command, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  CBuilding* fence_ = nullptr;
};

TEST_F(GeometryCommandsTest, TheNearestBuildingOfTheModelIsHiddenAndReadByFlag) {
  Call(ScriptCmd_GeometryInstance, {kFence, 1, 5.5, 5, 0});
  EXPECT_TRUE(fence_->GetFlag(kEfInvisible));
  EXPECT_FALSE(fence_->GetFlag(kEfCollidable));
  Call(ScriptCmd_GeometryInstance, {kFence, 0, 5.5, 5, 0, 1});
  EXPECT_FALSE(fence_->GetFlag(kEfInvisible));
  EXPECT_TRUE(fence_->GetFlag(kEfCollidable));
  struct Case {
    std::vector<double> args;
    bool set;
  };
  fence_->SetFlag(kEfInvisible, true);
  const Case cases[] = {{{kFence, double(kEfInvisible), 5, 5, 0}, true},
                        {{kFence, double(kEfCollidable), 5, 5, 0}, true},
                        {{kFence, double(kEfPhysical), 5, 5, 0}, false},
                        {{kFence, double(kEfInvisible), 50, 50, 0}, false},
                        {{kFence + 1, double(kEfInvisible), 5, 5, 0}, false},
                        {{kFence, 64, 5, 5, 0}, false},
                        {{kFence, -1, 5, 5, 0}, false},
                        {{kFence, double(kEfInvisible), std::nan(""), 5, 0}, false},
                        {{kFence, double(kEfInvisible), 1e30, 5, 0}, false},
                        {{-1, double(kEfInvisible), 5, 5, 0}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Ask(ScriptCmd_GetGeometryFlagState, c.args), c.set) << &c - cases;
  // A point far from every fence or no place at all changes nothing.
  Call(ScriptCmd_GeometryInstance, {kFence, 0, 60, 60, 0});
  Call(ScriptCmd_GeometryInstance, {kFence, 0, std::nan(""), 5, 0});
  EXPECT_TRUE(fence_->GetFlag(kEfInvisible));
}

TEST_F(GeometryCommandsTest, NoSocketIsTouchedWithoutAPropASocketOrAThrow) {
  Trigger* bare = new Trigger(0);
  Trigger* fenced = new Trigger(0);
  ASSERT_TRUE(bare && fenced);
  fenced->linkedEntity = fence_;
  struct Case {
    std::vector<ScriptArg> args;
  };
  const Case cases[] = {{{double(GetTriggerIndex(bare)), std::string("Hoop"), 1.0}},
                        {{double(GetTriggerIndex(fenced)), std::string("Hoop"), 1.0}},
                        {{double(GetTriggerIndex(fenced)), 5.0, 1.0}},
                        {{double(GetTriggerIndex(fenced)), std::string("Hoop"), std::nan("")}},
                        {{-1.0, std::string("Hoop"), 1.0}}};
  for (const Case& c : cases) {
    PushScriptArgs(L, c.args);
    ASSERT_EQ(ScriptCmd_HasBallTouchedSocketRadius(L), 1);
    EXPECT_FALSE(lua_toboolean(L, -1)) << &c - cases;
  }
}

TEST_F(GeometryCommandsTest, HostileArgumentsLeaveTheFenceAsItWas) {
  const uint64_t before = fence_->flags;
  CallHostileOn(L, {ScriptCmd_GeometryInstance, ScriptCmd_GeometryAlpha,
                    ScriptCmd_GetGeometryFlagState, ScriptCmd_HasBallTouchedSocketRadius});
  EXPECT_EQ(fence_->flags, before);
}

TEST_F(GeometryCommandsTest, APersistentBuildingIsMadeAndDeletedByItsPairAlone) {
  CModelInfo::AddSimpleModel(kFence + 10, "testshed");
  ASSERT_EQ(Call(ScriptCmd_CreatePersistentEntity, {kFence + 10, 20, 20, 0, 90, 0}), 2);
  const int32_t handle = static_cast<int32_t>(lua_tonumber(L, -2));
  EXPECT_EQ(lua_tonumber(L, -1), 4.0);
  CPool* buildings = CPools::GetBuildingPool();
  ASSERT_NE(buildings->GetAtHandle(handle), nullptr);
  EXPECT_EQ(static_cast<CEntity*>(buildings->GetAtHandle(handle))->GetPosition().x, 20.0f);
  // No model, no place, or a level building's pair: nothing is made or deleted.
  for (const auto& bad : std::vector<std::vector<double>>{{-1, 20, 20, 0, 90, 0},
                                                          {kFence + 10, std::nan(""), 20, 0, 90, 0},
                                                          {kFence + 10, 20, 20, 0, 1e30, 0},
                                                          {kFence + 10, 20, 20, 0, 90}}) {
    ASSERT_EQ(Call(ScriptCmd_CreatePersistentEntity, bad), 2);
    EXPECT_EQ(lua_tonumber(L, -1), -1.0);
  }
  Call(ScriptCmd_DeletePersistentEntity, {double(buildings->GetHandle(fence_)), 4});
  EXPECT_EQ(buildings->GetAtHandle(buildings->GetHandle(fence_)), fence_);
  Call(ScriptCmd_DeletePersistentEntity, {double(handle), 0});
  EXPECT_NE(buildings->GetAtHandle(handle), nullptr);
  Call(ScriptCmd_DeletePersistentEntity, {double(handle), 4});
  EXPECT_EQ(buildings->GetAtHandle(handle), nullptr);
  CallHostileOn(L, {ScriptCmd_CreatePersistentEntity, ScriptCmd_DeletePersistentEntity});
}

}  // namespace
