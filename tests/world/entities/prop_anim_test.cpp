/*
 * Checks single prop-anims, the functions that create them from triggers, and the keeper that
 * attaches effects to an entity's sockets. Tests put their numbers into g_prop or g_keeper;
 * service overrides pass these on to the code and count the events it raises, and the assertions
 * compare those counts with the object's fields. The fixtures renew their record in SetUp, so no
 * count carries over. Damage tests have to step the prop's clock between hits, because hits that
 * follow too closely are ignored. The prop fixture keeps no list, so each test deletes the props
 * it makes.
 */
#include "world/entities/prop_anim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/effect_service.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "world/entities/effect_keeper.h"
#include "world/models/panim_model_info.h"
#include "world/region/triggers.h"

namespace {

// Answers and tallies share one record: the services read the stages, the attributes and
// triggerModel, and they write the counters and scriptEvents. A triggerModel of -1 stands for a
// trigger that names no prop model.
struct PropWorld {
  PropDamageStages stages;
  PropAttributes attributes;
  bool hasAttributes = false;
  int32_t destroyedEvents = 0;
  int32_t stageEffects = 0;
  int32_t triggerModel = -1;
  std::vector<int32_t> scriptEvents;
};
PropWorld g_prop;

// The prop's data records, animated model, scripts, effects and placement,
// read from g_prop.
struct PropButes : ActionTreeService {
  bool PropDamageStagesOf(int32_t, PropDamageStages& out, bool& found) override {
    out = g_prop.stages;
    // Found even when the table is empty: a model without stages is recognised by its empty
    // entries and not by a missing record.
    found = true;
    return true;
  }
  bool PropAttributesOf(const CPropAnim*, PropAttributes& out, bool& found) override {
    out = g_prop.attributes;
    found = g_prop.hasAttributes;
    return true;
  }
};
struct PropAnimation : AnimationService {
  bool PropModelHasTrack(const CPropAnim*) override { return true; }
};
struct PropScripts : ScriptService {
  void RaisePropDestroyedEvent(CPropAnim*) override { ++g_prop.destroyedEvents; }
  void RaisePropScriptEvent(CPropAnim*, int32_t index) override {
    g_prop.scriptEvents.push_back(index);
  }
};
struct PropEffects : EffectService {
  bool SpawnPropStageEffects(CPropAnim*, int32_t, const CVector&, int32_t& result) override {
    // The running count doubles as the result, so results start at 1 and no two are alike within a
    // test.
    result = ++g_prop.stageEffects;
    return true;
  }
};
struct PropPlacement : TestColWorld {
  int32_t TriggerPropModel(const TriggerRecord*) override { return g_prop.triggerModel; }
};

// Base for the damage, usage and reset tests. A derived fixture can stack more guards for the same
// service types, since its members are built after these and destroyed before them.
class PropAnimTest : public WorldTest {
 protected:
  PropButes butes_;
  ScopedService<ActionTreeService> butesGuard_{&butes_};
  PropAnimation animation_;
  ScopedService<AnimationService> animationGuard_{&animation_};
  PropScripts scripts_;
  ScopedService<ScriptService> scriptsGuard_{&scripts_};
  PropEffects effects_;
  ScopedService<EffectService> effectsGuard_{&effects_};
  PropPlacement placement_;
  ScopedService<WorldService> placementGuard_{&placement_};
  static constexpr int32_t kProp = 60;

  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kProp, 0.5f);
    g_prop = PropWorld{};
  }
  // Fills the entries from 1 up to count, because stage 0 is the state before any stage is passed.
  // Entries beyond count keep their defaults, and a prop that arrives at one of them finds no
  // animation there.
  static void Stages(int32_t count, uint16_t hitPoints) {
    for (int32_t s = 1; s <= count; ++s) {
      g_prop.stages.hitPoints[s] = hitPoints;
      g_prop.stages.hasAnimation[s] = true;
    }
  }
  static CPropAnim* Make() {
    auto* p = new CPropAnim(kProp, nullptr);
    p->SetModelIndexNoCreate(kProp);
    return p;
  }
  // Steps the prop's timers as the frame does.
  static void Step(CPropAnim* p, float seconds) { p->Update(seconds); }
};

TEST_F(PropAnimTest, ConstructionDefaults) {
  CPropAnim* p = Make();
  EXPECT_EQ(p->GetType(), kEntityTypePropAnim);
  EXPECT_TRUE(p->GetFlag(kEfCollidable));
  EXPECT_TRUE(p->GetFlag(kEfStatic));
  EXPECT_TRUE(p->GetFlag(kEfRecordTouching));
  // -1 means that no fade is running; a finished fade returns to this value.
  EXPECT_FLOAT_EQ(p->fadeTimer, -1.0f);
  EXPECT_EQ(p->alpha, 255);
  EXPECT_EQ(p->leadsOutside, 255);
  for (int32_t i = 0; i < kPropFlagCount; ++i) EXPECT_EQ(p->GetPropFlag(i), 0);
  EXPECT_TRUE(IsValidPropAnimPointer(p));
  delete p;
}

