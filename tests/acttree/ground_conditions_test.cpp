// Ground, surface, motion and vehicle-control conditions against stand-in
// answers of the world's queries, the peds and the vehicles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "acttree/conditions/ground_condition_hooks.h"
#include "app/core/general_maths.h"
#include "services/animation_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/placeable.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/sphere_sweep.h"

using cond_test::F;
using cond_test::Words;

namespace {
struct Ground {
  bool hasNormal = true;
  CVector normal{0.0f, 0.0f, 1.0f};
  bool lineHit = false;
  float hitZ = 0.0f;
  bool groundFound = false;
  float groundZ = 0.0f;
  bool jointKnown = true;
  CVector joint;
  bool camera = false;
  float cameraHeight = 0.0f;
  bool sweepHit = false;
  int32_t sweeps = 0;
  SphereSweep lastSweep;
  bool snow = false;
  bool findOk = false;
  CVector findAt{3.0f, 0.0f, 0.0f};
  // Counts the calls to both finders, which lets a test tell a cached answer from a new search
  // with the same result.
  int32_t searches = 0;
  // Handed out by address as the ped's search state, so what a condition stores here lasts from
  // one evaluation to the next until the struct is reset.
  ConditionSurfaceSearch search;
  CVector ownSpeed;
  CVector carSpeed;
  float slide = 0.0f;
  bool meter = true;
  float meterOffset = 0.0f, meterWidth = 2.0f;
};
Ground* g = nullptr;

// The test's ground, as the world, the peds, the animated models, the camera and the HUD give it.
struct GroundWorld : WorldService {
  // Records the query before answering it, so a test can check the radius, the end points and the
  // lists even when the sweep is set to miss.
  bool SweptSphere(const SphereSweep& s, bool* hit) override {
    ++g->sweeps;
    g->lastSweep = s;
    *hit = g->sweepHit;
    return true;
  }
  // The return value says that the query was answered; the contact itself goes out through hit. On
  // a miss z stays unwritten, so a caller has to check hit before it reads the height.
  bool VerticalLine(const CVector&, float, uint32_t, bool* hit, float* z) override {
    *hit = g->lineHit;
    if (*hit) *z = g->hitZ;
    return true;
  }
  bool GroundHeightBelow(const CVector&, uint32_t, float* z) override {
    // The && guards the assignment, so z is written only when ground is found. The comma then
    // yields true whatever the height is; without it a ground height of 0 would read as a failure.
    return g->groundFound && (*z = g->groundZ, true);
  }
  // Ped and vehicle have separate speeds, so a condition that asked about the wrong one of the two
  // would read the other field and miss the expected value.
  bool MoveSpeed(CEntity* e, CVector* v) override {
    *v = e->IsVehicle() ? g->carSpeed : g->ownSpeed;
    return true;
  }
};
// The snow and surface finders, as the gameplay managers answer them.
struct GroundFinders : GameplayService {
  // Success depends on findOk alone. The ped's position and the distance passed in are ignored, so
  // how far the find lies from the ped is up to the test.
  bool FindSnowNear(CPed*, float, CVector* at) override {
    ++g->searches;
    return g->findOk && (*at = g->findAt, true);
  }
  bool FindSurfaceNear(CPed*, int32_t, float, CVector* at, bool) override {
    ++g->searches;
    return g->findOk && (*at = g->findAt, true);
  }
};
struct GroundPeds : ai_world::WorldPeds {
  bool GroundNormal(CPed*, CVector* n) override { return g->hasNormal && (*n = g->normal, true); }
  bool IsOnSnow(CPed*) override { return g->snow; }
  ConditionSurfaceSearch* SurfaceSearch(CPed*) override { return &g->search; }
  // Answers true for any ped. A slide that has died away is expressed as an amount of 0, not as a
  // failed call.
  bool PowerSlide(CPed*, float* a) override { return *a = g->slide, true; }
};
struct GroundJoints : AnimationService {
  bool JointPosition(CPed*, int32_t joint, CVector* at) override {
    // Joint 5 is the one joint with a position. A condition that asked for another would get no
    // pose, and the row for a ped fallen off the world would fail.
    return joint == 5 && g->jointKnown && (*at = g->joint, true);
  }
};
struct GroundCamera : CameraService {
  bool FollowGroundHeight(float* hgt) override {
    return g->camera && (*hgt = g->cameraHeight, true);
  }
};
struct GroundHud : HudService {
  bool BalanceMeter(float* o, float* w) override {
    // Both assignments and the true share the parentheses, so neither output is touched when the
    // meter is off.
    return g->meter && (*o = g->meterOffset, *w = g->meterWidth, true);
  }
};

class GroundConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    // Setting the pointer once is enough: the table loop resets ground by assignment, which
    // changes its contents but not its address.
    g = &ground;
  }
  void TearDown() override {
    g = nullptr;
    AIWorldTest::TearDown();
  }
  GroundWorld world_;
  GroundPeds peds_;
  GroundJoints joints_;
  GroundCamera camera_;
  GroundHud hud_;
  GroundFinders finders_;
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<GameplayService> finderGuard_{&finders_};
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<AnimationService> animGuard_{&joints_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<HudService> hudGuard_{&hud_};
  Ground ground;
};

