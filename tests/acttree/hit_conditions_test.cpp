// Hit records, fires, projectiles and the evaluated entity against stand-in
// answers of the projectiles, the fire manager and the models.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <strings.h>

#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/collision/col_model.h"
#include "world/models/model_info.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Two made-up model indices shared by the hit records, the object facts and the name lookups. Both
// are positive, so they can't be confused with the -1 the lookups give for an unknown name or the
// -7 used below for a burning fire.
constexpr int32_t kBat = 10, kBall = 20;

// One thrown thing. The address of `entity` is its key in the air's map, so it must stay put once
// thrown. A slot of -1 leaves it in that map with a speed, but out of the slot array.
struct Flying {
  ai_world::VehicleEntity entity;
  CVector velocity;
  int32_t slot = -1;
  bool active = true;
  CEntity* owner = nullptr;
};

struct Air {
  std::map<const CEntity*, Flying*> flying;
  Flying* slots[32] = {};
  std::vector<std::pair<CVector, float>> fires;
  bool pickupFlag = true;
  CEntity* nearest = nullptr;
  float askedLimit = 0.0f;
  int32_t askedModel = -99;
  CEntity* askedOwner = nullptr;
  CEntity* targeted = nullptr;
  int32_t objectiveKind = -1, objectiveLimit = -1;
  bool removed = false;
};
Air* g_air = nullptr;

// The thrown things' speeds and the weapon names, as the world gives them.
struct FlyingSpeeds : WorldService {
  bool MoveSpeed(CEntity* e, CVector* v) override {
    auto it = g_air->flying.find(e);
    // The comma expression copies the velocity only after the entity was found. For anything not
    // thrown, a ped for instance, the answer is false and `*v` is left alone.
    return it != g_air->flying.end() && (*v = it->second->velocity, true);
  }
  int32_t WeaponModelIndex(const char* name) override {
    // "Ball" is deliberately unknown here though ModelByNameInRange below finds it. That
    // difference lets a test tell a condition that looks up weapon names from one that looks up
    // model names.
    return strcasecmp(name, "Bat") == 0 ? kBat : -1;
  }
  int32_t ModelByNameInRange(const char* name, int32_t, int32_t) override {
    return strcasecmp(name, "Ball") == 0 ? kBall : -1;
  }
  // Every thrown thing's collision model is a ball of radius 0.1.
  bool ColModelBoundsOf(const CColModel*, ColModelBounds& out) override {
    out.sphereRadius = 0.1f;
    return true;
  }
};

// The projectile slots and the nearest thrown thing, from the air above.
struct FlyingWeapons : WeaponService {
  bool ProjectileSlot(int32_t i, ConditionProjectileSlot* s) override {
    // An index outside 0 to 31 and an empty slot both answer false. A slot whose thing is inactive
    // still answers true with `active` false, so the condition has to look at that flag itself.
    Flying* f = i >= 0 && i < 32 ? g_air->slots[i] : nullptr;
    if (!f) return false;
    s->active = f->active;
    s->entity = &f->entity;
    s->owner = f->owner;
    return true;
  }
  bool ProjectileSlotOf(CEntity* e, int32_t* i) override {
    auto it = g_air->flying.find(e);
    return it != g_air->flying.end() && (*i = it->second->slot, true);
  }
  // No search happens here: position, radius and the last flag are ignored and the preset
  // `nearest` comes back whatever the limit, model or owner. The tests therefore judge the search
  // by the arguments recorded, not by which thing is returned.
  CEntity* NearestProjectileEntity(const CVector&, float, float limit, int32_t model,
                                   CEntity* owner, bool) override {
    g_air->askedLimit = limit;
    g_air->askedModel = model;
    g_air->askedOwner = owner;
    return g_air->nearest;
  }
};

struct Fires : EffectService {
  // Stops storing at `max` so the caller's arrays are not overrun. Fires of strength 0 are handed
  // over like the others, which leaves it to the condition to reject one that is out.
  int32_t ActiveFires(CVector* at, float* strength, int32_t max) override {
    int32_t n = 0;
    for (auto& [where, s] : g_air->fires)
      if (n < max) {
        at[n] = where;
        strength[n++] = s;
      }
    return n;
  }
};
// The bat and the ball's object sets.
struct FlyingSets : ActionTreeService {
  // Sets just the flag that applies and leaves the rest of `f` as the caller had it. Weapon values
  // such as -1 and -7 belong to neither model and answer false.
  bool ObjectFacts(int32_t m, ConditionObjectFacts* f) override {
    if (m == kBat) f->handHeld = true;
    if (m == kBall) f->throwable = true;
    return m == kBat || m == kBall;
  }
};

