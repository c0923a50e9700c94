// The player commands over the player slot's ped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "script/script_provider.h"
#include "app/core/user_input.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/player_commands.h"
#include "script/script_command_handlers.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "tests/support/case_names.h"
#include "services/hud_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// Runs the player commands on a real player ped and a bare Lua state, then checks the ped, the
// area transitions, the button lock and the save state for their effects. Ammo and HUD calls go to
// small fakes that write into one shared Weapons record, which SetUp clears. Run pushes the
// arguments, calls the command and checks its result count; Bool and Number then read the stack.
// Much of the state is static, so the fixture resets it both before and after a test. Table-driven
// tests derive from the same fixture and add their own cases.
struct Weapons {
  bool holds = false;
  std::vector<std::string> calls;
  int32_t weapon = 0, amount = 0;
  bool select = false;
  int32_t hudSelected = -1;
};
// One static record serves both fakes and the tests, so a test can set holds before a command and
// read the calls after it without reaching for the fake objects.
Weapons& SeenWeapons() {
  static Weapons w;
  return w;
}

// The weapon inventory and the weapon HUD as the commands use them.
struct SeenInventory : WeaponService {
  // This answer steers the weapon command: with false it adds ammo, with true it sets the amount.
  bool HoldsWeapon(const CPed*, int32_t) override { return SeenWeapons().holds; }
  void SetAmmo(CPed*, int32_t weapon, int32_t amount, bool select) override {
    SeenWeapons().calls.push_back("SetAmmo");
    SeenWeapons().weapon = weapon, SeenWeapons().amount = amount, SeenWeapons().select = select;
  }
  void AddAmmo(CPed*, int32_t weapon, int32_t amount, bool select) override {
    SeenWeapons().calls.push_back("AddAmmo");
    SeenWeapons().weapon = weapon, SeenWeapons().amount = amount, SeenWeapons().select = select;
  }
};
struct SeenWeaponHud : HudService {
  void SelectHudWeapon(int32_t weapon) override { SeenWeapons().hudSelected = weapon; }
};

// Gives each test a player ped, a Lua state and fake weapon and HUD services. The fakes are
// declared before their guards, so they are built first and destroyed last, and the services never
// point at dead fakes. Tests that delete the player must also null the pointer, because TearDown
// deletes it again.
class PlayerCommandsTest : public WorldTest {
 protected:
  SeenInventory inventory_;
  SeenWeaponHud weaponHud_;
  ScopedService<WeaponService> inventoryGuard_{&inventory_};
  ScopedService<HudService> weaponHudGuard_{&weaponHud_};
  void SetUp() override {
    WorldTest::SetUp();
    ResetAreaState();
    ResetPlayerCommandState();
    SeenWeapons() = Weapons{};
    // Control starts switched on, which the control tests rely on: the mode that changes nothing
    // is expected to leave these values at 1.
    UserInputManager::SetPlayerControl(true);
    UserInputManager::SetGameFlowControl(true);
    player = CPlayerPed::Create();
    ASSERT_NE(player, nullptr);
    player->facts.Faction = kPedTypePlayer1;
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    // The peds' AI is released while the peds still exist; they are deleted just after.
    ReleaseAllPedAI();
    for (CPed* p : extra) delete p;
    delete player;
    // The slot may still name the deleted player, so its whole record is replaced before the next
    // test.
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    ResetPlayerCommandState();
    ResetAreaState();
    UserInputManager::SetPlayerControl(true);
    UserInputManager::SetGameFlowControl(true);
    WorldTest::TearDown();
  }
  // Pushes numbers and truth values as the scripts give them.
  void Push(double v) { lua_pushnumber(L, v); }
  // With overloads for double and bool only, an int argument would be ambiguous and not compile.
  // That is why tests write 1.0 or double(x) for numbers and true or false for flags.
  void Push(bool v) { lua_pushboolean(L, v); }
  template <typename... A>
  int Run(int (*command)(lua_State*), A... args) {
    // Clearing the stack puts the first argument at index 1, as a command expects. The fold below
    // then pushes the arguments from left to right.
    lua_settop(L, 0);
    (Push(args), ...);
    const int before = lua_gettop(L);
    const int n = command(L);
    // The stack must have grown by exactly the count returned. A command that leaves a stray
    // value, or takes its arguments off the stack, fails here in whichever test runs it.
    EXPECT_EQ(lua_gettop(L) - before, n);
    return n;
  }
  bool Bool() const { return lua_toboolean(L, -1) != 0; }
  // Negative positions count from the top, so -3 is the first of three results. Positive ones
  // count the arguments too, so Number(1) is the first result only when the command was run
  // without arguments.
  double Number(int at = -1) const { return lua_tonumber(L, at); }

