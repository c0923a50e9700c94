#include "acttree/controller/locomotion_cycle_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/animation_tracks.h"
#include "services/ped_service.h"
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
