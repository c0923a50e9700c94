// The peds answer what they ride: the vehicle link, its class and type, the player's ride, its
// paint and where it stands, and a seated ped kept at its seat as the vehicle moves.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
// Describes as a vehicle whatever entity is listed in kinds, keyed by its address; an entity not
// listed has class and type -1 and no colours. This lets plain peds serve as the car and the bike.
struct FakeVehicles : VehicleService {
  struct Kind {
    int32_t vehicleClass = -1, type = -1;
    uint8_t primary = 0, secondary = 0;
  };
  std::map<const CEntity*, Kind> kinds;
  // The three parts differ, so a seat position with two axes swapped would not pass. Each vehicle
  // and seat gets this same offset.
  CVector seatOffset{1.0f, 2.0f, 0.5f};
  int32_t VehicleClass(const CEntity* v) override {
    auto it = kinds.find(v);
    return it == kinds.end() ? -1 : it->second.vehicleClass;
  }
  int32_t VehicleType(const CEntity* v) override {
    auto it = kinds.find(v);
    return it == kinds.end() ? -1 : it->second.type;
  }
  bool VehicleColours(const CEntity* v, uint8_t* p, uint8_t* s) override {
    auto it = kinds.find(v);
    if (it == kinds.end()) return false;
    *p = it->second.primary;
    *s = it->second.secondary;
    return true;
  }
  bool SeatOffsets(CEntity*, int32_t, CVector* entry, CVector* offset) override {
    *entry = CVector();
    *offset = seatOffset;
    return true;
  }
};

// Sets up a player, a rider and two more peds that the fake service describes as a car and a bike.
// PedProvider finds the player through PedServices().spawnedPlayer, so a test that clears or
// replaces that pointer puts the fixture's player back afterwards.
class PedRidingProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    randomState_ = plat::CRandState();
    CPools::Initialise();
    player = new CPlayerPed;
    player->facts.Faction = kPedTypePlayer1;
    PedServices().spawnedPlayer = player;
    rider = new CPed(-1, kPedCreatedAmbient);
    car = new CPed(-1, kPedCreatedAmbient);
    bike = new CPed(-1, kPedCreatedAmbient);
    car->SetModelIndexNoCreate(-1);
    // Written straight into the field, so the player's ride can report model 77 without such a
    // model being loaded.
    car->modelIndex = 77;
    car->SetPositionXYZ(10.0f, 20.0f, 3.0f);
    bike->SetPositionXYZ(-4.0f, 6.0f, 1.0f);
    // Class, type, primary and secondary colour, in the order of Kind: the car is class 0 with
    // colours 3 and 9, the bike class 1 and type 2.
    vehicles.kinds[car] = {0, 0, 3, 9};
    vehicles.kinds[bike] = {1, 2, 5, 6};
  }
  void TearDown() override {
    for (CPed* p : {rider, car, bike}) {
      // The link is cut before the ped is deleted, so its destructor finds no vehicle to deal
      // with.
      p->vehicle = nullptr;
      delete p;
    }
    player->vehicle = nullptr;
    player->firstPersonMode = nullptr;
    delete player;
    PedServices().spawnedPlayer = nullptr;
    CPools::ShutDown();
    plat::CSRand(randomState_);
  }
  // Riding takes both the link and the seated mark; the link alone does not count for the player.
  static void Seat(CPed* p, CEntity* v) {
    p->vehicle = v;
    p->seated = 1;
    p->seatIndex = 0;
  }
  FakeVehicles vehicles;
  // Declared after vehicles, so it is built after it and destroyed before it; the service is still
  // in place while TearDown deletes the peds.
  ScopedService<VehicleService> guard_{&vehicles};
  PedProvider peds;
  CPlayerPed* player = nullptr;
  CPed* rider = nullptr;
  CPed* car = nullptr;
  CPed* bike = nullptr;
  uint32_t randomState_ = 0;
};