  CPlayerPed* player = nullptr;
  // Peds besides the current player that the test has to delete; TearDown frees them.
  std::vector<CPed*> extra;
  lua_State* L = nullptr;
};

// --- Button lock ------------------------------------------------------------

struct LockCase {
  const char* name;
  std::vector<double> buttons;  // after the lock flag
  bool on;
  std::vector<int32_t> allowed;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class ButtonLockTest : public PlayerCommandsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ButtonLockTest, OnlyTheListedButtonsAndFourAndFivePass) {
  const LockCase& c = GetParam();
  // A lock left from before is replaced whole.
  Run(ScriptCmd_PlayerLockButtonInputsExcept, true, 7.0);
  // The number of buttons differs from case to case, while Run takes its arguments as a fixed
  // pack, so the stack is filled by hand.
  lua_settop(L, 0);
  lua_pushboolean(L, c.on);
  for (double b : c.buttons) lua_pushnumber(L, b);
  ScriptCmd_PlayerLockButtonInputsExcept(L);
  EXPECT_EQ(IsPlayerButtonLockOn(), c.on);
  std::vector<int32_t> allowed;
  // Starts one below the table and ends one past it, so a button outside the table that passed the
  // lock would show up in the list.
  for (int32_t b = -1; b <= kLockableButtons; ++b)
    if (IsPlayerButtonAllowed(b)) allowed.push_back(b);
  // With the lock off only the locked answers below are compared, not the allowed list.
  if (c.on) EXPECT_EQ(allowed, c.allowed);
  // Locked is the opposite of allowed while the lock is on; with the lock off no button is locked.
  for (int32_t b = 0; b < kLockableButtons; ++b)
    EXPECT_EQ(IsPlayerButtonLocked(b), c.on && !IsPlayerButtonAllowed(b)) << b;
}

// Button 24 is still accepted and 25 is ignored, which marks the upper edge of the table. 4 and 5
// pass in each locked case without being listed.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonLockTest,
    ::testing::Values(LockCase{"NoListStillFourAndFive", {}, true, {4, 5}},
                      LockCase{"ListedAndAlways", {1, 24}, true, {1, 4, 5, 24}},
                      LockCase{"OutsideTheTableIgnored", {25, -1, 1000, 3}, true, {3, 4, 5}},
                      LockCase{"Off", {1}, false, {}}),
    CaseName());

TEST_F(PlayerCommandsTest, TheLockIsPartOfTheStateHash) {
  // The same argument is used for each hash, so a difference can only come from the state. After
  // the reset the hash must match the first one again.
  const uint64_t clear = HashPlayerCommandState(1);
  Run(ScriptCmd_PlayerLockButtonInputsExcept, true);
  EXPECT_NE(HashPlayerCommandState(1), clear);
  ResetPlayerCommandState();
  EXPECT_EQ(HashPlayerCommandState(1), clear);
}

