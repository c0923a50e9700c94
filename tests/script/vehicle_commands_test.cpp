// The vehicle commands in a world with a floor: cars and bikes made for
// scripts, placed, asked about, given orders and flags, and what scripts
// give that names no vehicle.
#include "script/vehicle_commands.h"

#include <cmath>
#include <limits>

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/handling_manager.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_generators.h"
#include "vehicles/vehicle_provider.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

using Command = int (*)(lua_State*);

// Runs the script vehicle commands against real vehicles in a floored world and checks the
// vehicles, the generator list and the answers left on the Lua stack. SetUp registers a bike and a
// car model with handling records and marks them loaded, so creation needs no files. Make calls
// the create command and returns the handle it pushed, Of turns a handle into the vehicle in the
// pool, and Ask reads a yes or no answer. The Lua state comes from the base fixture, while
// streaming, handling and generators are static state, which is why set-up and tear-down both
// reset it.
class VehicleCommandsTest : public PedCommandTest {
 protected:
  static constexpr int32_t kBikeModel = 700;
  static constexpr int32_t kCarModel = 701;
  void SetUp() override {
    PedCommandTest::SetUp();
    CStreaming::ResetState();
    // The range has to take in ids 700 and 701, because AddModel asks for their streaming records
    // and marks them loaded.
    CStreaming::AddIdRange(0, 1000);
    ResetHandlingManager();
    // Record 0 belongs to the car and the first bike record to the bike, the same two indices that
    // are passed to AddModel below. Both need a mass and a wheel travel, here from -0.1 to 0.1,
    // before a vehicle is built from them.
    for (int32_t id : {0, static_cast<int32_t>(kFirstBikeHandlingId)}) {
      HandlingRecord& h = *gHandlingManager.GetRecord(id);
      h.mass = 1000.0f;
      h.turnMass = 1000.0f;
      h.wheelTravelUpper = 0.1f;
      h.wheelTravelLower = -0.1f;
    }
    AddModel(kBikeModel, "testbike", false, kFirstBikeHandlingId);
    AddModel(kCarModel, "testcar", true, 0);
    CVehicleGeneratorList::Init();
  }
  void TearDown() override {
    // Vehicles a test left behind go while the pool still exists, so this loop has to run before
    // the base's TearDown. It walks slots, not handles, and so finds vehicles whose handles no
    // test kept.
    CPool* pool = CPools::GetVehiclePool();
    for (int32_t slot = 0; pool && slot < pool->GetSize(); ++slot)
      RemoveAndDeleteVehicle(static_cast<CVehicle*>(pool->GetAt(slot)));
    CVehicleGeneratorList::Init();
    CStreaming::ResetState();
    PedCommandTest::TearDown();
  }
  // Returns void because ASSERT_NE can leave a void function only. A failed assertion ends this
  // helper but not SetUp, which carries on with the next model.
  static void AddModel(int32_t index, const char* name, bool car, int32_t handling) {
    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(index, name, car);
    ASSERT_NE(info, nullptr);
    info->vehicleClass = car ? 0 : 1;
    info->handlingIndex = static_cast<int16_t>(handling);
    info->SetClump(RwClumpModel::Create(name), false);
    // Widens the vehicle range by one id at a time, so after both calls it covers 700 and 701.
    CModelInfo::ms_vehicleRange.Include(index);
    // A car's collision: a 4 by 2 box round its origin.
    CColModel* col = NewModel(index);
    // The bike gets the same box as the car. It reaches half a unit below the origin and one
    // above, a height of 1.5.
    FitBounds(col, CVector(-1, -2, -0.5f), CVector(1, 2, 1));
    if (CStreamingInfo* s = CStreaming::GetInfo(index)) s->loadState = STREAMSTATE_LOADED;
  }
  // Uses EXPECT_EQ because a function that returns a value cannot hold a fatal assertion. A
  // refused creation still pushes one result, -1, so callers check the sign before they look the
  // handle up.
  int32_t Make(int32_t model, float x, float y, float z = 0.0f) {
    EXPECT_EQ(Call(ScriptCmd_VehicleCreateXYZ, {double(model), x, y, z}), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  static CVehicle* Of(int32_t handle) { return CPools::GetVehicleByHandle(handle); }
  // Lua counts nil as false and the number 0 as true, so a false here does not tell a false answer
  // from a nil one.
  bool Ask(Command c, const std::vector<double>& args) {
    EXPECT_EQ(Call(c, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
};

TEST_F(VehicleCommandsTest, AScriptVehicleStandsStillWithItsEngineOffAtCruiseSpeedTwenty) {
  const int32_t h = Make(kCarModel, 5, 6, 0);
  CVehicle* v = Of(h);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->createdBy, kCreatedByMission);
  EXPECT_EQ(v->GetStatus(), kStatusAbandoned);
  // Both low bits start clear. Bit 0x02 is the one the enable command at the end of this test has
  // to set.
  EXPECT_EQ(v->flags1 & 0x03, 0);
  EXPECT_EQ(v->autopilot.cruiseSpeed, 20);
  EXPECT_EQ(v->autopilot.order, 0);
  // The coordinates are pushed in the order x, y, z, so with three results x lies at -3 and y at
  // -2. The height at -1 is not compared.
  ASSERT_EQ(Call(ScriptCmd_VehicleGetPosXYZ, {double(h)}), 3);
  EXPECT_FLOAT_EQ(lua_tonumber(L, -3), 5.0f);
  EXPECT_FLOAT_EQ(lua_tonumber(L, -2), 6.0f);
  EXPECT_TRUE(Ask(ScriptCmd_VehicleIsModel, {double(h), kCarModel}));
  ASSERT_EQ(Call(ScriptCmd_VehicleGetModelId, {double(h)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), kCarModel);
  Call(ScriptCmd_VehicleEnableEngine, {double(h)});
  EXPECT_NE(v->flags1 & 0x02, 0);
}

TEST_F(VehicleCommandsTest, AMissionTriggersVehicleWaitsForItsModelAndLeavesWithItsDriverOut) {
  VehicleProvider provider;
  // The same call is made twice with nothing but the load state changed. It answers -1 while the
  // model is absent and a handle once it is there, so a caller can simply ask again later.
  CStreaming::GetInfo(kCarModel)->loadState = STREAMSTATE_NOTLOADED;
  EXPECT_EQ(provider.CreateTriggerVehicle(kCarModel, CVector(5, 6, 0), 0.5f), -1);
  CStreaming::GetInfo(kCarModel)->loadState = STREAMSTATE_LOADED;
  const int32_t h = provider.CreateTriggerVehicle(kCarModel, CVector(5, 6, 0), 0.5f);
  ASSERT_GE(h, 0);
  CVehicle* v = Of(h);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetStatus(), kStatusAbandoned);  // made as a script makes one
  EXPECT_EQ(v->createdBy, kCreatedByMission);
  CVector at;
  ASSERT_TRUE(provider.ScriptVehiclePosition(h, at));
  EXPECT_FLOAT_EQ(at.x, 5.0f);
  EXPECT_FLOAT_EQ(at.y, 6.0f);
  EXPECT_FALSE(provider.PlayerDrivesVehicle(h));
  // The question was answered false just before, with the vehicle already made. Seating the player
  // and naming him driver turns it to true, so the answer follows who sits at the wheel and not
  // who made the vehicle.
  player_->WarpIntoSeat(v, 0);
  v->SetDriver(player_);
  EXPECT_TRUE(provider.PlayerDrivesVehicle(h));
  // Deleted with the player still in the seat: he has to be taken out first, or he would go on
  // pointing at a vehicle that no longer exists. The checks after it show that the old handle then
  // answers false to both questions.
  provider.DeleteTriggerVehicle(h);
  EXPECT_EQ(Of(h), nullptr);
  EXPECT_FALSE(player_->IsInVehicle());
  EXPECT_FALSE(provider.ScriptVehiclePosition(h, at));
  EXPECT_FALSE(provider.PlayerDrivesVehicle(h));
  provider.DeleteTriggerVehicle(h);  // a handle that names nothing any more
}

TEST_F(VehicleCommandsTest, ACarIsNotMadeOnAnotherVehicleButABikeIs) {
  ASSERT_GE(Make(kCarModel, 10, 10), 0);
  // The first car's box covers x from 9 to 11 and this one would cover 9.5 to 11.5, so they
  // overlap and the answer is -1. The bike asked for at the same spot on the next line is made all
  // the same.
  EXPECT_EQ(Make(kCarModel, 10.5f, 10), -1);
  const int32_t bike = Make(kBikeModel, 10.5f, 10);
  ASSERT_GE(bike, 0);
  // The cast itself checks nothing; the IsA test that follows is what proves the object is a bike.
  auto* b = static_cast<CBike*>(Of(bike));
  EXPECT_TRUE(b->IsA(CBike::TypeId()));
  EXPECT_NE(b->bikeFlags & kBikeOnStand, 0);
  // Nothing that is no vehicle model, nowhere that is no number.
  EXPECT_EQ(Make(33, 30, 30), -1);
  EXPECT_EQ(Make(-1, 30, 30), -1);
  // NaN makes every ordered comparison false, so a plain "is it too large" test would let it
  // through. It needs its own refusal, even when the model is a good one.
  EXPECT_EQ(Make(kCarModel, std::nanf(""), 30), -1);
  EXPECT_EQ(Make(kCarModel, std::numeric_limits<float>::infinity(), 30), -1);
}

TEST_F(VehicleCommandsTest, FindInAreaAnswersNilOrATableOfHandles) {
  // Nothing found gives nil and not an empty table, so a script has to test the answer before it
  // indexes it.
  ASSERT_EQ(Call(ScriptCmd_VehicleFindInAreaXYZ, {20, 20, 0, 5}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  // The car stands at the centre and the bike 4 units along x, both within the radius of 5, so the
  // first search finds two.
  const int32_t car = Make(kCarModel, 20, 20), bike = Make(kBikeModel, 24, 20);
  ASSERT_EQ(Call(ScriptCmd_VehicleFindInAreaXYZ, {20, 20, 0, 5}), 1);
  ASSERT_TRUE(lua_istable(L, -1));
  EXPECT_EQ(lua_objlen(L, -1), 2u);
  // The stack is filled by hand because the lists given to Call hold numbers, and the fifth
  // argument here is a boolean. With it true the table shrinks from two handles to one, the
  // bike's.
  lua_settop(L, 0);
  for (double a : {20.0, 20.0, 0.0, 5.0}) lua_pushnumber(L, a);
  lua_pushboolean(L, 1);
  ASSERT_EQ(ScriptCmd_VehicleFindInAreaXYZ(L), 1);
  ASSERT_TRUE(lua_istable(L, -1));
  EXPECT_EQ(lua_objlen(L, -1), 1u);
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), bike);
  EXPECT_NE(car, bike);
}

TEST_F(VehicleCommandsTest, IsValidWantsALiveHandleOfTheRightGeneration) {
  const int32_t h = Make(kCarModel, 0, 0);
  EXPECT_TRUE(Ask(ScriptCmd_VehicleIsValid, {double(h)}));
  EXPECT_FALSE(Ask(ScriptCmd_VehicleIsValid, {-1}));
  EXPECT_FALSE(Ask(ScriptCmd_VehicleIsValid, {1e9}));
  lua_settop(L, 0);
  // Lua would turn this string into a number if asked for one. The command has to answer false for
  // it instead of reading it as handle 256.
  lua_pushstring(L, "256");
  ASSERT_EQ(ScriptCmd_VehicleIsValid(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // The handle keeps its number after the deletion, and both the pool lookup and the command must
  // now reject it. That is how a script learns that a vehicle it remembered is gone.
  Call(ScriptCmd_VehicleDelete, {double(h)});
  EXPECT_EQ(Of(h), nullptr);
  EXPECT_FALSE(Ask(ScriptCmd_VehicleIsValid, {double(h)}));
}

TEST_F(VehicleCommandsTest, TheFiftyFirstCarGeneratorAnswersFortyNine) {
  // A model that is no vehicle's (the floor's, none) makes no generator.
  for (double model : {33.0, -1.0, 99999.0}) {
    ASSERT_EQ(Call(ScriptCmd_VehicleCreateCarGenerator,
                   {1, 2, 0, 90, model, -1, -1, 0, 0, 1, 1000, 2000}),
              1);
    EXPECT_EQ(lua_tonumber(L, -1), -1);
  }
  // Refused models must not use up a slot, since the loop below expects its first generator at
  // index 0.
  EXPECT_EQ(CVehicleGeneratorList::s_count, 0);
  for (int32_t i = 0; i < kVehicleGeneratorCapacity; ++i) {
    ASSERT_EQ(Call(ScriptCmd_VehicleCreateCarGenerator,
                   {1, 2, 0, 90, kCarModel, -1, -1, 0, 0, 1, 1000, 2000}),
              1);
    EXPECT_EQ(lua_tonumber(L, -1), i);
  }
  EXPECT_EQ(CVehicleGeneratorList::s_generators[0].lockValue, 1);
  // The list is full now. One more request answers 49, not -1, and the count stays at the
  // capacity, so the answer alone does not tell a script whether a generator was added.
  ASSERT_EQ(Call(ScriptCmd_VehicleCreateCarGenerator,
                 {1, 2, 0, 90, kCarModel, -1, -1, 0, 0, 1, 1000, 2000}),
            1);
  EXPECT_EQ(lua_tonumber(L, -1), 49);
  EXPECT_EQ(CVehicleGeneratorList::s_count, kVehicleGeneratorCapacity);
}

TEST_F(VehicleCommandsTest, FaceHeadingReadsWholeDegrees) {
  CVehicle* v = Of(Make(kCarModel, 0, 0));
  ASSERT_NE(v, nullptr);
  // 90.6 is rounded to 91 degrees, not cut to 90, and is then stored in radians: 91 * pi / 180 is
  // about 1.58825. Unrounded it would be about 1.58127, well outside the tolerance.
  Call(ScriptCmd_VehicleFaceHeading, {double(CPools::GetVehicleHandle(v)), 90.6});
  EXPECT_NEAR(v->GetHeading(), 91.0f * 3.1415927f / 180.0f, 1e-5f);
}

TEST_F(VehicleCommandsTest, SomeCommandsAnswerNothing) {
  const double h = Make(kBikeModel, 0, 0);
  // The list holds a single point, which the command below picks with index 1, so points are
  // counted from 1.
  const int32_t list = List({CVector(3, 4, 0)}, {180.0f});
  EXPECT_EQ(Call(ScriptCmd_VehicleSetStatic, {h, 1}), 0);
  EXPECT_EQ(Call(ScriptCmd_VehicleBikeGeneratorToggle, {1}), 0);
  EXPECT_EQ(Call(ScriptCmd_VehicleSetPosPoint, {h, double(list), 1}), 0);
  EXPECT_FLOAT_EQ(Of(static_cast<int32_t>(h))->GetPosition().x, 3.0f);
}

TEST_F(VehicleCommandsTest, FlagsLandOnTheVehicleTheyName) {
  const double car = Make(kCarModel, 0, 0), bike = Make(kBikeModel, 10, 0);
  CVehicle* c = Of(static_cast<int32_t>(car));
  auto* b = static_cast<CBike*>(Of(static_cast<int32_t>(bike)));
  Call(ScriptCmd_VehicleSetColours, {car, 3, 300});
  EXPECT_EQ(c->primaryColour, 3);
  // Colours are kept in one byte: 300 & 0xFF is 44.
  EXPECT_EQ(c->secondaryColour, 300 & 0xFF);
  Call(ScriptCmd_VehicleSetNISSafe, {car, 1});
  EXPECT_NE(c->flags3 & kVehFlags3NoNISHiding, 0);
  // No siren on this model: the siren bytes stay as they were.
  Call(ScriptCmd_VehicleEnableSiren, {car, 1});
  Call(ScriptCmd_VehicleSirenAllwaysOn, {car, 1});
  EXPECT_EQ(c->sirenOn, 0);
  EXPECT_EQ(c->flags3 & kVehFlags3SirenAlwaysOn, 0);
  // Shifting a 64-bit value by a negative count or by 64 and more is undefined in C++, so the
  // index has to be checked before a bit is made from it. Index 63 would be a valid shift but is
  // refused as well.
  const uint64_t before = c->flags;
  for (double index : {-1.0, 63.0, 1e9, double(std::nanf(""))})
    Call(ScriptCmd_VehicleSetEntityFlag, {car, index, 1});
  EXPECT_EQ(c->flags, before);
  Call(ScriptCmd_BikeSetPadlock, {bike, 1});
  EXPECT_NE(b->bikeFlags & kBikePadlocked, 0);
  Call(ScriptCmd_BikeSetPadlock, {car, 1});  // a car has no padlock
  Call(ScriptCmd_BikeJump, {bike, 10});
  // The 10 the script gave is not stored as it came; the request reads 2.1.
  EXPECT_FLOAT_EQ(b->HopRequest(), 2.1f);
  Call(ScriptCmd_VehicleStop, {car});
  EXPECT_EQ(c->autopilot.order, 0);
  // The mission and the speed go into separate autopilot fields, so the second command must leave
  // the order at 9.
  Call(ScriptCmd_VehicleSetMission, {car, 9});
  Call(ScriptCmd_VehicleSetCruiseSpeed, {car, 12});
  EXPECT_EQ(c->autopilot.order, 9);
  EXPECT_EQ(c->autopilot.cruiseSpeed, 12);
}

TEST_F(VehicleCommandsTest, MakingItAmbientOrKeepingItLeavesItToTheTraffic) {
  const double h = Make(kCarModel, 0, 0);
  CVehicle* v = Of(static_cast<int32_t>(h));
  // Leaving the second argument out is not the same as giving 0. With 0 the car becomes ambient
  // but its order stays 0; without it the car is also told to cruise.
  Call(ScriptCmd_VehicleMakeAmbient, {h, 0});
  EXPECT_EQ(v->createdBy, kCreatedByAmbient);
  EXPECT_EQ(v->autopilot.order, 0);
  Call(ScriptCmd_VehicleMakeAmbient, {h});
  EXPECT_EQ(v->autopilot.order, kOrderCruise);
}

// Every command with hostile arguments, a dead handle and a live one in the
// first place: nothing may crash or be written outside the vehicle.
TEST_F(VehicleCommandsTest, HostileArgumentsNeitherCrashNorReachAnything) {
  // The commands run in this order in one world that is not rebuilt in between, so a command meets
  // whatever the earlier ones made, moved or deleted. A new command has to be added here to be
  // covered.
  const Command all[] = {ScriptCmd_VehicleCreateXYZ,
                         ScriptCmd_VehicleCreatePoint,
                         ScriptCmd_VehicleDelete,
                         ScriptCmd_VehicleDontCleanup,
                         ScriptCmd_VehicleMakeAmbient,
                         ScriptCmd_VehicleModelNotNeededAmbient,
                         ScriptCmd_VehicleRequestModel,
                         ScriptCmd_VehicleSetPosXYZ,
                         ScriptCmd_VehicleSetPosPoint,
                         ScriptCmd_VehicleFaceHeading,
                         ScriptCmd_VehicleGetPosXYZ,
                         ScriptCmd_VehicleIsInAreaXYZ,
                         ScriptCmd_VehicleIsInTrigger,
                         ScriptCmd_VehicleFindInAreaXYZ,
                         ScriptCmd_VehicleFindRandomSpawnPosition,
                         ScriptCmd_VehicleFromDriver,
                         ScriptCmd_VehicleIsValid,
                         ScriptCmd_VehicleIsModel,
                         ScriptCmd_VehicleGetModelId,
                         ScriptCmd_VehicleGetHealth,
                         ScriptCmd_CarGetDamageNumber,
                         ScriptCmd_VehicleMoveToXYZ,
                         ScriptCmd_VehicleFollowPath,
                         ScriptCmd_VehicleFollowEntity,
                         ScriptCmd_VehicleSetCruiseSpeed,
                         ScriptCmd_VehicleSetDrivingMode,
                         ScriptCmd_VehicleSetMission,
                         ScriptCmd_VehicleStop,
                         ScriptCmd_VehicleSetStatus,
                         ScriptCmd_VehicleSetAccelerationMult,
                         ScriptCmd_VehicleEnableEngine,
                         ScriptCmd_VehicleSetOwner,
                         ScriptCmd_VehicleOverrideAmbient,
                         ScriptCmd_VehicleRevertToDefaultAmbient,
                         ScriptCmd_VehicleOverrideAmbientCruiseSpeed,
                         ScriptCmd_CanCreateVehicleNearXYZ,
                         ScriptCmd_GetCurrentNumOfAmbientBikes,
                         ScriptCmd_VehicleCreateCarGenerator,
                         ScriptCmd_VehicleBikeGeneratorToggle,
                         ScriptCmd_VehicleSetColours,
                         ScriptCmd_VehicleSetColor,
                         ScriptCmd_VehicleEnableSiren,
                         ScriptCmd_VehicleSirenAllwaysOn,
                         ScriptCmd_VehicleSetNISSafe,
                         ScriptCmd_VehicleSetStatic,
                         ScriptCmd_VehicleSetEntityFlag,
                         ScriptCmd_BikeSetPadlock,
                         ScriptCmd_VehicleBikeForceBoundingSphereUpdate,
                         ScriptCmd_BikeJump,
                         ScriptCmd_BikeAddAttachment};
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Made and then deleted, so the handle once named a real vehicle. That tests more than a number
  // that was never given out.
  const int32_t dead = Make(kBikeModel, 40, 40);
  Call(ScriptCmd_VehicleDelete, {double(dead)});
  const double live = Make(kCarModel, 45, 45);
  // The lists cover missing arguments, NaN, infinities, values far outside 32 bits such as 1e30,
  // and the largest int32. Converting a double that does not fit to an integer is undefined in
  // C++, so a command has to check the value before it casts.
  const std::vector<double> lists[] = {{},
                                       {nan, nan, nan, nan, nan},
                                       {inf, -inf, 1e30, -1e30, inf, 1, 1},
                                       {-1, -1, -1, -1, -1, -1},
                                       {double(dead), 1, 2, 3, 4, 5, 6, 7},
                                       {live, nan, inf, -1e30, 1e30, nan, inf, nan},
                                       {live, 1e9, -1e9, 65535, 2147483647.0, -1, 0, 1}};
  // The results are not looked at. What counts is that the loop reaches its end and that the
  // deleted handle still names nothing.
  for (Command c : all)
    for (const auto& args : lists) Call(c, args);
  // The dead handle never came back to life.
  EXPECT_EQ(Of(dead), nullptr);
}

}  // namespace