TEST_F(PedRidingProviderTest, APedsVehicleLinkGivesItsClassAndTypeUnlessWrecked) {
  struct Row {
    const char* name;
    CPed* on;
    uint8_t status;
    bool bike, typed;
    int32_t type;
  };
  // Status 5 is the wrecked case. It withholds the vehicle's type but not its link or class, so
  // the ped still counts as riding a bike.
  const Row rows[] = {
      {"on foot", nullptr, 0, false, false, -1},
      {"in a car", car, 0, false, true, 0},
      {"on a bike", bike, 0, true, true, 2},
      {"on a wrecked bike", bike, 5, true, false, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rider->vehicle = r.on;
    if (r.on) r.on->SetStatus(r.status);
    EXPECT_EQ(peds.PedVehicle(rider), r.on);
    EXPECT_EQ(peds.RidesBike(rider), r.bike);
    int32_t type = -1;
    EXPECT_EQ(peds.RidingVehicleType(rider, &type), r.typed);
    if (r.typed) EXPECT_EQ(type, r.type);
    // The same entity can serve several rows, so its status goes back to 0 before the next one.
    if (r.on) r.on->SetStatus(0);
  }
  EXPECT_EQ(peds.PedVehicle(nullptr), nullptr);
  EXPECT_FALSE(peds.RidesBike(nullptr));
}

TEST_F(PedRidingProviderTest, ThePlayersRideIsItsSeatedVehicle) {
  bool inVehicle = true;
  CVector at;
  EXPECT_FALSE(peds.PlayerInVehicle());
  EXPECT_FALSE(peds.PlayerOnBike());
  player->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(peds.PlayerPositionAndVehicle(at, inVehicle));
  EXPECT_FALSE(inVehicle);
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  int32_t model = -1;
  uint8_t p = 0, s = 0;
  EXPECT_FALSE(peds.PlayerVehicle(model, p, s));

  // Linked but not seated yet: not riding.
  player->vehicle = car;
  EXPECT_FALSE(peds.PlayerInVehicle());
  Seat(player, car);
  EXPECT_TRUE(peds.PlayerInVehicle());
  EXPECT_FALSE(peds.PlayerOnBike());
  ASSERT_TRUE(peds.PlayerVehicle(model, p, s));
  EXPECT_EQ(model, 77);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(s, 9);
  ASSERT_TRUE(peds.PlayerPositionAndVehicle(at, inVehicle));
  EXPECT_TRUE(inVehicle);
  // Once seated, the position is the vehicle's, x 10, and no longer the player's own x of 1.
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 20.0f);

  Seat(player, bike);
  EXPECT_TRUE(peds.PlayerOnBike());

  PedServices().spawnedPlayer = nullptr;
  EXPECT_FALSE(peds.PlayerInVehicle());
  EXPECT_FALSE(peds.PlayerPositionAndVehicle(at, inVehicle));
  PedServices().spawnedPlayer = player;
}

TEST_F(PedRidingProviderTest, TheOtherVehicleLinkIsTheCarCarryingThePlayer) {
  EXPECT_EQ(peds.OtherVehicle(player), nullptr);
  // Despite its name this field holds an entity, the vehicle carrying the player; the ordinary
  // vehicle link stays null throughout.
  player->firstPersonMode = car;
  EXPECT_EQ(peds.OtherVehicle(player), car);
  EXPECT_EQ(peds.OtherVehicle(nullptr), nullptr);
}

// The world's late pass moves a seated ped with its vehicle; a ped on foot is left alone.
TEST_F(PedRidingProviderTest, ASeatedPedFollowsItsVehiclesSeat) {
  EXPECT_FALSE(peds.PedRides(rider->AsEntity()));
  rider->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  Seat(rider, car);
  ASSERT_TRUE(peds.PedRides(rider->AsEntity()));
  // The car moves after the rider is seated, so the rider is left behind until UpdatePedFromRide
  // places it again.
  car->SetPositionXYZ(30.0f, 40.0f, 2.0f);
  peds.UpdatePedFromRide(rider->AsEntity());
  // The seat offset goes through the car's matrix, so it turns with the car. For an unturned car
  // at (30, 40, 2) the offset (1, 2, 0.5) gives (31, 42, 2.5).
  const CVector want = TransformPoint(car->GetMatrix(), vehicles.seatOffset);
  EXPECT_FLOAT_EQ(rider->GetPosition().x, want.x);
  EXPECT_FLOAT_EQ(rider->GetPosition().y, want.y);
  EXPECT_FLOAT_EQ(rider->GetPosition().z, want.z);

  // The player carried as a passenger rides too, though it sits in no seat.
  EXPECT_FALSE(peds.PedRides(player->AsEntity()));
  player->firstPersonMode = car;
  EXPECT_TRUE(peds.PedRides(player->AsEntity()));
  EXPECT_FALSE(peds.PedRides(nullptr));
}

