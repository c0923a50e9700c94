// Target and focus choices against stand-in peds in pool order.
#include <gtest/gtest.h>

#include "platform/crand.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Each test adds actors to a small world, the one added first being slot 0, and evaluates a
// condition by its name on behalf of one of them. The result is read from both the answer and that
// actor's target, locked, sensed and focus fields. Facts such as points, flags and allies are set
// directly on the actors between evaluations, so later steps of a test build on what earlier ones
// left.
class FocusConditionTest : public ai_world::AIWorldTest {};

CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

// Equal points give the ped in slot 1. Raising the other to 120 makes it win although it is
// farther away and in a later slot, so points come before both. A success writes target, locked
// and sensed together.
TEST_F(FocusConditionTest, PunishableTargetPrefersPointsThenTheLowerSlot) {
  ai_world::Actor& me = world.Add(0, 0, 0);
  ai_world::Actor& low = world.Add(30, 0);   // slot 1
  ai_world::Actor& high = world.Add(50, 0);  // slot 2
  low.punishment = high.punishment = 40;
  EXPECT_TRUE(Eval(me, "AcquirePunishableTarget", {}));
  EXPECT_EQ(me.target, E(low));
  EXPECT_EQ(me.locked, E(low));
  EXPECT_EQ(me.sensed, E(low));
  EXPECT_EQ(low.ped.facts.PedFlags[115], 0);  // below the alert level
  high.punishment = 120;
  EXPECT_TRUE(Eval(me, "AcquirePunishableTarget", {}));
  EXPECT_EQ(me.target, E(high));
  // Choosing someone with 120 points also sets flag 115 on them, which 40 points did not; the
  // alert level lies between the two.
  EXPECT_EQ(high.ped.facts.PedFlags[115], 1);
}

// Three refusals are followed by one acceptance. The range limit is exclusive, so a ped at exactly
// 70 is out despite its 50 points, and one at 5 with no points is no better.
TEST_F(FocusConditionTest, PunishableTargetEdges) {
  ai_world::Actor& me = world.Add(0, 0, 0);
  ai_world::Actor& far = world.Add(70, 0);
  far.punishment = 50;
  EXPECT_FALSE(Eval(me, "AcquirePunishableTarget", {})) << "exactly 70 is never punishable";
  ai_world::Actor& idle = world.Add(5, 0);
  (void)idle;
  EXPECT_FALSE(Eval(me, "AcquirePunishableTarget", {})) << "no points and no threat";
  EXPECT_EQ(me.target, nullptr);
  // A hiding player is never punishable but may still be threatening.
  ai_world::Actor& player = world.Add(10, 0, 13);
  world.player = &player;
  // Hiding cancels the player's 10 points, so the next evaluation fails; setting flag 115 then
  // makes the same player a threat, and that alone is enough.
  world.playerHiding = true;
  player.punishment = 10;
  EXPECT_FALSE(Eval(me, "AcquirePunishableTarget", {}));
  player.ped.facts.PedFlags[115] = 1;
  EXPECT_TRUE(Eval(me, "AcquirePunishableTarget", {}));
  EXPECT_EQ(me.target, E(player));
}

TEST_F(FocusConditionTest, RandomGroupMemberSkipsTheEvaluatingPed) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& q = world.Add(1, 0);
  me.group = true;
  // Static because the member functions of a local struct cannot use the enclosing function's
  // automatic variables. It is assigned separately so that a repeated run starts with a fresh
  // list.
  static std::vector<CPed*> members;
  members = {&me.ped, &q.ped};
  struct MemberAI : ai_world::WorldAI {
    int32_t GroupMemberCount(CPed*) override { return static_cast<int32_t>(members.size()); }
    int32_t GroupSlotsInUse(CPed*) override { return static_cast<int32_t>(members.size()); }
    CPed* GroupMember(CPed*, int32_t i) override { return members[static_cast<size_t>(i)]; }
  } groupAI;
  // Replaces the AI service for the rest of this test; being declared after groupAI, it is
  // destroyed before the object it points at.
  ScopedService<AIService> guard{&groupAI};
  // Several seeds are tried so that a draw that could land on the evaluating ped has more than one
  // chance to show itself.
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    plat::CSRand(seed);
    // Cleared each time so that a target left from the previous seed cannot pass for a new choice.
    me.target = nullptr;
    EXPECT_TRUE(Eval(me, "AcquireRandomTargetInGroup", {}));
    EXPECT_EQ(me.target, E(q));
  }
  // With only itself in the group, the condition must come back false and not keep drawing.
  members = {&me.ped};
  EXPECT_FALSE(Eval(me, "AcquireRandomTargetInGroup", {}));
}