// One row of the table. params holds the raw parameter bytes in the order the condition reads
// them, and arrange may stay null when the defaults already describe the situation.
struct Case {
  std::string what;
  const char* kind;
  std::vector<uint8_t> params;
  std::function<void(ai_world::World&, ai_world::Actor&, Ground&)> arrange;
  bool expected;
};

// Codes for the comparison word that follows the limit in the parameters. The measured value
// stands on the left, so a speed of -2 with the limit 0.5 and kGreaterEq asks whether -2 >= 0.5,
// which is false.
const uint32_t kEq = 0, kLess = 2, kGreater = 3, kGreaterEq = 5;

TEST_F(GroundConditionTest, KindsAnswerFromTheWorldAndTheVehicle) {
  using W = ai_world::World;
  using A = ai_world::Actor;
  // Some rows need working out. Surface 259 is 256 + 3, so its low byte is 3 and matches. The
  // normal (0.72, 0, 0.69) leans atan(0.72 / 0.69), about 0.807 radians, from the vertical and
  // just clears the limit of 0.785. Where a row expects false against a limit as low as -10 or -5,
  // an ordinary reading would pass, so the row shows that the condition gave no answer at all.
  const std::vector<Case> cases = {
      {"surface matches", "LastSurfaceOn", Words({3}), [](W&, A& a, Ground&) { a.surface = 3; },
       true},
      {"surface differs", "LastSurfaceOn", Words({3}), [](W&, A& a, Ground&) { a.surface = 4; },
       false},
      {"surface read as a byte", "LastSurfaceOn", Words({3}),
       [](W&, A& a, Ground&) { a.surface = 259; }, true},
      {"level ground is no slope", "SurfaceGrade", Words({F(0.785f), kGreaterEq}), nullptr, false},
      {"a steep slope", "SurfaceGrade", Words({F(0.785f), kGreaterEq}),
       [](W&, A&, Ground& gr) { gr.normal = CVector(0.72f, 0.0f, 0.69f); }, true},
      {"no ground normal", "SurfaceGrade", Words({F(0.0f), kGreaterEq}),
       [](W&, A&, Ground& gr) { gr.hasNormal = false; }, false},
      {"height over the contact", "DistToGround", Words({F(3.0f), kEq}),
       [](W&, A& a, Ground& gr) {
         // The ped stands at 5 and the contact lies at 2, so the distance is 3. These values are
         // exact in binary, which is why kEq can be used.
         a.ped.SetPositionXYZ(0, 0, 5);
         gr.lineHit = true;
         gr.hitZ = 2.0f;
       },
       true},
      {"over a hole the ped's own height", "DistToGround", Words({F(7.0f), kEq}),
       [](W&, A& a, Ground&) { a.ped.SetPositionXYZ(0, 0, 7); }, true},
      {"fallen off the world", "PedGroundDist", Words({F(0.5f), kGreaterEq}), nullptr, true},
      {"joint just above the ground", "PedGroundDist", Words({F(0.5f), kGreaterEq}),
       [](W&, A&, Ground& gr) {
         // The joint is 1.2 - 1.0 = 0.2 above the ground, short of the limit of 0.5.
         gr.joint = CVector(0, 0, 1.2f);
         gr.groundFound = true;
         gr.groundZ = 1.0f;
       },
       false},
      {"no pose: no answer", "PedGroundDist", Words({F(0.5f), kGreaterEq}),
       [](W&, A&, Ground& gr) { gr.jointKnown = false; }, false},
      {"the player reads the camera", "PedGroundDist", Words({F(0.5f), kGreaterEq}),
       [](W& w, A& a, Ground& gr) {
         w.player = &a;
         gr.camera = true;
         gr.cameraHeight = 0.7f;
         gr.groundFound = true;
         // Ground level with the joint makes the joint's own distance 0, which would fail the
         // limit of 0.5. The row can pass only through the camera's 0.7.
         gr.groundZ = gr.joint.z;
       },
       true},
      {"the camera's height never below 0", "PedGroundDist", Words({F(0.0f), kEq}),
       [](W& w, A& a, Ground& gr) {
         w.player = &a;
         gr.camera = true;
         // Compared for equality with 0, so the row passes only if the negative height is clamped.
         gr.cameraHeight = -3.0f;
       },
       true},
      {"on snow", "IsOnSnow", {}, [](W&, A&, Ground& gr) { gr.snow = true; }, true},
      {"not on snow", "IsOnSnow", {}, nullptr, false},
      {"on foot, fast enough", "PedVelocity", Words({F(0.5f), kGreaterEq, 1}),
       [](W&, A&, Ground& gr) { gr.ownSpeed = CVector(0.3f, 0.4f, 9.0f); }, true},
      {"vertical speed", "PedVelocity", Words({F(0.0f), kLess, 0}),
       [](W&, A&, Ground& gr) { gr.ownSpeed = CVector(5, 5, -1); }, true},
      {"a bike rolling backwards", "PedVelocity", Words({F(0.5f), kGreaterEq, 1}),
       [](W& w, A& a, Ground& gr) {
         a.currentVehicle = &w.AddCar(0, 0, 1, 0).entity;
         // The bike moves at 2 against its facing. A plain magnitude would pass the limit of 0.5,
         // so the expected false depends on the sign being kept.
         gr.carSpeed = CVector(0, -2, 0);
       },
       false},
      {"backwards is negative", "PedVelocity", Words({F(-2.0f), kEq, 1}),
       [](W& w, A& a, Ground& gr) {
         a.currentVehicle = &w.AddCar(0, 0, 1, 0).entity;
         // The same motion as in the row before, now pinned to the exact value -2.
         gr.carSpeed = CVector(0, -2, 0);
       },
       true},
      {"along facing keeps the sign of the ped's forward", "PedVelocity",
       Words({F(-2.0f), kEq, 0x00010101}),
       [](W& w, A& a, Ground& gr) {
         // The last parameter word, 0x00010101, sets its three low bytes to 1 where the rows above
         // set just the lowest. The result must still be -2.
         a.currentVehicle = &w.AddCar(0, 0, 1, 0).entity;
         gr.carSpeed = CVector(0, -2, 0);
       },
       true},
      {"no vehicle, no drive force", "DriveForce", Words({F(0.0f), 4}), nullptr, false},
      {"drive force", "DriveForce", Words({F(1.0f), kGreater}),
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         bike.facts.driveForce = 2.0f;
         a.currentVehicle = &bike.entity;
       },
       true},
      {"steering left reads negative", "Steering", Words({F(0.0f), kLess}),
       [](W& w, A& a, Ground&) {
         ai_world::Car& car = w.AddCar(0, 0, 0, 0);
         // A positive angle in the vehicle's facts is a turn to the left, and the row expects a
         // value below 0, so the condition has to flip the sign.
         car.facts.steerAngle = 0.5f;
         a.currentVehicle = &car.entity;
       },
       true},
      {"a car has no lock fraction", "SteeringFraction", Words({F(-10.0f), kGreater}),
       [](W& w, A& a, Ground&) {
         ai_world::Car& car = w.AddCar(0, 0, 0, 0);
         // A valid lock is given so that a missing one can't explain the refusal; what remains is
         // that the vehicle is no bike.
         car.facts.maxSteerDegrees = 30.0f;
         a.currentVehicle = &car.entity;
       },
       false},
      {"half lock to the right", "SteeringFraction", Words({F(0.49f), kGreaterEq}),
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         bike.facts.maxSteerDegrees = 30.0f;
         // The lock of 30 degrees is pi / 6, so -pi / 12 is half of it. With the sign flipped the
         // fraction is 0.5, and the limit of 0.49 leaves room for rounding.
         bike.facts.steerAngle = -kPi / 12.0f;
         a.currentVehicle = &bike.entity;
       },
       true},
      {"a bike without lock", "SteeringFraction", Words({F(-10.0f), kGreater}),
       [](W& w, A& a, Ground&) { a.currentVehicle = &w.AddCar(0, 0, 1, 0).entity; }, false},
      {"bike slide just ended",
       "IsPowerSliding",
       {},
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         // One millisecond inside the window. Together with the next row, where 250 fails, this
         // fixes the window at less than 250 ms.
         bike.facts.lastPowerSlideMs = w.nowMs - 249;
         a.currentVehicle = &bike.entity;
       },
       true},
      {"bike slide long over",
       "IsPowerSliding",
       {},
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         bike.facts.lastPowerSlideMs = w.nowMs - 250;
         a.currentVehicle = &bike.entity;
       },
       false},
      {"on foot with physics",
       "IsPowerSliding",
       {},
       [](W&, A& a, Ground& gr) {
         // On foot the slide amount counts only while this flag is set; the last on-foot row has
         // the same 0.2 without the flag and expects false.
         a.ped.facts.PedFlags[88] = 1;
         gr.slide = 0.2f;
       },
       true},
      {"on foot, slide decayed",
       "IsPowerSliding",
       {},
       [](W&, A& a, Ground&) { a.ped.facts.PedFlags[88] = 1; },
       false},
      {"on foot without physics",
       "IsPowerSliding",
       {},
       [](W&, A&, Ground& gr) { gr.slide = 0.2f; },
       false},
      {"an unlocked bike",
       "BikeIsLocked",
       {},
       [](W& w, A& a, Ground&) { a.targetVehicle = &w.AddCar(0, 0, 1, 0).entity; },
       false},
      {"a padlocked bike",
       "BikeIsLocked",
       {},
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         // The value 8 is a single bit, and with it alone the bike has to read as locked.
         bike.facts.bikeFlags = 8;
         a.targetVehicle = &bike.entity;
       },
       true},
      {"a car is no locked bike",
       "BikeIsLocked",
       {},
       [](W& w, A& a, Ground&) { a.targetVehicle = &w.AddCar(0, 0, 0, 0).entity; },
       false},
      {"an upright bike",
       "BikeIsUpright",
       {},
       [](W& w, A& a, Ground&) { a.targetVehicle = &w.AddCar(0, 0, 1, 0).entity; },
       true},
      {"a bike on its side",
       "BikeIsUpright",
       {},
       [](W& w, A& a, Ground&) {
         ai_world::Car& bike = w.AddCar(0, 0, 1, 0);
         // The matrix list has to exist before a matrix can be allocated from it, and the tilt
         // below is set only once the bike has its matrix.
         CMatrixLinkList::Init();
         // A failed ASSERT returns from this lambda, not from the test, so the loop would still
         // evaluate the row, with no target vehicle set.
         ASSERT_TRUE(bike.entity.AllocateMatrix());
         // A tilt of 1.2 radians is about 69 degrees, far from upright.
         bike.entity.SetOrientation(1.2f, 0.0f, 0.0f);
         a.targetVehicle = &bike.entity;
       },
       false},
      {"off the end of the meter", "BalanceMeterPosition", Words({F(1.0f), kGreater}),
       [](W& w, A& a, Ground& gr) {
         // The ped has to be the player for the meter to be read; without this line the row would
         // match the one for a ped that is not the player.
         w.player = &a;
         gr.meterOffset = 1.2f;
       },
       true},
      {"inside the meter", "BalanceMeterPosition", Words({F(1.0f), kGreater}),
       [](W& w, A& a, Ground& gr) {
         w.player = &a;
         gr.meterOffset = -0.9f;
       },
       false},
      {"not the player", "BalanceMeterPosition", Words({F(-5.0f), kGreater}), nullptr, false},
      {"a meter without width", "BalanceMeterPosition", Words({F(-5.0f), kGreater}),
       [](W& w, A& a, Ground& gr) {
         w.player = &a;
         // A width of 0 can't scale an offset, so the condition is expected to give no answer.
         gr.meterWidth = 0.0f;
       },
       false},
  };
  for (const Case& k : cases) {
    // A new world and ground for each row keep vehicles, flags and the player of one row from
    // reaching the next. The ped is added after the reset, because references into the old world
    // no longer hold.
    world = ai_world::World{};
    ground = Ground{};
    ai_world::Actor& me = world.Add(0, 0);
    // Calling an empty std::function throws, so rows without an arrange step are skipped here.
    if (k.arrange) k.arrange(world, me, ground);
    EXPECT_EQ(Eval(me, k.kind, k.params), k.expected) << k.kind << ": " << k.what;
  }
}