// Valid indices run from 0 to 22, so -1 and 23 probe both edges. A refused write returns false and
// leaves a log line, whereas reading index 23 simply gives 0.
TEST_F(PropAnimTest, SetPropFlagRefusesIndicesOutsideTheTable) {
  CPropAnim* p = Make();
  for (int32_t bad : {-1, 23, 1000}) {
    // Cleared for each index, so the line logged for an earlier one cannot satisfy the check.
    plat::ClearLog();
    EXPECT_FALSE(p->SetPropFlag(bad, 1)) << bad;
    EXPECT_TRUE(LogMentions("SetPropFlag")) << bad;
  }
  EXPECT_TRUE(p->SetPropFlag(22, 7));
  EXPECT_EQ(p->GetPropFlag(22), 7);
  EXPECT_EQ(p->GetPropFlag(23), 0);
  delete p;
}

// Four writes raise two events. The first kPropScriptEvent write raises one, the second finds the
// flag already set, kPropOpen raises none even though it changes, and kPropDestroyed raises the
// other.
TEST_F(PropAnimTest, ScriptEventFlagsFireOnlyWhenTheyGoFromClearToSet) {
  CPropAnim* p = Make();
  p->SetPropFlag(kPropScriptEvent, 1);
  p->SetPropFlag(kPropScriptEvent, 1);
  p->SetPropFlag(kPropOpen, 1);
  p->SetPropFlag(kPropDestroyed, 1);
  EXPECT_EQ(g_prop.scriptEvents, (std::vector<int32_t>{kPropScriptEvent, kPropDestroyed}));
  delete p;
}

TEST_F(PropAnimTest, TagProgressIsClampedAndObstaclesGoThroughTheServices) {
  CPropAnim* p = Make();
  p->SetTagProgress(1.5f);
  EXPECT_FLOAT_EQ(p->tagProgress, 1.0f);
  p->SetTagProgress(-0.5f);
  EXPECT_FLOAT_EQ(p->tagProgress, 0.0f);
  struct Obstacles : AIService {
    void EnterObstacleList(CEntity*) override { ++inList; }
    void LeaveObstacleList(CEntity*) override { --inList; }
    int32_t inList = 0;
  } obstacles;
  ScopedService<AIService> guard{&obstacles};
  // The counter goes up on entry and down on leaving, so 1 followed by 0 shows one matching call
  // each way.
  p->SetPathObstacle(true);
  EXPECT_EQ(obstacles.inList, 1);
  p->SetPathObstacle(false);
  EXPECT_EQ(obstacles.inList, 0);
  delete p;
}

// The weapon name decides, not the amount: the same 50 points are refused from the spray can and
// accepted from the bat. The paused flag is set beforehand to show that a refused hit leaves it
// alone and an accepted one clears it.
TEST_F(PropAnimTest, ASprayCanHitChangesNothing) {
  CPropAnim* p = Make();
  p->propFlags[kPropTreePaused] = 1;
  EntityDamage hit;
  hit.amount = 50.0f;
  hit.weaponName = ComputeNameHash("spraycan");
  EXPECT_FALSE(p->ApplyDamage(hit));
  EXPECT_EQ(p->lastHit.flagByte, 0);
  EXPECT_FLOAT_EQ(p->lastHitAmount, 0.0f);
  EXPECT_EQ(p->propFlags[kPropTreePaused], 1);
  hit.weaponName = ComputeNameHash("bat");
  EXPECT_TRUE(p->ApplyDamage(hit));
  EXPECT_EQ(p->lastHit.flagByte, 1);
  EXPECT_EQ(p->propFlags[kPropTreePaused], 0);
  delete p;
}

// The responsible field is a registered reference. Deleting the ped sets it to null, and deleting
// the prop takes the registration off the ped. Without the second half, a ped that outlived the
// prop would later write null into freed memory.
TEST_F(PropAnimTest, TheOneToBlameMayGoBeforeTheProp) {
  CPropAnim* p = Make();
  auto* ped = new TestPed;
  EntityDamage hit;
  hit.amount = 5.0f;
  hit.attacker = ped;
  EXPECT_TRUE(p->ApplyDamage(hit));
  EXPECT_EQ(p->responsible, ped);
  delete ped;
  EXPECT_EQ(p->responsible, nullptr);
  auto* other = new TestPed;
  hit.attacker = other;
  EXPECT_TRUE(p->ApplyDamage(hit));
  EXPECT_EQ(p->responsible, other);
  delete p;
  // The prop going leaves nothing registered on the ped.
  EXPECT_EQ(other->CountSafeReferences(), 0);
  delete other;
}

