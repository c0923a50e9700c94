// Getting on and off vehicles, hit directions, the balance beam, ledges and
// the mirror against stand-in answers of the world's queries and the peds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acttree/conditions/ground_condition_hooks.h"
#include "app/core/general_maths.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/sphere_sweep.h"

using cond_test::F;
using cond_test::Words;

namespace {
struct Room {
  std::vector<SphereSweep> sweeps;
  uint32_t hitLists = 0;  // sweeps against any of these lists hit
  bool lineHit = false;
  CVector lineFrom, lineTo;
  CVector entry, seat;
  bool socket = true;
  CMatrix socketFrame;
  HashID socketAsked = 0;
  ConditionBeamState beam;
  bool probe = false;
  CMatrix probeFrame;
  uint8_t probeOptions[4] = {};
  bool anchored = false;
  CMatrix anchor;
  bool mirror = false;
  float facing = 0.0f;
  CVector eye;
};
Room* r = nullptr;

// The test's room, as the world, the peds, the vehicles and the render layer give it.
struct RoomWorld : WorldService {
  bool SweptSphere(const SphereSweep& s, bool* hit) override {
    // Recorded before the answer is worked out, so sweeps that hit and sweeps that miss are both
    // kept, in the order they were asked.
    r->sweeps.push_back(s);
    *hit = (s.lists & r->hitLists) != 0;
    return true;
  }
  bool LineHit(const CVector& a, const CVector& b, uint32_t, bool* hit) override {
    r->lineFrom = a;
    r->lineTo = b;
    *hit = r->lineHit;
    return true;
  }
  bool Socket(CEntity*, HashID key, CMatrix* m) override {
    r->socketAsked = key;
    // The comma expression copies the frame and yields true; without a socket the left side stops
    // it and the caller's matrix stays untouched.
    return r->socket && (*m = r->socketFrame, true);
  }
};
struct RoomPeds : ai_world::WorldPeds {
  bool BeamState(CPed*, ConditionBeamState* s) override { return *s = r->beam, true; }
  bool LedgeProbe(CPed*, const uint8_t* options, CMatrix* frame) override {
    // The options are copied before the probe's result is decided, so a test can read them even
    // when the probe finds nothing.
    for (int i = 0; i < 4; ++i) r->probeOptions[i] = options[i];
    return r->probe && (*frame = r->probeFrame, true);
  }
  void SetWorldAnchor(CPed*, const CMatrix& m) override {
    r->anchored = true;
    r->anchor = m;
  }
  bool EyePosition(CPed*, CVector* at) override { return *at = r->eye, true; }
};
struct RoomVehicles : ai_world::WorldVehicles {
  bool SeatOffsets(CEntity*, int32_t, CVector* entry, CVector* seat) override {
    *entry = r->entry;
    *seat = r->seat;
    return true;
  }
};
struct RoomMirror : RenderService {
  // The box is filled in whether or not a mirror is active; only the returned value says whether
  // it counts.
  bool ActiveMirror(float* facing, CVector* lo, CVector* hi) override {
    *facing = r->facing;
    *lo = CVector(-1, -1, 0);
    *hi = CVector(1, 1, 2);
    return r->mirror;
  }
};

class MountingConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    r = &room;
  }
  void TearDown() override {
    r = nullptr;
    AIWorldTest::TearDown();
  }
  RoomWorld world_;
  RoomPeds peds_;
  RoomVehicles vehicles_;
  RoomMirror mirror_;
  // The guards come after the services they point to, so they are built later and destroyed
  // earlier than those objects.
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<VehicleService> vehicleGuard_{&vehicles_};
  ScopedService<RenderService> renderGuard_{&mirror_};
  Room room;
};

bool Near(const CVector& a, const CVector& b) { return (a - b).Magnitude() < 1e-4f; }

