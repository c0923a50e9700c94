// Groups that evaluate a nested list on another entity's context, and the
// single tests of the target, against stand-in peds.
#include <gtest/gtest.h>

#include "acttree/conditions/combat_condition_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "app/core/frame_timer.h"
#include "tests/acttree/ai_world_support.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/models/model_info.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Index of the ped flag that the probe condition tests. SetUp and Probe share the constant, so the
// flag that is set and the flag that is read can't drift apart.
constexpr int32_t kProbeFlag = 5;

// Gives a group a list with one condition, the probe, which reads a flag of the ped whose context
// it runs on. Setting that flag on one actor and clearing it on another shows whose context the
// group chose.
class GroupConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    // Writes the flag's number at offset 4 of the probe's stored parameters, as if it had been
    // loaded with them.
    probe_.Image().Set<int32_t>(4, kProbeFlag);
    // The list is given the address of probe_, which is declared before list_ and is therefore
    // destroyed after it.
    list_.Append(&probe_);
  }
  // The actor gets a main-tree context of its own.
  void Ready(ai_world::Actor& a) {
    // The fixture owns the contexts. Growing the vector moves the unique_ptrs but not the contexts
    // they point to, so the raw pointers held by the peds stay valid. Calling this again gives the
    // ped a new context and keeps the old one alive until the fixture goes.
    contexts_.push_back(std::make_unique<ActionContext>());
    a.ped.context = contexts_.back().get();
    // The link back to the ped is what the probe follows to find the flags.
    a.ped.context->Ped = &a.ped;
  }
  // The group made by name, its list testing the probe flag of whichever
  // ped's context it runs on.
  bool Group(ai_world::Actor* who, const char* kind, std::vector<uint8_t> params = {},
             PedActionState* state = nullptr, CEntity* object = nullptr, bool withList = true) {
    cond_test::Stored c(kind, std::move(params));
    EXPECT_TRUE(c.condition) << kind;
    // ASSERT macros need a function that returns void, so the null check after the EXPECT is
    // written out by hand.
    if (!c.condition) return false;
    ConditionList* l = withList ? &list_ : nullptr;
    // Groups come with two kinds of stored parameters and so have two unrelated template types;
    // the casts find out which one the name produced. A condition that is neither is reported as a
    // failure.
    if (auto* g = dynamic_cast<ConditionGroupOf<ConditionGroupImage>*>(c.condition.get()))
      g->SetSubList(l);
    else if (auto* t =
                 dynamic_cast<ConditionGroupOf<ConditionTargetGroupImage>*>(c.condition.get()))
      t->SetSubList(l);
    else
      ADD_FAILURE() << kind << " is no group";
    // A context separate from the ped's own main-tree context. If a group ran its list here
    // instead of on the chosen subject, the probe would read the flag of who and give the wrong
    // answer.
    ActionContext context;
    context.Ped = who ? &who->ped : nullptr;
    context.Object = object;
    context.ActionState = state;
    return c.Evaluate(&context);
  }
  static void Probe(ai_world::Actor& a, bool on) { a.ped.facts.PedFlags[kProbeFlag] = on ? 1 : 0; }

  // The single condition in the list; it is true while the probe flag is set on the ped of the
  // context in use.
  ConditionPedFlags probe_;
  ConditionList list_;
  std::vector<std::unique_ptr<ActionContext>> contexts_;
};

CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

// Covers who counts as the target: the current target, dead or alive, the ped itself, or the best
// target when there is no current one. A target without a context gives false.
TEST_F(GroupConditionTest, TargetGroupRunsOnTheTargetsContext) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  Ready(me);
  Ready(other);
  Probe(other, true);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool expected;
  } cases[] = {
      {"no target", [] {}, false},
      {"target with the flag", [&] { me.target = E(other); }, true},
      {"target without it", [&] { me.target = E(other), Probe(other, false); }, false},
      {"dead target still answers", [&] { me.target = E(other), other.dead = true; }, true},
      {"the ped itself", [&] { me.target = E(me), Probe(me, true), Probe(other, false); }, true},
      {"target without a context", [&] { me.target = E(other), other.ped.context = nullptr; },
       false},
      {"best target when none", [&] { me.best = E(other); }, true},
  };
  for (const Case& c : cases) {
    // The defaults are restored before each row is arranged: no target, and the flag on the other
    // ped but not on this one.
    me.target = me.best = nullptr;
    other.dead = false;
    Probe(me, false);
    Probe(other, true);
    // One row takes this context away, so it is made anew each time.
    Ready(other);
    c.arrange();
    EXPECT_EQ(Group(&me, "TargetConditionGroup"), c.expected) << c.what;
  }
}

