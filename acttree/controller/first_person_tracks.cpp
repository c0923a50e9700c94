/*
 * Takes over the weapon, camera look and crosshair while the player is in the first-person camera,
 * and draws the held weapon in a second pass. In the first track Start decides whether to take
 * over and records that in m_player; Update and End do nothing without it. Update then steers the
 * ped, picks a crosshair and sends fresh look and weapon-view values each time, and End hands them
 * back. The second track works by registration: Start lists it and the pass calls Render until End
 * or the destructor takes it off.
 */
#include "acttree/controller/first_person_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {

using Img = UpdateFirstPersonTrackImage;

constexpr int32_t kFirstPersonSlot = 2;
constexpr int32_t kNoSocket = -2;
// The world lists a line meets: with a target, and without.
constexpr uint32_t kTargetLineFlags = 395;
constexpr uint32_t kAimLineFlags = 271;
constexpr float kBreakableThreshold = 30000.0f;
// Zoom states while a zoom runs.
constexpr int32_t kZoomBack = 2;
constexpr int32_t kZoomTo = 3;
// Offsets in a "CrosshairButes" set.
constexpr uint32_t kCrosshairSize = 28;
// Each colour is four ints in a row, so the off-target one fills 32 to 47 and the on-target one 48
// to 63, just before the style at 64.
constexpr uint32_t kCrosshairOffTarget = 32;
constexpr uint32_t kCrosshairOnTarget = 48;
constexpr uint32_t kCrosshairStyle = 64;

bool IsPlayer(const ActionContext* context) {
  return context && context->Ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(context->Ped));
}

const LaidOutButes* CrosshairSet(HashID name) {
  // Both 0 and -1 stand for no set named, and skip the lookup.
  if (name == 0 || name == static_cast<HashID>(-1)) return nullptr;
  const HashIDPath path{ComputeNameHash("Weapons"), ComputeNameHash("Crosshairs"), name};
  // A set of another type comes back null from the cast, so callers treat it like a missing one.
  return dynamic_cast<const LaidOutButes*>(FindButes(path, ComputeNameHash("CrosshairButes")));
}

uint8_t Channel(const LaidOutButes& set, uint32_t offset, uint32_t i) {
  // Only the low byte is kept: 300 becomes 44, it is not clamped to 255.
  return static_cast<uint8_t>(set.I32(offset + 4 * i) & 0xFF);
}

int32_t DesiredPropModel(CPed* ped) {
  int32_t model = -1, hits = 0;
  return svc::Peds().DesiredProp(ped, &model, &hits) ? model : -1;
}

}  // namespace

// --- UpdateFirstPerson -----------------------------------------------------------------

UpdateFirstPersonTrack::UpdateFirstPersonTrack() : Track(sizeof(Img)) {
  Image().Set<float>(kTrackStartTimeOffset, -1.0f);
  Image().Set<float>(offsetof(Img, distance), 1.0f);
  Image().Set<uint8_t>(offsetof(Img, flagBit1), 1);
  Image().Set<uint8_t>(offsetof(Img, flagBit0), 1);
  Image().Set<float>(offsetof(Img, lookScale), 5.0f);
  Image().Set<float>(offsetof(Img, lookValue2), 3.0f);
  Image().Set<float>(offsetof(Img, lookValue4), -1.0f);
  Image().Set<float>(offsetof(Img, lookDamping), 0.004f);
  Image().Set<float>(offsetof(Img, targetLookFactor), 0.4f);
}

bool UpdateFirstPersonTrack::Start(ActionContext* context) {
  // Cleared before the early return, so that a start outside the first-person camera leaves Update
  // returning false and End with nothing to undo.
  m_player = nullptr;
  Image().Set<int32_t>(offsetof(Img, socketIndex), -1);
  if (!IsPlayer(context) || svc::Camera().ActiveCameraSlot() != kFirstPersonSlot) return true;
  CPed* ped = context->Ped;
  m_player = ped;
  Image().Set<int32_t>(
      offsetof(Img, socketIndex),
      svc::Weapons().HeldWeaponSocket(ped, Image().Get<uint32_t>(offsetof(Img, socket))));
  if (!Image().Get<uint8_t>(offsetof(Img, leaveWeapon))) svc::Weapons().HoldWeaponInView(ped, true);
  const int32_t desired = DesiredPropModel(ped);
  // A weapon the ped is about to switch to wins over the one in hand, so the track follows the new
  // weapon from the start.
  Image().Set<int32_t>(offsetof(Img, weaponModel),
                       desired != -1 ? desired : svc::Peds().HeldWeaponModel(ped));
  // Packs two bytes into bits 0 and 1; the constructor's defaults of 1 and 1 give 3. End sets the
  // flags to 1.
  svc::Camera().SetFirstPersonFlags(Image().Get<uint8_t>(offsetof(Img, flagBit0)) |
                                    Image().Get<uint8_t>(offsetof(Img, flagBit1)) << 1);
  m_targetSet = CrosshairSet(Image().Get<uint32_t>(offsetof(Img, targetSet)));
  m_noTargetSet = CrosshairSet(Image().Get<uint32_t>(offsetof(Img, noTargetSet)));
  // With only a target set named, the same crosshair serves both cases, though still in its two
  // colours. With neither, the reticle stays hidden.
  if (!m_noTargetSet) m_noTargetSet = m_targetSet;
  return true;
}