TEST_F(MountingConditionTest, GetOffSweepsTheExitSide) {
  struct Case {
    const char* what;
    const char* kind;
    int32_t cls, type;
    uint32_t hitLists;
    // The exit distance depends on the class, 1.45 for a car and 1.15 for a bike, and its sign on
    // the side. The height depends on the type: 0.175 is half the 0.35 radius, 0.525 one and a
    // half times it.
    float endX, height;
    bool expected;
  } cases[] = {
      {"a car's right exit", "CanGetOffVehicleHere", 0, 0, 0, 1.45f, 0.175f, true},
      {"a bike reaches less", "CanGetOffVehicleHere", 1, 0, 0, 1.15f, 0.175f, true},
      {"a tall vehicle sweeps higher", "CanGetOffVehicleHere", 0, 7, 0, 1.45f, 0.525f, true},
      {"the left exit", "CanGetOffVehicleHereLeft", 0, 3, 0, -1.45f, 0.525f, true},
      {"a wall", "CanGetOffVehicleHere", 0, 0, 1, 1.45f, 0.175f, false},
      {"a ped", "CanGetOffVehicleHereLeft", 1, 8, 4, -1.15f, 0.525f, false},
  };
  for (const Case& k : cases) {
    // Fresh values each time, since sweeps[0] must belong to this case. The global pointer stays
    // valid because the room is assigned in place.
    world = ai_world::World{};
    room = Room{};
    room.hitLists = k.hitLists;
    ai_world::Actor& me = world.Add(0, 0);
    ai_world::Car& car = world.AddCar(0, 0, k.cls, k.type);
    me.currentVehicle = &car.entity;
    EXPECT_EQ(Eval(me, k.kind, {}), k.expected) << k.what;
    ASSERT_FALSE(room.sweeps.empty()) << k.what;
    const SphereSweep& first = room.sweeps[0];
    EXPECT_EQ(first.lists, 11u) << k.what;
    EXPECT_EQ(first.ignored, &car.entity) << k.what << ": never its own vehicle";
    EXPECT_FLOAT_EQ(first.radius, 0.35f) << k.what;
    // The sweep starts one radius past the centre on the far side: a right exit runs from -0.35 to
    // 1.45, a left one from 0.35 to -1.45.
    EXPECT_TRUE(Near(first.start, CVector(k.endX > 0 ? -0.35f : 0.35f, 0, k.height))) << k.what;
    EXPECT_TRUE(Near(first.end, CVector(k.endX, 0, k.height))) << k.what;
    // The first mask, 11, is 1 + 2 + 8. The wall's list 1 is in it, so one sweep settles the
    // answer; the ped's list 4 is not, so that case passes the first sweep and is stopped by the
    // second.
    if (k.hitLists == 1) {
      EXPECT_EQ(room.sweeps.size(), 1u) << k.what << ": the peds only after a clear world";
    } else {
      ASSERT_EQ(room.sweeps.size(), 2u) << k.what;
      EXPECT_EQ(room.sweeps[1].lists, 4u) << k.what;
      EXPECT_EQ(room.sweeps[1].ignored, me.ped.AsEntity()) << k.what << ": never the ped itself";
    }
  }
  world = ai_world::World{};
  room = Room{};
  // Every list the sweeps above use would now hit, so a true answer cannot come from a sweep that
  // happened to be clear.
  room.hitLists = 15;
  ai_world::Actor& walker = world.Add(0, 0);
  for (const char* kind :
       {"CanGetOffVehicleHere", "CanGetOffVehicleHereLeft", "CanGetOnVehicleHere",
        "CanGetOnVehicleLeftSide", "CanGetOnVehicleRightSide"})
    EXPECT_TRUE(Eval(walker, kind, {})) << kind << ": no vehicle blocks nothing";
  EXPECT_TRUE(room.sweeps.empty());
}

TEST_F(MountingConditionTest, GetOnLooksAtTheEntryPoint) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Car& car = world.AddCar(10, 0, 0, 0);
  me.targetVehicle = &car.entity;

  EXPECT_TRUE(Eval(me, "CanGetOnVehicleHere", {}));
  EXPECT_TRUE(Near(room.lineFrom, CVector(0, 0, 0.5f)));
  EXPECT_TRUE(Near(room.lineTo, CVector(10, 0, 0.5f)));
  // This stays set for the rest of the test, yet side conditions below still pass, so a blocked
  // line does not decide them.
  room.lineHit = true;
  EXPECT_FALSE(Eval(me, "CanGetOnVehicleHere", {}));

  // The entry offset is still zero, so the seat's is used: the car at x 10 plus -1 gives 9, with
  // the sweep raised to height 1.
  room.seat = CVector(-1, 0, 0);
  EXPECT_TRUE(Eval(me, "CanGetOnVehicleLeftSide", {}));
  ASSERT_EQ(room.sweeps.size(), 1u);
  EXPECT_TRUE(Near(room.sweeps[0].end, CVector(9, 0, 1))) << "a zero entry offset: the seat's";
  EXPECT_TRUE(Near(room.sweeps[0].start, CVector(0, 0, 1)));
  EXPECT_EQ(room.sweeps[0].lists, 9u);
  EXPECT_FLOAT_EQ(room.sweeps[0].radius, 0.25f);
  EXPECT_EQ(room.sweeps[0].ignored, nullptr);
  // A nonzero entry offset wins over the seat's: 10 + 2 = 12. List 8 is part of the mask 9, so
  // this sweep is blocked.
  room.entry = CVector(2, 0, 0);
  room.hitLists = 8;
  EXPECT_FALSE(Eval(me, "CanGetOnVehicleRightSide", {}));
  EXPECT_TRUE(Near(room.sweeps.back().end, CVector(12, 0, 1)));

  ai_world::Car& bike = world.AddCar(-10, 0, 1, 0);
  me.targetVehicle = &bike.entity;
  room.hitLists = 0;
  // A bike is entered at its socket instead of by offsets: the entry offset left from above would
  // give -10 + 2 = -8, but the sweep must end at the socket's -9, 1, raised by 1.
  room.socketFrame.position = CVector(-9, 1, 0);
  EXPECT_TRUE(Eval(me, "CanGetOnVehicleLeftSide", {}));
  EXPECT_EQ(room.socketAsked, ComputeNameHash("GetONLHS"));
  EXPECT_TRUE(Near(room.sweeps.back().end, CVector(-9, 1, 1)));
  EXPECT_TRUE(Eval(me, "CanGetOnVehicleRightSide", {}));
  EXPECT_EQ(room.socketAsked, ComputeNameHash("GetOnRHS"));
  room.socket = false;
  EXPECT_FALSE(Eval(me, "CanGetOnVehicleRightSide", {})) << "no socket, no entry";
}