TEST_F(GroupConditionTest, TargetGroupEdges) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  ai_world::Actor& held = world.Add(0.5f, 0);
  Ready(other);
  Ready(held);
  Probe(other, true);
  me.target = E(other);
  // The target exists and has the flag, so only the missing list can explain the false.
  EXPECT_FALSE(Group(&me, "TargetConditionGroup", {}, nullptr, nullptr, false)) << "no list";
  EXPECT_FALSE(Group(nullptr, "TargetConditionGroup")) << "no ped";
  // The grapple choice ignores the target.
  me.ped.facts.GrappleTarget = E(held);
  // The fifth parameter byte switches the subject to the grappled ped. That ped lacks the flag
  // while the target has it, so false shows that the target was left out; the next two lines turn
  // the answer by setting the flag on the grappled ped.
  EXPECT_FALSE(Group(&me, "TargetConditionGroup", {0, 0, 0, 0, 1}));
  Probe(held, true);
  EXPECT_TRUE(Group(&me, "TargetConditionGroup", {0, 0, 0, 0, 1}));
  // The node being chosen is not visible inside the group.
  other.ped.context->EvaluatedNode = reinterpret_cast<ActionNode*>(&other);
  // The node is a made-up address that serves as a non-null marker. The group has to clear it on
  // the target's context, and it is still null afterwards.
  EXPECT_TRUE(Group(&me, "TargetConditionGroup"));
  EXPECT_EQ(other.ped.context->EvaluatedNode, nullptr);
  // A prop's context asks about its attacker.
  ai_world::VehicleEntity prop;
  PedActionState state;
  state.Attacker = E(other);
  // Without a ped but with an object, the subject is the attacker from the action state, who has
  // the flag.
  EXPECT_TRUE(Group(nullptr, "TargetConditionGroup", {}, &state, &prop));
  // A target that is no ped is refused.
  ai_world::Car& car = world.AddCar(2, 0, 0, 1);
  // A vehicle has no ped context to run the list on, so the group has to fail and not treat it as
  // a ped.
  me.target = &car.entity;
  EXPECT_FALSE(Group(&me, "TargetConditionGroup"));
}

TEST_F(GroupConditionTest, OtherSubjects) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  ai_world::Actor& top = world.Add(2, 0);
  Ready(me);
  Ready(other);
  Ready(top);
  // These are static because the local struct below can't use automatic variables of the function
  // around it.
  static ActionController second;
  static ActionContext secondContext;
  second.Context = &secondContext;
  secondContext.Ped = &other.ped;  // answers with the other's flags
  struct SecondControllers : ai_world::WorldPeds {
    // Only index 1 has a controller, so the AI group passes just when it asks for that one. Its
    // context leads to the other ped, whose flag is set, while this ped's own flag is clear.
    ActionController* PedController(CPed*, int32_t i) override {
      return i == 1 ? &second : nullptr;
    }
  } controllers;
  ScopedService<PedService> guard{&controllers};
  PedActionState state;
  struct Case {
    const char* what;
    const char* kind;
    std::function<void()> arrange;
    bool expected;
  } cases[] = {
      {"no focus", "FocusConditionGroup", [] {}, false},
      {"focus", "FocusConditionGroup", [&] { me.focus = E(other); }, true},
      {"own main tree", "PedConditionGroup", [&] { Probe(me, true); }, true},
      {"own main tree clear", "PedConditionGroup", [] {}, false},
      {"own tree missing", "PedConditionGroup", [&] { me.ped.context = nullptr; }, false},
      {"AI tree", "AIConditionGroup", [] {}, true},
      {"no attacker", "AttackerConditionGroup", [] {}, false},
      {"attacker", "AttackerConditionGroup", [&] { state.Attacker = E(other); }, true},
      {"no leader", "AllyLeaderConditionGroup", [] {}, false},
      {"top of the chain", "AllyLeaderConditionGroup",
       [&] {
         // The chain runs from this ped to the other and on to the top. The flag is on the top and
         // off on the one between, so true means that the whole chain was climbed. The row for the
         // direct leader reverses the flags and expects false.
         me.allyLeader = &other, other.allyLeader = &top, Probe(top, true), Probe(other, false);
       },
       true},
      {"direct leader only counts at the top", "AllyLeaderConditionGroup",
       [&] { me.allyLeader = &other, other.allyLeader = &top; }, false},
      {"follower", "AllyFollowerConditionGroup", [&] { me.allyFollower = &other; }, true},
      {"no follower", "AllyFollowerConditionGroup", [] {}, false},
  };
  for (const Case& c : cases) {
    // One row sets the ped's context to null, so it is given a new one before each row is
    // arranged.
    Ready(me);
    me.focus = nullptr;
    // The other ped's leader is cleared as well, or a chain from one row would lengthen the next
    // one.
    me.allyLeader = me.allyFollower = other.allyLeader = nullptr;
    state.Attacker = nullptr;
    Probe(me, false);
    // Only the other ped starts with the flag. Rows about the ped's own tree have to set it there
    // themselves.
    Probe(other, true);
    Probe(top, false);
    c.arrange();
    EXPECT_EQ(Group(&me, c.kind, {}, &state), c.expected) << c.kind << ": " << c.what;
  }
  ai_world::VehicleEntity prop;
  // With no ped the group passes as long as there is an object. The next line drops the object
  // too, and the same group fails.
  EXPECT_TRUE(Group(nullptr, "PedConditionGroup", {}, nullptr, &prop)) << "a prop's tree passes";
  EXPECT_FALSE(Group(nullptr, "PedConditionGroup"));
  EXPECT_FALSE(Group(&me, "AllyFollowerConditionGroup", {}, nullptr, nullptr, false));
}

