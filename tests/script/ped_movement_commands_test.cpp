// The movement, facing, position and tether commands on real peds.
#include <cmath>

#include "ai/objectives/jump_objectives.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/script/ped_command_support.h"
#include "tests/support/case_names.h"

namespace {

// Adds nothing to PedCommandTest. It gives the tests here a suite name of their own and serves as
// the common base of the parameterised fixtures below.
class PedMovementTest : public PedCommandTest {};

struct SpeedCase {
  const char* name;
  // -2 never reaches the command: the test pushes nil in its place. -1 does go through as a
  // number, and is expected to give the same 0.7 as the unknown code 9.
  int32_t code;  // -2: left out
  float speed;
};

class MoveToPointSpeed : public PedMovementTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(MoveToPointSpeed, CodesPickTheSpeed) {
  const SpeedCase& c = GetParam();
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{5, 6, 0}});
  // The stack is built by hand because one case needs a nil, which a list of doubles cannot hold.
  // Emptying it first makes the ped argument 1, the code argument 2 and the list argument 3.
  lua_settop(L, 0);
  lua_pushnumber(L, ped);
  if (c.code == -2)
    lua_pushnil(L);
  else
    lua_pushnumber(L, c.code);
  lua_pushnumber(L, list);
  EXPECT_EQ(ScriptCmd_PedMoveToPoint(L), 0);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  // The static_cast above tests nothing at run time, so this comparison is what shows that the
  // last order really is a move.
  EXPECT_EQ(order->kind, kObjectiveMoveToPos);
  EXPECT_EQ(order->speed, c.speed);
}

// A nil code reads as 0 (a wrongly typed argument), like code 0.
INSTANTIATE_TEST_SUITE_P(PedMovement, MoveToPointSpeed,
                         ::testing::Values(SpeedCase{"Zero", 0, 0.3f}, SpeedCase{"One", 1, 0.7f},
                                           SpeedCase{"Two", 2, 1.1f}, SpeedCase{"Three", 3, 1.5f},
                                           SpeedCase{"Four", 4, -1.0f},
                                           SpeedCase{"Unknown", 9, 0.7f},
                                           SpeedCase{"MinusOne", -1, 0.7f},
                                           SpeedCase{"Nil", -2, 0.3f}),
                         CaseName());

TEST_F(PedMovementTest, MoveToPointTakesTheNthPointOnTheGround) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 3}, {2, 2, 3}, {3, 3, 3}, {60, 60, 7}});
  // n counts from one and is held to the list's range: 0 gives the first point just as 1 does, and
  // 9 on this list of four gives the fourth. The first three points are listed at height 3 but
  // expected at 0, because the floor lies under them.
  struct Case {
    int32_t n;
    CVector at;
  } cases[] = {{0, {1, 1, 0}}, {1, {1, 1, 0}}, {3, {3, 3, 0}}, {9, {60, 60, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, double(list), double(c.n)});
    auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
    ASSERT_NE(order, nullptr);
    // Off the floor no ground is found: the point keeps its height.
    EXPECT_NEAR(order->target.x, c.at.x, 1e-5f);
    EXPECT_NEAR(order->target.y, c.at.y, 1e-5f);
    EXPECT_NEAR(order->target.z, c.at.z, 1e-4f);
    // The call stops after n, so these three are the values an order gets when radius and flags
    // are left out.
    EXPECT_EQ(order->moveRadius, 0.3f);
    EXPECT_EQ(order->finishWhenAmbient, 0);
    EXPECT_EQ(order->extraMoveFlag, 0);
  }
  // Each call appends its order and leaves the earlier ones queued, so four cases make four
  // orders, and Last finds the newest in each round.
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 4u);
}

