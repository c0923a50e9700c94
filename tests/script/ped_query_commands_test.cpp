// The ped queries and small settings: heading, offsets, the head, a ped in
// another's box, the last vehicle, and what names no ped.
#include "script/ped_query_commands.h"

#include <cmath>

#include "ai/objectives/combat_objectives.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/ai_provider.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "weapons/weapon.h"
#include "world/models/model_info.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_provider.h"

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

// Calls the ped query and setting commands through the Lua stack and checks their result counts,
// their answers and the fields they change on real peds. Most tests first use a ped that resolves
// and then a handle such as 12345 that does not, which must give a neutral answer or change
// nothing. Where a command or check depends on a service, a scoped guard installs a provider for
// that test, sometimes a small one that forwards a single call to the real provider. Tests that
// need stimuli, paths or accessory containers also release them before they end.
class PedQueryCommandsTest : public PedCommandTest {
 protected:
  // The commands push x, y and z in that order, so z is on top at -1 and x at -3. It is meaningful
  // only straight after a call that returned three results.
  CVector Point3() const {
    return CVector(static_cast<float>(lua_tonumber(L, -3)), static_cast<float>(lua_tonumber(L, -2)),
                   static_cast<float>(lua_tonumber(L, -1)));
  }
};

TEST_F(PedQueryCommandsTest, HeadingAndOffsetsAreTheStoredOnesInThePedsFrame) {
  const int32_t h = HandledPed(CVector(10, 0, 0), 0.0f);
  CPed* ped = PedOf(h);
  ASSERT_NE(ped, nullptr);
  // The field is written directly, so the query has to report the stored heading and not one
  // worked out from the matrix.
  ped->facts.Heading = 1.25f;
  ASSERT_EQ(Call(ScriptCmd_PedGetHeading, {double(h)}), 1);
  EXPECT_FLOAT_EQ(lua_tonumber(L, -1), 1.25f);
  EXPECT_EQ(Call(ScriptCmd_PedGetHeading, {12345}), 0);
  ASSERT_EQ(Call(ScriptCmd_PedGetOffsetInWorldCoords, {double(h), 0, 1, 2}), 3);
  // The expected point is built from the ped's own matrix: the offset (0, 1, 2) is turned into
  // world directions and added to the position. The check therefore holds for whatever way the
  // matrix faces.
  const CVector expected = ped->GetPosition() + TransformDirection(ped->GetMatrix(), {0, 1, 2});
  const CVector got = Point3();
  EXPECT_NEAR(got.x, expected.x, 1e-5f);
  EXPECT_NEAR(got.y, expected.y, 1e-5f);
  EXPECT_NEAR(got.z, expected.z, 1e-5f);
  // No ped, or an offset that is no number: the origin.
  for (const std::vector<double>& args :
       {std::vector<double>{12345, 0, 1, 2}, {double(h), std::nan(""), 1, 2}, {}}) {
    // Even a failed lookup gives three numbers, so a script that assigns x, y and z never receives
    // nil here. The empty list covers a call with no arguments.
    ASSERT_EQ(Call(ScriptCmd_PedGetOffsetInWorldCoords, args), 3);
    EXPECT_EQ(Point3().Magnitude(), 0.0f);
  }
  ASSERT_EQ(Call(ScriptCmd_PedGetHeadPos, {-1}), 3);
  EXPECT_EQ(Point3().Magnitude(), 0.0f);
}

