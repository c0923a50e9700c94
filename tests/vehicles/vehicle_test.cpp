// The vehicle base: its pool, reset, status changes, the seat list for cars and bikes, the
// class and type tables and the shared helpers.
#include "world/entities/safe_ref.h"
#include "vehicles/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "render/objects/rw_objects.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"
#include "tests/vehicles/test_vehicle.h"
#include "services/ai_service.h"
#include "services/minigame_service.h"
#include "tests/support/scoped_service.h"
#include "vehicles/vehicle_provider.h"
#include "acttree/conditions/ai_condition_hooks.h"

namespace {

TEST_F(VehicleTest, FitsThePoolAndAFullPoolRefusesCreation) {
  std::vector<CVehicle*> made;
  while (CVehicle* v = Make(kVehicleKindCar)) made.push_back(v);
  EXPECT_EQ(static_cast<int32_t>(made.size()), CPools::GetVehiclePool()->GetSize());
  // Vehicles are built inside pool slots of a fixed size, so the test class must not outgrow one.
  EXPECT_LE(sizeof(TestVehicle), static_cast<size_t>(CPools::GetVehiclePool()->GetObjectSize()));
}

TEST_F(VehicleTest, ConstructionResetsTheState) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->IsVehicle());
  EXPECT_TRUE(v->IsA(CVehicle::TypeId()));
  EXPECT_FALSE(v->IsA(CPhysical::TypeId()));
  EXPECT_FLOAT_EQ(v->health, 100000.0f);
  EXPECT_EQ(v->gear, 1);
  EXPECT_EQ(v->flags1, 0x42);
  EXPECT_EQ(v->flags3, kVehFlags3NoNISHiding);
  EXPECT_FLOAT_EQ(v->controlValues[0], 0.5f);
  EXPECT_EQ(v->doorLockState, 1);
  EXPECT_EQ(v->autopilot.arriveDistance, 20);
  v->flags1 = 0xFF;
  v->ResetState();
  // The reset value is 0x42, and bits 2 and 4 add 0x14 to it, which makes 0x56.
  EXPECT_EQ(v->flags1, 0x56);  // bits 2 and 4 survive
}

TEST_F(VehicleTest, CarHasFourSeatsBikeOne) {
  TestVehicle* car = Make(kVehicleKindCar);
  TestVehicle* bike = Make(kVehicleKindBike);
  ASSERT_TRUE(car && bike);
  EXPECT_EQ(car->seatCount, 4);
  // Door components follow no order by seat, but door indices do: seat 0 has door 2, up to seat 3
  // with door 5.
  const int32_t comps[] = {15, 11, 16, 12};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(car->GetSeat(i)->doorComponent, comps[i]);
    EXPECT_EQ(car->GetSeat(i)->doorIndex, i + 2);
  }
  EXPECT_EQ(bike->seatCount, 1);
  EXPECT_EQ(bike->GetSeat(0)->doorComponent, 15);
  EXPECT_EQ(bike->GetSeat(0)->doorIndex, 2);
  // Seats that a bike lacks, and indices outside the range, give null instead of memory beyond the
  // list.
  for (int32_t i : {1, 2, 3, -1, 4}) {
    EXPECT_EQ(bike->GetSeat(i), nullptr) << i;
    EXPECT_EQ(bike->GetOccupant(i), nullptr) << i;
  }
  // An empty seat also holds null, so a bare comparison would wrongly name null as the driver.
  EXPECT_FALSE(bike->IsDriver(nullptr));
}

TEST_F(VehicleTest, SeatingAndClearing) {
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* a = Ped();
  CPed* b = Ped();
  ASSERT_TRUE(car && a && b);
  car->SetDriver(a);
  car->SetOccupant(2, b);
  EXPECT_TRUE(car->IsDriver(a));
  EXPECT_EQ(a->seatIndex, 0);
  EXPECT_TRUE(a->seated);
  EXPECT_EQ(car->GetSeatIndex(b), 2);
  EXPECT_TRUE(car->HasPassengers());

  // A ped holding the seat keeps its seat state when its occupancy goes.
  car->seats[2].SetHeldBy(b);
  car->ClearSeat(2, b);
  EXPECT_EQ(car->GetOccupant(2), nullptr);
  EXPECT_EQ(b->seatIndex, 2);
  EXPECT_TRUE(b->seated);
  car->seats[2].SetHeldBy(nullptr);
  car->ClearSeat(2, b);
  EXPECT_EQ(b->seatIndex, -1);

  // A deleted ped leaves no occupant behind.
  car->SetOccupant(1, b);
  // The fixture's list must drop the ped before it is deleted, or a dead pointer would stay in it.
  std::erase(peds_, b);
  delete b;
  EXPECT_FALSE(car->IsFrontPassengerSeatTaken());
}

