// The ped combat, target, zone, inventory and damage-scale commands on real
// peds.
#include <cmath>
#include <cstring>
#include <limits>

#include "ai/objectives/combat_objectives.h"
#include "ai/population/cover_manager.h"
#include "app/core/general_maths.h"
#include "gameplay/weapon_inventory.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "tests/script/ped_command_support.h"
#include "tools/lib/ped_cover_writer.h"
#include "weapons/ped_inventories.h"

namespace {

// Calls the combat, cover, damage, inventory and flag commands and then looks at what they
// changed: the order queue in the ped's AI, its inventory or its own fields. The first fixture
// needs one ped and a bare Lua state. The second runs under the script host with cover profiles
// loaded, because cover points belong to the current script and callbacks are held for it. Orders
// are read from the queue and cast to their concrete type, so the kind has to be checked along
// with the cast.
class PedCombatTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    ped_ = HandledPed({0, 0, 0});
    p_ = PedOf(ped_);
    ASSERT_NE(p_, nullptr);
  }
  void TearDown() override {
    ReleaseWeaponInventories();
    PedCommandTest::TearDown();
  }
  // For commands whose flags must be real Lua booleans, which Call cannot push. The stack is
  // emptied first so that the ped is argument 1.
  void CallWithBools(int (*command)(lua_State*), double ped, bool a, bool b) {
    lua_settop(L, 0);
    lua_pushnumber(L, ped);
    lua_pushboolean(L, a);
    lua_pushboolean(L, b);
    command(L);
  }
  int32_t ped_ = -1;
  CPed* p_ = nullptr;
};

TEST_F(PedCombatTest, AttackingThePlayerTakesItsLevelFromTheFlags) {
  Call(ScriptCmd_PedAttackPlayer, {double(ped_)});
  ObjectiveQueue& q = QueueOf(p_);
  ASSERT_EQ(q.count, 1u);
  auto* first = static_cast<AttackPedObjective*>(q.items[0]);
  EXPECT_EQ(first->kind, kObjectiveAttackPed);
  // With no flags given the level is 2; the flags false and true below bring it to 0.
  EXPECT_EQ(first->attackLevel, 2);
  EXPECT_EQ(first->target.Get(), player_);
  // Emptied so that the next order is again the first item and the count of 1 belongs to it alone.
  q.Clear();
  CallWithBools(ScriptCmd_PedAttackPlayer, ped_, false, true);
  ASSERT_EQ(q.count, 1u);
  EXPECT_EQ(static_cast<AttackPedObjective*>(q.items[0])->attackLevel, 0);
  // Nothing is queued for a ped that does not resolve.
  Call(ScriptCmd_PedAttackPlayer, {double(ped_ + 1)});
  Call(ScriptCmd_PedRooftopAttacker, {double(ped_ + 1)});
  EXPECT_EQ(q.count, 1u);
  Call(ScriptCmd_PedIsInCombat, {double(ped_)});
  EXPECT_TRUE(lua_toboolean(L, -1));
  // The bike brawl goes to the head.
  Call(ScriptCmd_PedBikeBrawl, {double(ped_)});
  // The attack order was queued earlier, so finding the brawl at index 0 shows that it went in
  // front and not at the end.
  EXPECT_EQ(q.items[0]->kind, kObjectiveBikeBrawl);
}

// Cover wherever it is found: no target, no list, the default settings, and
// the queue's current order.
TEST_F(PedCombatTest, AutoCoverQueuesACoverOrderWithNoTargetOrList) {
  const CoverProfile defaults = CoverProfile::Defaults();
  Call(ScriptCmd_PedAutoCover, {double(ped_), double(playerHandle_)});
  ObjectiveQueue& q = QueueOf(p_);
  ASSERT_EQ(q.count, 1u);
  auto* order = static_cast<CoverObjective*>(q.GetCurrentObjective());
  ASSERT_EQ(order->kind, kObjectiveCover);
  // The player's handle was passed as the second argument, yet the order takes no target from it.
  EXPECT_EQ(order->target.Get(), nullptr);
  EXPECT_EQ(order->pointList, -1);
  EXPECT_EQ(order->attackLevel, 3);
  EXPECT_EQ(order->values[0], defaults.values[0]);
  EXPECT_EQ(order->ints[0], defaults.ints[0]);
  // The new order must not count as completed, or this sweep would take it out of the queue.
  q.RemoveCompleted();
  EXPECT_EQ(q.count, 1u);
  // A ped that is no number, or does not resolve, gets nothing.
  Call(ScriptCmd_PedAutoCover, {double(ped_ + 1)});
  lua_settop(L, 0);
  lua_pushstring(L, "ped");
  ScriptCmd_PedAutoCover(L);
  EXPECT_EQ(q.count, 1u);
}