// The jump and climb commands queue their orders at the list's point with
// its heading (its degrees turned to a heading: 90 gives 0, 180 a quarter turn); the
// wall climb and the ladder take no speed.
TEST_F(PedMovementTest, JumpAndClimbCommandsQueueTheirOrders) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 2, 3}, {4, 5, 6}}, {90.0f, 180.0f});
  // The third argument picks the point for the jump and the wall climb, so 2.0 gives (4, 5, 6).
  // The ladder case passes 2.0 as well and still expects the first point. The wall climb has no
  // kind of its own: it queues a jump order at the default speed of 1.5.
  struct Case {
    const char* name;
    int (*command)(lua_State*);
    std::vector<double> args;
    int32_t kind;
    CVector at;
    float heading;
    float speed;  // jumps only
  } cases[] = {
      {"JumpDefaults",
       ScriptCmd_PedJump,
       {double(ped), double(list)},
       kObjectiveJump,
       {1, 2, 3},
       0.0f,
       1.5f},
      {"JumpSecondPoint",
       ScriptCmd_PedJump,
       {double(ped), double(list), 2.0, 2.0},
       kObjectiveJump,
       {4, 5, 6},
       1.5707964f,
       2.0f},
      {"ClimbWall",
       ScriptCmd_PedClimbWall,
       {double(ped), double(list), 2.0},
       kObjectiveJump,
       {4, 5, 6},
       1.5707964f,
       1.5f},
      {"Ladder",
       ScriptCmd_PedClimbLadder,
       {double(ped), double(list), 2.0},
       kObjectiveClimbLadder,
       {1, 2, 3},
       0.0f,
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Call(c.command, c.args), 0);
    Objective* order = Last(PedOf(ped));
    ASSERT_NE(order, nullptr);
    // Asserted rather than expected, because the branch below casts by kind. Going on with the
    // wrong kind would read the fields of another type.
    ASSERT_EQ(order->kind, c.kind);
    CVector at;
    float heading = 0.0f;
    if (c.kind == kObjectiveJump) {
      auto* jump = static_cast<JumpObjective*>(order);
      at = jump->position;
      heading = jump->heading;
      EXPECT_EQ(jump->speed, c.speed);
      EXPECT_EQ(jump->followerJump, 0);
    } else {
      auto* climb = static_cast<ClimbLadderObjective*>(order);
      at = climb->position;
      heading = climb->heading;
    }
    EXPECT_NEAR(at.x, c.at.x, 1e-5f);
    EXPECT_NEAR(at.y, c.at.y, 1e-5f);
    EXPECT_NEAR(at.z, c.at.z, 1e-5f);
    // Only the size of the heading is compared, so a quarter turn passes with either sign. For the
    // second point that is 180 - 90 = 90 degrees, or 1.5707964 radians.
    EXPECT_NEAR(std::fabs(heading), c.heading, 1e-5f);
  }
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 4u);
  // A stale ped or a missing list queues nothing.
  Call(ScriptCmd_PedJump, {double(ped + 1), double(list)});
  Call(ScriptCmd_PedClimbLadder, {double(ped), 799});
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 4u);
}

TEST_F(PedMovementTest, MoveToPointReadsRadiusAndFlags) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 0}});
  lua_settop(L, 0);
  // The finished stack is ped, speed code 0, list, n 1, nil, radius 2.5, true, 1. The nil keeps
  // the fifth place, the callback's, so that the radius lands in the sixth.
  for (double a : {double(ped), 0.0, double(list), 1.0}) lua_pushnumber(L, a);
  lua_pushnil(L);  // no callback
  lua_pushnumber(L, 2.5);
  lua_pushboolean(L, 1);
  lua_pushnumber(L, 1);
  ScriptCmd_PedMoveToPoint(L);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->moveRadius, 2.5f);
  EXPECT_EQ(order->finishWhenAmbient, 1);
  EXPECT_EQ(order->MoveFlags(), 28u + 0x20000u);
  EXPECT_EQ(order->arrivalCallback.callback, nullptr);
}

// Five ways to be refused: a handle of -1, a stale handle, a list with no points, an index with no
// list, and a negative index. Each must return before anything is added to the queue.
TEST_F(PedMovementTest, MoveToPointWithoutPedOrListQueuesNothing) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t empty = List({});
  const int32_t list = List({{1, 1, 0}});
  Call(ScriptCmd_PedMoveToPoint, {-1, 1, double(list)});
  Call(ScriptCmd_PedMoveToPoint, {double(ped + 1), 1, double(list)});  // another generation
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, double(empty)});
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, 799});
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, -1});
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 0u);
  // The queue count alone would miss an order that was built, refused and never freed. Counting
  // live objectives covers that too.
  EXPECT_EQ(LiveObjectiveCount(), 1);  // the default
}

TEST_F(PedMovementTest, MoveToPointHoldsItsCallbackUntilTheOrderGoes) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 0}});
  lua_settop(L, 0);
  for (double a : {double(ped), 1.0, double(list), 1.0}) lua_pushnumber(L, a);
  // The chunk's return value stays on top of the stack, so the function becomes the fifth
  // argument, right after n.
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedMoveToPoint(L);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  EXPECT_TRUE(svc::Script().ObjectiveCallbackLive(order->arrivalCallback));
  EXPECT_EQ(CountLiveCallbacks(), 1);
  // The script letting go first leaves the order an empty slot.
  ReleaseAllCallbacks();
  EXPECT_FALSE(svc::Script().ObjectiveCallbackLive(order->arrivalCallback));
  // The order still exists here, but its callback is already gone. Destroying it must cope with
  // the empty slot and leave the live count at 0.
  QueueOf(PedOf(ped)).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
  // An order that goes first releases its callback.
  lua_settop(L, 0);
  for (double a : {double(ped), 1.0, double(list), 1.0}) lua_pushnumber(L, a);
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedMoveToPoint(L);
  EXPECT_EQ(CountLiveCallbacks(), 1);
  QueueOf(PedOf(ped)).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

