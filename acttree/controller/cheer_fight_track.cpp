/*
 * Keeps a ped on a ring round a fight, as a two-state machine kept in the track's image. Each
 * Update first finds the fight's centre, then either walks towards a ring spot or stands and
 * watches for a reason to move again. SetState seeds the spot with the ped's own position,
 * PickSpot moves it onto the ring and IsSpotFree judges it. The chosen spot stays in the image
 * between updates, so the walk and the later check while standing refer to the same place.
 */
#include "acttree/controller/cheer_fight_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
using cond::PositionOf;
using cond::Unit2D;
using Img = CheerFightTrackImage;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kMoveFlags = 0x214;
constexpr float kSpotArrival = 0.3f;
constexpr float kSpotSpread2 = 0.49f;
// Kept spots stay inside three quarters of the tolerance. With radius 8 and tolerance 2 that is
// 6.5 to 9.5, while standing is accepted from 6 to 10, so a ped that has just arrived doesn't set
// off again at once.
constexpr float kKeepBand = 0.75f;
constexpr int32_t kAttackKind = 7;
constexpr int32_t kNearbyMax = 16;
constexpr uint32_t kSpotCheckInterval = 8;
constexpr int32_t kCheeringFlag = 22;

float DrawFraction() { return static_cast<float>(plat::CRand()) / 32767.0f; }

bool IsFightStimulus(int32_t type) { return type == 5 || type == 7 || type == 23; }

// Does nothing when the ped has no facts or the flag lies beyond the array's upper bound.
void SetFlag(CPed* ped, int32_t flag, bool on) {
  if (PedConditionFacts* f = cond::FactsOf(ped); f && flag < PedConditionFacts::kFlagCount)
    f->PedFlags[flag] = on ? 1 : 0;
}
}  // namespace

CheerFightTrack::CheerFightTrack() : PedDecisionTrack(sizeof(Img), 1) {
  SetF(offsetof(Img, ringRadius), 8.0f);
  SetF(offsetof(Img, ringTolerance), 2.0f);
  SetF(offsetof(Img, lowSpeed), 0.5f);
  SetF(offsetof(Img, highSpeed), 1.0f);
}

CVector CheerFightTrack::Vec(size_t off) const { return CVector(F(off), F(off + 4), F(off + 8)); }

void CheerFightTrack::PutVec(size_t off, const CVector& v) {
  SetF(off, v.x);
  SetF(off + 4, v.y);
  SetF(off + 8, v.z);
}

// Standing keeps the stored spot, because Update goes on testing it. Moving starts from the ped's
// own position marked valid, so PickSpot first tries the nearest ring point in the ped's present
// direction. It also draws a new walking speed: a fraction of 0.5 between 0.5 and 1.0 gives 0.75.
void CheerFightTrack::SetState(int32_t n) {
  Image().Set<int32_t>(offsetof(Img, state), n);
  if (n == kStanding) {
    m_tooClose.Reset();
    return;
  }
  Image().Set<uint8_t>(offsetof(Img, spotValid), 1);
  PutVec(offsetof(Img, spot), PositionOf(cond::EntityOf(Ped())));
  const float lo = F(offsetof(Img, lowSpeed));
  SetF(offsetof(Img, walkSpeed), lo + DrawFraction() * (F(offsetof(Img, highSpeed)) - lo));
}

bool CheerFightTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  SetFlag(Ped(), kCheeringFlag, false);
  Image().Set<uint8_t>(offsetof(Img, moving), 0);
  m_tooClose.Reset();
  SetState(kMoving);
  return true;
}

