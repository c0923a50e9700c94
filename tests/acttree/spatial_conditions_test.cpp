// Sides, bearings, facing, boxes, ranges, places, liquids, routes and combat
// zones around stand-in peds. Peds face +y at heading 0; +x is their right.
#include <gtest/gtest.h>

#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
class SpatialConditionTest : public ai_world::AIWorldTest {};

// The actor's fields such as best, focus and target hold entities, so the ped is handed over in
// that form.
CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

// In the a and b columns 0 is the target, 1 the target's vehicle and 2 the ped itself. The target
// at x 2 is 2 to the right of a ped facing +y. Rows comparing the ped with itself hold the edge:
// at zero, relations 0 and 2 are false and 1 and 3 are true, so no pair is ever both or neither.
TEST_F(SpatialConditionTest, RelativePositionSides) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(2, 0);
  me.best = E(other);
  struct Row {
    int32_t a, relation, b;
    bool expected;
  };
  const Row rows[] = {
      {0, 0, 2, true},   // the target lies on my right
      {0, 1, 2, false},  // ... so not on my left
      {2, 0, 2, false},  // myself against myself: d is zero
      {2, 1, 2, true},  {2, 2, 2, false}, {2, 3, 2, true}, {0, 4, 2, false},  // no such relation
      {1, 0, 2, false},                                                       // no target vehicle
  };
  for (const Row& r : rows)
    EXPECT_EQ(
        Eval(me, "RelativePosition", Words({uint32_t(r.a), uint32_t(r.relation), uint32_t(r.b)})),
        r.expected)
        << r.a << " " << r.relation << " " << r.b;
}

// Bearings run clockwise from straight ahead: 1.5708 is a quarter turn to the right, and the left
// is 4.7124, three quarters round, not a negative angle. The range includes its own end, so a
// target 1.0 away passes at 1.0 and fails at 0.9.
TEST_F(SpatialConditionTest, TargetRelativePositionBearingAndRange) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& ahead = world.Add(0, 1.0f);
  ai_world::Actor& right = world.Add(1.0f, 0);
  me.kinds[0] = E(ahead);
  auto params = [](float range, float bearing, float tol, uint8_t grapple, int32_t kind) {
    return Words({F(range), F(bearing), F(tol), grapple, uint32_t(kind)});
  };
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", params(1.0f, 0.0f, 0.1f, 0, 0))) << "equal range";
  EXPECT_FALSE(Eval(me, "TargetRelativePosition", params(0.9f, 0.0f, 0.1f, 0, 0)));
  EXPECT_FALSE(Eval(me, "TargetRelativePosition", params(2.0f, 1.5708f, 0.1f, 0, 0)));
  me.kinds[0] = E(right);
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", params(2.0f, 1.5708f, 0.1f, 0, 0)));
  // With the target cleared, the tolerance of 3.2 is wide enough to take in the actor on the
  // right, so what decides the next two checks is whether a target is found at all.
  me.kinds[0] = nullptr;
  EXPECT_FALSE(Eval(me, "TargetRelativePosition", params(2.0f, 0.0f, 3.2f, 0, 0)));
  me.best = E(right);
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", params(2.0f, 0.0f, 3.2f, 0, 0)))
      << "falls back on the best target";
  // The point of interest.
  EXPECT_FALSE(Eval(me, "TargetRelativePosition", params(5.0f, 0.0f, 3.2f, 0, 14)));
  // Kind 14 fails until this is set, even with the wide tolerance, so a type of 0 already counts
  // as a point of interest.
  me.poiType = 0;
  me.poiAt = CVector(-1.0f, 0, 0);
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", params(5.0f, 4.7124f, 0.1f, 0, 14)))
      << "the POI on the left";
}

// With the grapple word at 1, a passing test also changes the world: it makes the two peds each
// other's grapple target. Evaluating it again with the same partner still passes.
TEST_F(SpatialConditionTest, TargetRelativePositionGrapples) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(0, 1.0f);
  me.kinds[0] = E(other);
  const auto grapple = Words({F(2.0f), F(0.0f), F(1.0f), 1, 0});
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", grapple));
  EXPECT_EQ(me.ped.facts.GrappleTarget, E(other));
  EXPECT_EQ(other.ped.facts.GrappleTarget, E(me));
  ASSERT_EQ(world.grapples.size(), 2u);
  EXPECT_EQ(world.grapples[0].first, &other.ped) << "the target is linked first";
  EXPECT_TRUE(Eval(me, "TargetRelativePosition", grapple)) << "already partners";
  // Straight ahead and 0.5 away, well inside the range of 2.0, so nothing but the grapple already
  // held can make this fail.
  ai_world::Actor& third = world.Add(0, 0.5f);
  me.kinds[0] = E(third);
  EXPECT_FALSE(Eval(me, "TargetRelativePosition", grapple)) << "grappling someone else";
}