TEST_F(GroundConditionTest, SweptSphereSetsItsListsAndOptions) {
  ai_world::Actor& me = world.Add(10, 20);
  me.ped.SetPositionXYZ(10, 20, 1);
  cond_test::EnsureRegistered();
  // Made in code: the defaults sweep 0.35 one unit ahead.
  std::unique_ptr<TrackOrCondition> made(
      gConditionRegistry.CreateTrack(ComputeNameHash("HasSweptSphereCollision")));
  ActionContext context;
  context.Ped = &me.ped;
  // The registry returns the common base type, hence the cast. The sweep is set to miss, so the
  // answer is false, but the query has been recorded for the checks below.
  EXPECT_FALSE(static_cast<Condition*>(made.get())->Evaluate(&context));
  CVector forward;
  me.ped.GetForward(forward);
  // The lists are bits: 11 is 8 + 2 + 1. The table below shows that 4 adds the peds, 1 stands for
  // buildings and 8 for objects.
  EXPECT_EQ(ground.lastSweep.lists, 11u);
  EXPECT_FLOAT_EQ(ground.lastSweep.radius, 0.35f);
  EXPECT_EQ(ground.lastSweep.ignored, nullptr);
  EXPECT_TRUE(ground.lastSweep.skipMarkedObjects);
  EXPECT_FALSE(ground.lastSweep.includeDeadPeds);
  EXPECT_NEAR((ground.lastSweep.start - CVector(10, 20, 1)).Magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR((ground.lastSweep.end - (CVector(10, 20, 1) + forward)).Magnitude(), 0.0f, 1e-5f);

  struct Options {
    const char* what;
    // Four byte flags, lowest byte first. 0x01010000 sets the third and fourth, which leaves 8;
    // without the third, 0x01000000 keeps the buildings as well and gives 8 + 1 = 9.
    uint32_t bytes;  // include peds, skip dead, ignore buildings, objects only
    uint32_t lists;
    // Once peds are swept, the ped itself has to be ignored, since the sweep starts at its own
    // position.
    bool ignoresSelf;
    bool deadPeds;
  } options[] = {
      {"peds, dead included", 0x00000001, 15, true, true},
      {"peds, dead skipped", 0x00000101, 15, true, false},
      {"no buildings", 0x00010000, 10, false, false},
      {"objects only", 0x01010000, 8, false, false},
      {"objects and buildings", 0x01000000, 9, false, false},
  };
  for (const Options& o : options) {
    ground.sweepHit = true;
    EXPECT_TRUE(Eval(me, "HasSweptSphereCollision",
                     Words({F(0.5f), 0, 0, 0, 0, F(2.0f), 0, o.bytes, 0, F(0.5f)})))
        << o.what;
    EXPECT_EQ(ground.lastSweep.lists, o.lists) << o.what;
    EXPECT_EQ(ground.lastSweep.ignored == me.ped.AsEntity(), o.ignoresSelf) << o.what;
    EXPECT_EQ(ground.lastSweep.includeDeadPeds, o.deadPeds) << o.what;
    EXPECT_FALSE(ground.lastSweep.skipMarkedObjects) << o.what;
    // The reach of 2.0 times the end fraction of 0.5 is 1 unit, so the end point is the same as
    // for the defaults.
    EXPECT_NEAR((ground.lastSweep.end - (CVector(10, 20, 1) + forward)).Magnitude(), 0.0f, 1e-5f)
        << o.what << ": the end fraction halves the reach";
  }
}

TEST_F(GroundConditionTest, SurfaceSearchIsKeptNearItsFind) {
  ai_world::Actor& me = world.Add(0, 0);
  const auto params = Words({F(10.0f), 1, 7});
  // The find lies at (3, 0, 0), 3 units from the ped. The search is then set to fail, so a second
  // true can come only from the stored result, and the count staying at 1 confirms it.
  ground.findOk = true;
  EXPECT_TRUE(Eval(me, "FindSurface", params));
  EXPECT_EQ(ground.searches, 1);
  EXPECT_TRUE(ground.search.found);
  ground.findOk = false;
  EXPECT_TRUE(Eval(me, "FindSurface", params)) << "the cached answer";
  EXPECT_EQ(ground.searches, 1);
  // The ped is now 17 units from the find, beyond the 10 in the parameters, so the stored result
  // may no longer be used. The failed search also has to clear found.
  me.ped.SetPositionXYZ(20, 0, 0);
  EXPECT_FALSE(Eval(me, "FindSurface", params)) << "walked away: a new search that fails";
  EXPECT_EQ(ground.searches, 2);
  EXPECT_FALSE(ground.search.found);

  ground.findOk = true;
  ground.findAt = CVector(1, 2, 0);
  // Both conditions write to the same search state, so the snow's point replaces what the surface
  // search left there.
  EXPECT_TRUE(Eval(me, "FindSnow", Words({F(10.0f)})));
  EXPECT_TRUE(ground.search.found);
  EXPECT_FLOAT_EQ(ground.search.point.y, 2.0f);
  ground.findOk = false;
  EXPECT_FALSE(Eval(me, "FindSnow", Words({F(10.0f)}))) << "snow always searches anew";
  EXPECT_FALSE(ground.search.found);
}

TEST_F(GroundConditionTest, NoPedNoAnswer) {
  cond_test::EnsureRegistered();
  for (const char* kind :
       {"LastSurfaceOn", "SurfaceGrade", "DistToGround", "PedGroundDist", "HasSweptSphereCollision",
        "IsOnSnow", "FindSnow", "FindSurface", "PedVelocity", "DriveForce", "Steering",
        "SteeringFraction", "IsPowerSliding", "BikeIsLocked", "BikeIsUpright",
        "BalanceMeterPosition"}) {
    // The world is set to say yes where it can, so a false has to come from the missing ped.
    ground.sweepHit = ground.snow = ground.findOk = true;
    cond_test::Stored s(kind, {});
    ASSERT_TRUE(s.condition) << kind;
    ActionContext context;
    EXPECT_FALSE(s.Evaluate(&context)) << kind;
    // A null context must be refused too, before anything is read from it.
    EXPECT_FALSE(s.Evaluate(nullptr)) << kind;
  }
}
}  // namespace
