// Melee and threat conditions against stand-in peds and a stand-in combat
// record.
#include <gtest/gtest.h>

#include "acttree/conditions/combat_condition_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
// What the stand-in combat record answers.
struct Record {
  // The defaults are what a row falls back to: yes-or-no answers false, an emotion of 3 and a ped
  // that notices projectiles. A lastFlags of -1 means no line of fire has been asked for.
  bool cone = false, lineClear = false, token = false, semaphore = false, detects = false;
  int32_t lastFlags = -1;
  int32_t phase = 0;
  uint32_t phaseEnd = 0;
  uint8_t attacked = 0, collisionStart = 0, notices = 1;
  CEntity* recent = nullptr;
  float recentSeconds = 0.0f;
  int32_t emotion = 3;
  bool projectile = false;
  ConditionProjectileFacts found;
};
Record g_record;

// The record's answers, as the AI, the peds and the weapons give them.
struct RecordAI : ai_world::WorldAI {
  bool IsInAttackCone(CPed*, CPed*) override { return g_record.cone; }
  bool IsLineOfFireClear(CPed*, CEntity*, int32_t flags) override {
    g_record.lastFlags = flags;
    return g_record.lineClear;
  }
  bool HasFightToken(CPed*, CPed*) override { return g_record.token; }
  bool SemaphoreFreeFor(CPed*, CPed*) override { return g_record.semaphore; }
  CEntity* RecentAttacker(CPed*, float* s) override {
    return *s = g_record.recentSeconds, g_record.recent;
  }
};
struct RecordPeds : ai_world::WorldPeds {
  bool AttackPhase(CPed*, int32_t* phase, uint32_t* end) override {
    *end = g_record.phaseEnd;
    *phase = g_record.phase;
    return true;
  }
  uint8_t AttackedFlag(CPed*) override { return g_record.attacked; }
  uint8_t CollisionStartFlag(CPed*) override { return g_record.collisionStart; }
  uint8_t NoticesProjectiles(CPed*) override { return g_record.notices; }
  bool EmotionTowards(CPed*, CPed*, int32_t* e) override { return *e = g_record.emotion, true; }
};
struct RecordWeapons : WeaponService {
  // The distance test is made here with the radius the condition passes in, and an object exactly
  // on the radius is still found.
  bool NearestProjectile(const CVector& at, float radius, float,
                         ConditionProjectileFacts* f) override {
    if (!g_record.projectile || (g_record.found.position - at).Magnitude() > radius) return false;
    *f = g_record.found;
    return true;
  }
  // Hands back the object at any distance, which leaves the blast-radius rule to the condition
  // under test.
  bool DetectGrenade(CPed*, ConditionProjectileFacts* f) override {
    return g_record.projectile && (*f = g_record.found, true);
  }
  bool DetectProjectile(CPed*) override { return g_record.detects; }
};

class CombatConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_record = Record{};
  }
  RecordAI ai_;
  RecordPeds peds_;
  RecordWeapons weapons_;
  // The guards are declared after the fakes they point to: members are destroyed in reverse order,
  // so the guards go before the services do.
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<WeaponService> weaponGuard_{&weapons_};
};

CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