// Taking a seat ends the ped's pavement exchange, whatever seat it is.
TEST_F(VehicleTest, TakingASeatEndsThePedsAmbientExchange) {
  // Records which peds are told to end their exchange, in order. Emptying a seat with a null
  // occupant must add no entry.
  struct SeatAI : AIService {
    void EndAmbientPairSocializing(CPed* ped) override { ended.push_back(ped); }
    std::vector<CPed*> ended;
  } ai;
  ScopedService<AIService> guard{&ai};
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* a = Ped();
  CPed* b = Ped();
  ASSERT_TRUE(car && a && b);
  car->SetDriver(a);
  car->SetOccupant(3, b);
  car->SetOccupant(3, nullptr);
  EXPECT_EQ(ai.ended, std::vector<CPed*>({a, b}));
}

TEST_F(VehicleTest, RemoveDriverAbandonsUnlessWrecked) {
  // The wrecked case shows that leaving the seat must not overwrite a wreck's status; from the
  // player's status the bike becomes abandoned.
  for (uint8_t status : {kStatusPlayer, kStatusWrecked}) {
    TestVehicle* bike = Make(kVehicleKindBike);
    CPed* rider = Ped();
    ASSERT_TRUE(bike && rider);
    // The ped's link to the vehicle and the vehicle's seat are set separately, and RemoveDriver
    // has to undo both sides.
    rider->SetVehicle(bike);
    rider->inVehicleFlag = 1;
    bike->SetDriver(rider);
    bike->SetStatus(status);
    bike->RemoveDriver();
    EXPECT_EQ(bike->GetStatus(), status == kStatusWrecked ? kStatusWrecked : kStatusAbandoned);
    EXPECT_EQ(rider->vehicle, nullptr);
    EXPECT_EQ(rider->seatIndex, -1);
    EXPECT_FALSE(rider->inVehicleFlag);
    EXPECT_TRUE(bike->riderForgotten);
  }
}

// Animated models for a vehicle and its rider: one joint each, with a socket on it.
struct RiderModels {
  AM_Hierarchy* hierarchy = nullptr;
  AM_Model* model = nullptr;
  RwClumpModel* clump = nullptr;
  // Held by pointer so that the destructor can end them at a chosen moment, before the animation
  // state is reset.
  std::unique_ptr<AM_RenObj> vehicleModel = std::make_unique<AM_RenObj>();
  std::unique_ptr<AM_RenObj> riderModel = std::make_unique<AM_RenObj>();
  AM_RenObj& vehicle = *vehicleModel;
  AM_RenObj& rider = *riderModel;
  // Starts from a reset animation manager, then gives one model the least an attachment needs: a
  // joint, a group and a socket on joint 0. Both render objects are created from that model.
  // Checks here use EXPECT because ASSERT cannot return from a constructor.
  RiderModels() {
    ResetAnimationState();
    AM_Manager::Initialise();
    hierarchy = AM_Manager::TakeHierarchy();
    hierarchy->jointCount = 1;
    hierarchy->groups = new AM_AnimGroup[1]();
    hierarchy->groupCount = 1;
    model = AM_Manager::TakeModel();
    model->hierarchy = hierarchy;
    model->socketOffsetCount = 1;
    model->socketOffsets = new AM_SocketOffSet[1];
    model->socketOffsets[0].jointIndex = 0;
    clump = RwClumpModel::Create("body");
    model->renderObject = clump;
    EXPECT_EQ(AM_Manager::CreateRenObj(&vehicle, -1, model, false, false), 0);
    EXPECT_EQ(AM_Manager::CreateRenObj(&rider, -1, model, false, false), 0);
  }
  // The order matters: the render objects go while the manager still has its state, and the clump
  // goes last because the model points at it until the reset.
  ~RiderModels() {
    vehicleModel.reset();
    riderModel.reset();
    ResetAnimationState();
    RwClumpModel::Destroy(clump);
  }
};

