// Sight, hits, stimuli and the faction scan against stand-in peds.
#include <gtest/gtest.h>

#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Each test puts actors into the base fixture's world, sets their fields and evaluates conditions
// by name. A condition returns its answer and may also write to the actor, as sensed, sightStart
// and target show. The order of the Eval calls within a test therefore matters, because later
// checks start from what the earlier ones left.
class PerceptionConditionTest : public ai_world::AIWorldTest {};

// Actors hold their target, focus and sensed ped as entity pointers, so expectations compare
// against this and not against the ped.
CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

TEST_F(PerceptionConditionTest, SeeingThePlayerForAWhile) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(5, 0, 13);
  world.player = &player;
  EXPECT_TRUE(Eval(me, "SensePlayer", {}));
  EXPECT_EQ(me.sensed, E(player));
  // Cleared so that the later check proves SensePlayerDuration fills it in by itself.
  me.sensed = nullptr;
  // Zero seconds: the first sight only starts the clock.
  EXPECT_FALSE(Eval(me, "SensePlayerDuration", Words({F(0.0f)})));
  // The start of sight is stored as the world's time, still 1000 ms here.
  EXPECT_EQ(me.sightStart, 1000u);
  EXPECT_FALSE(Eval(me, "SensePlayerDuration", Words({F(0.0f)}))) << "same millisecond";
  // One millisecond after the start passes a limit of zero, while no elapsed time did not: the
  // comparison is strict.
  world.nowMs = 1001;
  EXPECT_TRUE(Eval(me, "SensePlayerDuration", Words({F(0.0f)})));
  EXPECT_EQ(me.sensed, E(player));
  EXPECT_FALSE(Eval(me, "SensePlayerDuration", Words({F(0.5f)})));
  // 1501 - 1000 = 501 ms, just over the 500 asked for.
  world.nowMs = 1501;
  EXPECT_TRUE(Eval(me, "SensePlayerDuration", Words({F(0.5f)})));
  player.seen = false;
  EXPECT_FALSE(Eval(me, "SensePlayerDuration", Words({F(0.5f)})));
  EXPECT_EQ(me.sightStart, 0u) << "losing sight resets the clock";
  EXPECT_FALSE(Eval(me, "SensePlayer", {}));
}

// SenseAttacker needs both a hit with a HitTime of zero and an attacker inside the cone. The
// target conditions take me.target instead, and a null target makes them false.
TEST_F(PerceptionConditionTest, HitsAndTargets) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& bully = world.Add(1, 0);
  PedActionState state;
  state.Attacker = E(bully);
  state.HitTime = 0.0f;
  EXPECT_TRUE(Eval(me, "SenseAttacker", {}, &state));
  EXPECT_EQ(me.sensed, E(bully));
  state.HitTime = 0.1f;
  EXPECT_FALSE(Eval(me, "SenseAttacker", {}, &state)) << "not a hit of this update";
  state.HitTime = 0.0f;
  bully.inCone = false;
  EXPECT_FALSE(Eval(me, "SenseAttacker", {}, &state));

  // The first half left the bully here, which would make the later check on sensed pass by itself.
  me.sensed = nullptr;
  EXPECT_FALSE(Eval(me, "SenseTargetNow", {}));
  me.target = E(bully);
  EXPECT_FALSE(Eval(me, "SenseTargetNow", {})) << "outside the cone";
  bully.inCone = true;
  EXPECT_TRUE(Eval(me, "SenseTargetNow", {}));
  EXPECT_EQ(me.sensed, E(bully));

  EXPECT_TRUE(Eval(me, "TargetIsVisible", {}));
  // The bully is still in the cone, so losing the tracked flag is enough to hide it from
  // TargetIsVisible.
  bully.tracked = false;
  EXPECT_FALSE(Eval(me, "TargetIsVisible", {}));
  me.target = nullptr;
  EXPECT_FALSE(Eval(me, "TargetIsVisible", {}));
}

