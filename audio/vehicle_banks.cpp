/*
 * Walks the vehicle pool once a call, hands each vehicle in earshot to the bike or car sound
 * manager and takes those that leave away again. The same walk gathers what is near, and only
 * after it are the sound banks requested, so one request serves all the vehicles that need it.
 * Distances are measured from the audio manager's listener, and the limit comes from the volume
 * table, which must have been initialised first.
 */
#include "audio/vehicle_banks.h"

#include <cmath>

#include "app/core/const_name_hash.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/bike_sounds.h"
#include "audio/car_sounds.h"
#include "audio/volume_rules.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kBmxArea = 62;
constexpr int32_t kArcadeType = 10;

// Asked every frame: the names' keys are folded while compiling.
bool MissionActive(HashID key) {
  // An unknown key gives a negative number, which counts as not running and is never passed on.
  const int32_t m = svc::Story().FindMission(key);
  return m >= 0 && svc::Story().IsMissionRunning(m);
}

// The names are asked every frame: each request keeps its bank.
void Request(const char* name, uint32_t ms, KeptBank& kept) {
  cSNDBankManager& banks = BankManager();
  const int32_t b = banks.FindBankKept(name, kept);
  // A name that no bank answers to is skipped without an error.
  if (b >= 0) banks.RequestBankFor(b, ms, false);
}
KeptBank g_carDamage, g_engine, g_bikeA, g_bikeB, g_bikeBmx, g_bike2;
}  // namespace

bool IsBikeSoundType(int32_t type) { return type == 2 || type == 9 || (type >= 11 && type <= 14); }

VehicleBankWalk VehicleBanks::Update() {
  VehicleBankWalk w;
  VehicleService& vehicles = svc::Vehicles();
  CEntity* player = svc::Peds().PlayerPedEntity();
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  // Curve 3 reaches 0 at distance 46, so that is the cut-off here. Before VolumeTable::Init it
  // would still be 0, and every type but the arcade one would leave.
  const float cutOff = static_cast<float>(VolumeTable::GetCutOff(3));
  const bool bikeMissions =
      MissionActive(ConstNameHash("3_04")) || MissionActive(ConstNameHash("3_B"));
  const bool noBikeMission = MissionActive(ConstNameHash("6_B"));
  for (int32_t slot = vehicles.VehicleSlotCount() - 1; slot >= 0; --slot) {
    CEntity* v = vehicles.VehicleInSlot(slot);
    VehicleSoundFacts f;
    if (!v || !vehicles.SoundFacts(v, f)) continue;
    // Whole units are compared: a vehicle at 45.9 counts as 45 and is still inside a cut-off of
    // 46.
    const float d = std::floor((v->GetPosition() - listener).Magnitude());
    // A position that is not a finite number would fail every comparison below, so the vehicle is
    // left out.
    if (!std::isfinite(d)) continue;
    const int32_t type = f.type;
    if ((type == 1 || (type >= 3 && type <= 5)) && d < 100.0f) w.carsNear = true;
    if (IsBikeSoundType(type)) {
      w.bikeNear = true;
      bool marks = false;
      // The player's own bike, or any bike during the two bike missions, is marked, which waives
      // the 50 unit limit of the next line.
      if ((f.bike && player && f.driver == player) || bikeMissions) marks = w.playerBike = true;
      if ((!marks && d > 50.0f) || noBikeMission) w.bikeNear = false;
    }
    // The arcade type is kept at any distance and leaves only without a driver; even then no
    // manager is told.
    const bool leaves = (type != kArcadeType && d >= cutOff) || !f.driverPresent;
    if (leaves) {
      if (type == kArcadeType) continue;
      if (IsBikeSoundType(type) && f.bike)
        BikeSoundManager::Get().StopBike(v);
      else if (type == 1 || (type >= 3 && type <= 8))
        CarSoundManager::Get().StopVehicle(v);
      continue;
    }
    if (IsBikeSoundType(type)) {
      if (f.bike) BikeSoundManager::Get().AddBike(v);
    } else {
      // The scooter's second sound reference is not kept: its rider stands for it.
      if (type == 8 && !f.driver) continue;
      CarSoundManager::Get().AddVehicle(v);
    }
  }
  if (w.carsNear) {
    Request("VEHICLES\\CarDamge.bnk", 5000, g_carDamage);
    Request("Engine.bnk", 5000, g_engine);
  }
  if (w.bikeNear && w.playerBike) {
    // The BMX area has one bank of its own in place of the pair used elsewhere.
    if (cSNDBankManager::GameAreaCode() != kBmxArea) {
      Request("VEHICLES\\BikeBnkA.bnk", 5000, g_bikeA);
      Request("VEHICLES\\BikeBnkB.bnk", 5000, g_bikeB);
    } else {
      Request("VEHICLES\\BikeBMX.bnk", 5000, g_bikeBmx);
    }
  } else if (w.bikeNear) {
    Request("BikeBank2.bnk", 2000, g_bike2);
  }
  return w;
}