// The hits fall at 0, 50 and 110 ms. The second is ignored and the third counts, giving 4, 4 and
// 8. The window runs from the last hit that counted: the third comes only 60 ms after the ignored
// one, so an ignored hit must not restart it.
TEST_F(PropAnimTest, HitsWithinAHundredMsCountOnce) {
  Stages(3, 10);
  CPropAnim* p = Make();
  p->ApplyDamageStage(p->GetPosition(), 4.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 4);
  Step(p, 0.05f);
  p->ApplyDamageStage(p->GetPosition(), 4.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 4);
  Step(p, 0.06f);
  p->ApplyDamageStage(p->GetPosition(), 4.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 8);
  delete p;
}

// Health is the share of hit points still left over all stages. Three stages of 10 make 30; 10 are
// gone with stage 1 and 5 in the current stage, so (30 - 15) / 30 = 0.5.
TEST_F(PropAnimTest, GetHealthOfThreeTenPointStagesAfterFifteenDamageIsHalf) {
  Stages(3, 10);
  CPropAnim* p = Make();
  EXPECT_FLOAT_EQ(p->GetHealth(), 1.0f);
  p->ApplyDamageStage(p->GetPosition(), 11.0f, nullptr);  // passes stage 1
  EXPECT_EQ(p->stage, 1);
  // Written directly, so the sum does not depend on what the hit that passed stage 1 left in the
  // counter.
  p->stageDamage = 5;  // 10 passed + 5 in the current stage
  EXPECT_FLOAT_EQ(p->GetHealth(), 0.5f);
  g_prop.stages = PropDamageStages{};
  // With a total of zero there is nothing to divide by, so the result is fixed at 0.
  EXPECT_FLOAT_EQ(p->GetHealth(), 0.0f);  // no stages: nothing to lose
  delete p;
}

// With no hooks for the stages, the prop has to combine two arrays of its model record. They are
// offset by one: stage s takes its hit points from hitPoints[s - 1] and its animation from
// damageAnims[s].
TEST_F(PropAnimTest, WithoutHooksTheStagesComeFromTheModelRecord) {
  ScopedService<ActionTreeService> noButes;
  ScopedService<AnimationService> noAnimation;
  ScopedService<ScriptService> noScripts;
  ScopedService<EffectService> noEffects;
  TestColWorld noPlacement;
  ScopedService<WorldService> noPlacementGuard{&noPlacement};
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(61, "pxCrate");
  ASSERT_NE(info, nullptr);
  // Static, because the model record keeps a pointer to it that this test does not clear.
  static PropExtraButes extra;
  extra.hitPoints[0] = extra.hitPoints[1] = extra.hitPoints[2] = 10;
  info->propExtraButes = &extra;
  for (int32_t s = 1; s <= 3; ++s) info->damageAnims[s] = static_cast<uint8_t>(s);
  auto* p = new CPropAnim(61, nullptr);
  p->SetModelIndexNoCreate(61);
  p->stage = 1;
  p->stageDamage = 5;
  EXPECT_FLOAT_EQ(p->GetHealth(), 0.5f);
  // The package's first animation is index 0; a stage without one reads 0xFF.
  info->damageAnims[1] = 0;
  info->damageAnims[2] = 0xFF;
  // A large value makes a wrongly counted stage 2 visible. Left out, health is 15 / 20 = 0.75;
  // counted, it would be 45 / 50 = 0.9.
  extra.hitPoints[1] = 30;
  p->stage = 0;
  EXPECT_FLOAT_EQ(p->GetHealth(), 0.75f) << "stages 1 and 3 count, 20 hit points";
  extra.hitPoints[1] = 10;
  delete p;
}

// Only stages 1 and 2 have animations. The three hits carry the prop to stage 3, and arriving at a
// stage without an animation is what destroys it. The event must be raised once, not once per hit.
TEST_F(PropAnimTest, StagesAdvanceThenThePropIsDestroyedWithoutAnAnimation) {
  Stages(2, 10);
  g_prop.hasAttributes = true;
  CPropAnim* p = Make();
  for (int32_t hit = 0; hit < 3; ++hit) {
    // 0.2 seconds is longer than the 100 ms window, so none of the hits is ignored.
    Step(p, 0.2f);
    p->ApplyDamageStage(p->GetPosition(), 20.0f, nullptr);
  }
  EXPECT_EQ(p->stage, 3);
  EXPECT_TRUE(p->IsDestroyed());
  EXPECT_EQ(g_prop.destroyedEvents, 1);
  EXPECT_FALSE(p->GetFlag(kEfCollidable));  // attributes without keep-collision
  delete p;
}

