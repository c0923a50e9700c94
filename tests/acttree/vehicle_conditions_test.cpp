// Choosing, keeping and testing vehicles against stand-in peds and vehicles.
#include <gtest/gtest.h>

#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
class VehicleConditionTest : public ai_world::AIWorldTest {};

CEntity* V(ai_world::Car& c) { return &c.entity; }
// radius, then allow-taken, wide, claim, grapple-rider and reject-mission.
std::vector<uint8_t> Search(float radius, uint8_t allow, uint8_t claim = 0, uint8_t grapple = 0,
                            uint8_t reject = 0) {
  auto b = Words({F(radius)});
  // The radius takes 4 bytes and the flags 8, giving a 12-byte record. The wide flag is fixed at 0
  // and the last three bytes are fill.
  for (uint8_t v : {allow, uint8_t(0), claim, grapple, reject, uint8_t(0), uint8_t(0), uint8_t(0)})
    b.push_back(v);
  return b;
}

TEST_F(VehicleConditionTest, PlayerPrefersABikeAndNeedsFlag42ForMotorcycles) {
  ai_world::Actor& player = world.Add(0, 0, 13);
  ai_world::Car& bike = world.AddCar(1.5f, 0, 1, 3);
  ai_world::Car& car = world.AddCar(1.0f, 0, 0, 1);
  // Sets what the search will find, so the car at 1.0 does not win although it is closer than the
  // bike at 1.5.
  world.nearest = V(bike);
  EXPECT_FALSE(Eval(player, "TargetVehicle", Search(2.0f, 0, 1)));
  EXPECT_EQ(player.targetVehicle, V(bike)) << "targeted although the condition fails";
  player.ped.facts.PedFlags[42] = 1;
  EXPECT_TRUE(Eval(player, "TargetVehicle", Search(2.0f, 0, 1)));
  // The claim byte was 1 in this search, so the pass also records the player as claimer.
  EXPECT_EQ(bike.facts.claimer, &player.ped);
  // No bike: the car, which needs flag 42 or a mower, kart or arcade car.
  world.nearest = V(car);
  EXPECT_TRUE(Eval(player, "TargetVehicle", Search(2.0f, 0)));
  EXPECT_EQ(player.targetVehicle, V(car));
  player.ped.facts.PedFlags[42] = 0;
  EXPECT_FALSE(Eval(player, "TargetVehicle", Search(2.0f, 0)));
  // Type 6 is one of those that need no flag 42, which was cleared just above.
  car.facts.vehicleType = 6;
  EXPECT_TRUE(Eval(player, "TargetVehicle", Search(2.0f, 0)));
  // 2 marks a mission car. Only the search with the reject byte set minds it, and the car search
  // ignores even that.
  car.facts.createdBy = 2;
  EXPECT_FALSE(Eval(player, "TargetVehicle", Search(2.0f, 0, 0, 0, 1))) << "a mission car";
  EXPECT_TRUE(Eval(player, "TargetVehicleCar", Search(2.0f, 0, 0, 0, 1)))
      << "the car search never rejects mission cars";
}

TEST_F(VehicleConditionTest, AiKeepsOrDropsItsCar) {
  ai_world::Actor& me = world.Add(0, 0, 9);
  ai_world::Actor& other = world.Add(5, 5, 9);
  ai_world::Car& taken = world.AddCar(1.0f, 0, 0, 1);
  ai_world::Car& free = world.AddCar(1.5f, 0, 0, 1);
  // Starts with a target that somebody else drives, so keeping it has to be refused before any
  // search.
  me.targetVehicle = V(taken);
  taken.facts.driver = &other.ped;
  world.nearest = V(free);
  EXPECT_FALSE(Eval(me, "TargetVehicleCar", Search(2.0f, 0)))
      << "the taken target is dropped, even with a free car in range";
  EXPECT_EQ(me.targetVehicle, nullptr);
  // The second call has no target left to drop, so it goes on to search and finds the free car.
  EXPECT_TRUE(Eval(me, "TargetVehicleCar", Search(2.0f, 0)));
  EXPECT_EQ(me.targetVehicle, V(free));

  // Same start as above, but this kind drops the taken car and searches within one call.
  me.targetVehicle = V(taken);
  EXPECT_TRUE(Eval(me, "TargetVehicle", Search(2.0f, 0))) << "takes the free car at once";
  EXPECT_EQ(me.targetVehicle, V(free));

  // With allow-taken set and no target yet, the car search still runs.
  me.targetVehicle = nullptr;
  EXPECT_TRUE(Eval(me, "TargetVehicleCar", Search(2.0f, 1)));
  EXPECT_EQ(me.targetVehicle, V(free));

  // With no search due, a pass can only come from keeping the present target. The taken one is
  // still dropped.
  world.sliceDue = false;
  me.targetVehicle = V(taken);
  EXPECT_FALSE(Eval(me, "TargetVehicle", Search(2.0f, 0))) << "the search is not due";
  EXPECT_EQ(me.targetVehicle, nullptr);
  me.targetVehicle = V(free);
  EXPECT_TRUE(Eval(me, "TargetVehicle", Search(2.0f, 0))) << "a free target is kept";
  // The free car stands at exactly 1.5, so a radius of 1.5 does not include it.
  EXPECT_FALSE(Eval(me, "TargetVehicle", Search(1.5f, 0))) << "strictly inside the radius";
}

