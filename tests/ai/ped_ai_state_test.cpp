/*
 * Covers what an AI keeps about its ped: short timed or fixed-size lists, references to other
 * entities, and the record that holds them. GetPedAI makes a record on first request while
 * FindPedAI only looks, and records of deleted peds stay until ReapPedAI. Entity references must
 * turn null when their entity is deleted, which several tests check by deleting peds and props
 * midway. The remaining tests cover the area check, the hit flags and the default flag table.
 */
#include "ai/perception/ped_ai_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

class PedAIStateTest : public AiWorldTest {
 protected:
  // Makes the ped's record if there is none, so it is no use where a test needs the record to be
  // absent.
  CPedAIState& State(CPed* p) { return GetPedAI(p)->state; }
};

// The list holds two nodes and silently drops a third, so node 9 reads as free at once. Both
// entries run out at exactly 100 ms, yet each Update removes just one, taking the count from 2 to
// 1 to 0.
TEST_F(PedAIStateTest, NodeCooldownsExpireOnePerFrameWhenTheyMeet) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPedAIState& s = State(p);
  EXPECT_TRUE(s.IsNodeOffCooldown(7));
  s.AddNodeCooldown(7, 100);
  s.AddNodeCooldown(8, 100);
  s.AddNodeCooldown(9, 100);  // a third is not kept
  EXPECT_EQ(s.cooldownCount, 2);
  EXPECT_FALSE(s.IsNodeOffCooldown(7));
  EXPECT_FALSE(s.IsNodeOffCooldown(8));
  EXPECT_TRUE(s.IsNodeOffCooldown(9));
  CFrameTimer::m_gameTimeMs += 100;
  s.Update();
  EXPECT_EQ(s.cooldownCount, 1);
  s.Update();
  EXPECT_EQ(s.cooldownCount, 0);
  // A new target empties the list; the same target or the ped itself does not.
  s.AddNodeCooldown(7, 100);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  s.SetTarget(other);
  EXPECT_EQ(s.cooldownCount, 0);
  s.AddNodeCooldown(7, 100);
  s.SetTarget(other);
  // Aiming a ped at itself is ignored: the target stays the other ped and the cooldown survives.
  s.SetTarget(p);
  EXPECT_EQ(s.cooldownCount, 1);
  EXPECT_EQ(s.GetTarget(), other);
  EXPECT_EQ(s.GetLiveTargetPed(), other);
  // Only the live lookup minds death; it gives null for a target that is still set but dead.
  other->isDead = 1;
  EXPECT_EQ(s.GetLiveTargetPed(), nullptr);
}

TEST_F(PedAIStateTest, ProjectileDestinationsQueueInOrder) {
  CPedAIState& s = State(MakePed(CVector(0, 0, 1), 0.0f));
  EXPECT_FALSE(s.HasProjectileDestination());
  // Four go in but the queue holds three, so the last is dropped and 1, 2, 3 come out in that
  // order.
  for (int i = 1; i <= 4; ++i) s.AddProjectileDestination(static_cast<float>(i), 0, 0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(s.HasProjectileDestination());
    EXPECT_FLOAT_EQ(s.PopProjectileDestination().x, static_cast<float>(i));
  }
  EXPECT_FALSE(s.HasProjectileDestination());
}

TEST_F(PedAIStateTest, RecentAttackersRingAndUsedPropModels) {
  CPedAIState& s = State(MakePed(CVector(0, 0, 1), 0.0f));
  CEntity* marks[6];
  for (int i = 0; i < 6; ++i) marks[i] = MakePed(CVector(2.0f * i, 3, 1), 0.0f)->AsEntity();
  for (int i = 0; i < 6; ++i) {
    // A null attacker takes a place in the ring like any other and becomes the newest. With five
    // places, the sixth entry overwrites marks[0].
    s.AddRecentAttacker(i == 5 ? nullptr : marks[i]);
    EXPECT_EQ(s.NewestAttacker(), i == 5 ? nullptr : marks[i]);
  }
  // Six entries in a ring of five: the first is gone.
  for (const SafeEntityRef& e : s.recentAttackers) EXPECT_NE(e.Get(), marks[0]);
  s.ClearRecentAttackers();
  EXPECT_EQ(s.newestAttacker, 0);
  for (const SafeEntityRef& e : s.recentAttackers) EXPECT_EQ(e.Get(), nullptr);
  // Each call returns the model it displaces: setting 0, 11, 12, 11 gives back 0, 0, 11, 12. The
  // displaced model is kept as the previous one, and it still counts as recently used.
  EXPECT_EQ(s.SetUsedPropModel(0), 0);
  EXPECT_EQ(s.SetUsedPropModel(11), 0);
  EXPECT_EQ(s.SetUsedPropModel(12), 11);
  EXPECT_EQ(s.SetUsedPropModel(11), 12);
  EXPECT_EQ(s.usedPropModel, 11);
  EXPECT_EQ(s.previousUsedPropModel, 12);
  EXPECT_TRUE(s.IsRecentlyUsedPropModel(12));
  EXPECT_FALSE(s.IsRecentlyUsedPropModel(13));
}