// Whether the peds may pick up projectiles, and the prop they target.
struct AirPeds : ai_world::WorldPeds {
  bool MayPickUpProjectiles(CPed*) override { return g_air->pickupFlag; }
  void SetTargetProp(CPed*, CEntity* e, HashID) override { g_air->targeted = e; }
};

// The entity the conditions pick lands on the stand-in ped, and the catch
// objective's limit is the air's.
struct EvaluatedAI : ai_world::WorldAI {
  void SetEvaluatedEntity(CPed* p, CEntity* e) override { ai_world::A(p)->evaluated = e; }
  // A kind of -1 stands for a ped without an objective and gives false. A limit of -1 is
  // different: there is an objective, but it never runs out.
  bool ObjectiveTimeLimit(CPed*, int32_t* kind, int32_t* limit) override {
    *kind = g_air->objectiveKind;
    *limit = g_air->objectiveLimit;
    return g_air->objectiveKind != -1;
  }
  // Records the request and leaves `objectiveKind` as it was, so a test with several cases must
  // reset `removed` itself.
  void RemoveCurrentObjective(CPed*) override { g_air->removed = true; }
};

class HitConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_air = &air;
    // The catch tests choose positions and velocities for a step of exactly 1, so it is pinned
    // here instead of being left at whatever an earlier test used.
    CFrameTimer::m_timeStep = 1.0f;
    // The ball is a model of the table, found by its name, with a collision model.
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(kBall, "Ball")->SetColModel(new CColModel, true);
    // The text block the name parameters point into. The copy lengths include the terminating
    // zero: "Bat" fills bytes 0 to 3, "Ball" 4 to 8 and "Kite" 9 to 13. The tests use the offsets
    // 0, 4 and 9 directly, so changing a name's length means changing them too.
    body_.assign(16, 0);
    std::memcpy(body_.data(), "Bat", 4);
    std::memcpy(body_.data() + 4, "Ball", 5);
    std::memcpy(body_.data() + 9, "Kite", 5);
  }
  void TearDown() override {
    g_air = nullptr;
    CModelInfo::ShutDown();
    AIWorldTest::TearDown();
  }
  // Adds a thing to the map and, for a slot of 0 or more, to the slot array, where it must stay
  // below 32. Things are allocated one by one because the map and the slots keep their addresses:
  // a plain vector of Flying would move them as it grew. The returned reference holds for the rest
  // of the test.
  Flying& Throw(const CVector& at, const CVector& velocity, int32_t slot) {
    things_.push_back(std::make_unique<Flying>());
    Flying& f = *things_.back();
    f.entity.SetPositionXYZ(at.x, at.y, at.z);
    f.entity.modelIndex = kBall;
    f.velocity = velocity;
    f.slot = slot;
    air.flying[&f.entity] = &f;
    if (slot >= 0) air.slots[slot] = &f;
    return f;
  }
  // Evaluates a condition whose parameters may hold names. Such a word comes from
  // TreeBody::TextSlot and has a meaning only together with a tree over `body_`, so that tree is
  // passed along. Conditions without names can go through Eval directly.
  bool Named(ai_world::Actor& a, const char* kind, std::vector<uint8_t> params,
             PedActionState* state = nullptr) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, kind, std::move(params), state, &tree);
  }
  FlyingWeapons weapons_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  Fires fires_;
  ScopedService<EffectService> firesGuard_{&fires_};
  FlyingSpeeds speeds_;
  ScopedService<WorldService> worldGuard_{&speeds_};
  AirPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  EvaluatedAI ai_;
  ScopedService<AIService> aiGuard_{&ai_};
  FlyingSets sets_;
  ScopedService<ActionTreeService> setsGuard_{&sets_};
  Air air;
  std::vector<std::unique_ptr<Flying>> things_;
  std::vector<uint8_t> body_;
};