// Stage 1 has 10 hit points but no animation. The first hit leaves the counter at 5 and the prop
// whole; the second brings it to 11, which passes the stage. The missing animation matters only at
// that point.
TEST_F(PropAnimTest, APropWithoutAnyStageAnimationIsDestroyedOnlyAfterAnAdvance) {
  g_prop.stages.hitPoints[1] = 10;
  CPropAnim* p = Make();
  p->ApplyDamageStage(p->GetPosition(), 5.0f, nullptr);
  EXPECT_FALSE(p->IsDestroyed());
  Step(p, 0.2f);
  p->ApplyDamageStage(p->GetPosition(), 6.0f, nullptr);
  EXPECT_TRUE(p->IsDestroyed());
  delete p;
}

// Each stage has an animation here, so the prop can be destroyed only by running out of stages.
// Its stage then stays at the last valid index. The loop allows more hits than there are stages,
// so a stage that ran past the table would show up.
TEST_F(PropAnimTest, TheStageNeverGoesPastTen) {
  Stages(kPropDamageStages, 1);
  CPropAnim* p = Make();
  for (int32_t hit = 0; hit < 15 && !p->IsDestroyed(); ++hit) {
    Step(p, 0.2f);
    p->ApplyDamageStage(p->GetPosition(), 5.0f, nullptr);
    EXPECT_LE(p->stage, kPropDamageStages);
  }
  EXPECT_TRUE(p->IsDestroyed());
  EXPECT_EQ(p->stage, kPropDamageStages);
  delete p;
}

// A hit equal to the minimum is still held off: 5 against 5 leaves the counter at 0. The prop's
// own minimum of 8 then stops a hit of 7, which the attributes' 5 would have let through.
TEST_F(PropAnimTest, DamageImmuneAndMinimumDamageHoldOff) {
  Stages(1, 10);
  g_prop.hasAttributes = true;
  g_prop.attributes.minimumDamage = 5;
  CPropAnim* p = Make();
  p->ApplyDamageStage(p->GetPosition(), 5.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 0);
  p->minimumDamage = 8;
  p->ApplyDamageStage(p->GetPosition(), 7.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 0);
  p->propFlags[kPropDamageImmune] = 1;
  // 9 is above both minimums, so they do not account for the zero here.
  p->ApplyDamageStage(p->GetPosition(), 9.0f, nullptr);
  EXPECT_EQ(p->stageDamage, 0);
  delete p;
}

// Alpha follows the time left: after one of two seconds it is 255 * 1 / 2 = 127.5, cut to 127, and
// after two it is 0. Reaching 0 does not end the fade. One more update has to take the timer below
// zero, and only then does it return to -1 and the flag go off.
TEST_F(PropAnimTest, ATwoSecondFadeReachesAlphaZeroThenClearsFlagEleven) {
  Stages(1, 10);
  g_prop.hasAttributes = true;
  g_prop.attributes.fadeTime = 2.0f;
  CPropAnim* p = Make();
  // Set by hand so that the test can see when the fade clears it.
  p->SetFlag(kEfFlag11, true);
  p->ApplyDamageStage(p->GetPosition(), 20.0f, nullptr);
  Step(p, 0.2f);
  p->ApplyDamageStage(p->GetPosition(), 20.0f, nullptr);
  ASSERT_TRUE(p->IsDestroyed());
  EXPECT_FLOAT_EQ(p->fadeTimer, 2.0f);
  p->UpdateFade(1.0f);
  EXPECT_EQ(p->alpha, 127);
  p->UpdateFade(1.0f);
  EXPECT_EQ(p->alpha, 0);
  EXPECT_TRUE(p->GetFlag(kEfFlag11));
  p->UpdateFade(1.0f / 30.0f);
  EXPECT_EQ(p->alpha, 0);
  EXPECT_FLOAT_EQ(p->fadeTimer, -1.0f);
  EXPECT_FALSE(p->GetFlag(kEfFlag11));
  delete p;
}

// One question to CanUse together with its expected answer. The states are plain numbers that the
// case names read as 0 free, 1 reserved and 2 in use; the modes are 0 release, 1 reserve, 2 use
// and 3 a player's takeover.
struct UseCase {
  const char* name;
  int32_t state;
  bool isUser;
  // Tells a fresh hold from a stale one. The rows place the limit somewhere between 5, still held,
  // and 21, stale.
  float timer;
  int32_t mode;
  bool isPlayer;
  bool can;
};

class PropUsageTest : public PropAnimTest, public ::testing::WithParamInterface<UseCase> {};