TEST_F(PedAIStateTest, AttackTimeIgnoreListAndPropCandidates) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPedAIState& s = State(p);
  // The argument is an age in milliseconds, stored as the moment the attack began. An age of 20000
  // is refused and the start stays 0, while 4000 is stored as the clock less 4000.
  s.RecordAttackTime(20000);
  EXPECT_EQ(s.attackTimerStart, 0u);
  s.RecordAttackTime(4000);
  EXPECT_EQ(s.attackTimerStart, CFrameTimer::m_gameTimeMs - 4000);
  CPed* a = MakePed(CVector(1, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(2, 0, 1), 0.0f);
  s.AddToIgnoreList(a);
  s.AddToIgnoreList(b);
  // Taking out the first entry must leave the second findable.
  s.RemoveFromIgnoreList(a);
  EXPECT_FALSE(s.IsIgnored(a));
  EXPECT_TRUE(s.IsIgnored(b));
  // Two props of one model: the better score stays.
  auto* chair1 = new CObject;
  auto* chair2 = new CObject;
  chair1->modelIndex = chair2->modelIndex = 5;
  // A lower score is better. The offers are 3, 1 and 2 for one model: 1 replaces 3, then 2 is
  // turned away, leaving chair2 with its data 2.
  s.AddPropCandidate(chair1, 1, 3.0f);
  s.AddPropCandidate(chair2, 2, 1.0f);
  s.AddPropCandidate(chair1, 3, 2.0f);
  EXPECT_EQ(s.propCandidateCount, 1);
  EXPECT_EQ(s.propCandidates[0].prop.Get(), chair2);
  EXPECT_EQ(s.propCandidates[0].data, 2);
  // Reset keeps the recent attackers and prop models, drops the rest.
  s.SetFocus(a);
  s.SetSensedEntity(b);
  s.AddRecentAttacker(a);
  s.Reset();
  EXPECT_EQ(s.GetFocus(), nullptr);
  EXPECT_EQ(s.GetSensedEntity(), nullptr);
  EXPECT_EQ(s.ignoreCount, 0);
  EXPECT_EQ(s.lastHitTime, -1);
  EXPECT_EQ(s.NewestAttacker(), a);
  // Reset leaves a wander direction ready for use: unit length and level with the ground.
  EXPECT_NEAR(s.wanderDirection.Magnitude(), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(s.wanderDirection.z, 0.0f);
  // The slot refers to chair2, so deleting the other chair does not disturb it; deleting chair2
  // turns it null.
  delete chair1;
  EXPECT_EQ(s.propCandidates[0].prop.Get(), chair2);
  delete chair2;
  EXPECT_EQ(s.propCandidates[0].prop.Get(), nullptr);
}

TEST_F(PedAIStateTest, RecordsFollowTheirPedAndAmbientPedsWander) {
  CPed* ambient = MakePed(CVector(0, 0, 1), 0.0f);
  PedAI* ai = GetPedAI(ambient);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->queue.GetCurrentObjective()->kind, kObjectiveWander);
  EXPECT_FLOAT_EQ(static_cast<WanderObjective*>(ai->queue.GetCurrentObjective())->speed, 0.3f);
  EXPECT_EQ(GetPedAI(ambient), ai);
  EXPECT_EQ(CountPedAI(), 1);
  // The first objective depends on who created the ped: an ambient one wanders, a script's one
  // stands idle.
  CPed* script = new CPed(-1, kPedCreatedScript);
  ASSERT_NE(script, nullptr);
  peds_.push_back(script);
  EXPECT_EQ(GetPedAI(script)->queue.GetCurrentObjective()->kind, kObjectiveIdle);
  EXPECT_EQ(GetPedAI(nullptr), nullptr);
  // The ped goes: its record goes at the next reap.
  peds_.erase(peds_.begin());
  delete ambient;
  EXPECT_EQ(FindPedAI(ambient), nullptr);
  // The lookup already fails before this call; reaping is what drops the record, leaving the
  // script ped's as the only one.
  ReapPedAI();
  EXPECT_EQ(CountPedAI(), 1);
}

TEST_F(PedAIStateTest, AreaClearAsksTheWorldForVehiclesAndPeds) {
  // A negative radius selects a built-in one, which is wide enough to catch a ped half a unit
  // away. The last argument may be null; when given, it receives the blocker, or null if the area
  // is clear.
  EXPECT_TRUE(IsAreaClear(CVector(0, 0, 1), -1.0f, -1, nullptr));
  CEntity* found = nullptr;
  TestPed* other = Ped(31, CVector(0.5f, 0, 1));
  EXPECT_FALSE(IsAreaClear(CVector(0, 0, 1), -1.0f, -1, &found));
  EXPECT_EQ(found, other);
  EXPECT_TRUE(IsAreaClear(CVector(5, 0, 1), 1.0f, -1, &found));
  EXPECT_EQ(found, nullptr);
}

}  // namespace

