// The race's sounds as the player in its vehicle hears them, on the race's distance curve.
#include <cmath>

#include "audio/audio_manager.h"
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "vehicles/vehicle_sound_level.h"

using namespace race;

namespace {
constexpr int32_t kRaceCurve = 5;
constexpr const char* kGateSound = "PlasmaSparks";
}  // namespace

// Volume and pan are worked out once, when the sound starts, and the playing item is not kept, so
// a sound begun here does not follow a moving source.
void CRace::PlaySoundFor(const char* name, const CVector& at) {
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  const VehicleSoundLevel l = GetVehicleSoundLevel(at, kRaceCurve);
  cSNDAudioManager::PlaySFXAtLocation(id, l.volume, l.pan, nullptr);
}

void CRace::UpdateGateSounds(bool playerInVehicle) {
  const CVehicle* mine = playerInVehicle ? VehicleOf(FindPlayerPed()) : nullptr;
  const int32_t id = cSNDAudioManager::GetSoundId(kGateSound);
  for (int32_t i = 0; i < gateCount_; ++i) {
    SFXItemHandle& sound = gateSound_[i];
    SFXItem* item = sound.Get();
    // Sparks are heard only in the live phase and only with the player in a vehicle; otherwise the
    // item is stopped and its handle cleared, so the next live phase starts a new one.
    if (!mine || gatePhase_ != 2) {
      // The sparks die with the gate's arcs.
      if (item) item->Stop();
      sound.Clear();
      continue;
    }
    CVector mid = (gates_[i].a + gates_[i].b) * 0.5f;
    // Levelled with the player's vehicle so that height adds nothing to the distance.
    mid.z = mine->GetPosition().z;
    const VehicleSoundLevel l = GetVehicleSoundLevel(mid, kRaceCurve);
    // A sound already running only has its level updated; starting it again on each call would
    // keep cutting it back to its beginning.
    if (item && item->GetSoundId() == id) {
      item->SetVolume(l.volume);
      item->SetPan(l.pan);
      continue;
    }
    if (item) item->Stop();
    SFXItemHandle::Set(&sound, cSNDAudioManager::PlaySFXAtLocation(id, l.volume, l.pan, nullptr));
  }
}