// --- Facing ---------------------------------------------------------------

constexpr float kDeg = 3.1415927f / 180.0f;

TEST_F(PedMovementTest, FacingModesTurnNowOrQueueAnOrder) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  // Mode 0 turns the ped at once, and the ped's own heading, its facts and the requested face
  // direction must all agree. Heading 0 looks along +y and headings grow anticlockwise, so 90
  // degrees looks along -x and the direction's x is -1. Nothing is queued.
  Call(ScriptCmd_PedFaceHeading, {double(ped), 90, 0});
  EXPECT_NEAR(p->GetHeading(), 90 * kDeg, 1e-5f);
  EXPECT_NEAR(p->facts.Heading, 90 * kDeg, 1e-5f);
  EXPECT_NEAR(p->Requests()->FaceDirection[0], -1.0f, 1e-5f);
  EXPECT_EQ(QueueOf(p).count, 0u);
  // Mode 1 queues an order for the turn instead.
  Call(ScriptCmd_PedFaceHeading, {double(ped), 45, 1});
  ASSERT_EQ(QueueOf(p).count, 1u);
  EXPECT_EQ(Last(p)->kind, kObjectiveFaceHeading);
  EXPECT_NEAR(static_cast<FaceHeadingObjective*>(Last(p))->heading, 45 * kDeg, 1e-6f);
  // A point on +x lies at heading -90 degrees, wrapped to 270.
  Call(ScriptCmd_PedFaceXYZ, {double(ped), 5, 0, 0, 0});
  EXPECT_NEAR(p->facts.Heading, 270 * kDeg, 1e-4f);
  Call(ScriptCmd_PedFaceXYZ, {double(ped), 0, 5, 0, 2});
  EXPECT_EQ(Last(p)->kind, kObjectiveFacePosition);
  // Two orders: the heading from mode 1 and the position from mode 2. The mode 0 call between them
  // turned the ped without adding to the queue or clearing it.
  EXPECT_EQ(QueueOf(p).count, 2u);
}

TEST_F(PedMovementTest, FacingAnObjectNeedsItToResolve) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t other = HandledPed({0, -4, 0});
  CPed* p = PedOf(ped);
  // One more than a valid handle is a handle of another generation, so it finds no object, and the
  // command must not queue an order without a target.
  Call(ScriptCmd_PedFaceObject, {double(ped), double(other + 1), 2, 1});
  EXPECT_EQ(QueueOf(p).count, 0u);
  Call(ScriptCmd_PedFaceObject, {double(ped), double(other), 2, 1});
  ASSERT_EQ(QueueOf(p).count, 1u);
  EXPECT_EQ(static_cast<FaceEntityObjective*>(Last(p))->doneWhenFacing, 1);
  // The fifth argument sets doneWhenFacing. The call before left it out and got 1, so only an
  // explicit 0 turns it off.
  Call(ScriptCmd_PedFaceObject, {double(ped), double(other), 2, 1, 0});
  EXPECT_EQ(static_cast<FaceEntityObjective*>(Last(p))->doneWhenFacing, 0);
  // Mode 0 again turns at once. The other ped stands at (0, -4), straight behind a ped that looks
  // along +y, hence 180 degrees.
  Call(ScriptCmd_PedFaceObject, {double(ped), double(other), 2, 0});
  EXPECT_NEAR(p->facts.Heading, 180 * kDeg, 1e-4f);
  // The order built for its heading alone is never queued.
  Call(ScriptCmd_PedFaceObjectNow, {double(ped), double(other), 7});
  EXPECT_NEAR(p->facts.Heading, 180 * kDeg, 1e-4f);
  // Puts the heading back to 0 first. The ped already faced 180 degrees, so without this the next
  // check would pass even if the command did nothing.
  Call(ScriptCmd_PedFaceHeading, {double(ped), 0, 0});
  Call(ScriptCmd_PedFaceObjectNow, {double(ped), double(other), 2});
  EXPECT_NEAR(p->facts.Heading, 180 * kDeg, 1e-4f);
  // Only the two mode 1 calls with a valid handle queued anything.
  EXPECT_EQ(QueueOf(p).count, 2u);
}

TEST_F(PedMovementTest, ThePlayerTurnsNow) {
  SetInterimPlayerExists(true);
  CPlayerPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  // This command takes no ped handle: the heading is its first argument and the player is looked
  // up.
  Call(ScriptCmd_PlayerFaceHeadingNow, {90});
  EXPECT_NEAR(player->facts.Heading, 90 * kDeg, 1e-5f);
  EXPECT_NEAR(player->GetHeading(), 90 * kDeg, 1e-5f);
  SetInterimPlayerExists(false);
  Call(ScriptCmd_PlayerFaceHeadingNow, {45});  // no player: nothing
}