TEST_F(MountingConditionTest, HitOrientationRanges) {
  // The low byte picks the vertical plane over the flat one, and the next byte lets a bike's own
  // frame replace the vehicle's.
  const uint32_t kVertical = 0x0101, kFlat = 0x0100, kBikeFrameOff = 0x0001;
  struct Case {
    const char* what;
    int32_t cls;
    CVector hit;
    // Angles are in radians with 0 straight ahead. When lo is above hi the range wraps through
    // behind: 1 to -1 leaves out 0 but keeps pi.
    float lo, hi;
    uint32_t flags;
    bool expected;
  } cases[] = {
      {"ahead, level", 0, CVector(0, 5, 0), -kHalfPi, kHalfPi, kVertical, true},
      {"behind", 0, CVector(0, -5, 0), -kHalfPi, kHalfPi, kVertical, false},
      {"above and ahead", 0, CVector(0, 1, 5), 1.0f, 2.0f, kVertical, true},
      {"wrapping range excludes the middle", 0, CVector(0, 5, 0), 1.0f, -1.0f, kVertical, false},
      {"wrapping range keeps behind", 0, CVector(0, -5, 0), 1.0f, -1.0f, kVertical, true},
      {"flat: to the right", 0, CVector(5, 0, 0), 0.0f, 2.0f, kFlat, true},
      {"flat: to the left", 0, CVector(-5, 0, 0), 0.0f, 2.0f, kFlat, false},
      {"the bike's frame", 1, CVector(0, 0, 5), -0.1f, 0.1f, kVertical, true},
      {"the bike's frame unused", 1, CVector(0, 0, 5), -0.1f, 0.1f, kBikeFrameOff, false},
      {"flat on a bike reads its frame", 1, CVector(0, 0, 5), -0.1f, 0.1f, kFlat, true},
  };
  for (const Case& k : cases) {
    world = ai_world::World{};
    room = Room{};
    // The bike's frame turned so that its forward axis points up.
    room.socketFrame.forward = CVector(0, 0, 1);
    // With these axes a hit at height 5 lies straight along the bike's forward, angle 0, inside
    // -0.1 to 0.1. Without the frame the same hit is directly above, about 1.57, and falls
    // outside.
    room.socketFrame.up = CVector(0, -1, 0);
    room.socketFrame.right = CVector(1, 0, 0);
    ai_world::Actor& me = world.Add(0, 0);
    me.currentVehicle = &world.AddCar(0, 0, k.cls, 0).entity;
    PedActionState state;
    // The condition takes the hit point from the first three action state values; with the vehicle
    // at the origin they are also the offset from it.
    state.values[0] = k.hit.x;
    state.values[1] = k.hit.y;
    state.values[2] = k.hit.z;
    EXPECT_EQ(Eval(me, "VehicleHitOrientation", Words({F(k.lo), F(k.hi), k.flags}), &state),
              k.expected)
        << k.what;
  }
  ai_world::Actor& walker = world.Add(0, 0);
  PedActionState state;
  // The range -4 to 4 covers the full circle, so only the lack of a vehicle can make this false.
  EXPECT_FALSE(Eval(walker, "VehicleHitOrientation", Words({F(-4), F(4), kVertical}), &state))
      << "no vehicle";
}

