#include "acttree/controller/target_loco_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"

namespace {
using cond::PositionOf;
using cond::Unit2D;
constexpr float kSocialDistance = 5.0f;
constexpr float kKissDistance = 2.6f;
constexpr float kDistanceSlack = 0.8f;
constexpr uint32_t kApproachFlags = 0x18;
constexpr uint32_t kHoldFlags = 0x10;
constexpr float kBearingStep = 0.35f;
constexpr uint32_t kSightOption = 1;

void SetFace(PedActionRequests* r, const CVector& d) {
  r->FaceDirection[0] = d.x;
  r->FaceDirection[1] = d.y;
  r->FaceDirection[2] = d.z;
}

void SetMove(PedActionRequests* r, const CVector& d) {
  r->IntentionDirection[0] = d.x;
  r->IntentionDirection[1] = d.y;
  r->IntentionDirection[2] = d.z;
}
}  // namespace

// --- KeepDistanceLoco ---------------------------------------------------------------------

KeepDistanceLocoTrack::KeepDistanceLocoTrack()
    : PedDecisionTrack(sizeof(KeepDistanceLocoTrackImage), 1) {
  Image().Set<float>(offsetof(KeepDistanceLocoTrackImage, nearDistance), 3.0f);
  Image().Set<float>(offsetof(KeepDistanceLocoTrackImage, farDistance), 6.0f);
}

bool KeepDistanceLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, lastOrderOk), 0);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, cleared), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

bool KeepDistanceLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!target || !r) return false;
  CPed* player = svc::Peds().PlayerPed();
  float base = kSocialDistance;
  if (player && svc::AI().SocialPartner(ped) == cond::EntityOf(player) &&
      svc::AI().IsReadyToBeKissed(ped))
    base = kKissDistance;
  const float k = (base + kDistanceSlack) * 0.5f;
  const CVector me = PositionOf(cond::EntityOf(ped));
  const CVector t = PositionOf(target);
  CVector away = me - t;
  if (away.MagnitudeSqr() > 0.0f) away.Normalise();
  const CVector dest = t + away * k;
  const float dx = me.x - dest.x, dy = me.y - dest.y;
  const float v = dx * dx + dy * dy - k * k;
  const bool ok = svc::Peds().MoveTo(ped, dest, v > 0.0f ? kApproachFlags : kHoldFlags, 1.0f, k);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, lastOrderOk), ok ? 1 : 0);
  const bool strafing = v <= 0.0f && ok;
  svc::Peds().SetStrafing(ped, strafing);
  const CVector toTarget = Unit2D(t - me);
  if (!ok) {
    SetFace(r, toTarget);
    SetMove(r, toTarget);
    r->IntentionSpeed = 0.0f;
  } else if (strafing) {
    SetFace(r, toTarget);
  }
  return true;
}

bool KeepDistanceLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// --- CircleAroundTargetLoco ----------------------------------------------------------------

CircleAroundTargetLocoTrack::CircleAroundTargetLocoTrack()
    : PedDecisionTrack(sizeof(CircleAroundTargetLocoTrackImage), 1) {
  Image().Set<float>(offsetof(CircleAroundTargetLocoTrackImage, radius), 5.0f);
  Image().Set<float>(offsetof(CircleAroundTargetLocoTrackImage, speed), 1.5f);
  Image().Set<uint8_t>(offsetof(CircleAroundTargetLocoTrackImage, clockwise), 1);
}

bool CircleAroundTargetLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  if (!target) return false;
  const ObjectImage& img = Image();
  const float step = img.Get<uint8_t>(offsetof(CircleAroundTargetLocoTrackImage, clockwise))
                         ? kBearingStep
                         : -kBearingStep;
  const float radius = img.Get<float>(offsetof(CircleAroundTargetLocoTrackImage, radius));
  const CVector p = PositionOf(cond::EntityOf(ped));
  const CVector t = PositionOf(target);
  float b = std::atan2(p.x - t.x, p.y - t.y) + step;
  CVector q = t + CVector(std::sin(b), std::cos(b), 0.0f) * radius;
  // A dead end keeps the last point tried rather than turning for ever.
  for (int32_t turn = 0; turn < kMaxTurns && !CWorld::IsLineOfSightClear(p, q, kSightOption);
       ++turn) {
    const CVector d = q - p;
    b = std::atan2(d.x, d.y) + step;
    q = p + CVector(std::sin(b), std::cos(b), 0.0f) * std::sqrt(d.x * d.x + d.y * d.y);
  }
  return svc::Peds().MoveToBeside(ped, q, kApproachFlags,
                                  img.Get<float>(offsetof(CircleAroundTargetLocoTrackImage, speed)),
                                  0.0f, target);
}