struct FacingCase {
  const char* name;
  CVector point;
  // The full width of the cone in degrees, half of it to each side of the ped's heading. (5, 1)
  // lies about 79 degrees off +y, so a width of 90, which reaches 45 to each side, leaves it out,
  // while (1, 5) at about 11 degrees is inside.
  float angle;
  bool facing;
};

class FacingTest : public PedMovementTest, public ::testing::WithParamInterface<FacingCase> {};

// The ped at the origin faces +y.
TEST_P(FacingTest, TheConeIsStrict) {
  const FacingCase& c = GetParam();
  const int32_t ped = HandledPed({0, 0, 0});
  EXPECT_EQ(Call(ScriptCmd_PedIsFacingXYZ, {double(ped), c.point.x, c.point.y, c.point.z, c.angle}),
            1);
  EXPECT_EQ(lua_toboolean(L, -1) != 0, c.facing);
}

// The edge of the cone does not count as inside. With width 0 a point dead ahead is 0 degrees off
// and 0 < 0 fails; with 360 a point dead behind is 180 degrees off and 180 < 180 fails.
// AheadNarrow shows that height is ignored: counting z 9, the point would be about 61 degrees off,
// far outside a width of 10.
INSTANTIATE_TEST_SUITE_P(PedMovement, FacingTest,
                         ::testing::Values(FacingCase{"AheadAngleZero", {0, 5, 0}, 0, false},
                                           FacingCase{"AheadNarrow", {0, 5, 9}, 10, true},
                                           FacingCase{"SideInNinety", {1, 5, 0}, 90, true},
                                           FacingCase{"SideOutNinety", {5, 1, 0}, 90, false},
                                           FacingCase{"SideFullCircle", {5, 0, 0}, 360, true},
                                           FacingCase{"BehindFullCircle", {0, -5, 0}, 360, false}),
                         CaseName());

// --- Orders -----------------------------------------------------------------

TEST_F(PedMovementTest, StopAndWanderSetTheDefaultOrder) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  Call(ScriptCmd_PedWander, {double(ped)});
  ASSERT_EQ(QueueOf(p).defaultObjective->kind, kObjectiveWander);
  EXPECT_EQ(static_cast<WanderObjective*>(QueueOf(p).defaultObjective)->speed, 0.3f);
  // Wander changes the default order and not the queue. The default is fetched again for the next
  // check, since a pointer kept from before this call could belong to an order that has been
  // replaced.
  Call(ScriptCmd_PedWander, {double(ped), 3});
  EXPECT_EQ(static_cast<WanderObjective*>(QueueOf(p).defaultObjective)->speed, 1.5f);
  Call(ScriptCmd_PedMoveToXYZ, {double(ped), 1, 3, 4});
  // Stop has two effects, and both are checked: it empties the queue, here of the move just added,
  // and it puts an idle order in place of the wandering default.
  Call(ScriptCmd_PedStop, {double(ped)});
  EXPECT_EQ(QueueOf(p).count, 0u);
  EXPECT_EQ(QueueOf(p).defaultObjective->kind, kObjectiveIdle);
}

TEST_F(PedMovementTest, MoveToXYZTakesTheGroundUnlessGivenANumber) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  Call(ScriptCmd_PedMoveToXYZ, {double(ped), 2, 3, 4});
  auto* order = static_cast<MoveToPosObjective*>(Last(p));
  EXPECT_EQ(order->speed, 1.1f);
  EXPECT_NEAR(order->target.z, 0.0f, 1e-4f);
  // With a fourth coordinate argument the height is taken as given, so z is exactly 6 although the
  // floor is at 0. The radius follows it, and the unknown code 9 gives 0.7.
  Call(ScriptCmd_PedMoveToXYZ, {double(ped), 9, 3, 4, 6, 1.5});
  order = static_cast<MoveToPosObjective*>(Last(p));
  EXPECT_EQ(order->speed, 0.7f);
  EXPECT_EQ(order->target.z, 6.0f);
  EXPECT_EQ(order->moveRadius, 1.5f);
  // Off the floor nothing is hit: the ground reads 20.
  Call(ScriptCmd_PedMoveToXYZ, {double(ped), 0, 80, 80});
  // Unlike a list's point, this call brings no height of its own to fall back on, so the value for
  // missing ground becomes the target's z.
  EXPECT_EQ(static_cast<MoveToPosObjective*>(Last(p))->target.z, 20.0f);
}