// The door the doors' manager links a ped to: it uses a door while linked, and an animated
// door whose model names an action gives that action's key.
TEST_F(PedRidingProviderTest, ADoorLinkMakesThePedADoorUserWithItsDoorsActionKey) {
  constexpr int32_t kDoorModel = 74;
  CModelInfo::Initialise();
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kDoorModel, "riding_door");
  ASSERT_NE(info, nullptr);
  PropButes butes;
  // The model only points at this local object, so the pointer is cleared again before the models
  // shut down.
  info->propButes = &butes;
  auto* door = new CPropAnim(kDoorModel, nullptr);
  door->SetModelIndexNoCreate(kDoorModel);

  EXPECT_EQ(peds.PlayerAsDoorUser(), player->AsEntity());
  EXPECT_FALSE(peds.UsingDoor(rider));
  peds.SetDoorLink(rider->AsEntity(), door, true);
  peds.SetDoorContactAmount(rider->AsEntity(), 0.4f);
  EXPECT_TRUE(peds.UsingDoor(rider));
  EXPECT_EQ(rider->doorContact, 1);
  EXPECT_FLOAT_EQ(rider->doorContactAmount, 0.4f);

  const struct {
    const char* node;
    bool found;
  } rows[] = {{nullptr, false}, {"", false}, {"GarageDoor", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.node ? r.node : "none");
    butes.actionNode = r.node;
    HashID key = 0;
    EXPECT_EQ(peds.DoorActionKey(rider, &key), r.found);
    // The key is the hash of the action name held in the door's model, so renaming the action
    // changes the key.
    if (r.found) EXPECT_EQ(key, ComputeNameHash(r.node));
  }
  // A car is no animated door.
  peds.SetDoorLink(rider->AsEntity(), car->AsEntity(), false);
  HashID key = 0;
  EXPECT_FALSE(peds.DoorActionKey(rider, &key));
  // The last argument of SetDoorLink sets the contact mark: true gave 1 above, and false puts it
  // back to 0 even though a link is given.
  EXPECT_EQ(rider->doorContact, 0);

  // A door that goes leaves no link behind.
  peds.SetDoorLink(rider->AsEntity(), door, true);
  // Deleted while the rider is still linked to it, so the link must notice that its entity is gone
  // and not follow an old pointer.
  delete door;
  EXPECT_FALSE(peds.UsingDoor(rider));
  peds.SetDoorLink(rider->AsEntity(), nullptr, false);
  EXPECT_FALSE(peds.UsingDoor(rider));
  PedServices().spawnedPlayer = nullptr;
  EXPECT_EQ(peds.PlayerAsDoorUser(), nullptr);
  PedServices().spawnedPlayer = player;
  info->propButes = nullptr;
  CModelInfo::ShutDown();
}

// The coaster's rider is drawn with the ride even while hidden; its flags come back after.
struct DrawnPlayer : CPlayerPed {
  int draws = 0;
  // Both start as the opposite of what is expected, so a draw that never happened could not pass.
  bool hiddenWhenDrawn = true, flag11WhenDrawn = false;
  // Draws nothing; it notes the flags as they stand during the call, which cannot be seen from
  // outside once they are put back.
  void Render() override {
    ++draws;
    hiddenWhenDrawn = GetFlag(kEfInvisible);
    flag11WhenDrawn = GetFlag(kEfFlag11);
  }
};

TEST_F(PedRidingProviderTest, ThePlayerOnARideIsDrawnAsShownForTheCallOnly) {
  auto* drawn = new DrawnPlayer;
  PedServices().spawnedPlayer = drawn;
  drawn->SetFlag(kEfInvisible, true);
  drawn->SetFlag(kEfFlag11, false);
  peds.DrawPlayerOnRide();
  EXPECT_EQ(drawn->draws, 1);
  EXPECT_FALSE(drawn->hiddenWhenDrawn);
  EXPECT_TRUE(drawn->flag11WhenDrawn);
  // Both flags return to their values from before the call, hidden and flag 11 off, and are not
  // merely cleared.
  EXPECT_TRUE(drawn->GetFlag(kEfInvisible));
  EXPECT_FALSE(drawn->GetFlag(kEfFlag11));
  PedServices().spawnedPlayer = nullptr;
  peds.DrawPlayerOnRide();
  EXPECT_EQ(drawn->draws, 1);
  delete drawn;
  PedServices().spawnedPlayer = player;
}

// A grabbed prop is mounted only when it has a bank and the player uses nothing yet.
TEST_F(PedRidingProviderTest, MountingAPropWithABankMakesItThePlayersUsedProp) {
  ActionNodeBank bank;
  auto* rail = new CPropAnim(-1, nullptr);
  auto* other = new CPropAnim(-1, nullptr);
  rail->SetPropFlag(kPropTreePaused, 1);
  peds.MountProp(rail);  // no bank: nothing to play
  EXPECT_EQ(player->propInUse, nullptr);
  // A refused mount must change nothing, so the prop's tree stays paused; the successful mount
  // below is what clears the flag.
  EXPECT_EQ(rail->GetPropFlag(kPropTreePaused), 1);
  peds.MountProp(car->AsEntity());  // no prop at all
  EXPECT_EQ(player->propInUse, nullptr);
  rail->bank = &bank;
  player->propInUse = other;
  peds.MountProp(rail);  // already on another prop
  EXPECT_EQ(player->propInUse, other);
  player->propInUse = nullptr;
  peds.MountProp(rail);
  EXPECT_EQ(player->propInUse, rail);
  EXPECT_EQ(rail->GetPropFlag(kPropTreePaused), 0);
  // The player and the prop let go of each other and of the local bank before the props are
  // deleted, so TearDown meets no pointer to a deleted prop.
  player->propInUse = nullptr;
  rail->bank = nullptr;
  delete rail;
  delete other;
}
}  // namespace