TEST_F(CombatConditionTest, TargetRecordTests) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  // A target that is not a ped. Its rows set the cone and semaphore answers to true and still
  // expect false, while the fight token passes without one being held.
  ai_world::VehicleEntity prop;
  prop.SetType(kEntityTypePropAnim);
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    std::function<void()> arrange;
    bool expected;
  } cases[] = {
      {"no target", "InAttackCone", {}, [] { g_record.cone = true; }, false},
      {"in the cone",
       "InAttackCone",
       {},
       [&] { me.target = E(other), g_record.cone = true; },
       true},
      {"prop target has no cone",
       "InAttackCone",
       {},
       [&] { me.target = &prop, g_record.cone = true; },
       false},
      {"line clear",
       "LineOfFireClear",
       {0},
       [&] { me.target = E(other), g_record.lineClear = true; },
       true},
      {"line blocked", "LineOfFireClear", {1}, [&] { me.target = E(other); }, false},
      {"no target, no line", "LineOfFireClear", {0}, [] { g_record.lineClear = true; }, false},
      {"token held", "FightToken", {}, [&] { me.target = E(other), g_record.token = true; }, true},
      {"token missing", "FightToken", {}, [&] { me.target = E(other); }, false},
      {"props keep no tokens", "FightToken", {}, [&] { me.target = &prop; }, true},
      {"no target, no token", "FightToken", {}, [] { g_record.token = true; }, false},
      {"semaphore free",
       "CheckTargetSemaphore",
       {},
       [&] { me.target = E(other), g_record.semaphore = true; },
       true},
      {"semaphore of a prop",
       "CheckTargetSemaphore",
       {},
       [&] { me.target = &prop, g_record.semaphore = true; },
       false},
  };
  // The target and the record are cleared ahead of arrange, so an answer set by one row cannot
  // carry the next.
  for (const Case& c : cases) {
    me.target = nullptr;
    g_record = Record{};
    c.arrange();
    EXPECT_EQ(Eval(me, c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
  // The last row left the prop as target, so a ped is set again before the flags are looked at:
  // parameter 1 must arrive as 4 in the line-of-fire query.
  me.target = E(other);
  Eval(me, "LineOfFireClear", {1});
  EXPECT_EQ(g_record.lastFlags, 4) << "the blast-radius flag";
}

TEST_F(CombatConditionTest, AttackPhaseAndMarks) {
  ai_world::Actor& me = world.Add(0, 0);
  world.nowMs = 10000;
  // The clock stands at 10000 ms, so an end of 10100 leaves exactly 0.1 s, which does not pass for
  // a least of 0.1, while 10101 leaves 0.101 s and does. An end of 0 fails for 0.1 but passes for
  // a least of -1.
  struct Case {
    int32_t phase;
    uint32_t end;
    int32_t wanted;
    float least;
    bool expected;
  } cases[] = {
      {2, 10500, 2, 0.0f, true},  {2, 10500, 1, 0.0f, false}, {2, 10500, 2, 0.1f, true},
      {2, 10100, 2, 0.1f, false}, {2, 10101, 2, 0.1f, true},  {2, 0, 2, 0.1f, false},
      {2, 0, 2, -1.0f, true},
  };
  for (const Case& c : cases) {
    g_record.phase = c.phase;
    g_record.phaseEnd = c.end;
    EXPECT_EQ(Eval(me, "AttackPhase", Words({static_cast<uint32_t>(c.wanted), F(c.least)})),
              c.expected)
        << c.wanted << " " << c.least << " ending " << c.end;
  }
  // 2 is nonzero and still does not count as having attacked, but 1 does. CollisionStart is looser
  // and takes 7 as set.
  g_record.attacked = 2;
  EXPECT_FALSE(Eval(me, "HaveIAttacked", {}));
  g_record.attacked = 1;
  EXPECT_TRUE(Eval(me, "HaveIAttacked", {}));
  EXPECT_FALSE(Eval(me, "CollisionStart", {}));
  g_record.collisionStart = 7;
  EXPECT_TRUE(Eval(me, "CollisionStart", {}));
  EXPECT_FALSE(Eval(me, "HitReactionEnd", {})) << "nothing sets it";
}

TEST_F(CombatConditionTest, WeaponLastHitBy) {
  ai_world::Actor& me = world.Add(0, 0);
  // The condition turns its name key into a model index and compares that with the weapon recorded
  // in the state. Here "bat" is 300 and any other key gives -1.
  struct BatModels : WorldService {
    int32_t FindModelInRange(HashID key, int32_t, int32_t) override {
      return key == ComputeNameHash("bat") ? 300 : -1;
    }
  } models;
  ScopedService<WorldService> guard{&models};
  PedActionState state;
  state.hitWeapon = 300;
  EXPECT_TRUE(Eval(me, "WeaponLastHitBy", Words({ComputeNameHash("bat")}), &state));
  EXPECT_FALSE(Eval(me, "WeaponLastHitBy", Words({ComputeNameHash("brick")}), &state));
  state.hitWeapon = -1;
  EXPECT_TRUE(Eval(me, "WeaponLastHitBy", Words({ComputeNameHash("brick")}), &state))
      << "an unknown name matches only a recorded -1";
}

TEST_F(CombatConditionTest, HumiliationLevel) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& bully = world.Add(1, 0);
  // Static because the member functions of a local class cannot use the enclosing function's
  // automatic variables.
  static float level = 30.0f;
  // Answers for stat 63 alone, and builds on RecordPeds so that the emotion still comes from the
  // record while this service stands in for the fixture's.
  struct HumiliationStat : RecordPeds {
    bool StatValue(CPed*, int32_t i, float* v) override { return i == 63 && (*v = level, true); }
  } stats;
  ScopedService<PedService> guard{&stats};
  // Health has to be under the level: 29 against 30 passes, 30 does not. A ped at the level still
  // passes through a recent attacker it regards with emotion 4, where 4.9 seconds ago counts and
  // 5.0 does not. A level of 0 gives false even with such an attacker, and a female ped gives
  // false even at health 1.
  struct Case {
    const char* what;
    float level, health;
    bool female, recent;
    float seconds;
    int32_t emotion;
    bool expected;
  } cases[] = {
      {"below the level", 30, 29, false, false, 0, 3, true},
      {"at the level", 30, 30, false, false, 0, 3, false},
      {"at the level, scared of a recent attacker", 30, 30, false, true, 4.9f, 4, true},
      {"attacker too long ago", 30, 30, false, true, 5.0f, 4, false},
      {"attacker not feared", 30, 30, false, true, 1.0f, 5, false},
      {"no level", 0, 1, false, true, 1.0f, 4, false},
      {"female", 30, 1, true, false, 0, 3, false},
  };
  for (const Case& c : cases) {
    level = c.level;
    me.ped.facts.CurrentHealth = c.health;
    me.ped.facts.MaxHealth = 100.0f;
    me.female = c.female;
    g_record.recent = c.recent ? E(bully) : nullptr;
    g_record.recentSeconds = c.seconds;
    g_record.emotion = c.emotion;
    EXPECT_EQ(Eval(me, "IsHealthAtHumiliationLevel", {}), c.expected) << c.what;
  }
}

TEST_F(CombatConditionTest, ThrownObjectsComingAtThePed) {
  ai_world::Actor& me = world.Add(0, 0);
  // The velocity must point at the ped within a limit that lies between 15 and 20 degrees: 0.9659
  // and 0.2588 are the cosine and sine of 15 degrees and pass, 0.9397 and 0.3420 are those of 20
  // and fail. A velocity of zero has no direction and fails too.
  struct Case {
    const char* what;
    CVector at, velocity;
    uint8_t notices;
    bool expected;
  } cases[] = {
      {"straight at the ped", {10, 0, 1}, {-1, 0, 0}, 1, true},
      {"21 units away", {21, 0, 0}, {-1, 0, 0}, 1, false},
      {"20 degrees off", {10, 0, 0}, {-0.9397f, 0.3420f, 0}, 1, false},
      {"15 degrees off", {10, 0, 0}, {-0.9659f, 0.2588f, 0}, 1, true},
      {"moving away", {10, 0, 0}, {1, 0, 0}, 1, false},
      {"ped ignores thrown things", {10, 0, 0}, {-1, 0, 0}, 0, false},
      {"lying still", {10, 0, 0}, {0, 0, 0}, 1, false},
  };
  for (const Case& c : cases) {
    g_record.projectile = true;
    g_record.found.position = c.at;
    g_record.found.velocity = c.velocity;
    g_record.notices = c.notices;
    EXPECT_EQ(Eval(me, "ProjectileThreat", Words({F(10.0f)})), c.expected) << c.what;
  }
  // The last row left a velocity of zero, so a grenade counts even when it lies still. With a
  // blast radius of 2 it is noticed at 3 units and not at 3.01, so the reach goes beyond the blast
  // itself.
  g_record.found.position = CVector(3.0f, 0, 0);
  g_record.found.blastRadius = 2.0f;
  EXPECT_TRUE(Eval(me, "DetectGrenade", {}));
  g_record.found.position = CVector(3.01f, 0, 0);
  EXPECT_FALSE(Eval(me, "DetectGrenade", {}));
  g_record.projectile = false;
  EXPECT_FALSE(Eval(me, "DetectGrenade", {}));
  EXPECT_FALSE(Eval(me, "DetectProjectile", {}));
  // The projectile is still switched off here, so this answer rests on the weapon service's
  // DetectProjectile and not on a found object.
  g_record.detects = true;
  EXPECT_TRUE(Eval(me, "DetectProjectile", {}));
}

TEST_F(CombatConditionTest, StrafingByFlags) {
  ai_world::Actor& me = world.Add(0, 0);
  EXPECT_FALSE(Eval(me, "IsStrafing", {}));
  // Either flag is enough alone; each is cleared again so that the next pass does not succeed
  // through the one before.
  for (int32_t flag : {11, 86}) {
    me.ped.facts.PedFlags[flag] = 1;
    EXPECT_TRUE(Eval(me, "IsStrafing", {})) << flag;
    me.ped.facts.PedFlags[flag] = 0;
  }
}

TEST_F(CombatConditionTest, WithoutAPedAllAreFalse) {
  for (const char* kind : {"InAttackCone", "LineOfFireClear", "FightToken", "CheckTargetSemaphore",
                           "AttackPhase", "HaveIAttacked", "CollisionStart", "HitReactionEnd",
                           "WeaponLastHitBy", "IsHealthAtHumiliationLevel", "ProjectileThreat",
                           "DetectGrenade", "DetectProjectile", "IsStrafing"}) {
    cond_test::Stored c(kind, {});
    ActionContext none;
    // Asserting that the kind was made keeps an unknown name from passing as a false answer.
    // FightToken, which is true for a prop target, has to be false here as well.
    ASSERT_TRUE(c.condition) << kind;
    EXPECT_FALSE(c.Evaluate(&none)) << kind;
  }
}
}  // namespace