TEST_F(VehicleConditionTest, AiBikesClaimsAndRiders) {
  ai_world::Actor& me = world.Add(0, 0, 9);
  ai_world::Actor& rider = world.Add(1, 0, 9);
  ai_world::Car& moto = world.AddCar(1.0f, 0, 1, 3);
  world.nearest = V(moto);
  EXPECT_FALSE(Eval(me, "TargetVehicleBike", Search(2.0f, 0))) << "no motorcycles for civilians";
  // Same motorcycle and search kind as before; the change from faction 9 to 7 is what admits it.
  me.ped.facts.Faction = 7;
  moto.facts.driver = &rider.ped;
  // Allow-taken lets the search accept a ridden motorcycle, claim records `me`, and the grapple
  // byte links me and the rider in both directions.
  EXPECT_TRUE(Eval(me, "TargetVehicleBike", Search(2.0f, 1, 1, 1)));
  EXPECT_EQ(moto.facts.claimer, &me.ped);
  EXPECT_EQ(me.ped.facts.GrappleTarget, rider.ped.AsEntity());
  EXPECT_EQ(rider.ped.facts.GrappleTarget, me.ped.AsEntity());
  // The motorcycle is 1.0 away, outside the radius of 0.5, and has a rider; the claim outweighs
  // both.
  EXPECT_TRUE(Eval(me, "TargetVehicleBike", Search(0.5f, 0))) << "its claimer keeps it";
}

TEST_F(VehicleConditionTest, TargetVehicleTests) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& other = world.Add(3, 0, 5);
  // At (3, 4) the bike is exactly 5 from the origin, so "at most 5" passes and "less than 5" fails
  // below.
  ai_world::Car& bike = world.AddCar(3, 4, 1, 9);
  EXPECT_FALSE(Eval(me, "TargetVehicleIs", Words({9})));
  me.targetVehicle = V(bike);
  EXPECT_TRUE(Eval(me, "TargetVehicleIs", Words({9})));
  EXPECT_FALSE(Eval(me, "TargetVehicleIs", Words({1})));
  EXPECT_TRUE(Eval(me, "RangeToObjectiveVehicle", Words({F(5.0f), 4})));
  EXPECT_FALSE(Eval(me, "RangeToObjectiveVehicle", Words({F(5.0f), 2})));

  EXPECT_FALSE(Eval(me, "TargetVehicleIsAlreadyOccupied", {}));
  // With neither driver nor owner there is no faction to share, and the answer is true.
  EXPECT_TRUE(Eval(me, "TargetVehicleOwnerDifferentFaction", {}));
  bike.facts.driver = &other.ped;
  EXPECT_TRUE(Eval(me, "TargetVehicleIsAlreadyOccupied", {}));
  EXPECT_TRUE(Eval(me, "TargetVehicleOwnerDifferentFaction", {}));
  me.attitude = 4;
  EXPECT_FALSE(Eval(me, "TargetVehicleOwnerDifferentFaction", {})) << "adores the rider's faction";
  // Takes the adoring attitude back, so the next false comes from the owner having my faction 2
  // and not from liking.
  me.attitude = 1;
  bike.facts.driver = nullptr;
  ai_world::Actor& mate = world.Add(9, 9, 2);
  bike.facts.owner = &mate.ped;
  EXPECT_FALSE(Eval(me, "TargetVehicleOwnerDifferentFaction", {}));

  me.targetVehicle = nullptr;
  EXPECT_FALSE(Eval(me, "TargetVehicleIsLastVehicleUsed", {}));
  me.lastVehicle = V(bike);
  // On a pass this condition also makes the last vehicle the target, as the following line checks.
  EXPECT_TRUE(Eval(me, "TargetVehicleIsLastVehicleUsed", {}));
  EXPECT_EQ(me.targetVehicle, V(bike));

  me.targetVehicle = nullptr;
  me.target = other.ped.AsEntity();
  EXPECT_FALSE(Eval(me, "TargetMyTargetsVehicle", {}));
  // The target alone is not enough: it must be in a vehicle, which then becomes mine too.
  other.currentVehicle = V(bike);
  EXPECT_TRUE(Eval(me, "TargetMyTargetsVehicle", {}));
  EXPECT_EQ(me.targetVehicle, V(bike));
}