TEST_F(VehicleTest, ARiderHungOnTheVehiclesSocketComesOffWithTheRider) {
  RiderModels models;
  TestVehicle* bike = Make(kVehicleKindBike);
  CPed* rider = Ped();
  ASSERT_TRUE(bike && rider);
  // The fixture's own models are kept aside and put back at the end, so the vehicle and ped are
  // not left pointing at objects that die with this test.
  AM_RenObj* bikeModel = bike->animModel;
  bike->animModel = &models.vehicle;
  AM_RenObj* ownModel = rider->animModel;
  rider->animModel = &models.rider;
  // Nobody in the seat, or a socket of -1: nothing is hung.
  bike->AttachRider(0, 0);
  EXPECT_EQ(bike->riderAttachment, 0u);
  rider->SetVehicle(bike);
  bike->SetDriver(rider);
  bike->AttachRider(-1, 0);
  bike->AttachRider(0, -1);
  EXPECT_EQ(bike->riderAttachment, 0u);
  // The baseline for the counts below: hanging twice may cost one record in all, and RemoveDriver
  // must give it back.
  const int32_t free = AM_Manager::FreeAttachmentCount();
  bike->AttachRider(0, 0);
  EXPECT_NE(bike->riderAttachment, 0u);
  EXPECT_EQ(models.rider.holder, &models.vehicle);
  // Hung again: the old record goes first, one is held.
  bike->AttachRider(0, 0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free - 1);
  bike->RemoveDriver();
  EXPECT_EQ(bike->riderAttachment, 0u);
  EXPECT_EQ(models.rider.holder, nullptr);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
  rider->animModel = ownModel;
  bike->animModel = bikeModel;
}

TEST_F(VehicleTest, OnlyThePlayersVehicleSkipsTheGroundProbe) {
  VehicleProvider provider;
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* driver = Ped();
  ASSERT_TRUE(car && driver);
  // Two things are needed for a skip: a driver, and that driver's faction being the player's. An
  // empty car and one with an ordinary driver are both probed.
  EXPECT_FALSE(provider.SkipsGroundProbe(car));
  car->SetDriver(driver);
  EXPECT_FALSE(provider.SkipsGroundProbe(car));
  driver->facts.Faction = kPedTypePlayer1;
  EXPECT_TRUE(provider.SkipsGroundProbe(car));
  EXPECT_FALSE(provider.SkipsGroundProbe(driver));
  car->RemoveDriver();
}

TEST_F(VehicleTest, AbandoningRemembersAnAISteeredDriver) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  // The flag is decided at the moment of abandoning by the status held just before. Abandoning
  // from another status clears it again, so it does not outlive its cause.
  v->SetStatus(kStatusAISteered);
  v->SetStatus(kStatusAbandoned);
  EXPECT_TRUE(v->flags3 & kVehFlags3KeepAISteered);
  v->SetStatus(kStatusAIRoads);
  v->SetStatus(kStatusAbandoned);
  EXPECT_FALSE(v->flags3 & kVehFlags3KeepAISteered);
  // Status changes must leave the entity's type alone.
  EXPECT_EQ(v->GetType(), kEntityTypeVehicle);
}

TEST_F(VehicleTest, ClassAndTypeTables) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  // Model indices as the model-name table would give them.
  int32_t* named[] = {&MI_Mower, &MI_bikecop, &MI_racer, &MI_Truck, &MI_GoCart, &MI_aquabike};
  int32_t next = 400;
  // Each name gets an index of its own, so no two can match the same model, and none equals the -1
  // used for an unknown model.
  for (int32_t* n : named) *n = next++;
  struct Case {
    uint32_t flags;
    int32_t model;
    int32_t type;
  };
  // The class bits in the flags come first and the model then refines the type: the same police
  // bike model gives 1 without bits and 3 with 0x10000. A class with an unknown model falls back
  // to a general type, and two class bits together, 0x30000, give 0.
  const Case cases[] = {
      {0x00000, MI_Mower, 6}, {0x00000, MI_bikecop, 1}, {0x10000, MI_bikecop, 3},
      {0x10000, MI_racer, 9}, {0x10000, -1, 2},         {0x20000, MI_Truck, 4},
      {0x20000, MI_Mower, 5}, {0x40000, MI_GoCart, 7},  {0x40000, MI_aquabike, 14},
      {0x40000, -1, 0},       {0x30000, MI_Mower, 0},
  };
  for (const Case& c : cases) {
    // The vehicle reads its handling through this record, so a changed flag takes effect without
    // building another vehicle.
    record_.flags = c.flags;
    v->modelIndex = static_cast<int16_t>(c.model);
    EXPECT_EQ(v->GetVehicleType(), c.type) << std::hex << c.flags << " " << std::dec << c.model;
  }
  // The siren goes with the two police models, whatever their class.
  MI_policecar = next++;
  for (int32_t model : {MI_bikecop, MI_policecar, MI_Truck, -1}) {
    v->modelIndex = static_cast<int16_t>(model);
    EXPECT_EQ(v->HasSiren(), model == MI_bikecop || model == MI_policecar) << model;
  }
  MI_policecar = -1;
  // These indices are globals, so they are set back to -1 for the tests that follow.
  for (int32_t* n : named) *n = -1;
  EXPECT_EQ(VehicleClassFromFlags(0x70000), 0);
  EXPECT_EQ(GetVehicleClassIndex("POLICECAR"), 2);
  EXPECT_EQ(GetVehicleClassIndex("TRUCK"), -1);
  // An index past the known classes yields a text, not null, so callers can print it.
  EXPECT_STREQ(GetVehicleClassName(3), "INVALID");
}