// Tries sources in order: the entity of an attack objective (or the ped's target if it names
// none), the current stimulus, then the ped's existing target. The stimulus branch also changes
// the ped's target, so this is more than a query. The centre is left unwritten when the result is
// false.
bool CheerFightTrack::FindFightCentre(CVector* centre) {
  CPed* ped = Ped();
  if (!ped) return false;
  int32_t kind = -1;
  CEntity* objectiveEntity = nullptr;
  if (svc::AI().CurrentObjective(ped, &kind, &objectiveEntity) && kind == kAttackKind) {
    CEntity* e = objectiveEntity ? objectiveEntity : svc::Peds().TargetEntity(ped);
    if (e) {
      *centre = PositionOf(e);
      return true;
    }
  }
  int32_t type = 0;
  CPed* source = nullptr;
  CPed* target = nullptr;
  if (svc::AI().CurrentStimulusPeds(ped, &type, &source, &target) && IsFightStimulus(type)) {
    // The stimulus target is preferred to its source, and the ped itself is never taken as the
    // other party.
    CPed* other = target && target != ped ? target : source && source != ped ? source : nullptr;
    if (other) {
      svc::Peds().SetPedTarget(ped, cond::EntityOf(other), 0);
      *centre = PositionOf(cond::EntityOf(other));
      return true;
    }
    CEntity* at = nullptr;
    CVector place;
    svc::Peds().SetPedTarget(ped, nullptr, 0);
    if (svc::AI().CurrentStimulusPlace(ped, &at, &place)) {
      *centre = place;
      return true;
    }
  }
  if (CEntity* t = svc::Peds().TargetEntity(ped)) {
    *centre = PositionOf(t);
    return true;
  }
  return false;
}

// A spot needs a clear straight walk from the fight's centre and no other ped within 0.7 of it on
// the ground plane. A neighbour counts at the spot recorded for it, or at its position if it has
// none. If the nearby list can't be had, the spot passes.
bool CheerFightTrack::IsSpotFree(const CVector& p) {
  CPed* ped = Ped();
  if (!svc::AI().StraightWalkClear(ped, Vec(offsetof(Img, centre)), p)) return false;
  CPed* nearby[kNearbyMax] = {};
  int32_t count = 0;
  if (!svc::Peds().NearbyPeds(ped, nearby, kNearbyMax, &count)) return true;
  for (int32_t i = 0; i < std::min(count, kNearbyMax); ++i) {
    if (!nearby[i] || nearby[i] == ped) continue;
    CVector q;
    if (!svc::Peds().PedSpotOf(nearby[i], &q)) q = PositionOf(cond::EntityOf(nearby[i]));
    const float dx = q.x - p.x, dy = q.y - p.y;
    if (dx * dx + dy * dy < kSpotSpread2) return false;
  }
  return true;
}

// Makes up to eight tries and leaves the last one in the image. A failed try clears spotValid,
// which turns the next one into a random draw; after a total failure the next update therefore
// begins with a draw too.
bool CheerFightTrack::PickSpot() {
  const CVector centre = Vec(offsetof(Img, centre));
  const CVector away = Unit2D(PositionOf(cond::EntityOf(Ped())) - centre);
  const float radius = F(offsetof(Img, radius));
  const float tolerance = F(offsetof(Img, tolerance));
  for (int32_t i = 0; i < kSpotTries; ++i) {
    CVector spot = Vec(offsetof(Img, spot));
    if (Image().Get<uint8_t>(offsetof(Img, spotValid))) {
      const float d = std::clamp(cond::Distance2D(centre, spot), radius - kKeepBand * tolerance,
                                 radius + kKeepBand * tolerance);
      CVector u = spot - centre;
      if (u.MagnitudeSqr() > 0.0f) u.Normalise();
      spot = centre + u * d;
    } else {
      // Draws a heading within a quarter turn either side of the line from the centre to the ped,
      // so the spot lies on the ped's own side of the fight. It is placed at radius plus
      // tolerance, 10 by default; the next update's clamp draws it in to 9.5.
      const float h = std::atan2(-away.x, away.y) + DrawFraction() * kPi - kPi * 0.5f;
      spot = centre + CVector(-std::sin(h), std::cos(h), 0.0f) * (radius + tolerance);
      Image().Set<uint8_t>(offsetof(Img, spotValid), 1);
    }
    PutVec(offsetof(Img, spot), spot);
    if (IsSpotFree(spot)) return true;
    Image().Set<uint8_t>(offsetof(Img, spotValid), 0);
  }
  return false;
}