// The box is three min and max pairs, for x, y and z, in the first ped's frame.
TEST_F(PedQueryCommandsTest, APedIsInTheBoxOnlyStrictlyInsideIt) {
  const int32_t a = HandledPed(CVector(0, 0, 0), 0.0f);
  CPed* pa = PedOf(a);
  ASSERT_NE(pa, nullptr);
  // Going through the first ped's matrix puts the second at local (0, 2, 0). A y range of 1 to 3
  // holds it, 2 to 3 has it on the border and so answers false, and 3 to 5 misses it.
  const CVector at = pa->GetPosition() + TransformDirection(pa->GetMatrix(), {0, 2, 0});
  const int32_t b = HandledPed(at, 0.0f);
  const double nan = std::nan("");
  struct Case {
    std::vector<double> box;
    bool inside;
  } cases[] = {{{-1, 1, 1, 3, -1, 1}, true},
               {{-1, 1, 2, 3, -1, 1}, false},
               {{-1, 1, 3, 5, -1, 1}, false},
               {{nan, 1, 1, 3, -1, 1}, false}};
  for (const Case& c : cases) {
    std::vector<double> args = {double(a), double(b)};
    args.insert(args.end(), c.box.begin(), c.box.end());
    ASSERT_EQ(Call(ScriptCmd_PedIsPedInBox, args), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.inside) << c.box[2];
  }
  // The box is wide, reaching 9 units each way, so the false answer has to come from the handle
  // that names no ped and not from the distance.
  ASSERT_EQ(Call(ScriptCmd_PedIsPedInBox, {double(a), 12345, -9, 9, -9, 9, -9, 9}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

// One result is returned in both cases and it is nil, so a script can test the answer directly
// whether the ped has no last vehicle or does not exist.
TEST_F(PedQueryCommandsTest, WithoutALastVehicleTheAnswerIsNil) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  ASSERT_EQ(Call(ScriptCmd_PedGetLastVehicle, {double(h)}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedGetLastVehicle, {12345}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  // The ped is real but the bike is not, so the ped must stay on foot.
  EXPECT_EQ(Call(ScriptCmd_PedPutOnBike, {double(h), 12345}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
}

TEST_F(PedQueryCommandsTest, WarpingNeedsAVehicleAndAPedThatResolve) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  EXPECT_EQ(Call(ScriptCmd_PedWarpIntoCar, {double(h), 12345}), 0);
  // The extra argument must not matter while the vehicle itself does not resolve.
  EXPECT_EQ(Call(ScriptCmd_PedWarpIntoCar, {double(h), 12345, 9}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
  EXPECT_EQ(Call(ScriptCmd_PedWarpOutOfCar, {12345}), 0);
  // A ped that is on foot can be told to leave its car without harm to its state: no vehicle, and
  // a seat index of -1 for no seat.
  EXPECT_EQ(Call(ScriptCmd_PedWarpOutOfCar, {double(h)}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
  EXPECT_EQ(PedOf(h)->seatIndex, -1);
}

TEST_F(PedQueryCommandsTest, MoveOutOfWayAndStealthHeightAreSetOnThePed) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  Call(ScriptCmd_PedDisableMoveOutOfWay, {double(h), 1});
  // The field is a count and not a flag, so the pair of calls has to balance: 1 after disabling, 0
  // after enabling again.
  EXPECT_EQ(ped->moveOutOfWayDisableCount, 1);
  Call(ScriptCmd_PedDisableMoveOutOfWay, {double(h), 0});
  EXPECT_EQ(ped->moveOutOfWayDisableCount, 0);
  PedAI* ai = GetPedAI(ped);
  ASSERT_NE(ai, nullptr);
  Call(ScriptCmd_PedSetStealthVisionHeight, {double(h), 1.5});
  EXPECT_FLOAT_EQ(ai->vision.stealthVisionHeight, 1.5f);
  // A height that is not a number is refused and the 1.5 set before it is kept.
  Call(ScriptCmd_PedSetStealthVisionHeight, {double(h), std::nan("")});
  EXPECT_FLOAT_EQ(ai->vision.stealthVisionHeight, 1.5f);
}

// The ped's own settings: each command's flag on the ped, and nothing for
// a ped that does not resolve.
TEST_F(PedQueryCommandsTest, SettingsLandOnThePedTheyName) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  // Some settings are fields of their own and others are bits in flag words. The read function
  // hides that difference, so one loop can test them all.
  struct Case {
    int (*command)(lua_State*);
    int32_t (*read)(const CPed*);
  };
  const Case cases[] = {
      {ScriptCmd_PedSetAlwaysStrafe, [](const CPed* p) { return int32_t{p->alwaysStrafe}; }},
      {ScriptCmd_PedSetInfiniteSprint,
       [](const CPed* p) { return p->GetPedFlag(kPedFlagInfiniteSprint); }},
      {ScriptCmd_PedCanTeleportOnAreaTransition,
       [](const CPed* p) { return int32_t{p->canTeleportOnAreaTransition}; }},
      {ScriptCmd_PedSetCheap, [](const CPed* p) { return int32_t{p->cheap}; }},
      {ScriptCmd_PedSetScenarioObjFlag,
       [](const CPed* p) { return p->GetPedFlag(kPedFlagScenarioObjective); }},
      {ScriptCmd_PedSetUsesCollisionScripted,
       [](const CPed* p) { return int32_t{p->GetFlag(kEfUsesCollision)}; }},
      {ScriptCmd_PedAllowCollisionResponse,
       [](const CPed* p) { return int32_t{p->GetFlag(kEfCollidable)}; }},
  };
  // These are the values of a new ped, checked before the loop below overwrites them.
  EXPECT_EQ(ped->cheap, 0);
  EXPECT_EQ(ped->canTeleportOnAreaTransition, 1);
  for (const Case& c : cases) {
    // The order on, off, on shows the setting moving both ways and leaves it on. The call with the
    // unresolved handle passes false, so a wrong write would show as a cleared flag.
    for (int on : {1, 0, 1}) {
      lua_settop(L, 0);
      lua_pushnumber(L, h);
      lua_pushboolean(L, on);
      EXPECT_EQ(c.command(L), 0);
      EXPECT_EQ(c.read(ped) != 0, on != 0);
    }
    // A handle that names no ped changes nothing.
    lua_settop(L, 0);
    lua_pushnumber(L, 12345);
    lua_pushboolean(L, 0);
    c.command(L);
    EXPECT_NE(c.read(ped), 0);
  }
  // The flag is still on from the last pass of the loop, which is what this query reads back.
  ASSERT_EQ(Call(ScriptCmd_PedGetScenarioObjFlag, {double(h)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedGetScenarioObjFlag, {12345}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Gravity off and on, the fall begun afresh.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushboolean(L, 0);
  // A falling speed is given first so that the reset can be seen: switching gravity takes -3 back
  // to 0 as well as clearing the physics flag.
  ped->moveSpeed.z = -3.0f;
  ScriptCmd_PedSetEffectedByGravity(L);
  EXPECT_EQ(ped->physFlagsA & kPhysAGravity, 0);
  EXPECT_EQ(ped->moveSpeed.z, 0.0f);
  // Here the switch is the number 1 and not a boolean, and it turns gravity on just the same.
  Call(ScriptCmd_PedSetEffectedByGravity, {double(h), 1});
  EXPECT_NE(ped->physFlagsA & kPhysAGravity, 0);
}

TEST_F(PedQueryCommandsTest, StandingOnAVehicleAsksWhatThePedStandsOn) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  ASSERT_EQ(Call(ScriptCmd_PedIsStandingOnVehicle, {double(h), -1}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // On another ped (no vehicle) the answer stays false; a handle that names
  // nothing, or no ped, is false too.
  const int32_t other = HandledPed(CVector(5, 5, 0));
  // The ped now has something under it, so a false answer has to come from the kind of entity and
  // not from an empty ground reference. The reference is cleared again at the end through the same
  // helper.
  SetEntitySafeReference(&ped->motion.groundEntity, PedOf(other));
  for (const std::vector<double>& args :
       {std::vector<double>{double(h), -1}, {double(h), 12345}, {double(h)}, {12345, -1}}) {
    ASSERT_EQ(Call(ScriptCmd_PedIsStandingOnVehicle, args), 1);
    EXPECT_FALSE(lua_toboolean(L, -1));
  }
  SetEntitySafeReference(&ped->motion.groundEntity, nullptr);
}

TEST_F(PedQueryCommandsTest, StealthBehaviourDefaultsToOneAndMarksTheMissionPed) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  Call(ScriptCmd_PedSetStealthBehavior, {double(h), -1});
  // The -1 passed in is not stored; it picks behaviour 1. A behaviour of 4 further down is stored
  // as given.
  EXPECT_EQ(ped->stealthBehaviour, 1);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 1);
  EXPECT_TRUE(ped->GetFlag(kEfKeepAnimating));
  Call(ScriptCmd_PedSetStealthBehavior, {double(h), 4});
  EXPECT_EQ(ped->stealthBehaviour, 4);
  Call(ScriptCmd_PedSetIsStealthMissionPed, {double(h), 0});
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 0);
  // Leaving out the second argument counts as on, while the explicit 0 before it turned the flag
  // off.
  Call(ScriptCmd_PedSetIsStealthMissionPed, {double(h)});
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 1);
  // The two callbacks: a function is held, nil lets it go.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushnumber(L, 2);
  // Running the chunk leaves the function it returns on the stack, so the two calls fill argument
  // places 3 and 4.
  luaL_dostring(L, "return function() end");
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedSetStealthBehavior(L);
  EXPECT_NE(ped->stealthCallbacks[0].callback, nullptr);
  EXPECT_NE(ped->stealthCallbacks[1].callback, nullptr);
  EXPECT_EQ(CountLiveCallbacks(), 2);
  // Nil in place 3 lets go of the first callback, but place 4 is absent, and that leaves the
  // second one held. The live count therefore goes from 2 to 1 and not to 0.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushnumber(L, 2);
  lua_pushnil(L);
  ScriptCmd_PedSetStealthBehavior(L);
  EXPECT_EQ(ped->stealthCallbacks[0].callback, nullptr);
  EXPECT_NE(ped->stealthCallbacks[1].callback, nullptr);
  EXPECT_EQ(CountLiveCallbacks(), 1);
}

// Sight as the AI answers it: from the looking ped's sight record.
struct SightAI : AIService {
  // A ped without an AI sees nothing; otherwise the answer comes from the sight record of the ped
  // that looks, not of the one looked at.
  bool CanSee(CPed* who, CEntity* whom) override {
    PedAI* ai = GetPedAI(who);
    return ai && ai->vision.CanSee(whom);
  }
};

TEST_F(PedQueryCommandsTest, SpottingKindsPickWhoseEyesCount) {
  // The perception conditions' rule asks the peds' own provider.
  ScopedProvider<PedService, PedProvider> peds;
  // Declared before its guard so that it is destroyed after it; the service must never point at an
  // object that is already gone.
  SightAI sight;
  ScopedService<AIService> sightGuard{&sight};
  const int32_t h = HandledPed(CVector(0, 0, 0));
  const int32_t w = HandledPed(CVector(0, 5, 0));
  CPed* ped = PedOf(h);
  CPed* watcher = PedOf(w);
  // The watcher faces the ped (heading pi faces -y), both of faction 6.
  watcher->SetHeading(3.1415927f);
  // The list of nearby peds is filled by hand, and its count must be set with it. The watcher is
  // then the one ped whose eyes can decide the answer.
  ped->nearbyPeds[0].Set(watcher);
  ped->nearbyCount = 1;
  // With behaviour 0 the watcher does not count for kinds 1 and 8, which gives the false rows for
  // them in the table below. Kind 99 stands for a number outside the known kinds.
  watcher->stealthBehaviour = 0;
  struct Case {
    int32_t kind;
    bool spotted;
  };
  for (const Case& c : {Case{0, true}, Case{6, true}, Case{5, false}, Case{1, false},
                        Case{3, false}, Case{8, false}, Case{7, false}, Case{99, false}}) {
    ASSERT_EQ(Call(ScriptCmd_PedIsSpotted, {double(h), double(c.kind)}), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.spotted) << c.kind;
  }
  // Place, heading and faction stay as they were; just the watcher's stealth settings change, and
  // that turns kinds 1 and 8 from false to true.
  Call(ScriptCmd_PedSetStealthBehavior, {double(w), -1});
  for (int32_t kind : {1, 8}) {
    Call(ScriptCmd_PedIsSpotted, {double(h), double(kind)});
    EXPECT_TRUE(lua_toboolean(L, -1)) << kind;
  }
  ASSERT_EQ(Call(ScriptCmd_PedIsSpotted, {12345, 0}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedQueryCommandsTest, StimuliAreRefusedWhileTheSourceTalksToAnother) {
  CreateStimulusManager();
  // The entry is handed over by address, so it is static and outlives the calls that use it. The
  // table is given a null entry again before the manager is released.
  static const StimulusTypeEntry entry{1, 5.0f, 10.0f, 10.0f, 10.0f, 0, 0, 0};
  CBroadcastStimulusManager::SetTypeEntry(3, &entry);
  const int32_t a = HandledPed(CVector(0, 0, 0));
  const int32_t b = HandledPed(CVector(2, 0, 0));
  Call(ScriptCmd_PedCreateStimulus, {double(a), double(b), 3});
  // The stimulus is looked up by its source and type, so the first handle in the argument list is
  // the ped that gives it off.
  EXPECT_NE(CBroadcastStimulusManager::FindStimulus(PedOf(a), 3, -1), nullptr);
  // Types outside the table and peds that do not resolve add nothing.
  for (const std::vector<double>& args : {std::vector<double>{double(a), double(b), 87},
                                          {double(a), double(b), -1},
                                          {double(b), 12345, 3},
                                          {double(b), double(a)}})
    Call(ScriptCmd_PedCreateStimulus, args);
  // The ped was the source in two of the refused lists, one with a target that does not resolve
  // and one without a type.
  EXPECT_EQ(CBroadcastStimulusManager::FindStimulus(PedOf(b), 3, -1), nullptr);
  CBroadcastStimulusManager::SetTypeEntry(3, nullptr);
  ReleaseStimulusManager();
}

TEST_F(PedQueryCommandsTest, APropByItsNameKeyIsUsedAndPropsAttachedAskThePeds) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  // No object of that key: no order.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  // The name key travels as the pointer value itself; nothing is stored at that address. The next
  // call passes the same key as a plain number, and that form must be accepted too.
  lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t{0x1234}));
  ScriptCmd_PedUseProp(L);
  EXPECT_EQ(QueueOf(PedOf(h)).count, 0u);
  Call(ScriptCmd_PedUseProp, {double(h), 0x1234});
  EXPECT_EQ(QueueOf(PedOf(h)).count, 0u);
  ASSERT_EQ(Call(ScriptCmd_PedIsUsingProp, {double(h)}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // While no one keeps attached props, nothing is attached, "ANY" included.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushstring(L, "ANY");
  ASSERT_EQ(ScriptCmd_PedIsPropAttached(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // An effect on a ped without a model's sockets takes no effect slots.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushstring(L, "Head");
  lua_pushstring(L, "Sparks");
  ScriptCmd_PedAttachEffect(L);
  // Detaching must cope with a ped for which no effect slots were ever allocated.
  ScriptCmd_PedDetachAndKillEffect(L);
  EXPECT_EQ(PedOf(h)->effectAttachments, nullptr);
}

// The props a ped carries are the weapons' container slots, asked through
// the real peds and weapons providers.
TEST_F(PedQueryCommandsTest, PropsAttachedAreTheOnesThePedCarries) {
  // Handles still resolve through the base class, and the question about attached props alone goes
  // to the real provider.
  struct CarryingPeds : HandleTablePeds {
    PedProvider real;
    bool AttachedPropModels(CPed* ped, int32_t* out, int32_t max, int32_t* count) override {
      return real.AttachedPropModels(ped, out, max, count);
    }
  } peds;
  ScopedService<PedService> guard(&peds);
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  const int32_t carrier = HandledPed(CVector(3, 3, 0));
  const int32_t empty = HandledPed(CVector(6, 3, 0));
  WeaponAccessoryContainer* c = AccessoryContainerOf(PedOf(carrier)->AsEntity());
  ASSERT_NE(c, nullptr);
  constexpr int32_t kBatModel = 41;
  // The model has to be registered under its name before the command can match a carried prop by
  // that name.
  ASSERT_NE(CModelInfo::AddSimpleModel(kBatModel, "bat"), nullptr);
  auto* prop = new CWeapon;
  prop->modelIndex = kBatModel;
  // The return value is the slot taken. kSlots, one past the last valid slot, means that none was.
  ASSERT_NE(c->AddProp(prop), WeaponAccessoryContainer::kSlots);
  // Names match whatever their case but must match as a whole, so "BAT" finds the bat and "bats"
  // does not. "Any" accepts whichever prop is carried, yet still needs one, so the empty ped
  // answers false.
  struct Case {
    int32_t ped;
    const char* name;
    bool attached;
  } cases[] = {{carrier, "Any", true}, {carrier, "aNY", true},   {carrier, "bat", true},
               {carrier, "BAT", true}, {carrier, "bats", false}, {empty, "Any", false},
               {empty, "bat", false},  {12345, "Any", false}};
  for (const Case& k : cases) {
    lua_settop(L, 0);
    lua_pushnumber(L, k.ped);
    lua_pushstring(L, k.name);
    ASSERT_EQ(ScriptCmd_PedIsPropAttached(L), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, k.attached) << k.ped << " " << k.name;
  }
  int32_t models[WeaponAccessoryContainer::kSlots] = {};
  // It starts at -1, a value no count can have, so a call that left it unwritten would be noticed.
  int32_t count = -1;
  ASSERT_TRUE(svc::Peds().AttachedPropModels(PedOf(carrier), models, 5, &count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(models[0], kBatModel);
  // No room asked for: nothing written.
  EXPECT_TRUE(svc::Peds().AttachedPropModels(PedOf(carrier), models, 0, &count));
  EXPECT_EQ(count, 0);
  // A null ped is refused with false. That differs from the call before it, which succeeded and
  // reported a count of 0.
  EXPECT_FALSE(svc::Peds().AttachedPropModels(nullptr, models, 5, &count));
  ReleaseAccessoryContainers();
}

// A cheap ped keeps its finished orders until it is no longer cheap; a new
// ped is not cheap.
TEST_F(PedQueryCommandsTest, ACheapPedSkipsTheQueuesCleanUp) {
  ScopedProvider<AIService, AIProvider> ai;
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  ASSERT_NE(ped, nullptr);
  EXPECT_EQ(ped->cheap, 0);
  // An order to use no prop has nothing to wait for and is finished from the start, so the next
  // clean-up of the queue would remove it.
  ASSERT_TRUE(QueueOf(ped).AddObjective(new UsePropObjective(ped, nullptr)));
  Call(ScriptCmd_PedSetCheap, {double(h), 1});
  // With the ped cheap the step leaves the finished order in place. The same step removes it once
  // the setting is off, which ties the difference to that setting alone.
  svc::AI().StepObjectives(ped);
  EXPECT_EQ(QueueOf(ped).count, 1u);
  Call(ScriptCmd_PedSetCheap, {double(h), 0});
  svc::AI().StepObjectives(ped);
  EXPECT_EQ(QueueOf(ped).count, 0u);
}

// A use-prop order targets the prop at once, names it to the AI's current
// objective and ends when the prop is destroyed.
TEST_F(PedQueryCommandsTest, AUsePropOrderTargetsItsPropUntilItIsDestroyed) {
  // SetTargetProp is passed on to the real provider so that the order really writes the ped's prop
  // target and socket; the other calls stay with the base class.
  struct TargetingPeds : HandleTablePeds {
    PedProvider real;
    void SetTargetProp(CPed* ped, CEntity* prop, HashID socket) override {
      real.SetTargetProp(ped, prop, socket);
    }
  } peds;
  ScopedService<PedService> guard(&peds);
  ScopedProvider<AIService, AIProvider> ai;
  constexpr int32_t kLockerModel = 42;
  ASSERT_NE(CModelInfo::AddSimpleModel(kLockerModel, "locker"), nullptr);
  CObject* locker = MakeObject(kLockerModel, CVector(5, 3, 0));
  ASSERT_NE(locker, nullptr);
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  // The key must be the hash of the name the model was registered with, since the command finds
  // the object through it.
  lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t{ComputeNameHash("locker")}));
  ScriptCmd_PedUseProp(L);
  ASSERT_EQ(QueueOf(ped).count, 1u);
  EXPECT_EQ(ped->propTarget.Get(), locker);
  EXPECT_EQ(ped->propTargetSocket, 0);  // a plain model has no feet-sync spot
  int32_t kind = -1;
  CEntity* named = nullptr;
  ASSERT_TRUE(svc::AI().CurrentObjective(ped, &kind, &named));
  EXPECT_EQ(kind, kObjectiveUseProp);
  EXPECT_EQ(named, locker);
  // Cleaning up while the locker still stands must keep the order. Without this step the removal
  // at the end could be down to an order that was finished anyway.
  QueueOf(ped).RemoveCompleted();
  EXPECT_EQ(QueueOf(ped).count, 1u);
  // An object is destroyed once it has lost its collision.
  locker->SetFlag(kEfFlag11, false);
  locker->SetFlag(kEfCollidable, false);
  // Asserted before the clean-up, so that a failure to remove the order can be told from a prop
  // that was never destroyed.
  ASSERT_TRUE(locker->IsDestroyed());
  QueueOf(ped).RemoveCompleted();
  EXPECT_EQ(QueueOf(ped).count, 0u);
}

TEST_F(PedQueryCommandsTest, PathsArePickedUpOnlyWhenTheyCanBeFollowed) {
  PathManager::Create();
  PathManager* paths = PathManager::Get();
  ASSERT_NE(paths, nullptr);
  const HashID oneKey = 0x51, twoKey = 0x52;
  // Points are added without naming a path and go to the one added last. The calls must therefore
  // stay in this order, which gives the first path one point and the second two.
  ASSERT_NE(paths->AddPlacementPath(1, oneKey, 0, 0), nullptr);
  PathPoint point;
  ASSERT_TRUE(paths->AddPlacementPoint(point));
  ASSERT_NE(paths->AddPlacementPath(1, twoKey, 0, 0), nullptr);
  ASSERT_TRUE(paths->AddPlacementPoint(point));
  point.position = CVector(4, 0, 0);
  ASSERT_TRUE(paths->AddPlacementPoint(point));
  // Scripts pass a path's index and not its key, so the keys are looked up once here.
  const int32_t one = paths->FindPathIndexByHash(oneKey);
  const int32_t two = paths->FindPathIndexByHash(twoKey);
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  // A one-point path is followed only in mode 3.
  Call(ScriptCmd_PedFollowPath, {double(h), double(one), 1});
  EXPECT_EQ(QueueOf(ped).count, 0u);
  Call(ScriptCmd_PedFollowPath, {double(h), double(one), 3});
  ASSERT_EQ(QueueOf(ped).count, 1u);
  // Five arguments on the same path keep the order and its node.
  auto* order = static_cast<FollowPathObjective*>(QueueOf(ped).items[0]);
  // A new path takes the place of the old order instead of queuing behind it, so the count stays
  // at 1. The pointer is fetched again because the order may be a new object.
  Call(ScriptCmd_PedFollowPath, {double(h), double(two), 1, 2});
  ASSERT_EQ(QueueOf(ped).count, 1u);
  order = static_cast<FollowPathObjective*>(QueueOf(ped).items[0]);
  EXPECT_EQ(order->pathIndex, two);
  // Set by hand to stand for progress along the path; a restart would put it back to 0.
  order->nodeIndex = 1;
  Call(ScriptCmd_PedFollowPath, {double(h), double(two), 2, 1, 0});
  ASSERT_EQ(QueueOf(ped).count, 1u);
  // The same object is kept. Its mode and speed are changed in place while its node stays at 1.
  EXPECT_EQ(static_cast<FollowPathObjective*>(QueueOf(ped).items[0]), order);
  EXPECT_EQ(order->nodeIndex, 1);
  EXPECT_EQ(order->mode, 2);
  EXPECT_FLOAT_EQ(order->speed, 0.7f);
  // Six arguments start again at the node asked for; one past the path starts at 0.
  Call(ScriptCmd_PedFollowPath, {double(h), double(two), 1, 0, 0, 9});
  order = static_cast<FollowPathObjective*>(QueueOf(ped).items[0]);
  EXPECT_EQ(order->nodeIndex, 0);
  // No such path, no ped: nothing changes.
  for (const std::vector<double>& args : {std::vector<double>{double(h), 199, 3},
                                          {double(h), -1, 3},
                                          {double(h), 1e9, 3},
                                          {12345, double(two), 1}})
    Call(ScriptCmd_PedFollowPath, args);
  // Comparing pointers shows more than the count would: the order is still the same object and
  // still at the head.
  EXPECT_EQ(QueueOf(ped).items[0], order);
  // Resuming brings the order back to the head.
  Call(ScriptCmd_PedPickup, {double(h), 77});
  // The pickup was queued behind the path order, so it is moved up to make [pickup, path].
  // Resuming then has to turn this back into [path, pickup].
  QueueOf(ped).MoveToFront(QueueOf(ped).items[1]);
  ASSERT_EQ(QueueOf(ped).items[0]->kind, kObjectivePickup);
  EXPECT_EQ(static_cast<PickupObjective*>(QueueOf(ped).items[0])->pickup, 77);
  Call(ScriptCmd_PedResumePath, {double(h)});
  EXPECT_EQ(QueueOf(ped).items[0], order);
  // The queue is emptied before the manager is deleted, so no order is left holding an index into
  // paths that no longer exist.
  QueueOf(ped).Clear();
  PathManager::Delete();
}

TEST_F(PedQueryCommandsTest, APickupOrderNamesItsPickupToThePropConditions) {
  ScopedProvider<AIService, AIProvider> ai;
  const int32_t h = HandledPed(CVector(3, 3, 0));
  int32_t id = -1;
  // A ped with an empty queue has no pickup to name, which the caller learns from the false return
  // and not from the id.
  EXPECT_FALSE(svc::AI().PickupObjective(PedOf(h), &id));
  Call(ScriptCmd_PedPickup, {double(h), 77});
  ASSERT_TRUE(svc::AI().PickupObjective(PedOf(h), &id));
  EXPECT_EQ(id, 77);
  QueueOf(PedOf(h)).Clear();
  // A pickup that is no number, or no ped: no order.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  // Lua turns a string such as "77" into a number by itself, so a word is used that cannot be
  // converted.
  lua_pushstring(L, "pickup");
  ScriptCmd_PedPickup(L);
  Call(ScriptCmd_PedPickup, {double(h)});
  Call(ScriptCmd_PedPickup, {12345, 77});
  EXPECT_EQ(QueueOf(PedOf(h)).count, 0u);
  EXPECT_FALSE(svc::AI().PickupObjective(PedOf(h), &id));
}

// Every new command with lists that name nothing it may act on.
TEST_F(PedQueryCommandsTest, HostileArgumentListsChangeNothingAndAnswerNeutrally) {
  // The lists are built from three kinds of handle: a living ped, one marked dead and one already
  // freed, so a command meets each state a script might still hold.
  const int32_t live = HandledPed(CVector(3, 3, 0));
  const int32_t dead = HandledPed(CVector(4, 4, 0));
  PedOf(dead)->isDead = 1;
  const int32_t freed = FreedHandle();
  int (*const commands[])(lua_State*) = {ScriptCmd_PedIsStandingOnVehicle,
                                         ScriptCmd_PedSetEffectedByGravity,
                                         ScriptCmd_PedFollowPath,
                                         ScriptCmd_PedResumePath,
                                         ScriptCmd_PedPickup,
                                         ScriptCmd_PedSetAlwaysStrafe,
                                         ScriptCmd_PedSetInfiniteSprint,
                                         ScriptCmd_PedCanTeleportOnAreaTransition,
                                         ScriptCmd_PedUseProp,
                                         ScriptCmd_PedIsUsingProp,
                                         ScriptCmd_PedIsPropAttached,
                                         ScriptCmd_PedAttachEffect,
                                         ScriptCmd_PedDetachAndKillEffect,
                                         ScriptCmd_PedCreateStimulus,
                                         ScriptCmd_PedSetIsStealthMissionPed,
                                         ScriptCmd_PedSetStealthBehavior,
                                         ScriptCmd_PedIsSpotted,
                                         ScriptCmd_PedSetCheap,
                                         ScriptCmd_PedSetUsesCollisionScripted,
                                         ScriptCmd_PedAllowCollisionResponse,
                                         ScriptCmd_PedSetObjectiveRemovedCallback,
                                         ScriptCmd_PedSetScenarioObjFlag,
                                         ScriptCmd_PedGetScenarioObjFlag};
  for (auto command : commands)
    for (const std::vector<double>& args : HostileLists(live, dead, freed)) {
      const int results = Call(command, args);
      // None of these commands returns more than one value, whatever it is given. A larger count
      // would claim results that a script does not expect.
      EXPECT_GE(results, 0);
      EXPECT_LE(results, 1);
    }
  // The queries of a freed handle answer false.
  for (auto query : {ScriptCmd_PedIsStandingOnVehicle, ScriptCmd_PedIsUsingProp,
                     ScriptCmd_PedIsSpotted, ScriptCmd_PedGetScenarioObjFlag}) {
    // A freed handle must still give an answer, false, and not an empty result list, so a script
    // can use the query directly as a condition.
    ASSERT_EQ(Call(query, {double(freed), -1}), 1);
    EXPECT_FALSE(lua_toboolean(L, -1));
  }
}

}  // namespace
