#include "acttree/controller/locomotion_cycle_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/animation_tracks.h"
#include "app/core/frame_timer.h"
#include "services/ped_service.h"
#include "world/entities/physical.h"
#include "services/vehicle_service.h"

LocomotionCycleTrack::LocomotionCycleTrack() : Track(sizeof(LocomotionCycleTrackImage)) {}

bool LocomotionCycleTrack::Start(ActionContext* context) {
  if (context && context->LocomotionEvents)
    context->LocomotionEvents->CyclePhase() =
        Image().Get<float>(offsetof(LocomotionCycleTrackImage, phase));
  return true;
}

AnimationDriverSteerTrack::AnimationDriverSteerTrack()
    : Track(sizeof(AnimationDriverSteerTrackImage)) {
  using Img = AnimationDriverSteerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, outputHigh), 1.0f);
  Image().Set<float>(offsetof(Img, inputHigh), 3.14159265f);
}

bool AnimationDriverSteerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool AnimationDriverSteerTrack::Update(float) {
  using Img = AnimationDriverSteerTrackImage;
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  CEntity* vehicle = svc::Peds().RiddenVehicle(m_context->Ped);
  float angle = 0.0f;
  if (!vehicle || !svc::Vehicles().SteeringAngle(vehicle, &angle)) return true;
  const ObjectImage& i = Image();
  *m_context->Parametric = LinearMapClamped(
      angle, i.Get<float>(offsetof(Img, inputLow)), i.Get<float>(offsetof(Img, inputHigh)),
      i.Get<float>(offsetof(Img, outputLow)), i.Get<float>(offsetof(Img, outputHigh)));
  return true;
}

AnimationDriverTargetSyncTrack::AnimationDriverTargetSyncTrack()
    : Track(sizeof(AnimationDriverTargetSyncTrackImage)) {}

bool AnimationDriverTargetSyncTrack::Start(ActionContext* context) {
  m_context = context;
  return Update(0.0f);
}

bool AnimationDriverTargetSyncTrack::Update(float) {
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  CPed* partner = svc::Peds().GrapplePartner(m_context->Ped);
  ActionContext* other = partner ? svc::Peds().PedContext(partner) : nullptr;
  if (other && other->Parametric) *other->Parametric = *m_context->Parametric;
  return true;
}

LocomotionLiquidTrack::LocomotionLiquidTrack() : Track(sizeof(LocomotionLiquidTrackImage)) {
  using Img = LocomotionLiquidTrackImage;
  Image().Set<float>(offsetof(Img, depthLimit), 1.4f);
  Image().Set<float>(offsetof(Img, unused28), 1.0f);
  Image().Set<float>(offsetof(Img, depthScale), 1.2f);
}

bool LocomotionLiquidTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool LocomotionLiquidTrack::Update(float) {
  using Img = LocomotionLiquidTrackImage;
  if (!m_context || !m_context->Ped) return true;
  CEntity* e = svc::Peds().PedEntity(m_context->Ped);
  PedLocomotionBody body;
  if (!e || !e->GetFlag(kEfPhysical) || !svc::Peds().LocomotionBody(m_context->Ped, body) ||
      !body.gravity)
    return true;
  auto* physical = static_cast<CPhysical*>(e);
  physical->physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
  const ObjectImage& i = Image();
  const float z = e->GetPosition().z;
  const float g = *body.gravity;
  const float scale = i.Get<float>(offsetof(Img, depthScale));
  float acceleration = g;
  if (z < 0.0f) {
    const float depth = std::max(z, -i.Get<float>(offsetof(Img, depthLimit)));
    // A zero scale in the data would divide by zero: it floats as at the full depth.
    const float buoyancy = scale != 0.0f ? g * depth / scale : -g;
    acceleration = buoyancy - g - physical->moveSpeed.z * i.Get<float>(offsetof(Img, damping));
  }
  const float step = acceleration * CFrameTimer::m_timeStep;
  physical->moveSpeed.z += step;
  if (body.velocity) body.velocity->z += step;
  return true;
}

LocomotionRetardTrack::LocomotionRetardTrack() : Track(sizeof(LocomotionRetardTrackImage)) {
  using Img = LocomotionRetardTrackImage;
  Image().Set<float>(offsetof(Img, factor), 0.5f);
  Image().Set<uint8_t>(offsetof(Img, scaleDesired), 1);
}

bool LocomotionRetardTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool LocomotionRetardTrack::Update(float) {
  using Img = LocomotionRetardTrackImage;
  if (!m_context) return true;
  const float factor = Image().Get<float>(offsetof(Img, factor));
  if (Image().Get<uint8_t>(offsetof(Img, scaleDesired)) && m_context->LocomotionEvents)
    m_context->LocomotionEvents->desiredSpeed *= factor;
  if (Image().Get<uint8_t>(offsetof(Img, scaleInput)) && m_context->Ped)
    if (PedActionRequests* r = svc::Peds().ActionRequests(m_context->Ped))
      r->IntentionSpeed *= factor;
  return true;
}