// The table pins how parameters and hit record combine. With the second word 1 the name decides:
// "Bat" accepts weapon 10 and refuses 20. With 0 the object facts and the hit kind decide: type 2
// takes a hand-held thing at kind 1 but not 2, type 0 a throwable at 2 or 3, type 3 needs kind 4,
// and type 7 matches nothing.
TEST_F(HitConditionTest, HitRecordKinds) {
  // The casts keep the bit pattern of the negative number, since the parameter block is made of
  // unsigned words.
  const uint32_t kBatName = TreeBody::TextSlot(0), kUnset = static_cast<uint32_t>(-1000);
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    int16_t weapon;
    int32_t collision;
    uint8_t explosion;
    bool expected;
  } cases[] = {
      {"by name", "CollisionWeaponType", Words({2, 1, kBatName, kUnset}), kBat, 1, 0, true},
      {"by name, another weapon", "CollisionWeaponType", Words({2, 1, kBatName, kUnset}), kBall, 1,
       0, false},
      {"hand-held, struck", "CollisionWeaponType", Words({2, 0, 0, kUnset}), kBat, 1, 0, true},
      {"hand-held, thrown", "CollisionWeaponType", Words({2, 0, 0, kUnset}), kBat, 2, 0, false},
      {"throwable, thrown", "CollisionWeaponType", Words({0, 0, 0, kUnset}), kBall, 2, 0, true},
      {"throwable, alternative", "CollisionWeaponType", Words({0, 0, 0, kUnset}), kBall, 3, 0,
       true},
      {"throwable and hand-held", "CollisionWeaponType", Words({1, 0, 0, kUnset}), kBall, 2, 0,
       false},
      {"kind 4", "CollisionWeaponType", Words({3, 0, 0, kUnset}), kBat, 4, 0, true},
      {"other type", "CollisionWeaponType", Words({7, 0, 0, kUnset}), kBat, 4, 0, false},
      {"burning fire fails every type", "CollisionWeaponType", Words({3, 0, 0, kUnset}), -7, 4, 0,
       false},
      {"no weapon", "CollisionWeaponType", Words({2, 0, 0, kUnset}), -1, 1, 0, false},
      {"alternative collision", "AltWeaponCollisionType", {}, kBat, 3, 0, true},
      {"plain collision", "AltWeaponCollisionType", {}, kBat, 2, 0, false},
      {"an explosion", "DamageFromExplosion", {}, -1, 0, 1, true},
      {"no explosion", "DamageFromExplosion", {}, -1, 0, 0, false},
      {"burning fire", "DamageFromBurningFire", {}, -7, 0, 0, true},
      {"no fire", "DamageFromBurningFire", {}, -1, 0, 0, false},
  };
  for (const Case& k : cases) {
    ai_world::Actor& me = world.Add(0, 0);
    // A new record for each row, so the three fields set below are the only ones that differ from
    // the defaults and nothing leaks from the row before.
    PedActionState state;
    state.hitWeapon = k.weapon;
    state.hitKind = k.collision;
    state.hitExplosion = k.explosion;
    EXPECT_EQ(Named(me, k.kind, k.params, &state), k.expected) << k.kind << ": " << k.what;
  }
  // A prop's tree has a hit record and no ped.
  cond_test::Stored kind4("CollisionWeaponType", Words({3, 0, 0, kUnset}));
  // The parameters and hit kind repeat the "kind 4" row, but the context has no ped. Without an
  // ActionState the answer must be false rather than a crash; with one, the record alone is enough
  // to pass.
  PedActionState propHit;
  propHit.hitWeapon = kBat;
  propHit.hitKind = 4;
  ActionContext prop;
  EXPECT_FALSE(kind4.Evaluate(&prop)) << "no hit record";
  prop.ActionState = &propHit;
  EXPECT_TRUE(kind4.Evaluate(&prop));
}