TEST_F(GroupConditionTest, WhoTargetsWhom) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  ai_world::Actor& player = world.Add(3, 0, 13);
  world.player = &player;
  EXPECT_FALSE(Eval(me, "TargetedByTarget", {}));
  me.target = E(other);
  // The target exists but does not look back, which is not enough.
  EXPECT_FALSE(Eval(me, "TargetedByTarget", {}));
  other.target = E(me);
  EXPECT_TRUE(Eval(me, "TargetedByTarget", {}));
  other.target = nullptr;
  // The target slot is empty at this point, so the lock alone has to count as targeting.
  other.locked = E(me);
  EXPECT_TRUE(Eval(me, "TargetedByTarget", {})) << "the targeting lock counts";
  EXPECT_FALSE(Eval(me, "TargetedByPlayer", {}));
  player.target = E(me);
  EXPECT_TRUE(Eval(me, "TargetedByPlayer", {}));
  // The former player's target is still this ped, so false comes from there being no player.
  world.player = nullptr;
  EXPECT_FALSE(Eval(me, "TargetedByPlayer", {}));
}

TEST_F(GroupConditionTest, FactsOfTheTarget) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& other = world.Add(1, 0, 2);
  ai_world::Car& bike = world.AddCar(1, 0, 1, 2);
  static bool contact = false;
  // A static is initialised once per process, so the value is set again in case the test runs more
  // than once.
  contact = false;
  struct ContactPeds : ai_world::WorldPeds {
    bool TargetContact(CPed*) override { return contact; }
  } peds;
  ScopedService<PedService> pedGuard{&peds};
  struct Case {
    const char* what;
    const char* kind;
    std::function<void()> arrange;
    bool expected;
  } cases[] = {
      {"attacker slot riding", "IsTargetOnBike",
       [&] { me.aiAttacker = E(other), other.currentVehicle = &bike.entity; }, true},
      {"target riding, slot empty", "IsTargetOnBike",
       [&] { me.target = E(other), other.currentVehicle = &bike.entity; }, false},
      {"focus riding", "IsFocusOnBike",
       [&] { me.focus = E(other), other.currentVehicle = &bike.entity; }, true},
      {"crouching", "IsTargetCrouching",
       [&] { me.target = E(other), other.ped.facts.PedFlags[2] = 1; }, true},
      {"standing", "IsTargetCrouching", [&] { me.target = E(other); }, false},
      {"ped is no prop", "IsTargetProp", [&] { me.target = E(other); }, false},
      {"follower of the follower", "IsTargetAlly",
       [&] {
         // The followers form a chain from this ped through a new one to the other, so an ally is
         // found by walking the chain and not by looking at the direct follower alone.
         me.target = E(other), me.allyFollower = &world.Add(5, 0),
         me.allyFollower->allyFollower = &other;
       },
       true},
      {"leader is no ally", "IsTargetAlly", [&] { me.target = E(other), me.allyLeader = &other; },
       false},
      {"contact without a target", "TargetColliding", [&] { contact = true; }, false},
      {"contact", "TargetColliding", [&] { me.target = E(other), contact = true; }, true},
  };
  for (const Case& c : cases) {
    // Clears the three slots that can name the other ped, because the conditions read different
    // ones and a leftover could answer for the wrong slot.
    me.target = me.focus = me.aiAttacker = nullptr;
    me.allyLeader = me.allyFollower = nullptr;
    other.currentVehicle = nullptr;
    other.ped.facts.PedFlags[2] = 0;
    contact = false;
    c.arrange();
    EXPECT_EQ(Eval(me, c.kind, {}), c.expected) << c.kind << ": " << c.what;
  }
  ai_world::VehicleEntity prop;
  // The entity's type decides, not its class: the same kind of object becomes a prop once its type
  // is set.
  prop.SetType(kEntityTypePropAnim);
  me.target = &prop;
  EXPECT_TRUE(Eval(me, "IsTargetProp", {}));
}