TEST_F(PedMovementTest, OrdersForEntitiesQueueEvenWithoutTheEntity) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t other = HandledPed({3, 0, 0});
  CPed* p = PedOf(ped);
  Call(ScriptCmd_PedMoveToObject, {double(ped), double(other), 2, 3});
  auto* move = static_cast<MoveToEntityObjective*>(Last(p));
  EXPECT_EQ(move->target.Get(), PedOf(other));
  EXPECT_EQ(move->speed, 1.5f);
  // 77 names no object here. The order is queued all the same with a null target, where
  // PedFaceObject would have refused.
  Call(ScriptCmd_PedMoveToObject, {double(ped), 77, 9});
  EXPECT_EQ(static_cast<MoveToEntityObjective*>(Last(p))->target.Get(), nullptr);
  Call(ScriptCmd_PedFollowObject, {double(ped), double(other), 2, 2.5});
  auto* follow = static_cast<FollowEntityObjective*>(Last(p));
  EXPECT_EQ(follow->target.Get(), PedOf(other));
  EXPECT_EQ(follow->distance, 2.5f);
  // Following the focus stores the entity in the AI state and changes the default order. It adds
  // nothing to the queue.
  Call(ScriptCmd_PedFollowFocus, {double(ped), double(other)});
  EXPECT_EQ(GetPedAI(p)->state.GetFocus(), PedOf(other));
  EXPECT_EQ(QueueOf(p).defaultObjective->kind, kObjectiveFollowFocus);
  // A seated ped stands for its vehicle.
  CObject* car = Object(kFloorModel, CVector(9, 9, 0));
  PedOf(other)->vehicle = car;
  Call(ScriptCmd_PedMoveToObject, {double(ped), double(other), 2});
  EXPECT_EQ(static_cast<MoveToEntityObjective*>(Last(p))->target.Get(), car);
  PedOf(other)->vehicle = nullptr;
  // Three moves and one follow. The move without a target counts, the focus order does not.
  EXPECT_EQ(QueueOf(p).count, 4u);
}