TEST_F(PlayerCommandsTest, TheLockAnswersThePadsAndTheConditions) {
  // Puts the real provider behind the script service, so the answers come from the lock the
  // command has just set. Button 2 was listed and passes, 3 was not and is locked, and 5 is
  // excepted without being listed.
  ScopedProvider<ScriptService, ScriptProvider> script;
  Run(ScriptCmd_PlayerLockButtonInputsExcept, true, 2.0);
  EXPECT_TRUE(svc::Script().IsPlayerButtonLocked(3));
  EXPECT_FALSE(svc::Script().IsPlayerButtonLocked(2));
  EXPECT_TRUE(svc::Script().ButtonLockOn());
  EXPECT_TRUE(svc::Script().ButtonLockExcepts(5));
}

// --- Control ----------------------------------------------------------------

struct ControlCase {
  const char* name;
  int mode;
  uint8_t controlEnabled;
  uint8_t inputFlag;
  int32_t ignoreStimuli;
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlTest : public PlayerCommandsTest,
                          public ::testing::WithParamInterface<ControlCase> {};

TEST_P(PlayerControlTest, ModesTakeAndGiveControl) {
  const ControlCase& c = GetParam();
  // Everything starts opposite to what a mode should do. The flag is up so that giving control
  // back has to clear it, and a pressed action and a speed of 1 are there for taking control away
  // to drop.
  player->SetPedFlag(kPedFlagIgnoresStimuli, 1);
  player->Requests()->SetActionRequest(3, 1, 0.0f);
  player->Requests()->IntentionSpeed = 1.0f;
  Run(ScriptCmd_PlayerSetControl, double(c.mode));
  EXPECT_EQ(player->controlEnabled, c.controlEnabled);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], c.inputFlag);
  EXPECT_EQ(player->GetPedFlag(kPedFlagIgnoresStimuli), c.ignoreStimuli);
  // Only mode 0 wipes the requests. The other modes leave the speed at 1 and the action pressed.
  EXPECT_EQ(player->Requests()->IntentionSpeed, c.mode == 0 ? 0.0f : 1.0f);
  EXPECT_EQ(player->Requests()->IsActionRequestPressed(3), c.mode != 0);
}

// Mode 2 expects what SetUp and the start of the test left behind: control on, input on and the
// flag still raised.
INSTANTIATE_TEST_SUITE_P(Table, PlayerControlTest,
                         ::testing::Values(ControlCase{"TakeAway", 0, 0, 0, 1},
                                           ControlCase{"GiveBack", 1, 1, 1, 0},
                                           ControlCase{"OtherModeChangesNothing", 2, 1, 1, 1}),
                         CaseName());

// --- Position and heading ------------------------------------------------------

TEST_F(PlayerCommandsTest, FaceHeadingEndsAtTheSameHeadingInBothModes) {
  // The command takes degrees and the ped stores radians, so 90 becomes half of pi. The stored
  // value is kept as the target that the second mode has to reach.
  Run(ScriptCmd_PlayerFaceHeading, 90.0, 0.0);
  const float now = player->GetHeading();
  EXPECT_NEAR(now, 3.1415927f / 2.0f, 1e-5f);
  player->SetHeading(0.0f);
  Run(ScriptCmd_PlayerFaceHeading, 90.0, 1.0);
  EXPECT_EQ(player->GetHeading(), 0.0f) << "mode 1 turns over time";
  PedAI* ai = FindPedAI(player);
  ASSERT_NE(ai, nullptr);
  // The cast gives null if the current objective is of another type, which the assertion below
  // reports.
  auto* face = dynamic_cast<FaceHeadingObjective*>(ai->queue.GetCurrentObjective());
  ASSERT_NE(face, nullptr);
  EXPECT_NEAR(face->GetTargetHeading(), now, 1e-6f);
  // At a quarter turn the ped looks along -x, so the first part of the direction is -1.
  EXPECT_NEAR(player->Requests()->FaceDirection[0], -1.0f, 1e-6f);
}