// The hit time is read from the focus ped's own action state, reached through its context, and not
// from the state of the ped that asks.
TEST_F(PerceptionConditionTest, FocusAttackedWithinSeconds) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& friendPed = world.Add(1, 0);
  ActionContext theirs;
  PedActionState state;
  theirs.ActionState = &state;
  friendPed.ped.context = &theirs;
  me.focus = E(friendPed);
  // A negative time lies below the two-second limit too, so it has to be refused separately.
  state.HitTime = -1.0f;
  EXPECT_FALSE(Eval(me, "FocusAttacked", Words({F(2.0f)})));
  // The limit is inclusive: 2.0 passes and 2.5 does not.
  state.HitTime = 2.0f;
  EXPECT_TRUE(Eval(me, "FocusAttacked", Words({F(2.0f)})));
  state.HitTime = 2.5f;
  EXPECT_FALSE(Eval(me, "FocusAttacked", Words({F(2.0f)})));
  // A focus without a context has no action state to read, and the answer must then be false.
  friendPed.ped.context = nullptr;
  EXPECT_FALSE(Eval(me, "FocusAttacked", Words({F(2.0f)})));
}

// The words for Stimulus are type, delay and spread in seconds. The ped's salt picks its offset
// within the spread, so that peds can react at different moments to one stimulus.
TEST_F(PerceptionConditionTest, StimulusDelayAndSpread) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& src = world.Add(1, 0, 3);
  ai_world::Actor& dst = world.Add(2, 0, 5);
  me.hasStimulus = true;
  me.stimulus.type = 5;
  me.stimulus.source = &src.ped;
  me.stimulus.target = &dst.ped;
  me.stimulus.createdMs = 1000;
  me.stimulus.repeatCount = 2;
  // With a spread of 1.0 s the offset is 250 ms. The reaction is due at 1000 + 500 + 250 = 1750,
  // so time 1500 is too early; without a spread 1500 is enough.
  me.salt = 250;
  world.nowMs = 1500;
  EXPECT_TRUE(Eval(me, "Stimulus", Words({5, F(0.5f), F(0.0f)}))) << "exactly the delay";
  EXPECT_FALSE(Eval(me, "Stimulus", Words({5, F(0.5f), F(1.0f)}))) << "offset 250 of 1000";
  world.nowMs = 1750;
  EXPECT_TRUE(Eval(me, "Stimulus", Words({5, F(0.5f), F(1.0f)})));
  EXPECT_FALSE(Eval(me, "Stimulus", Words({87, F(0.0f), F(0.0f)}))) << "the default type";
  // Type and delay would both fit now, so only the expiry can refuse it.
  me.stimulus.expired = true;
  EXPECT_FALSE(Eval(me, "Stimulus", Words({5, F(0.0f), F(0.0f)})));
  me.stimulus.expired = false;

  EXPECT_TRUE(Eval(me, "StimulusRepeated", Words({2})));
  EXPECT_FALSE(Eval(me, "StimulusRepeated", Words({3})));
  EXPECT_FALSE(Eval(me, "IsStimulusObject", {}));
  EXPECT_TRUE(Eval(dst, "IsStimulusObject", {}) == false) << "dst reacts to nothing";
  // Matches the faction that dst was added with.
  me.ped.facts.Faction = 5;
  EXPECT_TRUE(Eval(me, "IsInFactionWithStimulusObject", {}));

  // The subject is the stimulus's source and the object its target. The two conditions also hand
  // over different target modes, 3 and 0.
  EXPECT_TRUE(Eval(me, "TargetStimulusSubject", {}));
  EXPECT_EQ(me.target, E(src));
  EXPECT_EQ(world.setTargetMode, 3);
  EXPECT_TRUE(Eval(me, "TargetStimulusObject", {}));
  EXPECT_EQ(me.target, E(dst));
  EXPECT_EQ(world.setTargetMode, 0);
}

