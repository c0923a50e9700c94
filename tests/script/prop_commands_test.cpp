// Props chosen by trigger, by persistent-entity pair and by what names
// nothing, and their doors and flags.
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "tests/support/world_fixture.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

class PropCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    CPools::Initialise();
    CMatrixLinkList::Init();
    InitSafeReferences();
    CModelInfo::Initialise();
    CWorld::Initialise();
    DATManager::Initialise();
    trigger_ = new Trigger(0);
    ASSERT_NE(trigger_, nullptr);
    prop_ = new CPropAnim(-1, trigger_);
    ASSERT_NE(prop_, nullptr);
    trigger_->linkedEntity = prop_;
    index_ = GetTriggerIndex(trigger_);
    handle_ = CPools::GetPropAnimHandle(prop_);
  }
  void TearDown() override {
    if (GetTriggerByIndex(index_) && trigger_->linkedEntity) {
      trigger_->linkedEntity = nullptr;
      delete prop_;
    }
    ResetDatManagerState();
    CWorld::ShutDown();
    CModelInfo::ShutDown();
    CPools::ShutDown();
    CMatrixLinkList::Init();
    WorldCommandTest::TearDown();
  }
  bool Ask(Command c, const std::vector<ScriptArg>& args) {
    EXPECT_EQ(Call(c, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  Trigger* trigger_ = nullptr;
  CPropAnim* prop_ = nullptr;
  int32_t index_ = -1;
  int32_t handle_ = -1;
};

TEST_F(PropCommandsTest, AFlagIsSetThroughEitherSelectorAndNothingElse) {
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), 16.0, true});
  EXPECT_EQ(prop_->GetPropFlag(16), 1);
  EXPECT_TRUE(Ask(ScriptCmd_PAnimGetPropFlag, {double(handle_), 5.0, 16.0}));
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_), 5.0, 16.0, false});
  EXPECT_EQ(prop_->GetPropFlag(16), 0);
  // The pair with a wrong kind, a stale handle, a flag past the table.
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_), 0.0, 16.0, true});
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_ ^ 1), 5.0, 16.0, true});
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), 99.0, true});
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), -1.0, true});
  EXPECT_EQ(prop_->GetPropFlag(16), 0);
  EXPECT_FALSE(Ask(ScriptCmd_PAnimGetPropFlag, {-1.0, 16.0}));
}

TEST_F(PropCommandsTest, TheDoorStaysOpenAndTheAlphaStaysAByte) {
  Call(ScriptCmd_PAnimDoorStayOpen, {double(index_)});
  EXPECT_EQ(prop_->GetPropFlag(kPropForceOpen), 1);
  Call(ScriptCmd_PAnimSetAlpha, {double(index_), 900.0});
  EXPECT_EQ(prop_->alpha, 255);
  Call(ScriptCmd_PAnimSetAlpha, {double(index_), -3.0});
  EXPECT_EQ(prop_->alpha, 0);
  Call(ScriptCmd_PAnimSetInvulnerable, {double(index_), true});
  EXPECT_EQ(prop_->GetPropFlag(kPropDamageImmune), 1);
}

TEST_F(PropCommandsTest, DeletingATriggersPropClearsItsTrigger) {
  EXPECT_FALSE(Ask(ScriptCmd_PAnimIsDestroyed, {double(index_)}));
  Call(ScriptCmd_PAnimDelete, {double(index_)});
  EXPECT_EQ(trigger_->linkedEntity, nullptr);
  EXPECT_EQ(CPools::GetPropAnimPool()->GetAtHandle(handle_), nullptr);
  Call(ScriptCmd_PAnimDelete, {double(index_)});  // nothing left to delete
}

TEST_F(PropCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_PAnimExists, ScriptCmd_PAnimIsOpen, ScriptCmd_PAnimIsDestroyed,
               ScriptCmd_PAnimGetHealth, ScriptCmd_PAnimSetInvulnerable,
               ScriptCmd_PAnimSetInvulnerableToPlayer, ScriptCmd_PAnimSetPropFlag,
               ScriptCmd_PAnimGetPropFlag, ScriptCmd_PAnimSetAlpha, ScriptCmd_PAnimDoorStayOpen,
               ScriptCmd_PAnimReset, ScriptCmd_PAnimApplyDamage, ScriptCmd_PAnimForceDelete,
               ScriptCmd_PAnimDelete});
}

}  // namespace