// The rows bracket the limits for a range of 3. The reach ends between 4.2 and 4.5 ahead, so the
// parameter is not the bare distance limit. At 2 ahead the side limit lies between 1.2 and 1.4,
// which seen from the ped is about 31 to 35 degrees off the line.
TEST_F(HitConditionTest, FireInTheConeAhead) {
  struct Case {
    const char* what;
    CVector at;
    float strength;
    bool expected;
  } cases[] = {
      {"ahead", CVector(0, 3, 0.6f), 1.0f, true},
      {"at the far reach", CVector(0, 4.2f, 0.6f), 1.0f, true},
      {"beyond it", CVector(0, 4.5f, 0.6f), 1.0f, false},
      {"out", CVector(0, 3, 0.6f), 0.0f, false},
      {"behind", CVector(0, -1, 0.6f), 1.0f, false},
      {"beside the line", CVector(1.2f, 2, 0.6f), 1.0f, true},
      {"too far beside it", CVector(1.4f, 2, 0.6f), 1.0f, false},
  };
  for (const Case& k : cases) {
    ai_world::Actor& me = world.Add(0, 0);
    // Assigning replaces the list, so one fire burns per case and a true answer can't come from an
    // earlier row's fire.
    air.fires = {{k.at, k.strength}};
    EXPECT_EQ(Eval(me, "FireInRange", Words({F(3.0f)})), k.expected) << k.what;
  }
}

TEST_F(HitConditionTest, TargetProjectileFindsAndKeepsOne) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& thrower = world.Add(5, 0);
  Flying& ball = Throw(CVector(0, 1, 1), CVector(), 2);
  air.nearest = &ball.entity;
  // A word of 0 means no name, while TextSlot(0) names the text at offset 0. The two must differ:
  // EvaluatedEntityKinds passes with the one and fails with the other.
  const uint32_t none = 0, ballName = TreeBody::TextSlot(4), kite = TreeBody::TextSlot(9);
  // The words are the range, the name, whether the thing must belong to the ped's target, and the
  // speed limit. Here the limit of -1 is replaced by 2.0 and the missing name becomes model -1 in
  // the search.
  EXPECT_TRUE(Named(me, "TargetProjectile", Words({F(1.5f), none, 0, F(-1.0f)})));
  EXPECT_FLOAT_EQ(air.askedLimit, 2.0f) << "no limit: only slow ones";
  EXPECT_EQ(air.askedModel, -1);
  EXPECT_EQ(air.targeted, &ball.entity);
  EXPECT_EQ(me.evaluated, &ball.entity);
  EXPECT_TRUE(Named(me, "TargetProjectile", Words({F(1.5f), ballName, 0, F(7.0f)})));
  EXPECT_FLOAT_EQ(air.askedLimit, 7.0f);
  EXPECT_EQ(air.askedModel, kBall);
  // "Kite" is in the text block but no lookup knows it. `air.nearest` is still set, so the refusal
  // has to come from the name and not from an empty search.
  EXPECT_FALSE(Named(me, "TargetProjectile", Words({F(1.5f), kite, 0, F(7.0f)})))
      << "a name of no model";
  EXPECT_FALSE(Named(me, "TargetProjectile", Words({F(1.5f), none, 1, F(7.0f)}))) << "no target";
  me.target = thrower.ped.AsEntity();
  EXPECT_TRUE(Named(me, "TargetProjectile", Words({F(1.5f), none, 1, F(7.0f)})));
  EXPECT_EQ(air.askedOwner, thrower.ped.AsEntity());
  // Same parameters as a passing call apart from the limit, and a thing is still near: the ped's
  // pick-up permission alone turns the answer to false.
  air.pickupFlag = false;
  EXPECT_FALSE(Named(me, "TargetProjectile", Words({F(1.5f), none, 0, F(7.0f)})));

  // The owner is reached in two steps, from the evaluated entity to its slot (2 here) and from the
  // slot to the owner, which ends up as the sensed entity.
  ball.owner = thrower.ped.AsEntity();
  me.evaluated = &ball.entity;
  EXPECT_TRUE(Eval(me, "GetProjectileOwner", {}));
  EXPECT_EQ(me.sensed, thrower.ped.AsEntity());
  // The ball keeps its slot and its owner, so this refusal rests on the slot's active flag alone.
  ball.active = false;
  EXPECT_FALSE(Eval(me, "GetProjectileOwner", {}));
  me.evaluated = thrower.ped.AsEntity();
  EXPECT_FALSE(Eval(me, "GetProjectileOwner", {})) << "not a projectile";
}