// The slot is written field by field, so CanUse is judged without relying on an earlier Use call.
TEST_P(PropUsageTest, CanUseFollowsTheSlot) {
  const UseCase& c = GetParam();
  CPropAnim* p = Make();
  auto* ped = new TestPed;
  p->usage.state = c.state;
  // The user field is a registered reference, so it is filled through this call and not by plain
  // assignment. For a stranger it stays null while the state still says that the slot is taken.
  if (c.isUser) SetEntitySafeReference(&p->usage.user, ped);
  p->usage.timer = c.timer;
  EXPECT_EQ(p->CanUse(ped, c.mode, c.isPlayer), c.can);
  delete p;
  delete ped;
}

// Age works in two directions. A stale hold opens the slot to others, as in reserve_stale and
// player_over_stale, but it also costs the holder the right to go on, as in use_reserved_stale.
// Mode 3 is refused to a non-player even when the slot is free.
INSTANTIATE_TEST_SUITE_P(
    Modes, PropUsageTest,
    ::testing::Values(UseCase{"release_by_user", 2, true, 0, 0, false, true},
                      UseCase{"release_by_stranger", 2, false, 0, 0, false, false},
                      UseCase{"reserve_free", 0, false, 0, 1, false, true},
                      UseCase{"reserve_held", 2, false, 5, 1, false, false},
                      UseCase{"reserve_stale", 2, false, 21, 1, false, true},
                      UseCase{"use_reserved", 1, true, 3, 2, false, true},
                      UseCase{"use_reserved_stale", 1, true, 21, 2, false, false},
                      UseCase{"player_over_in_use", 2, false, 3, 3, true, false},
                      UseCase{"player_over_stale", 2, false, 21, 3, true, true},
                      UseCase{"non_player_mode3", 0, false, 0, 3, false, false}),
    CaseName());

// The ped reserves, uses and releases the slot. The takeover attempt in between must leave the
// state alone, so that the release that follows still succeeds. Releasing also drops the user
// pointer along with the state.
TEST_F(PropAnimTest, UseMovesTheSlotThroughItsStates) {
  CPropAnim* p = Make();
  auto* ped = new TestPed;
  EXPECT_TRUE(p->Use(ped, 1, false));
  EXPECT_EQ(p->usage.state, PropUsage::kReserved);
  EXPECT_TRUE(p->Use(ped, 2, false));
  EXPECT_EQ(p->usage.state, PropUsage::kInUse);
  EXPECT_FALSE(p->Use(ped, 3, true));  // in use: the player waits
  EXPECT_TRUE(p->Use(ped, 0, false));
  EXPECT_EQ(p->usage.state, PropUsage::kFree);
  EXPECT_EQ(p->usage.user, nullptr);
  delete p;
  delete ped;
}

// The prop's controller, animation group and streamed tree as the reset sees them.
struct ResetTrees : PropButes {
  int32_t binds = 0, stops = 0;
  std::vector<int32_t> treesReleased;
  ActionContext* BindPropContext(CPropAnim*) override {
    ++binds;
    // The reset gets no context back and still has to finish its other steps.
    return nullptr;
  }
  void StopPropController(CPropAnim*) override { ++stops; }
  bool ReleasePropTreeReference(int32_t tree, bool& last) override {
    treesReleased.push_back(tree);
    // Reporting that other references remain keeps these tests to the release itself, without the
    // unloading that follows a last one.
    last = false;
    return true;
  }
};
struct ResetGroups : PropAnimation {
  std::vector<int32_t> released;
  void ReleaseAnimGroup(int32_t group) override { released.push_back(group); }
};

// These services derive from the base fixture's and add counters, so g_prop still supplies the
// stages and attributes while the extra guards are in place.
class PropResetTest : public PropAnimTest {
 protected:
  static constexpr int32_t kContainer = 61;
  static constexpr int16_t kGroup = 22700;
  ResetTrees trees_;
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  ResetGroups groups_;
  ScopedService<AnimationService> groupsGuard_{&groups_};
  CPAnimModelInfo* info_ = nullptr;

  void SetUp() override {
    PropAnimTest::SetUp();
    info_ = CModelInfo::AddPAnimModel(kContainer, "reset_prop");
    ASSERT_NE(info_, nullptr);
    info_->animGroupId = kGroup;
  }
  // Uses the prop-anim model record and not the base's sphere model, because the tests vary that
  // record's flagB and animGroupId.
  static CPropAnim* MakeContainer() {
    auto* p = new CPropAnim(kContainer, nullptr);
    p->SetModelIndexNoCreate(kContainer);
    return p;
  }
};