TEST_F(VehicleTest, RemovableOnlyWhenAmbientWithoutMissionPeds) {
  TestVehicle* v = Make(kVehicleKindCar);
  CPed* mission = Ped(2);
  ASSERT_TRUE(v && mission);
  EXPECT_TRUE(v->IsRemovable());
  // One mission ped in any seat is enough to hold an ambient car; after that seat is cleared, the
  // car's own creator decides.
  v->SetOccupant(1, mission);
  EXPECT_FALSE(v->IsRemovable());
  v->ClearSeat(1, mission);
  v->SetCreatedBy(kCreatedByMission);
  EXPECT_FALSE(v->IsRemovable());
}

TEST_F(VehicleTest, ALinkedVehicleStaysThePedsLastVehicleUntilItIsGone) {
  TestVehicle* bike = Make(kVehicleKindBike);
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* ped = Ped();
  ASSERT_TRUE(bike && car && ped);
  ped->SetVehicle(bike);
  // Leaving clears the current link alone. The last vehicle and the target vehicle stay until
  // another vehicle replaces them or this one is deleted.
  ped->SetVehicle(nullptr);
  EXPECT_EQ(ped->vehicle, nullptr);
  EXPECT_EQ(ped->lastVehicle.Get(), bike);
  EXPECT_EQ(ped->targetVehicle, bike);
  ped->SetVehicle(car);
  EXPECT_EQ(ped->lastVehicle.Get(), car);
  EXPECT_EQ(ped->targetVehicle, car);
  // Both links go with the vehicle.
  delete car;
  // The car was made second, so it is the second entry; it must leave the list because the test
  // has already deleted it.
  vehicles_.erase(vehicles_.begin() + 1);
  EXPECT_EQ(ped->lastVehicle.Get(), nullptr);
  EXPECT_EQ(ped->targetVehicle, nullptr);
}

TEST_F(VehicleTest, ThePlayersLastVehicleIsNotRemovableUntilCleared) {
  TestVehicle* v = Make(kVehicleKindCar);
  auto* player = new CPlayerPed();
  ASSERT_TRUE(v && player);
  peds_.push_back(player);
  // The provider knows the player through this service state, so the new player is registered
  // before the vehicle is asked about.
  PedServices().spawnedPlayer = player;
  VehicleProvider p;
  player->SetVehicle(v);
  player->SetVehicle(nullptr);
  EXPECT_EQ(p.LastVehicle(player), v);
  EXPECT_FALSE(v->IsRemovable());
  EXPECT_FALSE(p.IsClearableVehicle(v));
  // Forgetting the vehicle is what releases it; leaving it was not enough.
  p.ClearLastVehicle(player);
  EXPECT_EQ(p.LastVehicle(player), nullptr);
  EXPECT_TRUE(v->IsRemovable());
  // Another ped's last vehicle is no one's concern.
  CPed* other = Ped();
  other->SetVehicle(v);
  EXPECT_TRUE(v->IsRemovable());
}