TEST_F(PerceptionConditionTest, MastersAttacker) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& src = world.Add(1, 0, 3);
  ai_world::Actor& dst = world.Add(2, 0, 5);
  me.hasStimulus = true;
  me.stimulus.type = 4;
  me.stimulus.source = &src.ped;
  me.stimulus.target = &dst.ped;
  EXPECT_TRUE(Eval(me, "TargetMastersAttacker", {}));
  EXPECT_EQ(me.target, E(src));
  me.attitude = 4;  // adores both sides
  // Cleared because the successful call above set it; a refusal must leave it null.
  me.target = nullptr;
  EXPECT_FALSE(Eval(me, "TargetMastersAttacker", {}));
  EXPECT_EQ(me.target, nullptr);
  me.stimulus.type = 9;
  // Moved off 4 so that the refusal below does not come from adoring both sides again.
  me.attitude = 1;
  EXPECT_FALSE(Eval(me, "TargetMastersAttacker", {}));
}

TEST_F(PerceptionConditionTest, FriendsAttacker) {
  ai_world::Actor& me = world.Add(0, 0, 1);
  ai_world::Actor& attacker = world.Add(1, 0, 3);
  ai_world::Actor& player = world.Add(2, 0, 13);
  world.player = &player;
  me.hasStimulus = true;
  me.stimulus.type = 4;
  me.stimulus.source = &attacker.ped;
  me.stimulus.target = &player.ped;
  EXPECT_FALSE(Eval(me, "TargetFriendsAttacker", {})) << "neither adores nor a girlfriend";
  me.attitude = 4;
  EXPECT_TRUE(Eval(me, "TargetFriendsAttacker", {}));
  EXPECT_EQ(me.target, E(attacker));
  // The attitude is still 4 and the attacker unchanged, so the unseen victim alone turns the
  // answer.
  player.seen = false;
  EXPECT_FALSE(Eval(me, "TargetFriendsAttacker", {})) << "the victim must be seen";
}

TEST_F(PerceptionConditionTest, FactionScanTwoPasses) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  // The rat and the dead ped stand nearer than the civilian, so distance alone would favour them.
  ai_world::Actor& rat = world.Add(1, 0, 9);
  ai_world::Actor& dead = world.Add(1, 0, 9);
  ai_world::Actor& civilian = world.Add(2, 0, 9);
  ai_world::Actor& player = world.Add(3, 0, 13);
  world.player = &player;
  rat.rat = true;
  dead.dead = true;
  const auto defaults = std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  me.attitude = 2;
  // Pass 1 finds the player (highest slot first, a player-first choice).
  EXPECT_TRUE(Eval(me, "FactionScan", defaults));
  EXPECT_EQ(me.target, E(player));
  EXPECT_EQ(world.setTargetMode, 1);
  // A hiding player drops to pass 2, which takes any seen ped of the faction.
  world.playerHiding = true;
  player.seen = false;
  EXPECT_TRUE(Eval(me, "FactionScan", defaults));
  EXPECT_EQ(me.target, E(civilian));
  // This leaves the rat, the dead ped and the scanning ped itself, none of which may be chosen.
  civilian.seen = false;
  EXPECT_FALSE(Eval(me, "FactionScan", defaults)) << "never the rat, the dead or itself";
  // An authority figure never chooses through pass 1.
  world.playerHiding = false;
  // The civilian stays unseen, so the player is the one candidate left for pass 2.
  player.seen = true;
  me.ped.facts.Faction = 7;
  player.ped.facts.PedFlags[117] = 1;
  EXPECT_TRUE(Eval(me, "FactionScan", defaults));
  EXPECT_EQ(me.target, E(player)) << "found by pass 2";
  // Nothing but the attitude changes, from 2 to 3, and the scan then finds nobody.
  me.attitude = 3;
  EXPECT_FALSE(Eval(me, "FactionScan", defaults));
}
}  // namespace
