// Props chosen by trigger, by persistent-entity pair and by what names
// nothing, and their doors and flags.
#include "audio/positional_loops.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "tests/script/world_command_support.h"
#include "tests/support/world_fixture.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// Sets up a small world with one trigger and one prop linked to each other, on top of the Lua
// state and Call of the base fixture. Tests name that prop either by index_, its trigger's index,
// or by handle_ together with kind 5.
class PropCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    // The pools come before everything made from them, the trigger and the prop included, and the
    // handle is only valid while they last.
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
    // The link is made by hand in this direction. Commands given a trigger index find the prop
    // through it.
    trigger_->linkedEntity = prop_;
    index_ = GetTriggerIndex(trigger_);
    handle_ = CPools::GetPropAnimHandle(prop_);
  }
  void TearDown() override {
    // A test may already have deleted the prop, which clears the link, or the trigger itself. The
    // index lookup must come first so that trigger_ is not read once it is gone.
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
  // The flag is written through one selector and read through the other, then the other way round,
  // so both must reach the same prop.
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), 16.0, true});
  EXPECT_EQ(prop_->GetPropFlag(16), 1);
  EXPECT_TRUE(Ask(ScriptCmd_PAnimGetPropFlag, {double(handle_), 5.0, 16.0}));
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_), 5.0, 16.0, false});
  EXPECT_EQ(prop_->GetPropFlag(16), 0);
  // The pair with a wrong kind, a stale handle, a flag past the table.
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_), 0.0, 16.0, true});
  // Flipping the lowest bit changes the handle's generation and not its slot, so the slot is in
  // use but the handle is stale.
  Call(ScriptCmd_PAnimSetPropFlag, {double(handle_ ^ 1), 5.0, 16.0, true});
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), 99.0, true});
  Call(ScriptCmd_PAnimSetPropFlag, {double(index_), -1.0, true});
  EXPECT_EQ(prop_->GetPropFlag(16), 0);
  // An unknown trigger still gets an answer, and it is false.
  EXPECT_FALSE(Ask(ScriptCmd_PAnimGetPropFlag, {-1.0, 16.0}));
}

// The pair names a prop (kind 5) or a building (kind 4) by its own pool's
// handle, the generation checked; other kinds name nothing.
TEST_F(PropCommandsTest, ThePersistentPairNamesPropsAndBuildings) {
  auto* building = new CBuilding;
  ASSERT_NE(building, nullptr);
  const int32_t b = CPools::GetBuildingPool()->GetHandle(building);
  EXPECT_EQ(GetPersistentEntity(handle_, 5), prop_);
  EXPECT_EQ(GetPersistentEntity(b, 4), building);
  EXPECT_EQ(GetPersistentEntity(b ^ 1, 4), nullptr) << "a stale generation";
  EXPECT_EQ(GetPersistentEntity(handle_ ^ 1, 5), nullptr);
  // The building's number is looked up in the prop pool here. It may happen to equal a live prop's
  // handle, so the test asks only that the building is not returned, not that the result is null.
  EXPECT_NE(GetPersistentEntity(b, 5), static_cast<CEntity*>(building));
  for (int32_t kind : {1, 2, 3, 6, -1}) EXPECT_EQ(GetPersistentEntity(b, kind), nullptr) << kind;
  EXPECT_EQ(GetPersistentEntity(-1, 4), nullptr);
  // A loop on the building, and off again.
  PositionalLoops::Get().StopAll();
  Call(ScriptCmd_SoundLoopPlayOnProp, {double(b), 4.0, std::string("Hum"), true});
  // The loops were all stopped just before, so the new one takes slot 0.
  EXPECT_EQ(PositionalLoops::Get().Slot(0).entity, building);
  Call(ScriptCmd_SoundLoopPlayOnProp, {double(b), 4.0, std::string("Hum"), false});
  // An index of -1 marks the slot as free again.
  EXPECT_EQ(PositionalLoops::Get().Slot(0).index, -1);
  PositionalLoops::Get().StopAll();
  delete building;
  // The handle is kept past the delete on purpose; it must not find the freed slot.
  EXPECT_EQ(GetPersistentEntity(b, 4), nullptr) << "a freed slot";
}

TEST_F(PropCommandsTest, TheDoorStaysOpenAndTheAlphaStaysAByte) {
  Call(ScriptCmd_PAnimDoorStayOpen, {double(index_)});
  EXPECT_EQ(prop_->GetPropFlag(kPropForceOpen), 1);
  // Alpha is clamped, not wrapped: 900 gives 255 and -3 gives 0.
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
  // The link must be cleared with the prop, because TearDown relies on it to avoid a second
  // delete.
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