TEST_F(VehicleTest, AScriptsCleanUpLeavesOneVehicleAmbientAndDeletesAnother) {
  TestVehicle* kept = Make(kVehicleKindCar);
  TestVehicle* gone = Make(kVehicleKindCar);
  ASSERT_TRUE(kept && gone);
  kept->SetCreatedBy(kCreatedByMission);
  gone->SetCreatedBy(kCreatedByMission);
  // Scripts name vehicles by handle, so the handles are taken while both vehicles exist.
  const int32_t keptHandle = CPools::GetVehicleHandle(kept);
  const int32_t goneHandle = CPools::GetVehicleHandle(gone);
  VehicleProvider p;
  p.MakeVehicleAmbient(keptHandle);
  EXPECT_EQ(kept->createdBy, kCreatedByAmbient);
  p.DeleteScriptVehicle(goneHandle);
  // The provider deleted this vehicle, the last one made, so the fixture must not keep its
  // pointer.
  vehicles_.pop_back();
  EXPECT_EQ(p.VehicleFromHandle(goneHandle), nullptr);
  EXPECT_EQ(p.VehicleFromHandle(keptHandle), kept);
  // A handle that resolves to nothing changes nothing.
  p.DeleteScriptVehicle(goneHandle);
  p.MakeVehicleAmbient(-1);
}

TEST_F(VehicleTest, AMeleeHitOnAVehicleTellsItsDriverAndCostsNoHealth) {
  TestVehicle* v = Make(kVehicleKindCar);
  CPed* driver = Ped();
  CPed* attacker = Ped();
  ASSERT_TRUE(v && driver && attacker);
  v->SetOccupant(0, driver);
  VehicleProvider().InflictMeleeDamage(v, attacker, CVector(1.0f, 2.0f, 0.5f));
  EXPECT_FLOAT_EQ(v->health, kVehicleFullHealth);
  // The hit goes to the occupant of the driver's seat, while the vehicle's health stays full.
  EXPECT_NE(driver->hitRecorded, 0);
  VehicleProvider().InflictMeleeDamage(driver, attacker, CVector(1.0f, 2.0f, 0.5f));
}