TEST_F(PedCombatTest, AFourthProjectileDestinationIsIgnored) {
  PedAI* ai = GetPedAI(p_);
  ASSERT_NE(ai, nullptr);
  // Calls 1 to 3 fill the three entries with x = 1, 2 and 3; the call with 4 finds no room and
  // must leave entry 2 at 3.
  for (int i = 1; i <= 4; ++i) Call(ScriptCmd_PedSetProjDest, {double(ped_), double(i), 0, 0});
  EXPECT_EQ(ai->state.projectileDestinations[0].x, 1.0f);
  EXPECT_EQ(ai->state.projectileDestinations[2].x, 3.0f);
  // Popping frees an entry, so the infinite destination that follows is turned away for its value
  // and not for lack of room.
  ai->state.PopProjectileDestination();
  Call(ScriptCmd_PedSetProjDest, {double(ped_), std::numeric_limits<double>::infinity(), 0, 0});
  EXPECT_EQ(ai->state.projectileDestinations[2].x, kNoProjectileDestination);
}

TEST_F(PedCombatTest, DamageScalesStayInsideTheirFourEntries) {
  Call(ScriptCmd_PedSetDamageTakenMultiplier, {double(ped_), 3, 0.5});
  Call(ScriptCmd_PedSetDamageGivenMultiplier, {double(ped_), 0, 2.0});
  // One past the last index, one below the first, and one far outside. The setter ignores them and
  // the getter still gives one result, the neutral scale 1.0.
  for (double bad : {4.0, -1.0, 1e9}) {
    Call(ScriptCmd_PedSetDamageTakenMultiplier, {double(ped_), bad, 9.0});
    ASSERT_EQ(Call(ScriptCmd_PedGetDamageTakenMultiplier, {double(ped_), bad}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
  }
  EXPECT_FLOAT_EQ(p_->damageTakenScale[3], 0.5f);
  EXPECT_FLOAT_EQ(p_->damageDealtScale[0], 2.0f);
  // Looks through the whole array, so a bad index that was wrapped or clamped into a valid entry
  // would be caught by its 9.0.
  for (float s : p_->damageTakenScale) EXPECT_NE(s, 9.0f);
  ASSERT_EQ(Call(ScriptCmd_PedGetDamageGivenMultiplier, {double(ped_), 0}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 2.0);
  // A ped that does not resolve gets no result at all, unlike a bad index on a real ped, which
  // gets 1.0.
  EXPECT_EQ(Call(ScriptCmd_PedGetDamageGivenMultiplier, {double(ped_ + 1), 0}), 0);
}

TEST_F(PedCombatTest, TheInventorySnapshotComesBackTheSameEachTime) {
  CWeaponInventory* inventory = WeaponInventoryOf(p_, true);
  ASSERT_NE(inventory, nullptr);
  inventory->AddAmmo(7, 5, false, true);
  // The expected counts are read from the inventory before the snapshot, so the test compares
  // restored with saved and does not rest on the 5 rounds asked for.
  const int32_t held = inventory->GetAmmoCount(7);
  const int32_t slots = inventory->CountSlots();
  Call(ScriptCmd_PedSaveWeaponInventorySnapshot, {double(ped_)});
  EXPECT_EQ(inventory->SnapshotCount(), slots);
  inventory->RemoveAll();
  // Two rounds show that a restore does not use up the snapshot, and that restoring over a filled
  // inventory replaces its contents instead of adding to them.
  for (int round = 0; round < 2; ++round) {
    Call(ScriptCmd_PedRestoreWeaponInventorySnapshot, {double(ped_)});
    EXPECT_EQ(inventory->CountSlots(), slots);
    ASSERT_EQ(Call(ScriptCmd_PedGetAmmoCount, {double(ped_), 7}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), held);
  }
  Call(ScriptCmd_PedDeleteWeaponInventorySnapshot, {double(ped_)});
  // With the snapshot deleted the count is -1, not 0.
  EXPECT_EQ(inventory->SnapshotCount(), -1);
  Call(ScriptCmd_PedGetAmmoCount, {double(ped_ + 1), 7});
  // Without a pushed answer the top of the stack would be the argument 7, so reading 0 proves that
  // the command answered.
  EXPECT_EQ(lua_tonumber(L, -1), 0);
}

// The racing rider's path smoothing, which its racing track hands the race; a NaN reads as 0.
TEST_F(PedCombatTest, TheBikePathSmoothingIsTheRidersOwn) {
  Call(ScriptCmd_PedOnBikePathSmoothing, {double(ped_), 0.75});
  EXPECT_FLOAT_EQ(p_->bikePathSmoothing, 0.75f);
  Call(ScriptCmd_PedOnBikePathSmoothing, {double(ped_), std::nan("")});
  // The NaN overwrites the earlier 0.75 with 0; it does not leave the old value standing.
  EXPECT_EQ(p_->bikePathSmoothing, 0.0f);
  Call(ScriptCmd_PedOnBikePathSmoothing, {-1.0, 0.5});
  EXPECT_EQ(p_->bikePathSmoothing, 0.0f);
}

TEST_F(PedCombatTest, FlagsOfTheFightingPed) {
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushboolean(L, 1);
  ScriptCmd_PedSetImmortalFlag(L);
  ASSERT_EQ(Call(ScriptCmd_PedGetImmortalFlag, {double(ped_)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedGetImmortalFlag, {double(ped_ + 1)});
  // The handle itself would read as true if nothing had been pushed, so false must be the
  // command's own answer.
  EXPECT_FALSE(lua_toboolean(L, -1));
  p_->hasAggressed = 1;
  Call(ScriptCmd_PedHasAggressed, {double(ped_)});
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedClearHasAggressed, {double(ped_)});
  EXPECT_EQ(p_->hasAggressed, 0);
  // The hit is written straight into the action state, so no fight has to be run to have a weapon
  // and an attacker on record.
  p_->actionTree.actionState.hitWeapon = 12;
  p_->actionTree.actionState.Attacker = player_;
  ASSERT_EQ(Call(ScriptCmd_PedGetLastHitWeapon, {double(ped_)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 12);
  Call(ScriptCmd_PedClearHitRecord, {double(ped_)});
  EXPECT_EQ(p_->actionTree.actionState.Attacker, nullptr);
  Call(ScriptCmd_PedGetLastHitWeapon, {double(ped_ + 1)});
  EXPECT_EQ(lua_tonumber(L, -1), -1);
}

// Adds cover data to the running script host. The profile file is put in place before the cover
// manager starts, so that its profiles can be found by name in the tests. The tear-down goes the
// other way: manager, cover data, then the host.
class PedCoverHostTest : public PedCommandHostTest {
 protected:
  void SetUp() override {
    PedCommandHostTest::SetUp();
    Put("Config/Dat/PedCover.dat", WritePedCover(DemoPedCover()));
    CCoverManager::Init();
  }
  void TearDown() override {
    CCoverManager::Shutdown();
    ReleaseCoverData();
    PedCommandHostTest::TearDown();
  }
};

TEST_F(PedCoverHostTest, AScriptsCoverPointTakesAProfileOrItsOwnValues) {
  ASSERT_GE(CCoverManager::ProfileCount(), 1);
  const CoverProfile guard = *CCoverManager::FindProfile("Guard");
  // The number of points decides the kind of cover: a single point gives kSinglePoint, while a
  // second point becomes the place to aim at.
  const int32_t one = List({{1, 2, 3}}, {180.0f});
  const int32_t two = List({{4, 5, 6}, {7, 8, 9}});
  lua_settop(H, 0);
  lua_pushnumber(H, one);
  lua_pushstring(H, "Guard");
  lua_pushnumber(H, 0.5);
  ScriptCmd_PedAddCover(H);
  // The long form: the list, seven floats 1 to 7, four integers 8 to 11, the flag 1 and the weight
  // 2.5, fourteen arguments in that order.
  std::vector<double> own = {double(two), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2.5};
  HostCall(ScriptCmd_PedAddCover, own);
  lua_settop(H, 0);
  lua_pushnumber(H, one);
  lua_pushstring(H, "NoSuchProfile");
  ScriptCmd_PedAddCover(H);
  // The unknown profile name still adds a point; it gets the default settings and, with no weight
  // given, a weight of 1.
  ASSERT_EQ(CCoverManager::CoverPointCount(), 3);

  const CoverPoint* a = CCoverManager::CoverPointAt(0);
  EXPECT_EQ(a->script, script_->m_id);
  EXPECT_EQ(a->kind, CoverPoint::kSinglePoint);
  EXPECT_EQ(a->aimPoint.z, 3.0f);
  // Degrees in the list, then the angle made a heading.
  EXPECT_NEAR(a->heading, AngleToHeading(kPi), 1e-5f);
  // Comparing the bytes covers the whole profile without naming its fields.
  EXPECT_EQ(std::memcmp(&a->params, &guard, sizeof guard), 0);
  EXPECT_FLOAT_EQ(a->weight, 0.5f);

  const CoverPoint* b = CCoverManager::CoverPointAt(1);
  EXPECT_EQ(b->kind, CoverPoint::kWithAimPoint);
  EXPECT_EQ(b->position.x, 4.0f);
  EXPECT_EQ(b->aimPoint.x, 7.0f);
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(b->params.values[i], float(i + 1)) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b->params.ints[i], i + 8) << i;
  EXPECT_EQ(b->params.flag, 1);
  EXPECT_FLOAT_EQ(b->weight, 2.5f);

  const CoverPoint* c = CCoverManager::CoverPointAt(2);
  const CoverProfile d = CoverProfile::Defaults();
  EXPECT_EQ(std::memcmp(&c->params, &d, sizeof d), 0);
  EXPECT_FLOAT_EQ(c->weight, 1.0f);
}

TEST_F(PedCoverHostTest, NoListBadValuesOrNoScriptAddNothingAmiss) {
  const int32_t one = List({{1, 2, 3}});
  HostCall(ScriptCmd_PedAddCover, {double(one + 40)});
  EXPECT_EQ(CCoverManager::CoverPointCount(), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first float and the weight are NaN. The point is still added, with the default for that
  // float and 1 for the weight.
  HostCall(ScriptCmd_PedAddCover, {double(one), nan, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 0, nan});
  ASSERT_EQ(CCoverManager::CoverPointCount(), 1);
  const CoverPoint* p = CCoverManager::CoverPointAt(0);
  EXPECT_FLOAT_EQ(p->params.values[0], CoverProfile::Defaults().values[0]);
  EXPECT_FLOAT_EQ(p->weight, 1.0f);
  // A call from outside any script owns nothing, so adds nothing.
  CScriptMgr::SetCurrentScript(nullptr);
  HostCall(ScriptCmd_PedAddCover, {double(one)});
  EXPECT_EQ(CCoverManager::CoverPointCount(), 1);
  // Fifty at most.
  CScriptMgr::SetCurrentScript(script_);
  // One point is already there, so sixty more calls would make 61 without the limit.
  for (int i = 0; i < 60; ++i) HostCall(ScriptCmd_PedAddCover, {double(one)});
  EXPECT_EQ(CCoverManager::CoverPointCount(), CCoverManager::kMaxCoverPoints);
}

}  // namespace

namespace {

// Cover orders: the point list must exist; the target is optional.
TEST_F(PedCoverHostTest, CoverOrdersTakeTheirSettingsFromArgumentsOrAProfile) {
  const CoverProfile guard = *CCoverManager::FindProfile("Guard");
  const CoverProfile defaults = CoverProfile::Defaults();
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  const int32_t list = List({{1, 2, 3}});
  // Ped, target, list, then seven floats, four integers and the flag. Target 0 comes out as the
  // player here, whereas nil and -5 below give no target.
  std::vector<double> own = {double(ped), 0, double(list), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1};
  HostCall(ScriptCmd_PedCoverSet, own);
  ASSERT_EQ(QueueOf(p).count, 1u);
  auto* order = static_cast<CoverObjective*>(Last(p));
  ASSERT_EQ(order->kind, kObjectiveCover);
  EXPECT_EQ(order->target.Get(), player_);
  EXPECT_EQ(order->attackLevel, 3);
  EXPECT_EQ(order->pointList, list);
  // The last float and the last integer are checked because an argument read one place off would
  // show there.
  EXPECT_EQ(order->values[6], 7.0f);
  EXPECT_EQ(order->ints[3], 11);
  EXPECT_EQ(order->flag, 1);
  // A NaN keeps the default; a target that is no number is none.
  lua_settop(H, 0);
  lua_pushnumber(H, ped);
  lua_pushnil(H);
  lua_pushnumber(H, list);
  lua_pushnumber(H, std::nan(""));
  ScriptCmd_PedCoverSet(H);
  order = static_cast<CoverObjective*>(Last(p));
  EXPECT_EQ(order->target.Get(), nullptr);
  EXPECT_EQ(order->values[0], defaults.values[0]);
  // From a profile; a negative target is none; an unknown profile keeps the defaults.
  for (const char* name : {"Guard", "NoSuchProfile"}) {
    lua_settop(H, 0);
    lua_pushnumber(H, ped);
    lua_pushnumber(H, -5);
    lua_pushnumber(H, list);
    lua_pushstring(H, name);
    ScriptCmd_PedCoverSetFromProfile(H);
    order = static_cast<CoverObjective*>(Last(p));
    EXPECT_EQ(order->target.Get(), nullptr);
    const CoverProfile& want = std::strcmp(name, "Guard") == 0 ? guard : defaults;
    EXPECT_EQ(order->values[2], want.values[2]) << name;
    EXPECT_EQ(order->ints[0], want.ints[0]) << name;
  }
  // One order from the full list, one with the NaN and two from the profile loop; new orders join
  // the queue and do not replace the old ones.
  EXPECT_EQ(QueueOf(p).count, 4u);
  // No point list, or no ped: nothing queued.
  HostCall(ScriptCmd_PedCoverSet, {double(ped), 0, 9999});
  HostCall(ScriptCmd_PedCoverSetFromProfile, {12345, 0, double(list)});
  EXPECT_EQ(QueueOf(p).count, 4u);
  // The on-cover callback goes to a current cover order only.
  lua_settop(H, 0);
  lua_pushnumber(H, ped);
  // Running the chunk leaves the function it returns on the stack, right above the ped, so it
  // becomes argument 2.
  luaL_dostring(H, "return function() end");
  ScriptCmd_PedCoverSetOnCoverCallback(H);
  auto* current = static_cast<CoverObjective*>(QueueOf(p).GetCurrentObjective());
  EXPECT_TRUE(svc::Script().ObjectiveCallbackLive(current->onCoverCallback));
  // Clearing the queue destroys the order, which must give its callback reference back; the live
  // count falls to 0.
  QueueOf(p).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
  lua_settop(H, 0);
  lua_pushnumber(H, ped);
  luaL_dostring(H, "return function() end");
  ScriptCmd_PedCoverSetOnCoverCallback(H);
  // With no order in the queue the function has nowhere to go, so no reference to it may be kept.
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

TEST_F(PedCoverHostTest, CoverCommandsTakeHostileListsQuietly) {
  const int32_t live = HandledPed({0, 0, 0});
  const int32_t dead = HandledPed({1, 0, 0});
  PedOf(dead)->isDead = 1;
  // This handle is not entered in the table, so the resolver finds nothing for it, while the dead
  // ped still resolves.
  const int32_t freed = FreedHandle();
  for (auto command : {ScriptCmd_PedCoverSet, ScriptCmd_PedCoverSetFromProfile,
                       ScriptCmd_PedCoverSetOnCoverCallback})
    for (const std::vector<double>& args : HostileLists(live, dead, freed))
      EXPECT_EQ(HostCall(command, args), 0);
  // Whatever was held goes with the orders.
  QueueOf(PedOf(live)).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

}  // namespace