// First the volume's shape for single points, then the path of a moving thing over one step, then
// the bound on the work for a very fast one.
TEST_F(HitConditionTest, CatchVolumeAndSweep) {
  CatchVolume v;
  v.centre = CVector(0, 0, 1);
  v.direction = CVector(0, 1, 0);
  v.radius = 1.2f;
  // This angle is measured from the direction to either side, not across the whole cone. The point
  // (0.9, 0.4) is about 0.98 away and 66 degrees off, inside 72; half of 72 would refuse it. The
  // steep point fails on the vertical angle: 0.9 up and 0.3 ahead is about 72 degrees against 36.
  v.horizontal = 72.0f * kPi / 180.0f;
  v.vertical = 36.0f * kPi / 180.0f;
  struct Point {
    const char* what;
    CVector at;
    bool inside;
  } points[] = {
      {"ahead", CVector(0, 1, 1), true},
      {"too far", CVector(0, 1.3f, 1), false},
      {"wide, inside the cone", CVector(0.9f, 0.4f, 1), true},
      {"behind", CVector(0, -0.5f, 1), false},
      {"steep above", CVector(0, 0.3f, 1.9f), false},
  };
  for (const Point& p : points) EXPECT_EQ(v.Contains(p.at), p.inside) << p.what;
  // `approaching` demands that the thing does not move along the catch direction. The first row
  // starts 3 away and travels 2.5, ending at 0.5 inside the radius of 1.2. A thing at rest is not
  // moving away and still counts. The last row exceeds the speed limit of 10000 passed to
  // SweptHit.
  struct Sweep {
    const char* what;
    CVector from, velocity;
    bool approaching;
    bool hit;
  } sweeps[] = {
      {"flying at the ped", CVector(0, 3, 1), CVector(0, -2.5f, 0), true, true},
      {"moving along the catch direction", CVector(0, 0.5f, 1), CVector(0, 2, 0), true, false},
      {"the same, any direction", CVector(0, 0.5f, 1), CVector(0, 2, 0), false, true},
      {"passing wide", CVector(5, 3, 1), CVector(0, -2.5f, 0), true, false},
      {"resting inside", CVector(0, 1, 1), CVector(), true, true},
      {"too fast", CVector(0, 3, 1), CVector(0, -20000, 0), true, false},
  };
  for (const Sweep& s : sweeps)
    EXPECT_EQ(v.SweptHit(s.from, s.velocity, 0.1f, 10000.0f, s.approaching, 1.0f), s.hit) << s.what;
  // A tiny object crossing the volume fast: the step's own spacing would be
  // millions of points; the walk stays bounded and still finds it, and one
  // whose path starts past the volume is not found.
  struct Fast {
    const char* what;
    CVector from;
    bool hit;
  } fast[] = {
      {"crossing", CVector(0, 3, 1), true},
      {"already past", CVector(0, -3, 1), false},
  };
  for (const Fast& f : fast) {
    int32_t tested = -1;
    EXPECT_EQ(v.SweptHit(f.from, CVector(0, -9000, 0), 0.0f, 10000.0f, true, 1.0f, &tested), f.hit)
        << f.what;
    EXPECT_LE(tested, CatchVolume::kMaxCatchSamples) << f.what;
  }
}