// The swing's hits are kept as the car's strongest impact: a weaker one changes nothing.
TEST_F(VehicleTest, ASwingsHitIsKeptAsTheStrongestImpact) {
  TestVehicle* v = Make(kVehicleKindCar);
  CPed* attacker = Ped();
  CPed* other = Ped();
  ASSERT_TRUE(v && attacker && other);
  v->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  // Starts with no impact held, so the first swing is sure to be the strongest.
  v->ClearLastImpact();
  struct Case {
    float damage;
    CPed* by;
    float kept;
    CPed* keptBy;
  };
  // Both the impulse and its attacker change together, and only for a strictly greater hit. The
  // second blow of 20 therefore leaves the first attacker on record, and a negative amount is
  // ignored.
  const Case cases[] = {{20.0f, attacker, 20.0f, attacker},
                        {10.0f, other, 20.0f, attacker},
                        {20.0f, other, 20.0f, attacker},
                        {35.0f, other, 35.0f, other},
                        {-5.0f, attacker, 35.0f, other}};
  for (const Case& c : cases) {
    VehicleProvider().TakeMeleeHit(v, c.damage, c.by, CVector(2.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(v->lastImpactImpulse, c.kept) << c.damage;
    EXPECT_EQ(v->lastImpactEntity, c.keptBy->AsEntity()) << c.damage;
  }
  // The direction runs from the hit point to the car, flattened and scaled to length 1: from (2,
  // 0, 1) to the origin is (-2, 0, -1), which becomes (-1, 0, 0).
  EXPECT_NEAR(v->lastImpactDirection.x, -1.0f, 1e-6f);
  EXPECT_NEAR(v->lastImpactDirection.z, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v->health, kVehicleFullHealth) << "the damage waits for the physics step";
  // Not a vehicle: nothing.
  VehicleProvider().TakeMeleeHit(attacker, 50.0f, other, CVector(0.0f, 0.0f, 0.0f));
  VehicleProvider().TakeMeleeHit(nullptr, 50.0f, other, CVector(0.0f, 0.0f, 0.0f));
  v->ClearLastImpact();
}

// The car's last impact forgets an attacker deleted before the car's next physics step, and a
// car deleted first leaves nothing registered behind it.
TEST_F(VehicleTest, ALastImpactsAttackerDeletedBeforeTheDamageStepLeavesNoPointer) {
  TestVehicle* v = Make(kVehicleKindCar);
  CPed* attacker = Ped();
  ASSERT_TRUE(v && attacker);
  // The stored attacker is a registered reference: deleting the ped finds the car's pointer and
  // nulls it.
  v->ClearLastImpact();
  VehicleProvider().TakeMeleeHit(v, 20.0f, attacker, CVector(2.0f, 0.0f, 1.0f));
  ASSERT_EQ(v->lastImpactEntity, attacker->AsEntity());
  std::erase(peds_, attacker);
  delete attacker;
  EXPECT_EQ(v->lastImpactEntity, nullptr);

  TestVehicle* gone = Make(kVehicleKindCar);
  CPed* survivor = Ped();
  ASSERT_TRUE(gone && survivor);
  // One node is taken when the attacker is stored. The car dies first this time and must return
  // that node itself, since the surviving ped would otherwise keep a reference into freed memory.
  const int32_t freeBefore = CountFreeSafeReferenceNodes();
  VehicleProvider().TakeMeleeHit(gone, 20.0f, survivor, CVector(2.0f, 0.0f, 1.0f));
  EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore - 1);
  std::erase(vehicles_, gone);
  delete gone;
  EXPECT_EQ(CountFreeSafeReferenceNodes(), freeBefore);
}

TEST_F(VehicleTest, APedIsInABikeRaceOnlyAsARacerOfARunningRace) {
  // A race service whose three answers can be changed one at a time, so that each failing case has
  // a single cause.
  struct Games : MinigameService {
    bool running = true;
    int32_t kind = 14;
    const CPed* racer = nullptr;
    bool MinigameRunning() override { return running; }
    int32_t CurrentMinigameKind() override { return kind; }
    bool IsRacer(const CPed* p) override { return p == racer; }
  } games;
  ScopedService<MinigameService> service(&games);
  CPed* ped = Ped();
  CPed* other = Ped();
  ASSERT_TRUE(ped && other);
  games.racer = ped;
  VehicleProvider p;
  EXPECT_TRUE(p.InBikeRace(ped));
  EXPECT_FALSE(p.InBikeRace(other));
  EXPECT_FALSE(p.InBikeRace(nullptr));
  games.kind = 13;
  EXPECT_FALSE(p.InBikeRace(ped));
  // The kind is put right again first, so that the stopped race is the one thing wrong.
  games.kind = 14;
  games.running = false;
  EXPECT_FALSE(p.InBikeRace(ped));
}

TEST(VehicleHelpers, FixedPointAndDoorLocks) {
  // Seven bits of fraction mean a division by 128: -256 gives -2 and 64 gives 0.5.
  EXPECT_FLOAT_EQ(DecodeFixedPoint7(-256), -2.0f);
  EXPECT_FLOAT_EQ(DecodeFixedPoint7(64), 0.5f);
}

TEST_F(VehicleTest, ProviderAnswersForLiveVehiclesOnly) {
  VehicleProvider provider;
  TestVehicle* bike = Make(kVehicleKindBike);
  CPed* rider = Ped();
  ASSERT_TRUE(bike && rider);
  EXPECT_TRUE(provider.IsValidVehicle(bike));
  // A ped is an entity too, so the provider has to check the type and not just for null; its
  // vehicle class comes back as -1.
  EXPECT_FALSE(provider.IsValidVehicle(rider));
  EXPECT_EQ(provider.VehicleClass(bike), 1);
  EXPECT_EQ(provider.VehicleClass(rider), -1);
  EXPECT_FALSE(provider.HasDriver(bike));
  bike->SetDriver(rider);
  EXPECT_EQ(provider.Driver(bike), rider);
  const int32_t handle = provider.VehicleHandle(bike);
  EXPECT_EQ(provider.VehicleFromHandle(handle), bike);
  CVector entry, seat;
  EXPECT_TRUE(provider.SeatOffsets(bike, 0, &entry, &seat));
  // A bike has seat 0 alone, so asking for seat 1 reports failure.
  EXPECT_FALSE(provider.SeatOffsets(bike, 1, &entry, &seat));
  // Removing the driver through the provider has the same effect on status as RemoveDriver on the
  // vehicle.
  provider.RemoveDriver(bike, rider);
  EXPECT_FALSE(provider.HasDriver(bike));
  EXPECT_EQ(bike->GetStatus(), kStatusAbandoned);
}

TEST_F(VehicleTest, ProviderFactsOccupancyAndWater) {
  VehicleProvider provider;
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* driver = Ped();
  CPed* passenger = Ped(kCreatedByMission);
  ASSERT_TRUE(car && driver && passenger);
  // The record's steering lock comes back as the facts' maximum, in degrees, while the current
  // steer angle comes from the vehicle.
  record_.steeringLock = 35.0f;
  car->steerAngle = 0.25f;
  car->SetCreatedBy(kCreatedByMission);

  ConditionVehicleFacts facts;
  EXPECT_FALSE(provider.VehicleFacts(driver, &facts));
  EXPECT_FALSE(provider.VehicleFacts(car, nullptr));
  EXPECT_FALSE(provider.HasOccupant(car));
  EXPECT_FALSE(provider.HasOccupant(driver));
  ASSERT_TRUE(provider.VehicleFacts(car, &facts));
  EXPECT_EQ(facts.vehicleClass, 0);
  EXPECT_EQ(facts.driver, nullptr);
  EXPECT_FALSE(facts.anyOccupant);
  EXPECT_EQ(facts.createdBy, kCreatedByMission);
  EXPECT_FLOAT_EQ(facts.steerAngle, 0.25f);
  EXPECT_FLOAT_EQ(facts.maxSteerDegrees, 35.0f);

  car->SetDriver(driver);
  car->SetOccupant(2, passenger);
  // The facts are a snapshot and do not follow the vehicle, so they are fetched again after the
  // seats change.
  ASSERT_TRUE(provider.VehicleFacts(car, &facts));
  EXPECT_EQ(facts.driver, driver);
  EXPECT_TRUE(facts.anyOccupant);
  EXPECT_TRUE(facts.hasPassengers);
  EXPECT_TRUE(provider.HasOccupant(car));

  // A mission's car, or one carrying a mission's ped, stays when an area is cleared.
  EXPECT_FALSE(provider.IsClearableVehicle(car));
  // Two things hold this car, its creator and its passenger, and they are lifted one at a time.
  // The driver who remains is no obstacle to clearing it.
  car->SetCreatedBy(kCreatedByAmbient);
  EXPECT_FALSE(provider.IsClearableVehicle(car));
  car->ClearSeat(2, passenger);
  EXPECT_TRUE(provider.IsClearableVehicle(car));
  EXPECT_FALSE(provider.IsClearableVehicle(driver));

  EXPECT_FALSE(provider.InWater(car));
  car->inWater = 1;
  EXPECT_TRUE(provider.InWater(car));
  EXPECT_FALSE(provider.InWater(driver));
}

TEST_F(VehicleTest, ProviderClaimerReservesTheDriversSeatAndSteeringIsTheSteerAngle) {
  VehicleProvider provider;
  TestVehicle* bike = Make(kVehicleKindBike);
  CPed* ped = Ped();
  ASSERT_TRUE(bike && ped);
  ConditionVehicleFacts facts;
  ASSERT_TRUE(provider.VehicleFacts(bike, &facts));
  EXPECT_EQ(facts.claimer, nullptr);
  provider.SetClaimer(bike, ped);
  ASSERT_TRUE(provider.VehicleFacts(bike, &facts));
  EXPECT_EQ(facts.claimer, ped);
  // The second argument decides whether a claim counts. The seat has no occupant yet, so without
  // claims it is still free.
  EXPECT_TRUE(bike->IsSeatTaken(0, true)) << "a claimed seat counts as taken";
  EXPECT_FALSE(bike->IsSeatTaken(0, false));
  provider.SetClaimer(bike, nullptr);
  ASSERT_TRUE(provider.VehicleFacts(bike, &facts));
  EXPECT_EQ(facts.claimer, nullptr);
  provider.SetClaimer(ped, ped);  // not a vehicle: nothing happens

  float radians = 0.0f;
  bike->steerAngle = -0.3f;
  EXPECT_TRUE(provider.SteeringAngle(bike, &radians));
  EXPECT_FLOAT_EQ(radians, -0.3f);
  EXPECT_FALSE(provider.SteeringAngle(ped, &radians));
}

TEST_F(VehicleTest, AFallenVehicleIsRescuedRemovedOrLeftByWhoMadeIt) {
  VehicleProvider provider;
  struct Case {
    const char* what;
    uint8_t createdBy;
    bool rescueFlag;
    bool playerDrives;
    int32_t action;
  };
  // Action 1 rescues the vehicle, 2 removes it and 0 leaves it where it is. The player at the
  // wheel turns an ambient vehicle's removal into a rescue, and flag 13 takes the rescue from a
  // mission's vehicle.
  const Case cases[] = {
      {"a mission's vehicle", kCreatedByMission, false, false, 1},
      {"a mission's vehicle with flag word 13", kCreatedByMission, true, false, 0},
      {"an ambient vehicle", kCreatedByAmbient, false, false, 2},
      {"a parked vehicle", kCreatedByParked, false, false, 2},
      {"a garage's vehicle", kCreatedByGarage, false, false, 0},
      {"an ambient vehicle the player drives", kCreatedByAmbient, false, true, 1},
  };
  for (const Case& c : cases) {
    TestVehicle* v = Make(kVehicleKindCar);
    ASSERT_NE(v, nullptr);
    v->SetCreatedBy(c.createdBy);
    v->SetFlag(13, c.rescueFlag);
    if (c.playerDrives) {
      CPed* player = Ped();
      ASSERT_NE(player, nullptr);
      // The player is recognised here by the driver's faction, so an ordinary ped can play the
      // part.
      player->facts.Faction = kPedTypePlayer1;
      v->SetDriver(player);
    }
    EXPECT_EQ(provider.FallenVehicleAction(v), c.action) << c.what;
  }
  EXPECT_EQ(provider.FallenVehicleAction(Ped()), 0);
}

TEST_F(VehicleTest, OnlyVehiclesOfTheirOwnFreezeWhereNoCollisionIsLoaded) {
  // No collision area is loaded anywhere here.
  struct Case {
    uint8_t createdBy;
    bool frozen;
  };
  const Case cases[] = {{kCreatedByAmbient, false},
                        {kCreatedByParked, false},
                        {kCreatedByMission, true},
                        {kCreatedByGarage, true}};
  for (const Case& c : cases) {
    TestVehicle* v = Make(kVehicleKindCar);
    // The ambient vehicle starts frozen and must be thawed, while the mission's and the garage's
    // start free and must be frozen. The update therefore has to both set and clear the flag to
    // pass.
    v->flags3 = c.createdBy == kCreatedByAmbient ? kVehFlags3Frozen : 0;
    v->SetCreatedBy(c.createdBy);
    v->UpdateAreaFreeze();
    EXPECT_EQ((v->flags3 & kVehFlags3Frozen) != 0, c.frozen) << int(c.createdBy);
  }
}

}  // namespace