TEST_F(GroupConditionTest, RecruitingAndOwning) {
  ai_world::Actor& me = world.Add(0, 0, 13);
  ai_world::Actor& other = world.Add(1, 0, 2);
  me.target = E(other);
  other.attitude = 4;
  EXPECT_TRUE(Eval(me, "CanRecruitTarget", {}));
  other.attitude = 3;
  EXPECT_FALSE(Eval(me, "CanRecruitTarget", {}));
  // The attitude is put back to the value that passed, so the next false comes from createdBy.
  other.attitude = 4;
  other.createdBy = 2;
  EXPECT_FALSE(Eval(me, "CanRecruitTarget", {}));
  other.createdBy = 1;
  // The attitude stays at 4 throughout, and each of these three factions has to rule out
  // recruiting by itself.
  for (int32_t authority : {0, 7, 8}) {
    other.ped.facts.Faction = authority;
    EXPECT_FALSE(Eval(me, "CanRecruitTarget", {})) << authority;
  }
  ai_world::Car& car = world.AddCar(3, 0, 0, 1);
  // The steps add one fact at a time: no objective vehicle, then a vehicle without this ped as
  // owner, then the ped as its owner. Only the last passes.
  EXPECT_FALSE(Eval(me, "IsObjectiveVehicleOwner", {}));
  me.targetVehicle = &car.entity;
  EXPECT_FALSE(Eval(me, "IsObjectiveVehicleOwner", {}));
  car.facts.owner = &me.ped;
  EXPECT_TRUE(Eval(me, "IsObjectiveVehicleOwner", {}));
}

TEST_F(GroupConditionTest, RangeBands) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(0, 0);
  me.target = E(other);
  struct Case {
    // The window runs from the lower limit of the near band to the upper limit of the far band,
    // both included. Bands overlap: the rows put band 1 at 0.5 to 2.5, while band 2 starts at 1.5
    // and ends at 4.0. Hence 1-1 takes 2.5 but not 2.51, and 2-4 starts at 1.5.
    int32_t nearBand, farBand;
    float distance;
    bool expected;
  } cases[] = {
      {0, 2, 0.0f, true},   {0, 2, 4.0f, true}, {0, 2, 4.01f, false}, {1, 1, 0.49f, false},
      {1, 1, 0.5f, true},   {1, 1, 2.5f, true}, {1, 1, 2.51f, false}, {4, 4, 500.0f, true},
      {2, 4, 1.49f, false}, {2, 4, 1.5f, true},
  };
  for (const Case& c : cases) {
    other.ped.SetPositionXYZ(c.distance, 0, 7.0f);  // height plays no part
    EXPECT_EQ(Eval(me, "IsTargetInRange",
                   Words({static_cast<uint32_t>(c.nearBand), static_cast<uint32_t>(c.farBand)})),
              c.expected)
        << c.nearBand << "-" << c.farBand << " at " << c.distance;
  }
  // Bands 4-4 accepted 500 units above, so without a target there is no distance that could count
  // as far.
  me.target = nullptr;
  EXPECT_FALSE(Eval(me, "IsTargetInRange", Words({4, 4})));
}