TEST_F(PlayerCommandsTest, PositionIsThePlayersOrNoneWithoutOne) {
  player->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  ASSERT_EQ(Run(ScriptCmd_PlayerGetPosXYZ), 3);
  EXPECT_EQ(Number(-3), 1.0);
  EXPECT_EQ(Number(-1), 3.0);
  // The pointer is nulled because TearDown deletes it again. The command still has to push three
  // numbers, so a script that reads them does not come up short.
  delete player;
  player = nullptr;
  ASSERT_EQ(Run(ScriptCmd_PlayerGetPosXYZ), 3);
  EXPECT_EQ(Number(-3), 0.0);
}

TEST_F(PlayerCommandsTest, SetPosAsksTheAreaTransitionsWithTheCurrentHeading) {
  player->SetHeading(1.0f);
  Run(ScriptCmd_PlayerSetPosXYZ, 5.0, 6.0, 7.0);
  EXPECT_TRUE(AreaTransitionManager::IsTransitionInProgress());
  EXPECT_EQ(AreaTransitionManager::GetDestination().y, 6.0f);
  EXPECT_EQ(AreaTransitionManager::GetDestinationArea(), GetCurrentArea());
  // The first request is still running, so this one is dropped whole and the destination keeps its
  // y of 6.
  Run(ScriptCmd_PlayerSetPosXYZArea, 1.0, 1.0, 1.0, 9.0);
  EXPECT_EQ(AreaTransitionManager::GetDestination().y, 6.0f) << "ignored while one runs";
}

// A point list of two points (headings 0 and 90 degrees) in `area`
// (0xFF: none); its pool index.
int32_t TwoPointList(uint8_t area) {
  auto* list = new PointList(-2);
  EXPECT_NE(list, nullptr);
  list->areaCode = area;
  for (int i = 0; i < 2; ++i) {
    Point* p = list->AppendPoint();
    EXPECT_NE(p, nullptr);
    // The points lie at x 10 and x 20, so the x of a destination alone tells which one was chosen.
    p->position = CVector(10.0f * (i + 1), 0.0f, 1.0f);
    p->heading = 90.0f * i;
  }
  return DATManager::PointListPool()->GetIndex(list);
}

struct PointCase {
  const char* name;
  bool withArea;  // PlayerSetPosPointArea with area 3
  uint8_t listArea;
  std::vector<double> after;  // arguments after the list index
  int32_t expectedArea;       // -1: the current area
  float expectedX;
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PlayerPointTest : public PlayerCommandsTest, public ::testing::WithParamInterface<PointCase> {
 protected:
  void SetUp() override {
    // The point lists live in a pool that needs this call before the first list is made. TearDown
    // shuts it down before the base fixture goes.
    PlayerCommandsTest::SetUp();
    DATManager::Initialise();
  }
  void TearDown() override {
    DATManager::Shutdown();
    PlayerCommandsTest::TearDown();
  }
};

TEST_P(PlayerPointTest, PointAreaAndNumber) {
  const PointCase& c = GetParam();
  const int32_t list = TwoPointList(c.listArea);
  lua_settop(L, 0);
  // The area command takes the area in front, which moves the list to the second place.
  if (c.withArea) lua_pushnumber(L, 3);
  lua_pushnumber(L, list);
  for (double a : c.after) lua_pushnumber(L, a);
  EXPECT_EQ((c.withArea ? ScriptCmd_PlayerSetPosPointArea : ScriptCmd_PlayerSetPosPoint)(L), 0);
  ASSERT_TRUE(AreaTransitionManager::IsTransitionInProgress());
  EXPECT_EQ(AreaTransitionManager::GetDestinationArea(),
            c.expectedArea < 0 ? GetCurrentArea() : c.expectedArea);
  EXPECT_EQ(AreaTransitionManager::GetDestination().x, c.expectedX);
}

// Without a number the first point at x 10 is used; 2 gives x 20, and 9 is held to the last point,
// also x 20. With {2, 0} the command has three arguments, so the 2 is not read and x is 10. A
// given area of 3 wins over the list's own 7.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerPointTest,
    ::testing::Values(PointCase{"ListWithoutAreaTakesTheCurrent", false, 0xFF, {}, -1, 10.0f},
                      PointCase{"TheListsArea", false, 7, {}, 7, 10.0f},
                      PointCase{"SecondPoint", false, 7, {2}, 7, 20.0f},
                      PointCase{"PastTheEndIsTheLast", false, 7, {9}, 7, 20.0f},
                      // The number is read only with exactly two arguments.
                      PointCase{"ThirdArgumentIgnoresTheNumber", false, 7, {2, 0}, 7, 10.0f},
                      PointCase{"GivenArea", true, 7, {2}, 3, 20.0f}),
    CaseName());