// The racing track's race line: the car is marked as following it and its autopilot takes a new
// point only once the point has moved more than 2 units in x or y.
TEST(VehicleRaceLineTest, ARacersCarTakesANewPointOnlyPastTwoUnits) {
  // This test has no fixture, so it creates the pools before the car and shuts them down after
  // deleting it.
  CPools::Initialise();
  HandlingRecord record;
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
  auto* car = new TestVehicle(kVehicleKindCar, &record);
  ASSERT_NE(car, nullptr);
  VehicleProvider p;
  // The first call takes the point as it is, marks the car and gives it an AI steered status.
  p.RaceLineDriveTo(car, CVector(10.0f, 0.0f, 0.0f));
  EXPECT_TRUE(car->flags2 & kVehFlags2RaceLine);
  EXPECT_EQ(car->GetStatus(), kStatusAISteered);
  ASSERT_TRUE(car->autopilot.order == 8 || car->autopilot.order == 9);
  EXPECT_EQ(car->autopilot.targetPoint.x, 10.0f);
  const struct {
    CVector to;
    float x, y;
  } cases[] = {{CVector(11.5f, 1.9f, 0.0f), 10.0f, 0.0f},
               {CVector(12.1f, 0.0f, 0.0f), 12.1f, 0.0f},
               {CVector(12.1f, -2.5f, 0.0f), 12.1f, -2.5f}};
  for (const auto& c : cases) {
    p.RaceLineDriveTo(car, c.to);
    EXPECT_EQ(car->autopilot.targetPoint.x, c.x) << c.to.x << "," << c.to.y;
    EXPECT_EQ(car->autopilot.targetPoint.y, c.y) << c.to.x << "," << c.to.y;
  }
  // Anything but a vehicle is left alone.
  p.RaceLineDriveTo(nullptr, CVector());
  delete car;
  CPools::ShutDown();
}