// The third argument sets the faction the choice depends on: 7 is taken as an authority, while the
// faction focus wants the evaluating ped's own 2. Both write focus and leave target for other
// conditions. Without a 7 nearby, the authority search fails.
TEST_F(FocusConditionTest, NeighboursInListOrder) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& jock = world.Add(1, 0, 2);
  ai_world::Actor& cop = world.Add(2, 0, 7);
  me.nearby = {&cop, &jock};
  EXPECT_TRUE(Eval(me, "AcquireAuthorityFocus", {}));
  EXPECT_EQ(me.focus, E(cop));
  EXPECT_TRUE(Eval(me, "AcquireFactionFocus", {}));
  EXPECT_EQ(me.focus, E(jock));
  me.nearby = {&jock};
  EXPECT_FALSE(Eval(me, "AcquireAuthorityFocus", {}));
}

TEST_F(FocusConditionTest, PlayersCompanionAndAllies) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(1, 0, 13);
  ai_world::Actor& girl = world.Add(2, 0);
  world.player = &player;
  EXPECT_FALSE(Eval(me, "TargetPlayersGF", {})) << "no companion";
  player.allyFollower = &girl;
  // Being the player's follower is not enough in this setup until flag 138 is set.
  player.ped.facts.PedFlags[138] = 1;
  EXPECT_TRUE(Eval(me, "TargetPlayersGF", {}));
  EXPECT_EQ(me.target, E(girl));
  EXPECT_EQ(me.sensed, E(girl));
  EXPECT_FALSE(Eval(girl, "TargetPlayersGF", {})) << "the companion's own tree";
  // With the flag cleared, a grapple with the girl is enough by itself to make her the companion.
  player.ped.facts.PedFlags[138] = 0;
  player.ped.facts.GrappleTarget = E(girl);
  EXPECT_TRUE(Eval(me, "TargetPlayersGF", {}));

  EXPECT_FALSE(Eval(me, "TargetAlly", {}));
  me.allyFollower = &girl;
  EXPECT_TRUE(Eval(me, "TargetAlly", {}));
  EXPECT_EQ(me.target, E(girl));
  // The follower is still set here, so this shows the order of choice and not just that a leader
  // is accepted.
  me.allyLeader = &player;
  EXPECT_TRUE(Eval(me, "TargetAlly", {}));
  EXPECT_EQ(me.target, E(player)) << "the leader comes first";
}

// The hit time must lie from zero up to and including one second: 1.0 passes and 1.01 fails. A
// negative time is refused even though an attacker is set.
TEST_F(FocusConditionTest, AttackerWithinASecond) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& bully = world.Add(1, 0);
  PedActionState state;
  state.Attacker = E(bully);
  state.HitTime = -1.0f;
  EXPECT_FALSE(Eval(me, "TargetAttacker", {}, &state));
  state.HitTime = 1.0f;
  EXPECT_TRUE(Eval(me, "TargetAttacker", {}, &state));
  EXPECT_EQ(me.target, E(bully));
  state.HitTime = 1.01f;
  EXPECT_FALSE(Eval(me, "TargetAttacker", {}, &state));
}

