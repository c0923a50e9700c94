// A ped's own draw over the entity's: passengers and drivers far from the
// camera are left out, so a car full of peds costs one model at a distance;
// the props a ped carries are pre-rendered and drawn with it.
#include <algorithm>

#include "peds/ped.h"
#include "services/camera_service.h"
#include "services/weapon_service.h"

namespace {
// Beyond this many times the draw-distance factor a ped in a car is not drawn.
constexpr float kInCarDrawRange = 25.0f;
}  // namespace

void CPed::SetAlpha(int32_t value, bool lock) {
  alpha = static_cast<uint8_t>(std::clamp(value, 0, 255));
  alphaFadeOff = lock ? 1 : 0;
  CEntity::SetAlpha(alpha);
}

void CPed::SetAttachmentsAlpha(uint8_t value) {
  svc::Weapons().SetPedAttachmentsAlpha(AsEntity(), value);
}

void CPed::PreRender() {
  CEntity::PreRender();
  svc::Weapons().PreRenderPedWeapons(AsEntity());
}

void CPed::Render() {
  if (!rwObject) return;
  if (!IsPlayer() && vehicle && !vehicle->IsBike()) {
    CVector camera;
    if (svc::Camera().Position(camera)) {
      const float range = kInCarDrawRange * svc::Camera().LodDistanceMultiplier();
      const CVector at = GetPosition();
      const float dx = at.x - camera.x, dy = at.y - camera.y, dz = at.z - camera.z;
      if (dx * dx + dy * dy + dz * dz > range * range) return;
    }
  }
  // Not every step that moves a ped syncs its frame (a ped off the moving
  // list, a placed one): drawn from a stale frame, its body is culled where
  // it once stood.
  UpdateRwFrame();
  // The props it carries in the ped's alpha, then the ped itself.
  SetAttachmentsAlpha(alpha);
  svc::Weapons().RenderWeaponAccessories(AsEntity());
  SetAttachmentsAlpha(255);
  CEntity::Render();
}
