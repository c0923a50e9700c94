// The weapon and item commands read a model's object attribute set through
// the wired hooks: the weapon type from its two class flags, and how many of
// it one may carry.
#include <gtest/gtest.h>

#include <optional>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include "acttree/action_tree_services.h"
#include "acttree/nodes/butes_tree.h"
#include "app/game_wiring.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "acttree/action_tree_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "services/action_tree_service.h"
#include "tests/support/scoped_service.h"

namespace {

constexpr int32_t kOwnSet = 40;
constexpr int32_t kNoSet = 41;

class ObjectAttributeCommandsTest : public WorldTest {
 protected:
  // The attribute sets answer as the provider does, the shared default set
  // alone standing for the object sets.
  struct DefaultSet : ActionTreeProvider {
    ObjectButes* DefaultObjectButes() override { return GetDefaultObjectButes(); }
  } sets_;
  std::optional<ScopedService<ActionTreeService>> setsGuard_;
  void SetUp() override {
    WorldTest::SetUp();
    setsGuard_.emplace(&sets_);
    savedDefault_ = GetDefaultButes(ButesType::ObjectButes);
    SetDefaultButes(ButesType::ObjectButes, &default_);
    CModelInfo::AddSimpleModel(kOwnSet, "slingshot")->objectButes = &set_;
    CModelInfo::AddSimpleModel(kNoSet, "rock");
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(kOwnSet)) info->objectButes = nullptr;
    SetDefaultButes(ButesType::ObjectButes, savedDefault_);
    WorldTest::TearDown();
  }
  void Flags(bool throwable, bool handHeld) {
    set_.Image().Set<uint8_t>(104, throwable ? 1 : 0);
    set_.Image().Set<uint8_t>(105, handHeld ? 1 : 0);
  }
  // The command's results, first to last.
  std::vector<double> Run(int (*command)(lua_State*), int32_t model) {
    lua_settop(L, 0);
    lua_pushnumber(L, model);
    const int n = command(L);
    std::vector<double> out;
    for (int i = lua_gettop(L) - n + 1; i <= lua_gettop(L); ++i)
      out.push_back(lua_isboolean(L, i) ? lua_toboolean(L, i) : lua_tonumber(L, i));
    return out;
  }
  ObjectButes set_;
  ObjectButes default_;  // as the type's defaults made it
  Butes* savedDefault_ = nullptr;
  lua_State* L = nullptr;
};

TEST_F(ObjectAttributeCommandsTest, WeaponTypeFromTheModelsClassFlags) {
  struct Case {
    bool throwable, handHeld;
    double type;
  };
  const Case cases[] = {{true, true, 1}, {false, true, 2}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    Flags(c.throwable, c.handHeld);
    EXPECT_EQ(Run(ScriptCmd_WeaponGetType, kOwnSet), std::vector<double>{c.type})
        << c.throwable << c.handHeld;
  }
  default_.Image().Set<uint8_t>(105, 1);
  EXPECT_EQ(Run(ScriptCmd_WeaponGetType, kNoSet), std::vector<double>{2})
      << "a model without a set reads the shared default one";
  default_.Image().Set<uint8_t>(105, 0);
  EXPECT_EQ(Run(ScriptCmd_WeaponGetType, kNoSet), std::vector<double>{0})
      << "the shared default set carries no class";
}

TEST_F(ObjectAttributeCommandsTest, ItemsAllowedComeFromTheSetOrTheSharedDefault) {
  set_.Image().Set<int32_t>(52, 3);
  // Nothing held yet: not full unless nothing is allowed.
  EXPECT_EQ(Run(ScriptCmd_PlayerGetNumberOfItemsAllowed, kOwnSet), (std::vector<double>{3, 0}));
  EXPECT_EQ(Run(ScriptCmd_PlayerGetNumberOfItemsAllowed, kNoSet), (std::vector<double>{10, 0}));
  set_.Image().Set<int32_t>(52, 0);
  EXPECT_EQ(Run(ScriptCmd_PlayerGetNumberOfItemsAllowed, kOwnSet), (std::vector<double>{0, 1}));
}

}  // namespace