TEST_F(GroupConditionTest, WeaponAndEngageDistances) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(0, 0);
  me.target = E(other);
  static bool armed = false;
  static float range = 0.0f;
  static int32_t zone = 4;
  // Sets all three statics again, because their initialisers run only once per process.
  armed = false, range = 15.0f, zone = 4;
  struct ZoneAI : ai_world::WorldAI {
    int32_t CombatZone(CPed*) override { return zone; }
  } ai;
  struct RangedWeapons : WeaponService {
    bool IsArmed(CPed*) override { return armed; }
    float WeaponRange(CPed*) override { return range; }
  } weapons;
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<WeaponService> weaponGuard{&weapons};
  other.ped.SetPositionXYZ(0, 0, 0);
  EXPECT_FALSE(Eval(me, "InWeaponRange", {})) << "unarmed, even at 0";
  armed = true;
  // The range is exclusive: 14.9 is inside 15 and 15.0 itself is not.
  other.ped.SetPositionXYZ(14.9f, 0, 0);
  EXPECT_TRUE(Eval(me, "InWeaponRange", {}));
  other.ped.SetPositionXYZ(15.0f, 0, 0);
  EXPECT_FALSE(Eval(me, "InWeaponRange", {}));
  // The table below is about the zone limits, which apply to an unarmed ped; a weapon would
  // replace them.
  armed = false;

  // Limits with the default set: plain 2.0, 3.0, 4.5; midpoint 0.75, 1.5,
  // 3.5; far 4.5.
  struct Case {
    // Zones 0 to 2 each have a limit, and zone 3 passes only with the far flag. Zone 4 fails even
    // with that flag.
    int32_t zone;
    uint8_t midpoint, far;
    float limit;  // < 0: never passes
  } cases[] = {
      {0, 0, 0, 2.0f}, {1, 0, 0, 3.0f}, {2, 0, 0, 4.5f},  {3, 0, 0, -1.0f}, {0, 1, 0, 0.75f},
      {1, 1, 0, 1.5f}, {2, 1, 0, 3.5f}, {3, 1, 0, -1.0f}, {3, 0, 1, 4.5f},  {4, 0, 1, -1.0f},
  };
  for (const Case& c : cases) {
    zone = c.zone;
    // Tries the ped's own position, a point just inside the limit and the limit itself. For 2.0
    // that is 0 and 1.99, which pass, and 2.0, which does not. A limit of -1 leaves just the test
    // at 0, which still has to fail.
    for (float d : {0.0f, c.limit - 0.01f, c.limit}) {
      if (d < 0.0f) continue;
      other.ped.SetPositionXYZ(d, 0, 0);
      EXPECT_EQ(Eval(me, "EngageDistance", {c.midpoint, c.far, 0, 0}),
                c.limit > 0.0f && d < c.limit)
          << "zone " << c.zone << " at " << d;
    }
  }
  armed = true;
  // Zone 0 with the midpoint flag would stop at 0.75, yet 14.9 passes, so the armed range of 15
  // replaces the limit in each of these zones.
  for (int32_t z : {0, 1, 2}) {
    zone = z;
    other.ped.SetPositionXYZ(14.9f, 0, 0);
    EXPECT_TRUE(Eval(me, "EngageDistance", {1, 0, 0, 0})) << "the weapon's range rules";
    other.ped.SetPositionXYZ(15.0f, 0, 0);
    EXPECT_FALSE(Eval(me, "EngageDistance", {0, 0, 0, 0}));
  }
}