TEST_F(FocusConditionTest, TargetByTypeAndNearestPedOfAModel) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& a = world.Add(1.5f, 0);
  ai_world::Actor& b = world.Add(1.0f, 0);
  ai_world::Actor& c = world.Add(0.5f, 0);
  a.model = b.model = ComputeNameHash("GirlA");
  // The condition's first value, 2, picks this entry; type 5 has none, so that evaluation fails.
  me.kinds[2] = E(c);
  EXPECT_TRUE(Eval(me, "TargetByType", {2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(me.target, nullptr) << "the set-target flag is clear";
  // The byte at offset 4 is the set-target flag. Without it the condition only tests that the
  // entity exists.
  EXPECT_TRUE(Eval(me, "TargetByType", {2, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(me.target, E(c));
  EXPECT_FALSE(Eval(me, "TargetByType", {5, 0, 0, 0, 1, 0, 0, 0}));

  std::vector<uint8_t> body(16, 0);
  // Six bytes copy the name with its terminator. It starts at offset 1, and a first word of 0 in
  // place of a text slot accepts any model.
  std::memcpy(body.data() + 1, "GirlA", 6);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_TRUE(Eval(me, "TargetPed", Words({TreeBody::TextSlot(1), F(2.0f), 0}), nullptr, &tree));
  EXPECT_EQ(me.target, E(b)) << "the nearer of the two girls";
  EXPECT_TRUE(Eval(me, "TargetPed", Words({0, F(2.0f), 0}), nullptr, &tree));
  EXPECT_EQ(me.target, E(c)) << "any model";
  // The nearest girl stands at 1.0, outside a range of 0.9; the ped at 0.5 is within it but has
  // the wrong model.
  EXPECT_FALSE(Eval(me, "TargetPed", Words({TreeBody::TextSlot(1), F(0.9f), 0}), nullptr, &tree));
}

// The second word is read as separate bytes. Clearing the middle one refuses bikes, so the car at
// 6 is chosen over the bike at 3; clearing the top one still answers true but leaves target alone.
// A range of 2 reaches neither vehicle.
TEST_F(FocusConditionTest, NearestVehicleByClass) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Car& bike = world.AddCar(3, 0, 1, 2);
  ai_world::Car& car = world.AddCar(6, 0, 0, 1);
  EXPECT_TRUE(Eval(me, "IsVehicleInRange", Words({F(20.0f), 0x010101})));
  EXPECT_EQ(me.target, static_cast<CEntity*>(&bike.entity));
  me.target = nullptr;
  EXPECT_TRUE(Eval(me, "IsVehicleInRange", Words({F(20.0f), 0x010001})));
  EXPECT_EQ(me.target, static_cast<CEntity*>(&car.entity)) << "bikes refused";
  me.target = nullptr;
  EXPECT_TRUE(Eval(me, "IsVehicleInRange", Words({F(20.0f), 0x000101})));
  EXPECT_EQ(me.target, nullptr) << "tests without targeting";
  EXPECT_FALSE(Eval(me, "IsVehicleInRange", Words({F(2.0f), 0x010101})));
}

TEST_F(FocusConditionTest, FootstepsAndObjectiveFocus) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(2.0f, 0, 13);
  world.player = &player;
  EXPECT_TRUE(Eval(me, "HearPlayerFootsteps", Words({0})));  // |(2, 0, -1)| < 3
  EXPECT_EQ(me.sensed, E(player));
  // The flat distance of 2.9 is under 3, but with the height difference of 1 it is about 3.07, so
  // the steps are not heard.
  player.ped.SetPositionXYZ(2.9f, 0, 0);
  EXPECT_FALSE(Eval(me, "HearPlayerFootsteps", Words({0})));

  static CEntity* named = nullptr;
  static int32_t kind = 7;
  kind = 7;  // test programs may repeat their tests
  named = E(player);
  struct ObjectiveAI : ai_world::WorldAI {
    bool CurrentObjective(CPed*, int32_t* k, CEntity** e) override {
      return *k = kind, *e = named, true;
    }
  } objectives;
  ScopedService<AIService> guard{&objectives};
  EXPECT_TRUE(Eval(me, "AcquireFocus", {}));
  EXPECT_EQ(me.focus, E(player));
  player.dead = true;
  EXPECT_FALSE(Eval(me, "AcquireFocus", {}));
  // Brought back to life before the kind changes, so that the last refusal is due to kind 9 alone.
  player.dead = false;
  kind = 9;
  EXPECT_FALSE(Eval(me, "AcquireFocus", {}));
}

TEST_F(FocusConditionTest, WithoutAPedNothingIsWritten) {
  for (const char* kind : {"TargetPlayersGF", "TargetAlly", "TargetPed", "AcquireTarget",
                           "AcquirePunishableTarget", "IsVehicleInRange"}) {
    cond_test::Stored c(kind, {});
    // The context has no ped. Each of these conditions must notice that and answer false before it
    // looks for or writes a target.
    ActionContext none;
    ASSERT_TRUE(c.condition) << kind;
    EXPECT_FALSE(c.Evaluate(&none)) << kind;
  }
}
}  // namespace