TEST_F(PlayerCommandsTest, SetPosSimpleMovesAtOnce) {
  Run(ScriptCmd_PlayerSetPosSimple, 4.0, 5.0, 6.0);
  EXPECT_EQ(player->GetPosition().x, 4.0f);
  // The area transitions are bypassed, so the move is complete when the command returns.
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
}

struct CreateCase {
  const char* name;
  float z;
  float expectedZ;
};
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class PlayerCreateTest : public PlayerCommandsTest,
                         public ::testing::WithParamInterface<CreateCase> {};

// The limit is inclusive: a z of -20 is replaced by the ground height of 20, while -19.9 is kept
// as it stands.
TEST_P(PlayerCreateTest, ZAtOrBelowMinusTwentyIsTheGround) {
  const CreateCase& c = GetParam();
  extra.push_back(player);  // the old player stays; the slot takes the new one
  ASSERT_EQ(Run(ScriptCmd_PlayerCreateXYZ, 3.0, 4.0, double(c.z)), 1);
  EXPECT_EQ(Number(), 0.0) << "the player's handle";
  // Taking the new ped from the slot hands it to TearDown, which deletes it along with the old one
  // held in extra.
  player = CPlayerSlot::Get().ped;
  ASSERT_NE(player, extra.back());
  EXPECT_EQ(player->GetPosition().x, 3.0f);
  EXPECT_NEAR(player->GetPosition().z, c.expectedZ, 1e-4f);
  EXPECT_EQ(player->createdBy, kPedCreatedMission);
  EXPECT_EQ(CMissionMgr::GetPlayer(), player) << "the mission manager has it";
  // The mission manager still points at this ped, so it is cleared before TearDown deletes the
  // ped.
  CMissionMgr::SetPlayer(nullptr);
}

// An empty world answers 20 for the ground.
INSTANTIATE_TEST_SUITE_P(Table, PlayerCreateTest,
                         ::testing::Values(CreateCase{"OnTheGround", -20.0f, 20.0f},
                                           CreateCase{"GivenHeight", -19.9f, -19.9f}),
                         CaseName());

// --- Areas and triggers -----------------------------------------------------