TEST_F(GroupConditionTest, DistanceReachAndRunningAttack) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1.0f, 0);
  me.target = E(other);
  // A ped target measures the distance itself, from its body spheres; unposed
  // they stand on the standard ped spheres.
  CColModel::InitialiseBuiltInModels();
  const float measured = other.ped.GetDistanceFromPoint(me.ped.GetPosition());
  EXPECT_LT(measured, 2.0f) << "the standard spheres apply";
  // The limit is exclusive: a distance equal to it fails, and 0.01 more is enough to pass.
  EXPECT_FALSE(Eval(me, "DistToTarget", Words({F(measured)}))) << "exactly the distance";
  EXPECT_TRUE(Eval(me, "DistToTarget", Words({F(measured + 0.01f)})));
  // With the built-in spheres gone there is nothing to measure from, so even a limit of a million
  // units has to fail.
  ShutdownBuiltInColModels();
  EXPECT_FALSE(Eval(me, "DistToTarget", Words({F(1.0e6f)}))) << "no spheres, no distance";

  // The second entry answers for the ped in next and the first for anybody else, so the current
  // target and the next one can differ in reach.
  static bool outOfReach[2] = {true, true};
  static CEntity* next = nullptr;
  struct ReachAI : ai_world::WorldAI {
    bool IsTargetOutOfReach(CPed*, CPed* t, float, float) override {
      return outOfReach[ai_world::g_world->Find(next) == ai_world::A(t) ? 1 : 0];
    }
    CEntity* CycleAttackTarget(CPed*, CPed*) override { return next; }
  } ai;
  struct MovingPeds : ai_world::WorldPeds {
    bool FrameMove(CPed*, CVector* m) override { return *m = CVector(0.2f, 0, 0), true; }
  } peds;
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<PedService> pedGuard{&peds};
  ai_world::Actor& second = world.Add(5, 0);
  outOfReach[0] = outOfReach[1] = true;
  next = nullptr;
  // The target is out of reach and there is no one to switch to, so the answer is true. Once a
  // next target exists and can be reached, it turns false although the first is still out of
  // reach.
  EXPECT_TRUE(Eval(me, "IsTargetOutOfReach", {})) << "nobody else to attack";
  next = E(second);
  outOfReach[1] = false;
  EXPECT_FALSE(Eval(me, "IsTargetOutOfReach", {})) << "the next one is reachable";

  // 0.2 units a frame at one step a frame: 10 units a second.
  CFrameTimer::m_timeStep = 1.0f;
  other.ped.SetPositionXYZ(-10.0f, 0, 0);
  // A run of 1.0 second at 10 units a second covers 10 units, exactly the distance to the target,
  // so a tolerance of 0.1 is enough.
  EXPECT_TRUE(Eval(me, "RunningAttack", Words({F(1.0f), F(0.1f)})));
  other.ped.SetPositionXYZ(-12.7f, 0, 0);
  // The target is 12.7 away, 2.7 from the 10 units covered and outside the tolerance of 2.5. At
  // 12.5 the difference equals the tolerance, and that still passes.
  EXPECT_FALSE(Eval(me, "RunningAttack", Words({F(1.0f), F(2.5f)})));
  other.ped.SetPositionXYZ(-12.5f, 0, 0);
  EXPECT_TRUE(Eval(me, "RunningAttack", Words({F(1.0f), F(2.5f)})));
}

TEST_F(GroupConditionTest, RelativeHeightOfTheBodies) {
  CModelInfo::Initialise();
  CColModel body;
  // The body reaches from 0 to 2 above the ped's origin, so the fractions 0.5 and 0.8 in the
  // parameters become heights of 1.0 and 1.6.
  body.SetBoundingBox(CVector(-0.5f, -0.5f, 0.0f), CVector(0.5f, 0.5f, 2.0f));
  CModelInfo::AddSimpleModel(40, "body")->colModel = &body;
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  me.ped.modelIndex = other.ped.modelIndex = 40;
  me.target = E(other);
  // The band between 1.0 and 1.6 against the target's extent.
  struct Case {
    // The target's body covers z to z + 2 and has to touch the band, ends included. At -1 its top
    // is exactly 1.0 and passes, at -1.01 it is 0.99 and fails; at 1.6 its feet meet the upper
    // edge, and at 1.61 they are past it.
    float z;
    bool expected;
  } cases[] = {{0.0f, true}, {-1.0f, true},  {-1.01f, false},
               {1.6f, true}, {1.61f, false}, {2.0f, false}};
  for (const Case& c : cases) {
    other.ped.SetPositionXYZ(1, 0, c.z);
    EXPECT_EQ(Eval(me, "TargetRelativeHeight", Words({0, F(0.5f), F(0.8f)})), c.expected) << c.z;
  }
  // An index of -1 names no model, so the target has no box to compare.
  other.ped.modelIndex = -1;
  EXPECT_FALSE(Eval(me, "TargetRelativeHeight", Words({0, F(0.5f), F(0.8f)})));
  // The collision model is a local variable, so the model table has to let go of it before it is
  // shut down.
  CModelInfo::GetModelInfo(40)->colModel = nullptr;
  CModelInfo::ShutDown();
}
}  // namespace