bool UpdateFirstPersonTrack::Update(float) {
  CPed* ped = m_player;
  if (!ped || !svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)) ||
      svc::Camera().ActiveCameraSlot() != kFirstPersonSlot)
    return false;
  const bool blending = svc::Camera().CameraBlending();
  // While the camera blends, the ped keeps its own heading and no crosshair is shown.
  if (!blending)
    svc::Peds().SetHeadingNow(svc::Peds().PedEntity(ped), svc::Camera().FirstPersonHeading());
  const int32_t model = Image().Get<int32_t>(offsetof(Img, weaponModel));
  // A switch passes through desired, pending and held, so the model may match any of the three.
  // The track gives up only when none of them is the model recorded at Start.
  if (svc::Peds().HeldWeaponModel(ped) != model && DesiredPropModel(ped) != model &&
      svc::Peds().PendingWeaponRequest(ped) != model)
    return false;

  // Hidden first on every update, so a blend or a missing set cannot leave the last crosshair on
  // screen.
  svc::Weapons().HideReticle();
  bool target = false;
  if (!blending) {
    target = IsTargetUnderCrosshair();
    if (const LaidOutButes* set = target ? m_targetSet : m_noTargetSet) {
      const uint32_t colour = target ? kCrosshairOnTarget : kCrosshairOffTarget;
      svc::Weapons().ShowReticle(set->I32(kCrosshairStyle), set->F32(kCrosshairSize),
                                 Channel(*set, colour, 0), Channel(*set, colour, 1),
                                 Channel(*set, colour, 2), Channel(*set, colour, 3));
    }
  }

  const int32_t zoom = svc::Camera().CameraZoomState();
  // During a zoom the look uses the field of view the zoom is heading for, so its scale changes at
  // once instead of drifting with the picture.
  const float fov = zoom == kZoomBack || zoom == kZoomTo ? svc::Camera().CameraZoomTarget()
                                                         : svc::Camera().CurrentFieldOfView();
  const float f0 = svc::Camera().BaseFieldOfView();
  // A narrower view gives a smaller look scale. With a base of 70 and a current 35 the ratio is
  // 0.5, and the default lookScale of 5.0 gives 2.5; over a target the default factor of 0.4
  // brings that to 1.0. A base of zero gives 0 instead of a division by zero.
  float ratio = f0 > 0.0f ? fov / f0 : 0.0f;
  if (target) ratio *= Image().Get<float>(offsetof(Img, targetLookFactor));
  // Comes after the target factor and overrides it: a frozen picture zeroes the first look value
  // on both pad paths.
  if (svc::Hud().PictureFreeze()) ratio = 0.0f;
  const float damping = Image().Get<float>(offsetof(Img, lookDamping));
  // Other input ignores the image's look values and uses fixed ones, so a ratio of 0.5 gives 0.75
  // here. Only the damping is shared.
  if (IsPadXInput(kPrimaryPad))
    svc::Camera().SetFirstPersonLook(Image().Get<float>(offsetof(Img, lookScale)) * ratio,
                                     Image().Get<float>(offsetof(Img, lookValue2)),
                                     Image().Get<float>(offsetof(Img, lookValue3)),
                                     Image().Get<float>(offsetof(Img, lookValue4)), damping);
  else
    svc::Camera().SetFirstPersonLook(1.5f * ratio, 1.0f, -0.0f, -0.0f, damping);

  if (Image().Get<uint8_t>(offsetof(Img, leaveWeapon))) {
    svc::Weapons().SetFirstPersonWeaponView(ped, kNoSocket, CVector(), 0.0f);
  } else {
    const CVector offset(Image().Get<float>(offsetof(Img, offset)),
                         Image().Get<float>(offsetof(Img, offset) + 4),
                         Image().Get<float>(offsetof(Img, offset) + 8));
    svc::Weapons().SetFirstPersonWeaponView(ped, Image().Get<int32_t>(offsetof(Img, socketIndex)),
                                            offset, Image().Get<float>(offsetof(Img, distance)));
  }
  return true;
}

bool UpdateFirstPersonTrack::End() {
  // Start returned early, so the weapon, flags and look were not changed by this track and must
  // not be reset.
  if (!m_player) return true;
  if (!Image().Get<uint8_t>(offsetof(Img, leaveWeapon)))
    svc::Weapons().HoldWeaponInView(m_player, false);
  svc::Weapons().HideReticle();
  svc::Camera().SetFirstPersonFlags(1);
  svc::Camera().RestoreFirstPersonLook();
  m_player = nullptr;
  return true;
}