struct AreaCase {
  const char* name;
  CVector centre;
  float radius;
  bool inside;
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class PlayerAreaTest : public PlayerCommandsTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(PlayerAreaTest, BoxAroundTheCentre) {
  const AreaCase& c = GetParam();
  // With a radius of 2 around the player's place, a centre at x 12 is exactly 2 away and counts as
  // inside, while x 13 is 3 away and outside. The centre at z 5 is 4 above, so height is tested as
  // well.
  player->SetPositionXYZ(10.0f, 10.0f, 1.0f);
  ASSERT_EQ(Run(ScriptCmd_PlayerIsInAreaXYZ, double(c.centre.x), double(c.centre.y),
                double(c.centre.z), double(c.radius), 0.0),
            1);
  EXPECT_EQ(Bool(), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Table, PlayerAreaTest,
                         ::testing::Values(AreaCase{"Inside", CVector(10, 10, 1), 2.0f, true},
                                           AreaCase{"OnTheEdge", CVector(12, 10, 1), 2.0f, true},
                                           AreaCase{"Beside", CVector(13, 10, 1), 2.0f, false},
                                           AreaCase{"Above", CVector(10, 10, 5), 2.0f, false}),
                         CaseName());

TEST_F(PlayerCommandsTest, AreaMarkersOnlyWhenTheEntityResolves) {
  // Counts marker requests and inherits the weapon handling, so for this test it can stand in for
  // the fixture's HUD fake.
  struct Markers : SeenWeaponHud {
    int count = 0;
    void RequestWorldMarker(uint8_t, const CVector&, float, float) override { ++count; }
  } hud;
  ScopedService<HudService> guard{&hud};
  // The last argument asks for the marker. It is drawn whether or not the player is inside, so the
  // test counts requests and ignores the answer.
  Run(ScriptCmd_PlayerIsInAreaXYZ, 0.0, 0.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(hud.count, 1);
  // No object in slot 3: false, and no marker.
  ASSERT_EQ(Run(ScriptCmd_PlayerIsInAreaObject, double(3 << 8), 0.0, 5.0, 1.0), 1);
  EXPECT_FALSE(Bool());
  EXPECT_EQ(hud.count, 1);
  // The player itself as the object: always inside.
  ASSERT_EQ(Run(ScriptCmd_PlayerIsInAreaObject, 0.0, 3.0, 1.0, 0.0), 1);
  EXPECT_TRUE(Bool());
}

TEST_F(PlayerCommandsTest, TriggerTestGivesNoValueForADeadPlayerWithAFlag) {
  ASSERT_EQ(Run(ScriptCmd_PlayerIsInTrigger, 0.0), 1);
  EXPECT_FALSE(Bool()) << "no such trigger";
  // A living player with the boolean still gets one value. Only death and a boolean together give
  // none, as the next calls show by changing one of the two at a time.
  ASSERT_EQ(Run(ScriptCmd_PlayerIsInTrigger, -1.0, false), 1);
  player->isDead = 1;
  EXPECT_EQ(Run(ScriptCmd_PlayerIsInTrigger, 0.0, false), 0);
  EXPECT_EQ(Run(ScriptCmd_PlayerIsInTrigger, 0.0, 0.0), 1) << "a number is not a boolean";
  EXPECT_EQ(Run(ScriptCmd_PlayerIsInTrigger, 0.0), 1);
}

// --- Vehicles, model and weapon ---------------------------------------------

TEST_F(PlayerCommandsTest, WithoutVehiclesEveryQuestionAnswersNone) {
  Run(ScriptCmd_PlayerIsInAnyVehicle);
  EXPECT_FALSE(Bool());
  // 256 names no vehicle here, and the command has to answer false for it.
  Run(ScriptCmd_PlayerIsInVehicle, 256.0);
  EXPECT_FALSE(Bool());
  Run(ScriptCmd_PlayerGetBikeId);
  EXPECT_EQ(Number(), -1.0);
  Run(ScriptCmd_PlayerGetLastBikeId);
  EXPECT_EQ(Number(), -1.0);
  Run(ScriptCmd_PlayerGetPedIndex);
  EXPECT_EQ(Number(), 0.0);
  Run(ScriptCmd_GetRequestedSubMPGame);
  EXPECT_EQ(Number(), 0.0);
  EXPECT_EQ(Run(ScriptCmd_PlayerGetNumberOfItemsAllowed, 300.0), 2);
  EXPECT_TRUE(Bool()) << "nothing held of nothing allowed is full";
}

TEST_F(PlayerCommandsTest, DetachFromTheBackOfAVehicle) {
  PedAI* ai = GetPedAI(player);
  ASSERT_NE(ai, nullptr);
  // An objective waiting in the queue shows later whether the command cleared it.
  ai->queue.AddObjective(new FaceHeadingObjective(player, 1.0f));
  player->SetPedFlag(1, 1);
  player->alpha = 40;
  player->facts.Faction = 0;
  Run(ScriptCmd_PlayerFixToBackOfVehicle, 256.0, false);
  EXPECT_EQ(player->alpha, 40) << "only the player's faction";
  player->facts.Faction = kPedTypePlayer1;
  // Attaching to a handle that names no vehicle must leave the queue as it was, with its one
  // objective.
  Run(ScriptCmd_PlayerFixToBackOfVehicle, 256.0, true);
  EXPECT_EQ(ai->queue.count, 1u) << "attaching needs a vehicle";
  player->alphaFadeOff = 1;
  Run(ScriptCmd_PlayerFixToBackOfVehicle, 256.0, false);
  // Detaching works even though 256 names no vehicle. It restores the ped fully: alpha from 40 to
  // 255, an empty queue, flag 1 cleared and collision back on.
  EXPECT_EQ(player->alpha, 255);
  EXPECT_EQ(player->alphaFadeOff, 1) << "a locked alpha stays locked";
  EXPECT_EQ(ai->queue.count, 0u);
  EXPECT_EQ(player->GetPedFlag(1), 0);
  EXPECT_TRUE(player->GetFlag(kEfUsesCollision));
}

TEST_F(PlayerCommandsTest, SetWeaponAddsOrSetsAndSelects) {
  // The player holds nothing yet, so the ammo is added. The selection reaches three places: the
  // inventory call, the HUD and the ped's action tree.
  Run(ScriptCmd_PlayerSetWeapon, 301.0, 5.0);
  EXPECT_EQ(SeenWeapons().calls, std::vector<std::string>{"AddAmmo"});
  EXPECT_TRUE(SeenWeapons().select) << "selects unless told not to";
  EXPECT_EQ(SeenWeapons().hudSelected, 301);
  EXPECT_EQ(player->actionTree.weaponRequest, 301);
  SeenWeapons().holds = true;
  // The third argument false turns selection off. As the weapon now counts as held, the amount is
  // set to 7 and not added.
  Run(ScriptCmd_PlayerSetWeapon, 301.0, 7.0, false);
  EXPECT_EQ(SeenWeapons().calls.back(), "SetAmmo");
  EXPECT_EQ(SeenWeapons().amount, 7);
  EXPECT_FALSE(SeenWeapons().select);
  player->heldWeapon = 301;
  Run(ScriptCmd_PlayerHasWeapon, 301.0);
  EXPECT_TRUE(Bool());
}

TEST_F(PlayerCommandsTest, FlagsAndTheWeaponHudLock) {
  Run(ScriptCmd_PlayerSetTakeDamageWhenAttachedToVehicle, true);
  EXPECT_EQ(player->GetPedFlag(kPedFlagTakeDamageWhenAttached), 1);
  Run(ScriptCmd_PlayerActivateCombatSphere, 1.0);
  EXPECT_EQ(player->GetPedFlag(130), 1);
  // The weapon component exists only while the HUD manager is initialised, so this test brings it
  // up and shuts it down itself.
  HUDManager::Initialise();
  Run(ScriptCmd_PlayerWeaponHudLock, true);
  ASSERT_NE(HUDManager::GetComponent(kHudWeapons), nullptr);
  EXPECT_TRUE(HUDManager::GetComponent(kHudWeapons)->locked);
  HUDManager::Shutdown();
  Run(ScriptCmd_PlayerWeaponHudLock, false);  // no HUD: nothing to lock
}

TEST_F(PlayerCommandsTest, SwapModelIgnoresNamesThatAreNoModel) {
  const int16_t before = player->modelIndex;
  lua_settop(L, 0);
  lua_pushstring(L, "no_such_model");
  ScriptCmd_PlayerSwapModel(L);
  EXPECT_EQ(player->modelIndex, before);
  // A name of 400 letters has to be turned away like any other unknown one, with the model index
  // unchanged.
  const std::string longName(400, 'a');
  lua_settop(L, 0);
  lua_pushstring(L, longName.c_str());
  ScriptCmd_PlayerSwapModel(L);
  EXPECT_EQ(player->modelIndex, before);
}

TEST_F(PlayerCommandsTest, CommandsWithoutAPlayerDoNothing) {
  // The commands below look for the player themselves and have to cope with finding none. Nulling
  // the pointer also keeps TearDown from deleting the ped twice.
  delete player;
  player = nullptr;
  Run(ScriptCmd_PlayerFaceHeading, 90.0, 1.0);
  Run(ScriptCmd_PlayerSetPosXYZ, 1.0, 2.0, 3.0);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  Run(ScriptCmd_PlayerStopAllActionControllers);
  Run(ScriptCmd_PlayerDetachFromVehicle);
  Run(ScriptCmd_PlayerSetWeapon, 1.0, 1.0);
  EXPECT_TRUE(SeenWeapons().calls.empty());
  // The radius of 100 is wide enough to take in a ped near the origin, so the false comes from
  // there being no player.
  Run(ScriptCmd_PlayerIsInAreaXYZ, 0.0, 0.0, 0.0, 100.0, 0.0);
  EXPECT_FALSE(Bool());
}

// A loaded game's saved place as the scripts read it: the flag with its
// reason (1, a loaded game), the position and the heading in degrees; the
// reset clears the flag only.
TEST_F(PlayerCommandsTest, TheSavedPlaceOfALoadedGameIsTheScriptsToRead) {
  ResetSaveBlockState();
  Run(ScriptCmd_SystemShouldMovePlayer);
  EXPECT_FALSE(lua_toboolean(L, 1));
  std::vector<uint8_t> block(kSaveBlockSize);
  // A written section gives the reader a well-formed block, so only the saved place has to be
  // patched in.
  WriteGameStateSection(block.data());
  const float saved[] = {257.5f, -56.25f, 1.0f, 3.1415927f / 2};
  // The four floats are x, y, z and the heading in radians. They start at byte 60, which is 12 +
  // 48, and fill 16 bytes.
  std::memcpy(block.data() + 12 + 48, saved, sizeof saved);
  ReadGameStateSection(block.data());
  ASSERT_EQ(Run(ScriptCmd_SystemShouldMovePlayer), 2);
  EXPECT_TRUE(lua_toboolean(L, 1));
  EXPECT_EQ(Number(2), 1.0);
  ASSERT_EQ(Run(ScriptCmd_SystemGetSavedPositionInformation), 6);
  // 257.5 and -56.25 are exact as floats and so can be compared for equality. The heading is
  // converted from radians to degrees and needs a tolerance.
  EXPECT_EQ(Number(1), 257.5);
  EXPECT_EQ(Number(2), -56.25);
  EXPECT_EQ(Number(3), 1.0);
  EXPECT_NEAR(Number(4), 90.0, 1e-4);
  Run(ScriptCmd_SystemResetShouldMovePlayer);
  Run(ScriptCmd_SystemShouldMovePlayer);
  EXPECT_FALSE(lua_toboolean(L, 1));
  Run(ScriptCmd_SystemGetSavedPositionInformation);
  EXPECT_EQ(Number(1), 257.5) << "the place stays";
  // The sixth result is a separate flag from the one just reset. It is false here and turns true
  // only through SetSavedPositionFlag.
  EXPECT_FALSE(lua_toboolean(L, 6));
  SetSavedPositionFlag(true);  // a forced respawn's argument
  Run(ScriptCmd_SystemGetSavedPositionInformation);
  EXPECT_TRUE(lua_toboolean(L, 6));
  ResetSaveBlockState();
}

}  // namespace