TEST_F(PedMovementTest, FleeOnBikeNodesAnswerOnlyForTheirOrder) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  Call(ScriptCmd_PedMoveToXYZ, {double(ped), 1, 3, 4});
  // The current order is a plain move, so the command returns no values at all, not even a nil.
  EXPECT_EQ(Call(ScriptCmd_PedFleeOnBikeGetNextNode, {double(ped)}), 0);
  Call(ScriptCmd_PedFleeOnPathOnBike, {double(ped), 4, 2, 7});
  // One order and not two: the flee order replaced the move that was queued before it. The flight
  // by road below does the same to this one.
  ASSERT_EQ(QueueOf(p).count, 1u);
  auto* flee = static_cast<FleeOnPathOnBikeObjective*>(Last(p));
  EXPECT_EQ(flee->pathIndex, 4);
  EXPECT_EQ(flee->nodeIndex, 7);
  EXPECT_EQ(flee->mode, 1);  // no path manager: no path 4
  ASSERT_EQ(Call(ScriptCmd_PedFleeOnBikeGetNextNode, {double(ped)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  Call(ScriptCmd_PedFleeOnRoadOnBike, {double(ped)});
  EXPECT_EQ(Last(p)->kind, kObjectiveFleeOnRoadOnBike);
  EXPECT_EQ(QueueOf(p).count, 1u);
  Call(ScriptCmd_PedExitVehicle, {double(ped)});
  // Read from items[0] and not through Last, because the exit must be the first order to run.
  EXPECT_EQ(QueueOf(p).items[0]->kind, kObjectiveExitVehicle);
}

// --- Position ---------------------------------------------------------------

TEST_F(PedMovementTest, SetPositionGroundsOnlyAtMinusTwenty) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  // The commands take the height of the ped's feet, while its position is that of its origin. The
  // origin lies this far above, so each expected z below is the given height plus depth.
  const float depth = p->GetDepthBelowOrigin();
  Call(ScriptCmd_PedSetPosXYZ, {double(ped), 2, 3, -20});
  EXPECT_NEAR(p->GetPosition().z, 0.0f + depth, 1e-4f);
  EXPECT_EQ(p->GetPosition().x, 2.0f);
  // Only 0.1 away from the marker -20, yet taken as a real height, so the ped is left there and
  // not lifted to the floor.
  Call(ScriptCmd_PedSetPosXYZ, {double(ped), 2, 3, -19.9});
  EXPECT_NEAR(p->GetPosition().z, -19.9f + depth, 1e-4f);
}

TEST_F(PedMovementTest, SetPositionAtAPointTurnsToItsHeadingLessNinety) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  // A point's heading less 90 degrees is the ped's: the second point gives 90 - 90 = 0, the first
  // 180 - 90 = 90. The later call leaves out n and gets the first point.
  const int32_t list = List({{1, 2, 3}, {4, 5, 6}}, {180, 90});
  Call(ScriptCmd_PedSetPosPoint, {double(ped), double(list), 2});
  EXPECT_EQ(p->GetPosition().x, 4.0f);
  EXPECT_NEAR(p->facts.Heading, 0.0f, 1e-6f);
  Call(ScriptCmd_PedSetPosPoint, {double(ped), double(list)});
  EXPECT_EQ(p->GetPosition().x, 1.0f);
  EXPECT_NEAR(p->facts.Heading, 90 * kDeg, 1e-5f);
  ASSERT_EQ(Call(ScriptCmd_PedGetPosXYZ, {double(ped)}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 1.0);
  EXPECT_EQ(lua_tonumber(L, -2), 2.0);
}

TEST_F(PedMovementTest, RectangleCornersInEitherOrder) {
  // The ped stands exactly on a corner of each rectangle in the loop, so the edges must count as
  // inside. Its height of 50 plays no part.
  const int32_t ped = HandledPed({2, 3, 50});
  for (auto corners : {std::vector<double>{0, 0, 2, 3}, std::vector<double>{2, 3, 0, 0},
                       std::vector<double>{2, 0, 0, 3}}) {
    std::vector<double> args{double(ped)};
    args.insert(args.end(), corners.begin(), corners.end());
    Call(ScriptCmd_PedInRectangle, args);
    EXPECT_TRUE(lua_toboolean(L, -1));
    CVector lo, hi;
    // Reads back the rectangle of the last test. The corners must come out sorted on each axis, so
    // lo.x is 0 and hi.y is 3 in whichever order they were passed.
    GetScriptRectangle(&lo, &hi);
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(hi.y, 3.0f);
  }
  Call(ScriptCmd_PedInRectangle, {double(ped), 0, 0, 1.9, 3});
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedMovementTest, AreaTestsUseTheVehicleOfASeatedPed) {
  const int32_t ped = HandledPed({0, 0, 0});
  // The area reaches 1 along each axis, edge included, and is not round: the ped at the origin is
  // about 1.73 from (1, 1, 1) and still inside.
  ASSERT_EQ(Call(ScriptCmd_PedIsInAreaXYZ, {double(ped), 1, 1, 1, 1, 0}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  CObject* car = Object(kFloorModel, CVector(20, 20, 0));
  PedOf(ped)->vehicle = car;
  // The same area as before, but now the car at (20, 20) is tested in the ped's place. The ped
  // itself has not moved, so only the vehicle can change the answer.
  Call(ScriptCmd_PedIsInAreaXYZ, {double(ped), 1, 1, 1, 1, 0});
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedIsInAreaXYZ, {double(ped), 20, 20, 0, 0.5, 0});
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedGetPosXYZ, {double(ped)});
  EXPECT_EQ(lua_tonumber(L, -3), 20.0);
  Call(ScriptCmd_PedIsInAnyVehicle, {double(ped)});
  EXPECT_TRUE(lua_toboolean(L, -1));
  PedOf(ped)->vehicle = nullptr;
}

// --- Tethers ----------------------------------------------------------------

struct TetherSpeedCase {
  const char* name;
  // A vector, so that an empty one leaves the argument out altogether, which a single number could
  // not express.
  std::vector<double> code;
  float speed;
};

class TetherSpeed : public PedMovementTest,
                    public ::testing::WithParamInterface<TetherSpeedCase> {};

TEST_P(TetherSpeed, CodesPickTheSpeed) {
  const int32_t ped = HandledPed({0, 0, 0});
  std::vector<double> args{double(ped)};
  args.insert(args.end(), GetParam().code.begin(), GetParam().code.end());
  // No case expects 9, so a command that writes nothing cannot pass for one that writes the
  // default.
  PedOf(ped)->tether.speed = 9.0f;
  Call(ScriptCmd_PedSetTetherSpeed, args);
  EXPECT_EQ(PedOf(ped)->tether.speed, GetParam().speed);
}

// An unknown code gives 0.3 here, while PedMoveToPoint turns one into 0.7. The two commands do not
// share a fallback.
INSTANTIATE_TEST_SUITE_P(PedMovement, TetherSpeed,
                         ::testing::Values(TetherSpeedCase{"None", {}, 0.3f},
                                           TetherSpeedCase{"Zero", {0}, 0.3f},
                                           TetherSpeedCase{"One", {1}, 0.7f},
                                           TetherSpeedCase{"Four", {4}, -1.0f},
                                           TetherSpeedCase{"Other", {12}, 0.3f}),
                         CaseName());

TEST_F(PedMovementTest, PathNodeReachedDistanceIsKeptOnlyWhenItIsADistance) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  EXPECT_EQ(p->hasPathNodeReachedDistance, 0);
  Call(ScriptCmd_PedPathNodeReachedDistance, {double(ped), -1.0});
  EXPECT_EQ(p->hasPathNodeReachedDistance, 0) << "a negative distance";
  Call(ScriptCmd_PedPathNodeReachedDistance, {double(ped), 0.75});
  EXPECT_EQ(p->hasPathNodeReachedDistance, 1);
  EXPECT_FLOAT_EQ(p->pathNodeReachedDistance, 0.75f);
  // Refused: the distance kept stands.
  for (double bad : {-1.0, 0.0, std::nan(""), 1e9, HUGE_VAL}) {
    Call(ScriptCmd_PedPathNodeReachedDistance, {double(ped), bad});
    EXPECT_FLOAT_EQ(p->pathNodeReachedDistance, 0.75f) << bad;
  }
  Call(ScriptCmd_PedPathNodeReachedDistance, {});
  EXPECT_FLOAT_EQ(p->pathNodeReachedDistance, 0.75f) << "no ped: nothing";
}