TEST_F(HitConditionTest, CatchProjectileAndItsObjective) {
  ai_world::Actor& me = world.Add(0, 0);
  const auto defaults = Words({12, F(-0.1f), F(-0.1f), F(60.0f), F(30.0f), F(1.0f), F(0.0f), 1});
  // Differs from `defaults` in the last word alone, where 0x0101 sets a second byte. That byte
  // makes the condition look through the projectile slots when the evaluated entity is no catch.
  const auto searchAll =
      Words({12, F(-0.1f), F(-0.1f), F(60.0f), F(30.0f), F(1.0f), F(0.0f), 0x0101});
  // One step takes `coming` from 2.5 to 1.0 ahead of the ped and `leaving` from 0.5 to 2.0. The
  // second starts nearer, so it is refused for its direction and not for its distance.
  Flying& coming = Throw(CVector(0, 2.5f, 0.9f), CVector(0, -1.5f, 0), 4);
  Flying& leaving = Throw(CVector(0, 0.5f, 0.9f), CVector(0, 1.5f, 0), 5);
  EXPECT_FALSE(Eval(me, "CatchProjectile", defaults)) << "nothing evaluated";
  me.evaluated = &leaving.entity;
  EXPECT_FALSE(Eval(me, "CatchProjectile", defaults)) << "moving away";
  me.evaluated = &coming.entity;
  EXPECT_TRUE(Eval(me, "CatchProjectile", defaults));

  // Starting from the thing that can't be caught shows that the search replaces the evaluated
  // entity: slot 4 holds the other one.
  me.evaluated = &leaving.entity;
  EXPECT_TRUE(Eval(me, "CatchProjectile", searchAll)) << "found in the slots";
  EXPECT_EQ(me.evaluated, &coming.entity);

  // Kind 21 is removed once the catch succeeds or its time is up, kind 19 only when its time is
  // up. A limit of 500 counts as past and 5000 as still ahead. The condition's own answer depends
  // on the catch alone, whatever happens to the objective.
  struct Objective {
    const char* what;
    int32_t kind, limit;
    bool caught;
    bool removed;
  } objectives[] = {
      {"catch: caught", 21, -1, true, true},
      {"catch: waiting", 21, -1, false, false},
      {"catch: run out", 21, 500, false, true},
      {"timed: run out", 19, 500, false, true},
      {"timed: caught in time", 19, 5000, true, false},
      {"timed: no limit", 19, -1, true, false},
  };
  for (const Objective& o : objectives) {
    air.objectiveKind = o.kind;
    air.objectiveLimit = o.limit;
    air.removed = false;
    me.evaluated = o.caught ? &coming.entity : &leaving.entity;
    EXPECT_EQ(Eval(me, "CatchProjectile", defaults), o.caught) << o.what;
    EXPECT_EQ(air.removed, o.removed) << o.what;
  }
}

TEST_F(HitConditionTest, EvaluatedEntityKinds) {
  ai_world::Actor& me = world.Add(0, 0);
  // Velocity (3, 4, 0) has length 5, the value EntitySpeed is asked for below. Slot -1 suffices,
  // since model and speed are read without the projectile slots.
  Flying& ball = Throw(CVector(0, 1, 1), CVector(3, 4, 0), -1);
  const uint32_t bat = TreeBody::TextSlot(0), ballName = TreeBody::TextSlot(4);
  const uint32_t kUnset = static_cast<uint32_t>(-1000), kModelUnset = static_cast<uint32_t>(-2);
  EXPECT_FALSE(Named(me, "EntityIsModel", Words({ballName, kModelUnset}))) << "nothing to test";
  me.sensed = &ball.entity;
  EXPECT_TRUE(Named(me, "EntityIsModel", Words({ballName, kModelUnset}))) << "the sensed one";
  EXPECT_TRUE(Named(me, "EntitySpeed", Words({F(5.0f), 0})));
  EXPECT_FALSE(Named(me, "EvaluatedEntityType", Words({ballName, kUnset}))) << "none evaluated";
  // EntityIsModel and EntitySpeed fall back to the sensed entity while none is evaluated;
  // EvaluatedEntityType does not. With the ball evaluated it still fails, because it resolves
  // names through the weapon list, where "Ball" is missing.
  me.evaluated = &ball.entity;
  EXPECT_FALSE(Named(me, "EvaluatedEntityType", Words({ballName, kUnset}))) << "weapon names only";
  ball.entity.modelIndex = kBat;
  EXPECT_TRUE(Named(me, "EvaluatedEntityType", Words({bat, kUnset})));
  EXPECT_FALSE(Named(me, "EvaluatedEntityType", Words({0, kUnset}))) << "no name";
  EXPECT_FALSE(Named(me, "EntityIsModel", Words({TreeBody::TextSlot(9), kModelUnset})));
  // The ped is not among the thrown things, so MoveSpeed answers false. The condition must then
  // fail instead of comparing a speed of 0.
  me.evaluated = me.ped.AsEntity();
  EXPECT_FALSE(Named(me, "EntitySpeed", Words({F(0.0f), 5}))) << "no speed to read";
}
}  // namespace