// The tolerance is the full width of the allowed arc. 1.57 leaves 0.785 to either side, so a
// heading 0.7 off passes and one 0.8 off fails.
TEST_F(SpatialConditionTest, OrientationAndBox) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(0, 1.0f);
  other.ped.SetHeading(3.14159f);  // facing me
  me.best = E(other);
  EXPECT_TRUE(Eval(me, "TargetRelativeOrientation", Words({0, F(3.14159f), F(1.57f)})));
  other.ped.SetHeading(3.14159f - 0.7f);
  EXPECT_TRUE(Eval(me, "TargetRelativeOrientation", Words({0, F(3.14159f), F(1.57f)})));
  other.ped.SetHeading(3.14159f - 0.8f);
  EXPECT_FALSE(Eval(me, "TargetRelativeOrientation", Words({0, F(3.14159f), F(1.57f)})))
      << "only within half the tolerance";
  EXPECT_FALSE(Eval(me, "TargetRelativeOrientation", Words({1, F(3.14159f), F(1.57f)})))
      << "no grapple target";

  me.kinds[0] = E(other);
  // The words go minimum then maximum for x, y and z, then the target kind. The target is at y
  // 1.0, so a maximum of 1.5 holds it and a maximum of 1.0 does not: the faces are outside.
  auto box = [](float maxY) {
    return Words({F(-1.0f), F(1.0f), F(-1.0f), F(maxY), F(-1.0f), F(1.0f), 0});
  };
  EXPECT_TRUE(Eval(me, "TargetRelativePositionInsideBox", box(1.5f)));
  EXPECT_FALSE(Eval(me, "TargetRelativePositionInsideBox", box(1.0f))) << "on the face";
}

// Each axis is held to its own bounds: the target sits outside one axis's
// bounds and inside another's, so a test of the wrong pair shows.
TEST_F(SpatialConditionTest, TheBoxHoldsEachAxisToItsOwnBounds) {
  struct Case {
    const char* name;
    CVector at;
    float minY, maxY, minZ, maxZ;
    bool inside;
  };
  const Case cases[] = {
      {"highInsideZ", {0, 0, 2}, -1, 1, 1, 3, true},
      {"highOutsideZInsideY", {0, 0, 2}, -3, 3, -1, 1, false},
      {"aheadInsideY", {0, 2, 0}, 1, 3, -1, 1, true},
      {"aheadOutsideYInsideZ", {0, 2, 0}, -1, 1, -3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai_world::Actor& me = world.Add(0, 0);
    ai_world::Actor& other = world.Add(0, 0);
    // The offset is set on the target alone while the ped stays at the origin facing +y, so the
    // numbers in the table are also the offsets the box test sees.
    other.ped.SetPositionXYZ(c.at.x, c.at.y, c.at.z);
    me.kinds[0] = E(other);
    const auto box = Words({F(-1.0f), F(1.0f), F(c.minY), F(c.maxY), F(c.minZ), F(c.maxZ), 0});
    EXPECT_EQ(Eval(me, "TargetRelativePositionInsideBox", box), c.inside);
  }
}

// The target is 3 across and 4 ahead, which is 5 on the flat, but 10 up; with height counted it
// would be about 11.2 away and fail. At exactly 5, comparisons 0 and 4 hold and 2 does not. With
// no entity sensed or focused the answer is false.
TEST_F(SpatialConditionTest, RangesAreHorizontal) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(3, 4);
  other.ped.SetPositionXYZ(3, 4, 10);
  EXPECT_FALSE(Eval(me, "RangeToTarget", Words({F(5.0f), 4})));
  me.sensed = E(other);
  EXPECT_TRUE(Eval(me, "RangeToTarget", Words({F(5.0f), 4}))) << "the sensed entity, 5 away";
  EXPECT_FALSE(Eval(me, "RangeToTarget", Words({F(5.0f), 2})));
  EXPECT_FALSE(Eval(me, "RangeToFocus", Words({F(5.0f), 4})));
  me.focus = E(other);
  EXPECT_TRUE(Eval(me, "RangeToFocus", Words({F(5.0f), 0})));
}