bool CheerFightTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* me = cond::EntityOf(ped);
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!me || !r) return false;
  SetF(offsetof(Img, radius), F(offsetof(Img, ringRadius)));
  SetF(offsetof(Img, tolerance), F(offsetof(Img, ringTolerance)));
  const bool free = svc::Peds().StationaryFlag(ped) == 0;
  Image().Set<uint8_t>(offsetof(Img, freeToMove), free ? 1 : 0);
  CVector centre;
  if (!FindFightCentre(&centre)) return false;
  PutVec(offsetof(Img, centre), centre);
  const CVector offset = centre - me->GetPosition();
  PutVec(offsetof(Img, toCentre), offset);
  const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  SetF(offsetof(Img, centreDistance), distance);
  // A ped that may not move is held standing, whatever state it was in.
  if (!free) {
    Image().Set<int32_t>(offsetof(Img, state), kStanding);
    m_tooClose.Reset();
  }
  const float radius = F(offsetof(Img, radius));
  const float tolerance = F(offsetof(Img, tolerance));
  const float speed = F(offsetof(Img, walkSpeed));
  bool moving = Image().Get<uint8_t>(offsetof(Img, moving)) != 0;
  if (Image().Get<int32_t>(offsetof(Img, state)) == kMoving) {
    if (PickSpot()) {
      svc::Peds().ClaimSpot(ped, Vec(offsetof(Img, spot)));
      moving = svc::Peds().MoveTo(ped, Vec(offsetof(Img, spot)), kMoveFlags, speed, kSpotArrival);
      if (!moving) SetState(kStanding);
    } else {
      // With no free spot the ped heads for the centre but stops at the ring's outer edge. The
      // state stays moving, so spots are tried again on the next update.
      moving = svc::Peds().MoveTo(ped, centre, kMoveFlags, speed, radius + tolerance);
    }
  } else {
    svc::Peds().StopMoving(ped);
    moving = false;
    if (free) {
      if (distance > radius + tolerance) {
        SetState(kMoving);
      } else if (distance < radius - tolerance) {
        // Being too close must last five seconds without a break; a return to the band resets the
        // timer.
        m_tooClose.StartIfIdle(kTooCloseMs);
        if (m_tooClose.HasExpired()) SetState(kMoving);
      } else {
        m_tooClose.Reset();
      }
      // The state is read again because the distance checks above may already have changed it.
      if (Image().Get<int32_t>(offsetof(Img, state)) == kStanding &&
          me->IsFrameSliceDue(kSpotCheckInterval) && !IsSpotFree(Vec(offsetof(Img, spot))))
        SetState(kMoving);
    }
  }
  Image().Set<uint8_t>(offsetof(Img, moving), moving ? 1 : 0);
  // The ped faces the fight in both states, strafing while it walks. Only a ped at rest also gets
  // its intention direction set, with zero speed.
  const CVector face = Unit2D(offset);
  r->FaceDirection[0] = face.x;
  r->FaceDirection[1] = face.y;
  r->FaceDirection[2] = face.z;
  SetFlag(ped, kCheeringFlag, !moving);
  svc::Peds().SetStrafing(ped, moving);
  if (!moving) {
    r->IntentionDirection[0] = face.x;
    r->IntentionDirection[1] = face.y;
    r->IntentionDirection[2] = face.z;
    r->IntentionSpeed = 0.0f;
  }
  return true;
}

bool CheerFightTrack::End() {
  CPed* ped = Ped();
  SetFlag(ped, kCheeringFlag, false);
  svc::Peds().SetStrafing(ped, false);
  return true;
}