TEST_F(PedMovementTest, TethersAndAntiTethersTakeTheirPlaces) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t other = HandledPed({3, 0, 0});
  CPed* p = PedOf(ped);
  const int32_t list = List({{1, 2, 3}, {4, 5, 6}});
  Call(ScriptCmd_PedSetTetherToXYZ, {double(ped), 7, 8, 9, 4});
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kPoint);
  EXPECT_EQ(p->tether.primary.radius, 4.0f);
  Call(ScriptCmd_PedSetTetherToPoint, {double(ped), double(list), 2, 5});
  EXPECT_EQ(p->tether.primary.centre.x, 4.0f);
  EXPECT_EQ(p->tether.primary.radius, 5.0f);
  // Without n: the first point, the radius in n's place.
  Call(ScriptCmd_PedSetTetherToPoint, {double(ped), double(list), 6});
  EXPECT_EQ(p->tether.primary.centre.x, 1.0f);
  EXPECT_EQ(p->tether.primary.radius, 6.0f);
  Call(ScriptCmd_PedSetAntiTetherToPed, {double(ped), double(other), 2});
  EXPECT_EQ(p->tether.antiTether.kind, TetherArea::kEntity);
  EXPECT_EQ(p->tether.antiTether.GetAnchorEntity(), PedOf(other));
  // The two switches are set one after the other and checked together, so neither may disturb the
  // other.
  Call(ScriptCmd_PedSetTetherMoveToTarget, {double(ped), 1});
  Call(ScriptCmd_PedSetTetherMoveToCenter, {double(ped), 1});
  EXPECT_EQ(p->tether.moveToTarget, 1);
  EXPECT_EQ(p->tether.moveToCentre, 1);
  // An object handle names its slot (slot x 256, no generation check).
  CObject* prop = Object(kFloorModel, CVector(9, 9, 0));
  const int32_t slot = CPools::GetObjectPool()->GetIndex(prop);
  // The low byte, 0x55, is dropped: for slot 3 the handle would be 3 * 256 + 85 = 853, and 853 /
  // 256 gives 3 again.
  Call(ScriptCmd_PedSetAntiTetherToProp, {double(ped), double(slot * 256 + 0x55), 3});
  EXPECT_EQ(p->tether.antiTether.GetAnchorEntity(), prop);
  EXPECT_EQ(p->tether.antiTether.radius, 3.0f);
  Call(ScriptCmd_PedClearAntiTether, {double(ped)});
  EXPECT_EQ(p->tether.antiTether.kind, TetherArea::kNone);
  // The slot after the prop's is free. The point tether set earlier must stay, since a failed
  // lookup does not clear the old tether.
  Call(ScriptCmd_PedSetTetherToProp, {double(ped), double((slot + 1) * 256), 3});
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kPoint);  // a free slot: unchanged
  Call(ScriptCmd_PedClearTether, {double(ped)});
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kNone);
}

TEST_F(PedMovementTest, TriggerTethersRefuseIndicesThatNameNoTrigger) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  // The refusals below rest on slot 5 being empty, so that is made certain first.
  ASSERT_EQ(GetTriggerByIndex(5), nullptr);
  // The index is cut to 16 bits before the lookup, so 65536 + 5 comes down to 5, the empty slot.
  // The tethers are checked once after the loop, as nothing in it resets them and a single wrong
  // acceptance would still show.
  for (double index : {-1.0, 5.0, 70000.0, 65536.0 + 5}) {
    SCOPED_TRACE(index);
    Call(ScriptCmd_PedRestrictToTrigger, {double(ped), index});
    Call(ScriptCmd_PedSetTetherToTrigger, {double(ped), index});
    Call(ScriptCmd_PedSetAntiTetherToTrigger, {double(ped), index});
    Call(ScriptCmd_PedIsInTrigger, {double(ped), index});
    EXPECT_FALSE(lua_toboolean(L, -1));
  }
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kNone);
  EXPECT_EQ(p->tether.antiTether.kind, TetherArea::kNone);
  // The world data keeps a live trigger in slot 0.
  ASSERT_NE(GetTriggerByIndex(0), nullptr);
  // 65536 cut to 16 bits is 0, so this names the live trigger, and the tether stores 0 and not the
  // number passed.
  Call(ScriptCmd_PedRestrictToTrigger, {double(ped), 65536});
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kTrigger);
  EXPECT_EQ(p->tether.primary.trigger, 0);
  Call(ScriptCmd_PedSetAntiTetherToTrigger, {double(ped), 0});
  EXPECT_EQ(p->tether.antiTether.kind, TetherArea::kTrigger);
}