TEST_F(VehicleConditionTest, RidingWheelsAndPedals) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Car& bike = world.AddCar(0, 0, 1, 13);
  ai_world::Car& car = world.AddCar(0, 0, 0, 1);
  EXPECT_FALSE(Eval(me, "OnBike", {}));
  // Riding is spread over three places that must agree: the actor's vehicle, the ped's flag and
  // the vehicle's driver.
  me.currentVehicle = V(bike);
  me.ped.facts.InVehicle = true;
  bike.facts.driver = &me.ped;
  EXPECT_TRUE(Eval(me, "OnBike", {}));
  EXPECT_FALSE(Eval(me, "InCar", {}));
  EXPECT_TRUE(Eval(me, "PedIsDriver", {}));
  EXPECT_TRUE(Eval(me, "OnVehicleOfClass", Words({13})));

  struct Row {
    float contact[4];
    uint32_t flags;
    // 0 asks for no wheel on the ground, 1 for one, 2 for both and 4 for all four.
    int32_t test;
    bool expected;
  };
  // A higher contact value means further off the ground. 0.9 is above the bike's limit of 0.8 and
  // counts as airborne, but flag 0x10 raises the limit and the same 0.9 counts as grounded.
  const Row bikeRows[] = {
      {{0.9f, 0.9f, 0, 0}, 0, 0, true},     // both above 0.8: none on the ground
      {{0.9f, 0.9f, 0, 0}, 0x10, 2, true},  // relaxed threshold: both
      {{0.5f, 0.9f, 0, 0}, 0, 1, true},     // one
      {{0.5f, 0.5f, 0, 0}, 0, 4, false},    // never all four on a bike
      {{0.5f, 0.5f, 0, 0}, 0, 5, false},    // no such test
  };
  for (const Row& r : bikeRows) {
    std::copy(r.contact, r.contact + 4, bike.facts.wheelContact);
    bike.facts.flags = r.flags;
    EXPECT_EQ(Eval(me, "VehicleWheelsOnGround", Words({uint32_t(r.test)})), r.expected) << r.test;
  }
  me.currentVehicle = V(car);
  // 0.99 would be airborne for a bike without the flag, yet on a car all four wheels still count
  // as grounded.
  std::fill(car.facts.wheelContact, car.facts.wheelContact + 4, 0.99f);
  EXPECT_TRUE(Eval(me, "VehicleWheelsOnGround", Words({4})));
  EXPECT_TRUE(Eval(me, "InCar", {}));

  me.currentVehicle = V(bike);
  bike.facts.lastPedalMs = 400;
  bike.facts.sprintAmount = 0.5f;
  // 1000 - 400 is 600 ms since the last pedalling, so at least 600 passes and at least 601 does
  // not.
  world.nowMs = 1000;
  EXPECT_TRUE(Eval(me, "TimeSincePedalling", Words({600, 5})));
  EXPECT_FALSE(Eval(me, "TimeSincePedalling", Words({601, 5})));
  EXPECT_TRUE(Eval(me, "BikeSprintAmount", Words({F(0.5f), 0})));
  me.currentVehicle = V(car);
  // At least 0 would pass if a car read as sprint 0, so the failure shows that no value is read.
  EXPECT_FALSE(Eval(me, "BikeSprintAmount", Words({F(0.0f), 5}))) << "a car has no sprint";
}

TEST_F(VehicleConditionTest, BikeAnimationAndUpright) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Car& bike = world.AddCar(1, 0, 1, 2);
  me.targetVehicle = V(bike);
  EXPECT_FALSE(Eval(me, "TargetVehicleIsPlaying", Words({0}))) << "no channel to ask";
  struct Channels : ai_world::WorldVehicles {
    // Hash 0 gives -1 for both outputs, so "nothing playing" matches "no animation wanted".
    // Another name gives 4, which differs from -1.
    bool ChannelAnimation(CEntity*, HashID name, int32_t* playing, int32_t* named) override {
      *playing = -1;  // a track without animation
      *named = name == 0 ? -1 : 4;
      return true;
    }
  } channels;
  // Covers the world's vehicle provider until the end of the test; `channels` is declared first
  // and so outlives the guard.
  ScopedService<VehicleService> guard{&channels};
  EXPECT_TRUE(Eval(me, "TargetVehicleIsPlaying", Words({0})));
  EXPECT_FALSE(Eval(me, "TargetVehicleIsPlaying", Words({ComputeNameHash("Pedal")})));
  // No entity at all counts as upright, so callers need no null check of their own.
  EXPECT_TRUE(IsUpright(nullptr));
  EXPECT_TRUE(IsUpright(V(bike))) << "no matrix counts as upright";
}
}  // namespace
