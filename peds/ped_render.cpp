// A ped's own draw over the entity's: passengers and drivers far from the
// camera are left out, so a car full of peds costs one model at a distance;
// the props a ped carries are pre-rendered and drawn with it.
#include <algorithm>

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_render.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "world/entities/accessories.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace {
// Beyond this many times the draw-distance factor a ped in a car is not drawn.
constexpr float kInCarDrawRange = 25.0f;
constexpr float kBeamLength = 6.0f;
constexpr int32_t kFirstPersonCameraKind = 2;
// A beam that meets something reaches a little past it.
constexpr float kBeamOvershoot = 1.1f;
constexpr uint32_t kBeamBlockers = kWorldListBuildings | kWorldListVehicles | kWorldListObjects;
constexpr float kBeamColours[3][4] = {
    {24.0f, 17.0f, 6.0f, 255.0f}, {36.0f, 31.0f, 24.0f, 255.0f}, {36.0f, 31.0f, 24.0f, 220.0f}};

bool SocketIn(AM_RenObj* model, HashID key, AM_RenObj** owner, int32_t* socket) {
  if (!model || !model->model) return false;
  int32_t index = -1;
  if (!FindModelSocket(model->model, key, &index)) return false;
  *owner = model;
  *socket = index;
  return true;
}
}  // namespace

bool FindModelSocket(const char* name, AM_RenObj* model, AM_RenObj** owner, int32_t* socket) {
  if (!name || !*name || !model || !owner || !socket) return false;
  const HashID key = ComputeNameHash(name);
  // The model's own sockets, then each attached model's in turn.
  if (SocketIn(model, key, owner, socket)) return true;
  for (auto* n = model->attachments.First(); n; n = n->next)
    if (n->item && SocketIn(n->item->attached, key, owner, socket)) return true;
  return false;
}

bool CPed::HoldsLitFlashlight() const {
  return flashlightOn && MI_w_flashlight >= 0 && heldWeapon == MI_w_flashlight;
}

FlashlightBeam CPed::MakeFlashlightBeam(const CVector& origin, const CVector& direction) {
  FlashlightBeam beam;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  std::copy(o, o + 3, beam.origin);
  std::copy(d, d + 3, beam.direction);
  beam.length = kBeamLength;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) beam.colours[i][k] = kBeamColours[i][k] / 255.0f;
  CColContact contact;
  CEntity* hit = nullptr;
  if (CWorld::FindFirstLineHit(origin, origin + direction * kBeamLength, contact, hit,
                               kBeamBlockers, false, 0))
    beam.scale = (contact.point - origin).Magnitude() / kBeamLength * kBeamOvershoot;
  return beam;
}

void CPed::RenderFlashlightBeam() {
  AM_RenObj* owner = nullptr;
  int32_t socket = -1;
  if (!FindModelSocket("FxNode", svc::Weapons().HeldWeaponAnimModel(this), &owner, &socket)) return;
  NiTransform t;
  if (AM_Manager::GetSocketTransform(owner, socket, &t, nullptr) != 0) return;
  const CVector origin(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  // The socket's forward axis is the second axis of its transform.
  const CVector direction(t.m_Rotate.m[0][1], t.m_Rotate.m[1][1], t.m_Rotate.m[2][1]);
  svc::Effects().SubmitFlashlightBeam(MakeFlashlightBeam(origin, direction));
}

void CPed::SetAlpha(int32_t value, bool lock) {
  alpha = static_cast<uint8_t>(std::clamp(value, 0, 255));
  alphaFadeOff = lock ? 1 : 0;
  CEntity::SetAlpha(alpha);
}

void CPed::SetAttachmentsAlpha(uint8_t value) {
  svc::Weapons().SetPedAttachmentsAlpha(AsEntity(), value);
  if (accessories) accessories->SetAlphaAll(value);
}

void CPed::PreRender() {
  CEntity::PreRender();
  svc::Weapons().PreRenderPedWeapons(AsEntity());
  if (accessories) accessories->PreRenderAll();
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
  if (HoldsLitFlashlight()) RenderFlashlightBeam();
  // The carried player seen from its own eyes shows nothing of itself.
  int32_t cameraKind = -1;
  const bool riderUnseen = IsPlayer() && firstPersonMode && svc::Camera().CameraMode(&cameraKind) &&
                           cameraKind == kFirstPersonCameraKind;
  // No ghost is drawn, only counted: the body is drawn below as without the blur.
  if (motionBlur)
    DrawMotionBlur(CFrameTimer::m_frameCounter, CFrameTimer::m_timeStep * 0.02f, riderUnseen);
  if (riderUnseen) return;
  // Not every step that moves a ped syncs its frame (a ped off the moving
  // list, a placed one): drawn from a stale frame, its body is culled where
  // it once stood.
  UpdateRwFrame();
  // The props it carries in the ped's alpha, then the ped itself.
  SetAttachmentsAlpha(alpha);
  svc::Weapons().RenderHeldWeapon(this);
  if (accessories) accessories->RenderAll();
  svc::Weapons().RenderWeaponAccessories(AsEntity());
  SetAttachmentsAlpha(255);
  CEntity::Render();
}