// --- A handle that names no ped ----------------------------------------------

struct GoneCase {
  const char* name;
  int (*command)(lua_State*);
  // -99 stands for the point list's handle. The list is created inside the test, after this table
  // has been built, so the handle cannot be written here.
  std::vector<double> args;  // after the ped
  const char* results;       // b false, z three zeros, "" nothing
};

class GoneHandle : public PedMovementTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneHandle, AnswersNeutrallyAndChangesNothing) {
  const GoneCase& c = GetParam();
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 2, 3}});
  // Three kinds of bad handle: -1, the live ped's slot with another generation, and a slot where
  // this test has put no ped. The second matters most, because a command that skipped the
  // generation check would act on the real ped, which is examined after the loop.
  for (int32_t gone : {-1, ped + 1, 23 * 256}) {
    SCOPED_TRACE(gone);
    std::vector<double> args{double(gone)};
    for (double a : c.args) args.push_back(a == -99 ? double(list) : a);
    const int n = Call(c.command, args);
    const std::string results = c.results;
    // The string's length is the number of results, 0 or 1, except for "z", which stands for
    // three.
    ASSERT_EQ(n, results == "z" ? 3 : static_cast<int>(results.size()));
    if (results == "b") EXPECT_FALSE(lua_toboolean(L, -1));
    if (results == "z")
      for (int i = -3; i < 0; ++i) EXPECT_EQ(lua_tonumber(L, i), 0.0);
  }
  CPed* p = PedOf(ped);
  // FindPedAI may give null for a ped that has received no order. That counts as an empty queue.
  EXPECT_EQ(FindPedAI(p) ? FindPedAI(p)->queue.count : 0u, 0u);
  EXPECT_EQ(p->tether.primary.kind, TetherArea::kNone);
  EXPECT_EQ(p->GetPosition().x, 0.0f);
  EXPECT_EQ(p->facts.Heading, 0.0f);
}

// Refusing does not look the same everywhere: the area, rectangle, facing and screen tests answer
// false, the position query gives three zeros, and CanSee, OnVehicle and NextNode return nothing
// at all.
INSTANTIATE_TEST_SUITE_P(
    PedMovement, GoneHandle,
    ::testing::Values(GoneCase{"Stop", ScriptCmd_PedStop, {}, ""},
                      GoneCase{"FaceHeading", ScriptCmd_PedFaceHeading, {90, 0}, ""},
                      GoneCase{"MoveToXYZ", ScriptCmd_PedMoveToXYZ, {1, 2, 3, 0}, ""},
                      GoneCase{"MoveToPoint", ScriptCmd_PedMoveToPoint, {1, -99}, ""},
                      GoneCase{"SetPosXYZ", ScriptCmd_PedSetPosXYZ, {5, 5, 5}, ""},
                      GoneCase{"SetPosPoint", ScriptCmd_PedSetPosPoint, {-99, 1}, ""},
                      GoneCase{"GetPos", ScriptCmd_PedGetPosXYZ, {}, "z"},
                      GoneCase{"IsFacing", ScriptCmd_PedIsFacingXYZ, {0, 5, 0, 360}, "b"},
                      GoneCase{"InArea", ScriptCmd_PedIsInAreaXYZ, {0, 0, 0, 9, 0}, "b"},
                      GoneCase{"InRectangle", ScriptCmd_PedInRectangle, {-9, -9, 9, 9}, "b"},
                      GoneCase{"OnScreen", ScriptCmd_PedIsOnScreen, {}, "b"},
                      GoneCase{"CanSee", ScriptCmd_PedCanSeeObject, {0, 3}, ""},
                      GoneCase{"OnVehicle", ScriptCmd_PedIsOnVehicle, {}, ""},
                      GoneCase{"NextNode", ScriptCmd_PedFleeOnBikeGetNextNode, {}, ""},
                      GoneCase{"Tether", ScriptCmd_PedSetTetherToXYZ, {0, 0, 0, 5}, ""},
                      GoneCase{"Wander", ScriptCmd_PedWander, {1}, ""}),
    CaseName());

}  // namespace