namespace {

// A non-zero current value marks a fresh hit: it moves to previous, current becomes 0 and the old
// flags 0x81 are wiped before bit 3 gives 0x08. The next call finds current at 0 and so adds bit
// 1, making 0x0A. Index 8 does not fit in the eight bits and changes nothing.
TEST(PedHitRecord, AFreshHitStartsTheFlagsOver) {
  float current = 2.0f, previous = 0.0f;
  uint8_t flags = 0x81;
  SetHitFlag(current, previous, flags, 3);
  EXPECT_EQ(flags, 0x08);
  EXPECT_FLOAT_EQ(previous, 2.0f);
  EXPECT_FLOAT_EQ(current, 0.0f);
  SetHitFlag(current, previous, flags, 1);
  EXPECT_EQ(flags, 0x0A);
  SetHitFlag(current, previous, flags, 8);
  EXPECT_EQ(flags, 0x0A);
}

TEST(PedFlagTable, DefaultsAreTheFourteenFlags) {
  int32_t table[kPedFlagCount];
  // Filled with 7 so that an entry InitPedFlags failed to write would fail the 0-or-1 check below.
  for (int32_t& f : table) f = 7;
  InitPedFlags(table);
  // Kept in ascending order, because the indexes found are gathered that way and the vectors are
  // compared whole.
  const std::vector<int32_t> on = {8, 10, 21, 40, 41, 43, 63, 79, 81, 98, 106, 111, 117, 133};
  std::vector<int32_t> got;
  for (int32_t i = 0; i < kPedFlagCount; ++i) {
    if (table[i]) got.push_back(i);
    EXPECT_TRUE(table[i] == 0 || table[i] == 1) << i;
  }
  EXPECT_EQ(got, on);
}

}  // namespace

namespace {

// The ped's damage intake tells its AI state: the hit's time and the
// attacker, null for a hit without one.
TEST_F(PedAIStateTest, DamageTheHitPedTakesReachesItsAIState) {
  ScopedProvider<AIService, AIProvider> ai;
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* attacker = MakePed(CVector(2, 0, 1), 0.0f);
  CPedAIState& s = State(p);
  s.Reset();
  EXPECT_EQ(s.lastHitTime, -1);
  // The clock is set to a fixed value, which shows that the hit is stored as a game time and not
  // as an interval.
  CFrameTimer::m_gameTimeMs = 4321;
  p->TakeDamage(1.0f, attacker->AsEntity());
  EXPECT_EQ(s.lastHitTime, 4321);
  EXPECT_EQ(s.NewestAttacker(), attacker->AsEntity());
  CFrameTimer::m_gameTimeMs = 5000;
  // A hit without an attacker must not leave the earlier one standing as the newest.
  p->TakeDamage(1.0f, nullptr);
  EXPECT_EQ(s.lastHitTime, 5000);
  EXPECT_EQ(s.NewestAttacker(), nullptr);
}

// An attacker that is deleted leaves no pointer behind in the ring the
// conditions and objective tracks read.
TEST_F(PedAIStateTest, ADeletedAttackerIsForgotten) {
  ScopedProvider<AIService, AIProvider> ai;
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* first = MakePed(CVector(2, 0, 1), 0.0f);
  CPed* second = MakePed(CVector(4, 0, 1), 0.0f);
  p->TakeDamage(1.0f, first->AsEntity());
  p->TakeDamage(1.0f, second->AsEntity());
  ASSERT_EQ(svc::AI().Attacker(p), second->AsEntity());
  peds_.erase(std::find(peds_.begin(), peds_.end(), second));
  delete second;
  // Attacker does not fall back to the first attacker, although the ring may still hold it.
  EXPECT_EQ(svc::AI().Attacker(p), nullptr);
  for (const SafeEntityRef& e : State(p).recentAttackers)
    EXPECT_TRUE(e.Get() == nullptr || e.Get() == first->AsEntity());
}

// The ignore list keeps registered references: a deleted ped is no longer
// ignored, and asking about nothing finds nothing.
TEST_F(PedAIStateTest, ADeletedIgnoredPedIsForgotten) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(2, 0, 1), 0.0f);
  CPedAIState& s = State(p);
  s.AddToIgnoreList(other->AsEntity());
  ASSERT_TRUE(s.IsIgnored(other->AsEntity()));
  peds_.erase(std::find(peds_.begin(), peds_.end(), other));
  delete other;
  EXPECT_EQ(s.ignoreList[0].Get(), nullptr);
  // The emptied slot holds null, so a null query must be turned away before the comparison or it
  // would match that slot.
  EXPECT_FALSE(s.IsIgnored(nullptr));
  s.RemoveFromIgnoreList(nullptr);
  EXPECT_EQ(s.ignoreCount, 1) << "an emptied entry stays until the list is reset";
}

// Asking for a ped's attacker makes no AI record for it.
TEST_F(PedAIStateTest, AskingForAnAttackerMakesNoRecord) {
  ScopedProvider<AIService, AIProvider> ai;
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  // Uses FindPedAI because State or GetPedAI would create the very record whose absence is being
  // checked.
  ASSERT_EQ(FindPedAI(p), nullptr);
  EXPECT_EQ(svc::AI().Attacker(p), nullptr);
  EXPECT_EQ(FindPedAI(p), nullptr);
}

}  // namespace