// Kept outside the test because a struct defined inside a function cannot use that function's
// ordinary locals.
int g_lookups = 0;
TEST_F(SpatialConditionTest, NearPointCachesItsList) {
  ai_world::Actor& me = world.Add(0, 0);
  struct BenchPlaces : WorldService {
    int32_t FindPointList(const char* name) override {
      ++g_lookups;
      return std::string(name) == "Bench" ? 3 : -1;
    }
    bool FirstPointOfList(int32_t i, CVector* at) override {
      // The comma sets the place and yields true, so the point is written for list 3 alone. It
      // lies 2 from the ped, within the 2.5 asked for.
      return i == 3 && (*at = CVector(0, 2, 0), true);
    }
  } places;
  ScopedService<WorldService> guard{&places};
  std::vector<uint8_t> body(16, 0);
  std::memcpy(body.data() + 1, "Bench", 6);
  std::memcpy(body.data() + 8, "Gone", 5);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  // The 77 is a stale list index that loading has to replace with -1. Were it kept, the name would
  // never be looked up and list 77, which has no point, would be asked instead.
  cond_test::Stored near("NearPoint", Words({TreeBody::TextSlot(1), F(2.5f), 77}));
  ASSERT_TRUE(near.condition);
  EXPECT_EQ(near.condition->Image().Get<int32_t>(12), -1) << "a load forgets the index";
  near.condition->SetTreeBody(&tree);
  ActionContext context;
  context.Ped = &me.ped;
  g_lookups = 0;
  EXPECT_TRUE(near.Evaluate(&context));
  EXPECT_TRUE(near.Evaluate(&context));
  EXPECT_EQ(g_lookups, 1);
  // The -1 of a failed lookup is also the mark for "not looked up yet", so it cannot be cached:
  // two evaluations add two lookups to the one before.
  cond_test::Stored gone("NearPoint", Words({TreeBody::TextSlot(8), F(2.5f), 0}));
  gone.condition->SetTreeBody(&tree);
  EXPECT_FALSE(gone.Evaluate(&context));
  EXPECT_FALSE(gone.Evaluate(&context));
  EXPECT_EQ(g_lookups, 3) << "a missing list is looked up every time";
}

// The gym covers x below 10, so the ped at 0 is inside and the player at 50 is outside, which
// shows whose place each condition uses.
TEST_F(SpatialConditionTest, TriggersLiquidsAndGround) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(50, 0, 13);
  world.player = &player;
  struct GymPlaces : WorldService {
    int32_t FindTrigger(const char* name) override { return std::string(name) == "Gym" ? 1 : -1; }
    bool InTrigger(int32_t i, const CVector& at) override { return i == 1 && at.x < 10.0f; }
    bool InTriggerOfType(uint8_t type, const CVector&) override { return type == 4; }
    bool SurfaceHardness(int32_t s, int32_t* h) override { return s == 6 && (*h = 3, true); }
  } places;
  ScopedService<WorldService> guard{&places};
  std::vector<uint8_t> body(8, 0);
  std::memcpy(body.data() + 1, "Gym", 4);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  const auto gym = Words({TreeBody::TextSlot(1)});
  EXPECT_TRUE(Eval(me, "InTriggerVolume", gym, nullptr, &tree));
  EXPECT_FALSE(Eval(me, "PlayerInTriggerVolume", gym, nullptr, &tree));
  EXPECT_FALSE(Eval(me, "InTriggerVolume", Words({0}), nullptr, &tree));
  EXPECT_TRUE(Eval(me, "InTriggerVolumeOfType", Words({0x104})));
  EXPECT_FALSE(Eval(me, "InTriggerVolumeOfType", Words({5})));

  EXPECT_FALSE(Eval(me, "LiquidType", Words({0}))) << "ANY needs a liquid";
  me.inLiquid = true;
  me.liquidZ = 0.8f;
  me.liquidType = 2;
  EXPECT_TRUE(Eval(me, "LiquidType", Words({0})));
  EXPECT_TRUE(Eval(me, "LiquidType", Words({2})));
  EXPECT_FALSE(Eval(me, "LiquidType", Words({1})));
  // The level is compared as a negative number: a surface at 0.8 meets the bound of -0.8 exactly,
  // and one at 0.7 falls short of it.
  EXPECT_TRUE(Eval(me, "LiquidLevel", Words({F(-0.8f), 4})));
  me.liquidZ = 0.7f;
  EXPECT_FALSE(Eval(me, "LiquidLevel", Words({F(-0.8f), 4})));

  me.surface = 6;
  EXPECT_TRUE(Eval(me, "SurfaceHardness", Words({3})));
  EXPECT_FALSE(Eval(me, "SurfaceHardness", Words({1})));
}