// The group is given back only when flagB is set and the slot is reserved; each of the other rows
// misses one of the two. The hit record is emptied in all cases, and its time returns to -1
// instead of 0.
TEST_F(PropResetTest, TheActionStateResetForgetsTheHitAndGivesBackAReservedContainersGroup) {
  struct Case {
    const char* name;
    bool nonSolid;
    int32_t usage;
    size_t groupReleases;
  } cases[] = {{"a reserved hiding container", true, PropUsage::kReserved, 1},
               {"a hiding container in use", true, PropUsage::kInUse, 0},
               {"a free hiding container", true, PropUsage::kFree, 0},
               {"a reserved solid prop", false, PropUsage::kReserved, 0}};
  auto* attacker = new TestPed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info_->flagB = c.nonSolid;
    trees_.binds = trees_.stops = 0;
    groups_.released.clear();
    CPropAnim* p = MakeContainer();
    p->usage.state = c.usage;
    p->ApplyDamage(5.0f, attacker);
    // These two checks guard the test itself: if the hit had left no trace, finding the record
    // empty afterwards would prove nothing.
    ASSERT_EQ(p->lastHit.Attacker, attacker);
    ASSERT_NE(p->lastHitSide, 0);
    p->ResetActionState();
    // At least one and not exactly one, because the counter was zeroed before the prop was made
    // and damaged, so it would take in binds from those steps too.
    EXPECT_GE(trees_.binds, 1);
    EXPECT_EQ(trees_.stops, 1);
    EXPECT_EQ(p->lastHit.Attacker, nullptr);
    EXPECT_EQ(p->lastHit.flagByte, 0);
    EXPECT_FLOAT_EQ(p->lastHit.HitTime, -1.0f);
    EXPECT_FLOAT_EQ(p->lastHit.damagePending, 0.0f);
    EXPECT_EQ(p->lastHitWeaponName, 0u);
    EXPECT_EQ(p->lastHitSide, 0);
    EXPECT_FLOAT_EQ(p->lastHitAmount, 0.0f);
    EXPECT_EQ(groups_.released.size(), c.groupReleases);
    if (c.groupReleases) EXPECT_EQ(groups_.released[0], kGroup);
    EXPECT_EQ(p->usage.state, c.usage) << "the usage slot is the users' to give back";
    delete p;
  }
  delete attacker;
  // -1 means that the model has no group. The list is still empty from the last case, so an entry
  // could come only from the steps below.
  info_->animGroupId = -1;
  CPropAnim* p = MakeContainer();
  p->ReleaseAnimGroupUse();
  EXPECT_TRUE(groups_.released.empty()) << "a model without a group";
  delete p;
}

