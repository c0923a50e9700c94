/*
 * Places a sound relative to the player's vehicle, taking volume from level distance and pan from
 * direction.
 */
#include "vehicles/vehicle_sound_level.h"

#include "audio/volume_rules.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"

namespace {
constexpr int32_t kCategory = 4;
constexpr float kFullPan = 90.0f;
}  // namespace

VehicleSoundLevel GetVehicleSoundLevel(const CVector& point, int32_t curve) {
  VehicleSoundLevel out;
  CPed* player = FindPlayerPed();
  const CEntity* v = player && player->IsInVehicle() ? player->vehicle : nullptr;
  if (!v) {
    out.volume = static_cast<int32_t>(ApplyCategoryVolume(1.0f, kCategory) * kFullVolume);
    return out;
  }
  // Height is dropped: a point 40 away and 30 up counts as 40, not 50.
  const CVector to(point.x - v->GetPosition().x, point.y - v->GetPosition().y, 0.0f);
  const float level =
      static_cast<float>(VolumeTable::GetVolume(to.Magnitude(), curve)) / kFullVolume;
  out.volume = static_cast<int32_t>(ApplyCategoryVolume(level, kCategory) * kFullVolume);
  // The unit vector is taken in 3D: a point straight above pans nowhere.
  CVector dir = point - v->GetPosition();
  // At the vehicle's own position the vector stays zero, giving pan 0.
  if (dir.MagnitudeSqr() > 0.0f) dir.Normalise();
  // Uses world x: 0.5 gives 45.
  out.pan = static_cast<int32_t>(dir.x * kFullPan);
  return out;
}