// Answers in one of two ways: with a camera target it tests whether the line to it is clear,
// otherwise it casts ahead over the weapon's range and judges what it meets.
bool UpdateFirstPersonTrack::IsTargetUnderCrosshair() const {
  CPed* ped = m_player;
  HeldWeaponFacts weapon;
  if (!ped || !svc::Weapons().HeldWeapon(ped, &weapon) || weapon.model < 0) return false;
  CVector from;
  if (!svc::Camera().CameraPosition(from)) return false;
  CEntity* self = svc::Peds().PedEntity(ped);
  if (CEntity* target = svc::Weapons().CameraTarget(self)) {
    CVector at;
    float lock = 0.0f;
    // Without an aim point from the weapon service, the line goes to the target's own position.
    if (!svc::Weapons().TargetAimPoint(self, at, lock)) at = target->GetPosition();
    CEntity* hit = nullptr;
    // A line that meets nothing counts as on target, as does one that meets the target itself;
    // anything else in between hides it.
    return !svc::World().FirstLineHit(from, at, kTargetLineFlags, nullptr, &hit) || hit == target;
  }
  CVector ahead;
  if (!svc::Camera().CameraDirection(ahead)) return false;
  const float charge = std::clamp(weapon.charge, 0.0f, 1.0f);
  // The range grows with the charge: a minimum of 10 and a maximum of 50 at charge 0.5 give 30.
  // The floor of 0.01 keeps the line from having no length.
  const float range = std::max(
      weapon.minAimDistance + (weapon.maxAimDistance - weapon.minAimDistance) * charge, 0.01f);
  CVector end = from + ahead * range;
  CEntity* first = nullptr;
  CVector point;
  // The first cast shortens the line to the point it met, and a second runs to that point. If the
  // second finds no entity, the first one's is used.
  if (svc::World().FirstLineHit(from, end, kAimLineFlags, &point, &first)) end = point;
  CEntity* under = nullptr;
  if (!svc::World().FirstLineHit(from, end, kAimLineFlags, nullptr, &under) || !under)
    under = first;
  if (!under) return false;
  return under->IsPed() ||
         (under->IsDestructible() && under->GetDestructionThreshold() < kBreakableThreshold);
}

// --- RenderFirstPerson -----------------------------------------------------------------

RenderFirstPersonTrack::RenderFirstPersonTrack() : Track(sizeof(RenderFirstPersonTrackImage)) {
  using R = RenderFirstPersonTrackImage;
  Image().Set<float>(kTrackStartTimeOffset, -1.0f);
  Image().Set<float>(offsetof(R, nearClip), 0.2f);
  Image().Set<float>(offsetof(R, farClip), 175.0f);
  Image().Set<float>(offsetof(R, thirdDistance), 6.0f);
}

// A track cut off without its End must not stay on the pass's list.
RenderFirstPersonTrack::~RenderFirstPersonTrack() {
  if (m_listed) svc::Weapons().RemoveFirstPersonRenderCallback(this);
}

bool RenderFirstPersonTrack::Start(ActionContext* context) {
  m_context = context;
  // A second Start without an End does not list the track twice. A negative result means it was
  // not listed, so there is nothing to remove later.
  if (!m_listed) m_listed = svc::Weapons().AddFirstPersonRenderCallback(this) >= 0;
  return true;
}

bool RenderFirstPersonTrack::End() {
  if (m_listed) svc::Weapons().RemoveFirstPersonRenderCallback(this);
  m_listed = false;
  return true;
}

// Must be called with the main camera's rendering open: it closes it, draws between its own begin
// and end, and opens it again for the caller. The clip planes are set only while rendering is
// closed.
void RenderFirstPersonTrack::Render() {
  using R = RenderFirstPersonTrackImage;
  if (svc::Render().RenderingSuppressed()) return;
  CameraService& camera = svc::Camera();
  camera.EndMainCameraRendering();
  float nearClip = 0.0f, farClip = 0.0f, third = 0.0f;
  const bool saved = camera.MainCameraClip(&nearClip, &farClip, &third);
  camera.SetMainCameraClip(Image().Get<float>(offsetof(R, nearClip)),
                           Image().Get<float>(offsetof(R, farClip)),
                           Image().Get<float>(offsetof(R, thirdDistance)));
  camera.BeginMainCameraRendering();
  // The scene's depth is dropped so that walls close to the camera cannot cut into the weapon
  // drawn next.
  svc::Render().ClearDepthBuffer();
  if (m_context && m_context->Ped) svc::Weapons().RenderHeldWeaponFirstPerson(m_context->Ped);
  svc::Effects().RenderCameraEffects();
  camera.EndMainCameraRendering();
  if (saved) camera.SetMainCameraClip(nearClip, farClip, 10.0f);
  camera.BeginMainCameraRendering();
}