// A drop needs a tree index, the held mark and a model without flagB; each refused row lacks one
// of them.
TEST_F(PropResetTest, OnlyAHeldTreeReferenceOfASolidPropIsDropped) {
  struct Case {
    const char* name;
    int16_t tree;
    bool held, nonSolid;
    bool dropped;
  } cases[] = {{"held", 7, true, false, true},
               {"not held", 7, false, false, false},
               {"a hiding container's", 7, true, true, false},
               {"no tree", -1, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info_->flagB = c.nonSolid;
    trees_.treesReleased.clear();
    CPropAnim* p = MakeContainer();
    p->treeIndex = c.tree;
    p->treeReferenceHeld = c.held ? 1 : 0;
    p->DropTreeReference();
    EXPECT_EQ(trees_.treesReleased,
              c.dropped ? std::vector<int32_t>{c.tree} : std::vector<int32_t>{});
    // A refused drop must leave the mark as it was, otherwise the prop would forget a reference it
    // still holds.
    EXPECT_EQ(p->treeReferenceHeld, c.held && !c.dropped ? 1 : 0);
    // The mark is cleared by a successful drop, so repeating the call adds no second release.
    p->DropTreeReference();
    EXPECT_EQ(trees_.treesReleased.size(), c.dropped ? 1u : 0u) << "once only";
    // Two of the cases still carry the mark here; clearing it lets the delete start with no
    // reference held.
    p->treeReferenceHeld = 0;
    delete p;
  }
}

// AddPart and RemovePartByKey return the part's index, or -1 for an unknown key. Removal closes
// the gap: once key 2 leaves index 1, key 3 moves down from 2 to 1.
TEST_F(PropAnimTest, PartsReuseFreedSlotsAndReportMissingKeys) {
  CPropAnim* p = Make();
  EXPECT_EQ(p->AddPart(1, new CObject, 0), 0);
  EXPECT_EQ(p->AddPart(2, new CObject, 0), 1);
  EXPECT_EQ(p->AddPart(3, new CObject, 0), 2);
  EXPECT_EQ(p->partCapacity, 4);
  EXPECT_EQ(p->RemovePartByKey(2), 1);
  EXPECT_EQ(p->partCount, 2);
  EXPECT_EQ(p->parts[1].key, 3u);
  EXPECT_EQ(p->RemovePartByKey(9), -1);
  EXPECT_EQ(p->RemovePartByKey(1), 0);
  // Capacity shrinks only when fewer than half the slots are used. Two parts of 4 keep it at 4,
  // one of 4 brings it down to 2, and one of 2 is exactly half and stays.
  EXPECT_EQ(p->partCapacity, 2);  // one of two is not below half
  delete p;
  EXPECT_EQ(Used(CPools::GetObjectPool()), 0);  // parts go with the prop
}

// The class's new gives null once the pool is full, which ends the filling loop. Both creation
// functions must notice this before they link the trigger, or it would point at a prop that was
// never made.
TEST_F(PropAnimTest, AFullPoolGivesNullAndLeavesTheTriggerAlone) {
  Trigger trigger(0);
  // Gives the trigger a usable model, so that the full pool is the reason for the null results.
  g_prop.triggerModel = kProp;
  CPool* pool = CPools::GetPropAnimPool();
  std::vector<CPropAnim*> all;
  while (auto* p = new CPropAnim(kProp, nullptr)) all.push_back(p);
  EXPECT_EQ(static_cast<int32_t>(all.size()), pool->GetCapacity());
  EXPECT_EQ(CreatePropAnimFromTrigger(&trigger, 1, -1, 0), nullptr);
  EXPECT_EQ(trigger.linkedEntity, nullptr);
  CMatrix m;
  m.SetIdentity();
  EXPECT_EQ(CreatePropAnim(kProp, 0, m, 0, &trigger, 0, nullptr), nullptr);
  EXPECT_EQ(trigger.linkedEntity, nullptr);
  for (CPropAnim* p : all) delete p;
}

// The first call has no model from the trigger and -1 as the override, so it must not take a pool
// slot. The second call names kProp, and the prop then gets its position and area from the
// trigger. The link runs both ways, from trigger to prop and back.
TEST_F(PropAnimTest, ATriggerWithoutAPropModelMakesNothingUnlessOverridden) {
  Trigger trigger(0);
  trigger.position = CVector(3.0f, 4.0f, 1.0f);
  trigger.areaCode = 2;
  EXPECT_EQ(CreatePropAnimFromTrigger(&trigger, 0, -1, 0), nullptr);
  EXPECT_EQ(Used(CPools::GetPropAnimPool()), 0);
  CEntity* e = CreatePropAnimFromTrigger(&trigger, 1, kProp, 77);
  ASSERT_NE(e, nullptr);
  auto* p = static_cast<CPropAnim*>(e);
  EXPECT_EQ(trigger.linkedEntity, e);
  EXPECT_EQ(p->trigger, &trigger);
  EXPECT_EQ(p->GetPropFlag(kPropUserAllowed), 1);
  EXPECT_EQ(p->creationValue, 77u);
  EXPECT_EQ(p->areaCode, 2);
  EXPECT_FLOAT_EQ(p->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(p->GetPosition().y, 4.0f);
  CWorld::RemoveAndDelete(p);
  // Deleting the prop has to clear the trigger's side of the link, which would otherwise point at
  // freed memory.
  EXPECT_EQ(trigger.linkedEntity, nullptr);
}

// Null means no trigger. Taking it for the first slot would tie the prop to whatever trigger is
// placed there later.
TEST_F(PropAnimTest, APropMadeWithoutATriggerWhileTheFirstTriggerSlotIsFreeKeepsNone) {
  CMatrix m;
  m.SetIdentity();
  CEntity* e = CreatePropAnim(kProp, 0, m, 5, nullptr, 1, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(static_cast<CPropAnim*>(e)->trigger, nullptr);
  EXPECT_TRUE(e->IsPathObstacle());
  delete e;
}

TEST_F(PropAnimTest, TheWorldProcessStepsPropsNearTheCameraOnly) {
  // The props just need a non-null bank; this address is not a real node and must not be followed.
  ActionNode* bank = reinterpret_cast<ActionNode*>(&g_prop);  // never played: no controller
  CPropAnim* near = Make();
  CPropAnim* far = Make();
  for (CPropAnim* p : {near, far}) {
    p->bank = bank;
    p->fadeTimer = 1.0f;
    p->fadeRate = 1.0f;
  }
  near->SetPositionXYZ(10.0f, 10.0f, 0.0f);
  far->SetPositionXYZ(200.0f, 10.0f, 0.0f);
  CWorld::Add(near);
  CWorld::Add(far);
  // The step counts fiftieths of a second, so 25 / 50 = 0.5 s. With a fade rate of 1 the near
  // timer drops from 1.0 to 0.5, while the prop out at x = 200 keeps its 1.0.
  CFrameTimer::m_timeStep = 25.0f;  // half a second
  CWorld::Process();
  EXPECT_FLOAT_EQ(near->fadeTimer, 0.5f);
  EXPECT_FLOAT_EQ(far->fadeTimer, 1.0f);
  CWorld::RemoveAndDelete(near);
  CWorld::RemoveAndDelete(far);
}

// --- Effect keeper -------------------------------------------------------------------

struct KeeperWorld {
  // The number the next effect will get. An unchanged value across a call proves that no effect
  // was created.
  int32_t nextEffect = 1;
  int32_t stopped = 0;
  int32_t sockets = 0;
};
KeeperWorld g_keeper;

class EffectKeeperTest : public WorldTest {
 protected:
  // The effects and the sockets the keeper asks for, counted in g_keeper.
  struct KeeperEffects : EffectService {
    int32_t CreateEffect(const char*, uint32_t& definition) override {
      definition = 9;
      return g_keeper.nextEffect++;
    }
    uint32_t EffectDefinition(const char*) override { return 9u; }
    void StopEffect(int32_t) override { ++g_keeper.stopped; }
  } effects_;
  struct KeeperSockets : AnimationService {
    int32_t AttachEffectToSocket(CEntity*, int32_t socket, int32_t) override {
      // The offset of 100 keeps the attachment's number from being mistaken for the socket's.
      return socket + 100;
    }
    int32_t SocketCount(CEntity*) override { return g_keeper.sockets; }
    bool SocketPosition(CEntity*, int32_t socket, CVector& out) override {
      // Sockets stand on the x axis at their own index, so the nearest one can be read straight
      // off the x coordinate.
      out = CVector(static_cast<float>(socket), 0.0f, 0.0f);
      return true;
    }
  } sockets_;
  ScopedService<EffectService> effectsGuard_{&effects_};
  ScopedService<AnimationService> socketsGuard_{&sockets_};
  void SetUp() override {
    WorldTest::SetUp();
    g_keeper = KeeperWorld{};
  }
};

// Attach returns the slot it took, 0 to 6, or kProxies when none is free. Asking again for "fx" on
// socket 3 gives 7 and not 3, so a matching busy slot is not reused. The refusal must come before
// an effect is created, because no slot would remember that effect to stop it.
TEST_F(EffectKeeperTest, AllSevenBusyGivesSevenAndChangesNothing) {
  auto* keeper = new EntityEffectKeeper;
  ASSERT_NE(keeper, nullptr);
  for (int32_t i = 0; i < EntityEffectKeeper::kProxies; ++i) EXPECT_EQ(keeper->Attach("fx", i), i);
  const int32_t made = g_keeper.nextEffect;
  EXPECT_EQ(keeper->Attach("fx", 3), EntityEffectKeeper::kProxies);
  EXPECT_EQ(g_keeper.nextEffect, made);
  EXPECT_NE(keeper->Find("fx", 3), nullptr);
  keeper->Stop("fx", 3);
  EXPECT_EQ(keeper->Find("fx", 3), nullptr);
  EXPECT_EQ(g_keeper.stopped, 1);
  delete keeper;
  // One effect stopped by hand and six by the destructor make seven, so a slot that was already
  // emptied is not stopped twice.
  EXPECT_EQ(g_keeper.stopped, EntityEffectKeeper::kProxies);
}

// Here -1 means no socket, unlike the kProxies that reports no free slot. The socket is looked for
// before the effect is created, which is why nextEffect is still 1 after the failed attach.
TEST_F(EffectKeeperTest, NoSocketsMeansNoNearestSocketAndNoAttachment) {
  EntityEffectKeeper keeper;
  EXPECT_EQ(keeper.FindNearestSocket(CVector(1.0f, 0.0f, 0.0f)), -1);
  EXPECT_EQ(keeper.AttachNearest("fx", CVector(1.0f, 0.0f, 0.0f)), -1);
  EXPECT_EQ(g_keeper.nextEffect, 1);
  g_keeper.sockets = 4;
  auto* ped = new TestPed;
  keeper.owner = ped;
  EXPECT_EQ(keeper.FindNearestSocket(CVector(2.2f, 0.0f, 0.0f)), 2);
  // The 0 is the slot in proxies, not the socket. Socket 2 is 0.2 away from x = 2.2 and socket 3
  // is 0.8 away, so 2 is what the slot records.
  EXPECT_EQ(keeper.AttachNearest("fx", CVector(2.2f, 0.0f, 0.0f)), 0);
  EXPECT_EQ(keeper.proxies[0].socket, 2);
  // The keeper lives on the stack and outlasts the ped, so its effects are stopped and its owner
  // is cleared before the ped is deleted.
  keeper.StopAll();
  keeper.owner = nullptr;
  delete ped;
}

}  // namespace