TEST_F(MountingConditionTest, BeamLedgeAndMirror) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(5, 0);
  world.player = &me;
  room.beam.onBeam = true;
  // The sideways distance is 0.5, so a limit of -0.6 passes by its size and 0.4 fails. Holding
  // passes even a limit of 0 off the beam, but only for the player.
  room.beam.recorded = CVector(0.5f, 3.0f, 0.0f);  // right of the line heading north
  struct Case {
    const char* what;
    ai_world::Actor* who;
    const char* kind;
    std::vector<uint8_t> params;
    bool hold, on;
    bool expected;
  } cases[] = {
      {"within a negative value", &me, "BeamLateralDeviation", Words({F(-0.6f), 4}), false, true,
       true},
      {"beyond", &me, "BeamLateralDeviation", Words({F(0.4f), 4}), false, true, false},
      {"held", &me, "BeamLateralDeviation", Words({F(0.0f), 0}), true, false, true},
      {"off the beam", &me, "BeamLateralDeviation", Words({F(9.0f), 4}), false, false, false},
      {"not the player", &other, "BeamLateralDeviation", Words({F(9.0f), 4}), true, true, false},
      {"side 0", &me, "BeamLateralPosition", Words({0}), false, true, true},
      {"side 1", &me, "BeamLateralPosition", Words({1}), false, true, false},
      {"side 2", &me, "BeamLateralPosition", Words({2}), false, true, false},
      {"side 1, held", &me, "BeamLateralPosition", Words({7}), true, true, true},
  };
  for (const Case& k : cases) {
    room.beam.hold = k.hold;
    room.beam.onBeam = k.on;
    EXPECT_EQ(Eval(*k.who, k.kind, k.params), k.expected) << k.kind << ": " << k.what;
  }

  // The third word reaches the probe as four bytes, lowest first, so 0x04030201 arrives as 1, 2,
  // 3, 4.
  EXPECT_FALSE(Eval(me, "GrapplingHookAnchord", Words({F(1.5f), 0, 0x04030201})));
  EXPECT_EQ(room.probeOptions[0], 1);
  EXPECT_EQ(room.probeOptions[3], 4);
  room.probe = true;
  room.probeFrame.position = CVector(0, 1, 1.5f);
  room.probeFrame.forward = CVector(0, 0.6f, 0.8f);
  // The upward part of this normal is 0.6, which is refused; the 0.8 set further down is accepted,
  // so the slope limit lies between them.
  room.probeFrame.up = CVector(0, -0.8f, 0.6f);
  EXPECT_FALSE(Eval(me, "GrapplingHookAnchord", Words({F(1.5f), 0, 0}))) << "too steep";
  EXPECT_FALSE(room.anchored);
  room.probeFrame.up = CVector(0, -0.6f, 0.8f);
  EXPECT_FALSE(Eval(me, "GrapplingHookAnchord", Words({F(1.0f), 0, 0}))) << "wrong height";
  EXPECT_TRUE(Eval(me, "GrapplingHookAnchord", Words({F(1.5f), 0, 0})));
  ASSERT_TRUE(room.anchored);
  // The anchor is levelled rather than copied from the probe: up becomes vertical, and the forward
  // 0, 0.6, 0.8 loses its height and is scaled back to 0, 1, 0. Only the position is kept as
  // found.
  EXPECT_TRUE(Near(room.anchor.up, CVector(0, 0, 1)));
  EXPECT_TRUE(Near(room.anchor.right, CVector(1, 0, 0)));
  EXPECT_TRUE(Near(room.anchor.forward, CVector(0, 1, 0)));
  EXPECT_TRUE(Near(room.anchor.position, CVector(0, 1, 1.5f)));

  const auto tenDegrees = Words({F(10.0f)});
  room.eye = CVector(0, 0, 1);
  // Facing the mirror means close to -1. The cosine of ten degrees is about 0.985, so -0.99, some
  // 8 degrees off, passes and -0.98, over 11 degrees off, does not.
  room.facing = -0.99f;
  EXPECT_FALSE(Eval(other, "IsPlayerFacingMirror", tenDegrees)) << "no active mirror";
  room.mirror = true;
  EXPECT_TRUE(Eval(other, "IsPlayerFacingMirror", tenDegrees)) << "reads the player";
  room.facing = -0.98f;
  EXPECT_FALSE(Eval(me, "IsPlayerFacingMirror", tenDegrees));
  room.facing = -0.99f;
  // The facing is good again, so only the eye's x of 1, equal to the box's upper bound, can fail
  // this: the bounds themselves are outside.
  room.eye = CVector(1, 0, 1);
  EXPECT_FALSE(Eval(me, "IsPlayerFacingMirror", tenDegrees)) << "on the box's face";
}
}  // namespace
