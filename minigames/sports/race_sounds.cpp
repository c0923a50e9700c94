// The race's sounds as the player in its vehicle hears them: each one's level by the distance
// curve and the default category, its pan from the vehicle's side of it.
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/volume_rules.h"
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"

using namespace race;

namespace {
constexpr int32_t kRaceCurve = 5;
constexpr int32_t kRaceCategory = 4;
constexpr float kFullPan = 90.0f;
constexpr const char* kGateSound = "PlasmaSparks";
}  // namespace

RaceSoundLevel GetVehicleSoundLevel(const CVector& point, int32_t curve) {
  RaceSoundLevel out;
  const CVehicle* v = VehicleOf(FindPlayerPed());
  if (!v) {
    out.volume = static_cast<int32_t>(ApplyCategoryVolume(1.0f, kRaceCategory) * kFullVolume);
    return out;
  }
  const CVector to(point.x - v->GetPosition().x, point.y - v->GetPosition().y, 0.0f);
  const float level =
      static_cast<float>(VolumeTable::GetVolume(to.Magnitude(), curve)) / kFullVolume;
  out.volume = static_cast<int32_t>(ApplyCategoryVolume(level, kRaceCategory) * kFullVolume);
  // The Part's unit vector is taken in 3D: a point straight above pans nowhere.
  CVector dir = point - v->GetPosition();
  if (dir.MagnitudeSqr() > 0.0f) dir.Normalise();
  out.pan = static_cast<int32_t>(dir.x * kFullPan);
  return out;
}

void CRace::PlaySoundFor(const char* name, const CVector& at) {
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  const RaceSoundLevel l = GetVehicleSoundLevel(at, kRaceCurve);
  cSNDAudioManager::PlaySFXAtLocation(id, l.volume, l.pan, nullptr);
}

void CRace::UpdateGateSounds(bool playerInVehicle) {
  const CVehicle* mine = playerInVehicle ? VehicleOf(FindPlayerPed()) : nullptr;
  const int32_t id = cSNDAudioManager::GetSoundId(kGateSound);
  for (int32_t i = 0; i < gateCount_; ++i) {
    SFXItemHandle& sound = gateSound_[i];
    SFXItem* item = sound.Get();
    if (!mine || gatePhase_ != 2) {
      // The sparks die with the gate's arcs.
      if (item) item->Stop();
      sound.Clear();
      continue;
    }
    CVector mid = (gates_[i].a + gates_[i].b) * 0.5f;
    mid.z = mine->GetPosition().z;
    const RaceSoundLevel l = GetVehicleSoundLevel(mid, kRaceCurve);
    if (item && item->GetSoundId() == id) {
      item->SetVolume(l.volume);
      item->SetPan(l.pan);
      continue;
    }
    if (item) item->Stop();
    SFXItemHandle::Set(&sound, cSNDAudioManager::PlaySFXAtLocation(id, l.volume, l.pan, nullptr));
  }
}