TEST_F(SpatialConditionTest, RoutesPathsAndCombatZones) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1.5f, 0);
  // Statics start over in each run: test programs may repeat their tests.
  static int32_t flagsAsked = 0;
  static int32_t joined[3] = {0, 0, 0};
  flagsAsked = 0;
  joined[0] = joined[1] = joined[2] = 0;
  struct RouteAI : ai_world::WorldAI {
    // Accepts a route just when the tolerance is 0.3, so a passing condition proves what was
    // handed over; the flags are kept for the check that follows.
    bool CanReach(const CVector&, const CVector&, int32_t flags, float tolerance) override {
      flagsAsked = flags;
      return tolerance == 0.3f;
    }
    bool CurrentObjective(CPed*, int32_t* k, CEntity** e) override {
      return *k = 12, *e = nullptr, true;
    }
    bool CurrentPathValid(CPed*) override { return true; }
    // Counts the attempt before answering, and lets the ped into zone 2 alone. The zone indexes a
    // three-entry array, so it must be 0, 1 or 2.
    bool JoinCombatZone(CPed*, CPed*, int32_t zone) override { return ++joined[zone], zone == 2; }
  } routes;
  ScopedService<AIService> guard{&routes};
  EXPECT_FALSE(Eval(me, "CanPathToEntity", {0, 0, 0, 0})) << "nowhere to go";
  me.evaluated = E(other);
  EXPECT_TRUE(Eval(me, "CanPathToEntity", {1, 0, 0, 0}));
  EXPECT_EQ(flagsAsked, 3);
  EXPECT_TRUE(Eval(me, "PathValid", {}));

  // Without an attacker no zone may be tried; the counts of 1 after the next call would show it if
  // one had been.
  EXPECT_FALSE(Eval(me, "JoinCombatZone", Words({0, 4})));
  me.aiAttacker = E(other);
  // The 4 means any zone: 0 and 1 refuse, 2 accepts. The later call with 1 tries that zone alone
  // and so fails.
  EXPECT_TRUE(Eval(me, "JoinCombatZone", Words({0, 4})));
  EXPECT_EQ(joined[0], 1);
  EXPECT_EQ(joined[1], 1);
  EXPECT_EQ(joined[2], 1) << "all three zones tried in order";
  EXPECT_FALSE(Eval(me, "JoinCombatZone", Words({0, 1})));

  // The target is 1.5 away. Widening zone 0 by 0.5 stretches its far edge from 1.0 to 1.5, and the
  // edge itself counts as inside.
  me.target = E(other);
  EXPECT_TRUE(Eval(me, "InCombatZone", Words({1, F(0.15f)})));   // [1, 2]
  EXPECT_FALSE(Eval(me, "InCombatZone", Words({0, F(0.15f)})));  // [0, 1.15]
  EXPECT_TRUE(Eval(me, "InCombatZone", Words({0, F(0.5f)})));
  EXPECT_FALSE(Eval(me, "InCombatZone", Words({4, F(0.15f)}))) << "no band";
}

// The range is measured to the sphere's surface: the centre is 1.5 away and the radius 0.3, so the
// near side is at 1.2. A range of 1.3 reaches it and 1.2 does not. The last check keeps the good
// range but asks for a target behind.
TEST_F(SpatialConditionTest, BodyPartSpheres) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(0, 1.5f);
  me.kinds[0] = E(other);
  struct SpherePeds : ai_world::WorldPeds {
    bool BodyPartSphere(CPed* p, int32_t part, CVector* centre, float* r) override {
      // Parts other than 3 have no sphere, so the condition has to pass over them and still find
      // the one that does.
      if (part != 3) return false;
      *centre = p->GetPosition();
      *r = 0.3f;
      return true;
    }
  } spheres;
  ScopedService<PedService> guard{&spheres};
  EXPECT_TRUE(Eval(me, "TargetRelativePedCollisionSpheres", Words({F(1.3f), F(0.0f), F(0.5f)})));
  EXPECT_FALSE(Eval(me, "TargetRelativePedCollisionSpheres", Words({F(1.2f), F(0.0f), F(0.5f)})));
  EXPECT_FALSE(
      Eval(me, "TargetRelativePedCollisionSpheres", Words({F(1.3f), F(3.14159f), F(0.5f)})));
}
}  // namespace
