/*
 * Drives the player's balance meter, places the ped on a beam, carries it along a rail and
 * controls how its spine turns to a target. The tracks share the context saved by Start and reach
 * the ped through the ped service. The beam tracks store their goal in Start, approach it in
 * Update during a window of node time and set it outright in End. The rail ride keeps its current
 * point and prop between updates, and FollowRail moves the ped from point to point. The spine
 * tracks write through pointers the service hands out, and End undoes part of what they set.
 */
#include "acttree/controller/balance_rail_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/physical.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"

namespace {
// Distance the rider is held above the rail line. SetRideHeight adds and removes it, and Start
// adds it once by hand.
constexpr float kRideHeight = 0.2f;
constexpr int32_t kRailFlagA = 44;
constexpr int32_t kRailFlagB = 121;
constexpr int32_t kOnBeamFlag = 141;
// A rail is at most the point pool long; a chain that loops ends here.
constexpr int32_t kMaxRailSteps = kRailPointPoolSize;
// Runs on across rides: a new ride zeroes the track's own m_passed but not this, which only
// ResetRailPointsPassed clears.
int32_t g_railPointsPassed = 0;

CEntity* EntityOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

PedConditionFacts* FactsOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
}

bool IsPlayer(const ActionContext* c) {
  const PedConditionFacts* f = FactsOf(c);
  return f && f->Faction == PedConditionFacts::kPlayerFaction;
}

// Without a controller the time is 0, which is always outside a beam window because the window
// opens after a start of at least 0.
float NodeTime(const ActionContext* c) {
  return c && c->Controller ? c->Controller->Elapsed : 0.0f;
}

// The beam's move window: the fraction of the move at node time e, or
// negative outside the window.
float BeamFraction(float start, float duration, float e) {
  // The start is excluded and the end included. With start 1 and duration 2, time 1 gives -1, time
  // 2 gives 0.5, time 3 gives 1 and anything later -1 again.
  if (!(start >= 0.0f && start < e && e <= start + duration)) return -1.0f;
  if (duration <= 0.0f) return 1.0f;
  return std::clamp((e - start) / duration, 0.0f, 1.0f);
}

// The player on the beam, with its safe place; false otherwise.
struct BeamPlace {
  CVector safePosition;
  float safeHeading = 0.0f;
};
bool OnBeam(const ActionContext* c, BeamPlace& s) {
  // True also guarantees that the context, its ped, the entity and the condition facts exist; the
  // beam tracks use them unchecked after this test.
  return EntityOf(c) && IsPlayer(c) &&
         svc::Peds().BeamSafePlace(c->Ped, &s.safePosition, &s.safeHeading);
}

// Sets the entity's heading and the ped's own together so the two agree. The context must hold a
// ped, which an entity from EntityOf ensures.
void SetHeading(const ActionContext* c, CEntity* e, float h) {
  svc::Peds().SetHeadingNow(e, h);
  svc::Peds().SetPedHeading(c->Ped, h);
}

// The point after `p` on its rail through the pool's next-index chain: one
// step, where the rail's own look-up walks the chain from its first point.
RailPoint* NextOnRail(const RailPoint* p) {
  const uint16_t next = RailPools::GetNext(RailPools::IndexOf(p));
  // Both markers mean there is no next point, so callers need only test for null.
  return next == kRailChainEnd || next == kRailNoIndex ? nullptr : RailPools::PointAt(next);
}

// Clears linear and turning speed so physics does not add its own motion to a placed ped. Only a
// physical entity has these fields, hence the flag test before the cast.
void Stop(CEntity* e) {
  if (!e->GetFlag(kEfPhysical)) return;
  auto* body = static_cast<CPhysical*>(e);
  body->moveSpeed = CVector();
  body->turnSpeed = CVector();
}
}  // namespace

int32_t RailPointsPassed() { return g_railPointsPassed; }
void ResetRailPointsPassed() { g_railPointsPassed = 0; }

// --- Balance -------------------------------------------------------------------------------------

BalanceMeterTrack::BalanceMeterTrack() : ContextTrack(sizeof(BalanceMeterTrackImage)) {
  using Img = BalanceMeterTrackImage;
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, maxAngle), 20.0f);
  i.Set<float>(offsetof(Img, tipGain), 0.03f);
  i.Set<float>(offsetof(Img, pushRange), 0.05f);
  i.Set<float>(offsetof(Img, recovery), 0.3f);
  i.Set<float>(offsetof(Img, gainGrowth), 0.03f);
  i.Set<float>(offsetof(Img, gainLimit), 0.1f);
  i.Set<int32_t>(offsetof(Img, inputMode), 1);
}

// Hands the tuning to the ped service, which keeps the balance state. Only the player has one;
// other peds skip this and get a plain sway in Update.
bool BalanceMeterTrack::Start(ActionContext* context) {
  using Img = BalanceMeterTrackImage;
  m_context = context;
  if (!IsPlayer(context)) return true;
  const ObjectImage& i = Image();
  PedBalanceSettings s;
  // The image holds degrees and the service takes radians: 20 becomes about 0.349.
  s.maxAngle = i.Get<float>(offsetof(Img, maxAngle)) * kPi / 180.0f;
  s.tipGain = i.Get<float>(offsetof(Img, tipGain));
  s.pushRange = i.Get<float>(offsetof(Img, pushRange));
  s.recovery = i.Get<float>(offsetof(Img, recovery));
  s.gainLimit = i.Get<float>(offsetof(Img, gainLimit));
  s.gainGrowth = i.Get<float>(offsetof(Img, gainGrowth));
  svc::Peds().StartBalance(context->Ped, s);
  return true;
}

bool BalanceMeterTrack::Update(float) {
  using Img = BalanceMeterTrackImage;
  if (!m_context) return false;
  float* parametric = m_context->Parametric;
  // Other peds sway on a sine of game time, between 0.3 and 0.7, with one full swing about every
  // 6.3 seconds.
  if (!IsPlayer(m_context)) {
    if (parametric)
      *parametric = 0.5f + 0.2f * std::sin(static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f);
    return true;
  }
  // Pumping the pedals pushes the rider upright.
  float input = 0.0f;
  bool pumping = false;
  uint32_t last = 0, previous = 0;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (CEntity* v = svc::Peds().RiddenVehicle(m_context->Ped);
      v && svc::Vehicles().SprintTimes(v, &last, &previous))
    pumping = now - last < 400u && last - previous < 400u;
  // Pumping leaves the input at 0. Otherwise the mode picks the button, and the second one counts
  // as negative, so the two push opposite ways.
  if (!pumping)
    input = Image().Get<int32_t>(offsetof(Img, inputMode)) == 0 ? GetPadButtonValue(16, 0)
                                                                : -GetPadButtonValue(17, 0);
  float ratio = 0.0f;
  // When the service takes no step there is no ratio to show or judge, so the track simply stays
  // alive.
  if (!svc::Peds().StepBalance(m_context->Ped, input, pumping, &ratio)) return true;
  if (Image().Get<uint8_t>(offsetof(Img, writeValue)) && parametric) {
    // Maps the ratio from -1..1 onto 0..1. A ratio of -0.5 gives 0.25, written as 0.75 unless
    // unmirrored is set.
    const float v = std::clamp(0.5f * ratio + 0.5f, 0.0f, 1.0f);
    *parametric = Image().Get<uint8_t>(offsetof(Img, unmirrored)) ? v : 1.0f - v;
  }
  // Reaching either limit means balance is lost, and the track reports false.
  return ratio > -1.0f && ratio < 1.0f;
}

bool BalanceMeterTrack::End() {
  if (IsPlayer(m_context)) svc::Peds().StopBalance(m_context->Ped);
  return true;
}

// --- The beam ------------------------------------------------------------------------------------

BeamMoveToSafePosTrack::BeamMoveToSafePosTrack()
    : ContextTrack(sizeof(BeamMoveToSafePosTrackImage)) {
  Image().Set<uint8_t>(offsetof(BeamMoveToSafePosTrackImage, instant), 1);
}

// Records where the ped stands and where it should go, so later updates move between two fixed
// points even if the service's safe place changes. Fails when the ped is not the player on a beam.
bool BeamMoveToSafePosTrack::Start(ActionContext* context) {
  using Img = BeamMoveToSafePosTrackImage;
  m_context = context;
  BeamPlace s;
  if (!OnBeam(context, s)) return false;
  ObjectImage& i = Image();
  const CVector at = EntityOf(context)->GetPosition();
  for (uint32_t k = 0; k < 3; ++k) {
    i.Set<float>(offsetof(Img, startPosition) + 4 * k, (&at.x)[k]);
    i.Set<float>(offsetof(Img, safePosition) + 4 * k, (&s.safePosition.x)[k]);
  }
  i.Set<float>(offsetof(Img, time), 0.0f);
  // A negative duration is stored as 0, so the window's end never falls before its start.
  if (i.Get<float>(offsetof(Img, duration)) < 0.0f) i.Set<float>(offsetof(Img, duration), 0.0f);
  if (i.Get<uint8_t>(offsetof(Img, instant)))
    EntityOf(context)->SetPositionFromVector(s.safePosition);
  return true;
}

bool BeamMoveToSafePosTrack::Update(float) {
  using Img = BeamMoveToSafePosTrackImage;
  BeamPlace s;
  // Asked only to confirm the ped is still on the beam; the position used is the one saved by
  // Start.
  if (!OnBeam(m_context, s)) return false;
  ObjectImage& i = Image();
  CEntity* e = EntityOf(m_context);
  const CVector safe(i.Get<float>(offsetof(Img, safePosition)),
                     i.Get<float>(offsetof(Img, safePosition) + 4),
                     i.Get<float>(offsetof(Img, safePosition) + 8));
  // An instant move is pinned again on every update, which holds the ped against other movement.
  if (i.Get<uint8_t>(offsetof(Img, instant))) {
    e->SetPositionFromVector(safe);
    return true;
  }
  const float start = i.Get<float>(offsetof(Img, start));
  const float e0 = NodeTime(m_context);
  const float f = BeamFraction(start, i.Get<float>(offsetof(Img, duration)), e0);
  // Before and after the window the ped is left alone while the track stays alive.
  if (f < 0.0f) return true;
  i.Set<float>(offsetof(Img, time), e0 - start);
  const CVector from(i.Get<float>(offsetof(Img, startPosition)),
                     i.Get<float>(offsetof(Img, startPosition) + 4),
                     i.Get<float>(offsetof(Img, startPosition) + 8));
  // Interpolates from the saved start, not the current position, so errors do not build up: a
  // quarter of the way through, the ped is a quarter of the way along.
  const CVector at = from + f * (safe - from);
  for (uint32_t k = 0; k < 3; ++k) i.Set<float>(offsetof(Img, current) + 4 * k, (&at.x)[k]);
  e->SetPositionFromVector(at);
  return true;
}

// Places the ped at the saved goal even if the node ended before the window closed or never
// reached it.
bool BeamMoveToSafePosTrack::End() {
  using Img = BeamMoveToSafePosTrackImage;
  CEntity* e = EntityOf(m_context);
  if (!e) return true;
  const ObjectImage& i = Image();
  e->SetPositionFromVector(CVector(i.Get<float>(offsetof(Img, safePosition)),
                                   i.Get<float>(offsetof(Img, safePosition) + 4),
                                   i.Get<float>(offsetof(Img, safePosition) + 8)));
  return true;
}

BeamOrientToSafeHeadingTrack::BeamOrientToSafeHeadingTrack()
    : ContextTrack(sizeof(BeamOrientToSafeHeadingTrackImage)) {
  Image().Set<uint8_t>(offsetof(BeamOrientToSafeHeadingTrackImage, instant), 1);
}

// The heading counterpart of the beam move: it saves the current and the safe heading, and turns
// at once if the track is instant.
bool BeamOrientToSafeHeadingTrack::Start(ActionContext* context) {
  using Img = BeamOrientToSafeHeadingTrackImage;
  m_context = context;
  BeamPlace s;
  if (!OnBeam(context, s)) return false;
  ObjectImage& i = Image();
  const PedConditionFacts* f = FactsOf(context);
  i.Set<float>(offsetof(Img, startHeading), f->Heading);
  i.Set<float>(offsetof(Img, safeHeading), s.safeHeading);
  i.Set<float>(offsetof(Img, time), 0.0f);
  if (i.Get<float>(offsetof(Img, duration)) < 0.0f) i.Set<float>(offsetof(Img, duration), 0.0f);
  if (i.Get<uint8_t>(offsetof(Img, instant))) SetHeading(context, EntityOf(context), s.safeHeading);
  return true;
}

bool BeamOrientToSafeHeadingTrack::Update(float) {
  using Img = BeamOrientToSafeHeadingTrackImage;
  BeamPlace s;
  if (!OnBeam(m_context, s)) return false;
  ObjectImage& i = Image();
  CEntity* e = EntityOf(m_context);
  const float safe = i.Get<float>(offsetof(Img, safeHeading));
  if (i.Get<uint8_t>(offsetof(Img, instant))) {
    SetHeading(m_context, e, safe);
    return true;
  }
  const float start = i.Get<float>(offsetof(Img, start));
  const float e0 = NodeTime(m_context);
  const float f = BeamFraction(start, i.Get<float>(offsetof(Img, duration)), e0);
  if (f < 0.0f) return true;
  i.Set<float>(offsetof(Img, time), e0 - start);
  const float from = i.Get<float>(offsetof(Img, startHeading));
  // The difference is wrapped before scaling, so the turn does not go the long way round at the
  // seam. From 3.0 to -3.0 the raw -6.0 becomes about 0.28, and halfway is about 3.14.
  const float h = from + WrapAngle(safe - from) * f;
  i.Set<float>(offsetof(Img, current), h);
  SetHeading(m_context, e, h);
  return true;
}

// Sets the saved heading outright, so a turn cut short still finishes.
bool BeamOrientToSafeHeadingTrack::End() {
  if (CEntity* e = EntityOf(m_context))
    SetHeading(m_context, e,
               Image().Get<float>(offsetof(BeamOrientToSafeHeadingTrackImage, safeHeading)));
  return true;
}

// --- The rail ------------------------------------------------------------------------------------

RailDriverTrack::RailDriverTrack() : ContextTrack(sizeof(RailDriverTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(RailDriverTrackImage, speed), 1.0f);
}

// Raises or lowers the ped by the ride height. The state is kept in heightOn, so repeating a call
// changes nothing and the height is never added twice; FollowRail relies on this when it calls
// itself.
void RailDriverTrack::SetRideHeight(bool on) {
  using Img = RailDriverTrackImage;
  CEntity* e = EntityOf(m_context);
  const bool now = Image().Get<uint8_t>(offsetof(Img, heightOn)) != 0;
  if (!e || now == on) return;
  CVector p = e->GetPosition();
  p.z += on ? kRideHeight : -kRideHeight;
  e->SetPositionFromVector(p);
  Image().Set<uint8_t>(offsetof(Img, heightOn), on ? 1 : 0);
}

bool RailDriverTrack::Start(ActionContext* context) {
  using Img = RailDriverTrackImage;
  m_context = context;
  m_passed = 0;
  CEntity* e = EntityOf(context);
  if (!e) return false;
  Image().Set<uint8_t>(offsetof(Img, heightOn), 0);
  // The ride starts where the grab left the ped's anchor; without one, where it stands.
  CMatrix anchor = e->GetMatrix();
  svc::Peds().PedWorldAnchor(context->Ped, anchor);
  CVector f = anchor.forward;
  // The forward vector is flattened so a tilted anchor still gives a level heading.
  f.z = 0.0f;
  f.Normalise();
  SetHeading(context, e, GetHeadingFromOrigin(f));
  Stop(e);
  // Only the player has rail state. Any other ped is still placed and turned here, but has no
  // point or prop, so its first Update returns false.
  PlayerRailState* rail = IsPlayer(context) ? svc::Peds().RailStateOfPlayer() : nullptr;
  m_point = rail ? rail->segmentStart : nullptr;
  m_prop.Set(rail ? rail->railProp : nullptr);
  // Stored as index plus one so that 0 can mean no point.
  Image().Set<uint32_t>(offsetof(Img, point),
                        m_point ? static_cast<uint32_t>(RailPools::IndexOf(m_point) + 1) : 0);
  const CVector at = anchor.position + CVector(0.0f, 0.0f, kRideHeight);
  e->SetPositionFromVector(at);
  // The height was added directly above, so the flag is set by hand to match; otherwise the next
  // raise would add it again.
  Image().Set<uint8_t>(offsetof(Img, heightOn), 1);
  for (uint32_t k = 0; k < 3; ++k) Image().Set<float>(offsetof(Img, placed) + 4 * k, (&at.x)[k]);
  Image().Set<int32_t>(offsetof(Img, onRail), 1);
  e->SyncRwFrame();
  return true;
}

// Moves the ped a distance along the rail, calling itself for each point passed with what is left.
// With 1.5 to go and the next point 0.5 away, the ped is put on that point and 1.0 carries on from
// there. Returns false at the end of the rail.
bool RailDriverTrack::FollowRail(RailPointList* rail, RailPoint* p, float distance, int32_t depth) {
  CEntity* e = EntityOf(m_context);
  m_point = p;
  Image().Set<uint32_t>(offsetof(RailDriverTrackImage, point),
                        static_cast<uint32_t>(RailPools::IndexOf(p) + 1));
  RailPoint* n = NextOnRail(p);
  // The last point has no segment to follow, and the depth limit stops a chain that never ends.
  if (!n || depth >= kMaxRailSteps) return false;
  const CVector from = p->AsVector(), to = n->AsVector();
  CVector dir = to - from;
  const float seg = dir.Magnitude();
  dir.Normalise();
  SetHeading(m_context, e, GetHeadingFromOrigin(dir));
  // Taken off before measuring, since the 0.2 offset would otherwise lengthen both distances
  // below. In a nested call it is already off.
  SetRideHeight(false);
  const CVector at = e->GetPosition();
  const float dNext = (to - at).Magnitude();
  const float dFrom = (from - at).Magnitude();
  // Past the end of a segment with no other behind it, the ride is over.
  if (dFrom > seg && !NextOnRail(n)) return false;
  bool result = true;
  if (dNext < distance) {
    // The ped must stand exactly on the point before the next call, which measures its distances
    // from the entity's position.
    e->SetPositionFromVector(to);
    ++m_passed;
    ++g_railPointsPassed;
    result = FollowRail(rail, n, distance - dNext, depth + 1);
  } else {
    // Rebuilds the position from the segment's start instead of adding to the current one, which
    // puts the ped back on the line: 0.3 already covered plus 0.2 gives 0.5 along it.
    e->SetPositionFromVector(from + (distance + dFrom) * dir);
  }
  // Also restores the height when the nested call returned early at the last point.
  SetRideHeight(true);
  Stop(e);
  e->SyncRwFrame();
  return result;
}

bool RailDriverTrack::Update(float dt) {
  CEntity* prop = m_prop.Get();
  // Ends the ride when the prop is gone or is not an animated prop, as well as when Start found no
  // rail point.
  if (!prop || !prop->IsPropAnim() || !m_point || !EntityOf(m_context)) return false;
  RailPointList* rail = RailPools::RailOfNumber(static_cast<CPropAnim*>(prop)->railIndex);
  if (!rail) return false;
  // Speed times dt is the distance for this update.
  return FollowRail(rail, m_point, Image().Get<float>(offsetof(RailDriverTrackImage, speed)) * dt,
                    0);
}

bool RailDriverTrack::End() {
  // The ride ends unless the ped uses the rail prop itself.
  if (!m_context || !m_context->Ped) return false;
  CEntity* inUse = svc::Peds().PropAnimInUse(m_context->Ped);
  // A ped now using the rail prop itself still needs its rail flags and state, so they are cleared
  // only otherwise.
  const bool usesRail = inUse && inUse->modelIndex == kRailPropModel;
  if (!usesRail) {
    if (PedConditionFacts* f = FactsOf(m_context)) {
      f->PedFlags[kRailFlagA] = 0;
      f->PedFlags[kRailFlagB] = 0;
      f->PedFlags[kOnBeamFlag] = 0;
    }
    if (PlayerRailState* rail = IsPlayer(m_context) ? svc::Peds().RailStateOfPlayer() : nullptr)
      ClearRailState(*rail, false);
  }
  m_prop.Set(nullptr);
  return false;
}

// --- The spine -----------------------------------------------------------------------------------

namespace {
// Fetches pointers to the ped's spine settings. Individual ones may be null, so callers test each
// before writing.
bool SpineOf(const ActionContext* c, PedSpineControl& out) {
  return c && c->Ped && svc::Peds().SpineControlOf(c->Ped, out);
}
}  // namespace

bool SpineControlTrack::Start(ActionContext* context) {
  using Img = SpineControlTrackImage;
  m_context = context;
  PedSpineControl s;
  if (!SpineOf(context, s)) return true;
  // Counted rather than switched, so overlapping tracks can each enable the control; End takes
  // back this one.
  if (s.enableCount) ++*s.enableCount;
  if (s.weightButes) {
    // The named set under "SpineControl", else the default one.
    const HashID name = Image().Get<uint32_t>(offsetof(Img, weightButes));
    const HashID type = ComputeNameHash("SpineControlWeightButes");
    Butes* set = nullptr;
    if (name != 0) {
      set = FindButes(HashIDPath{ComputeNameHash("SpineControl"), name}, type);
    }
    *s.weightButes = set ? set : FindDefaultButes(type);
  }
  if (s.flags) {
    // Replaces the low four bits with the low bit of four consecutive bytes starting at
    // lookWithCamera and keeps the rest. Bytes 1, 0, 1, 0 turn 0x32 into 0x35.
    uint32_t flags = *s.flags & ~0xFu;
    for (uint32_t k = 0; k < 4; ++k)
      flags |= static_cast<uint32_t>(Image().Get<uint8_t>(offsetof(Img, lookWithCamera) + k) & 1u)
               << k;
    *s.flags = flags;
  }
  if (s.bone) *s.bone = Image().Get<int32_t>(offsetof(Img, bone));
  return true;
}

// Only the count is undone; the weight set, flags and bone stay as Start left them.
bool SpineControlTrack::End() {
  PedSpineControl s;
  if (SpineOf(m_context, s) && s.enableCount) --*s.enableCount;
  return true;
}

SpineControlDisableTrack::SpineControlDisableTrack()
    : ContextTrack(sizeof(SpineControlDisableTrackImage)) {
  Image().Set<float>(offsetof(SpineControlDisableTrackImage, fadeTime), 0.5f);
}

bool SpineControlDisableTrack::Start(ActionContext* context) {
  using Img = SpineControlDisableTrackImage;
  m_context = context;
  Image().Set<uint32_t>(offsetof(Img, startMs), CFrameTimer::m_gameTimeMs);
  PedSpineControl s;
  // With practically no fade time the weight drops to 0 right here, without waiting for the first
  // update.
  if (SpineOf(context, s) && s.weight &&
      std::fabs(Image().Get<float>(offsetof(Img, fadeTime))) <= 0.00001f)
    *s.weight = 0.0f;
  return true;
}

bool SpineControlDisableTrack::Update(float) {
  using Img = SpineControlDisableTrackImage;
  PedSpineControl s;
  if (!SpineOf(m_context, s) || !s.weight) return true;
  const float fade = Image().Get<float>(offsetof(Img, fadeTime));
  // Tested before the division below, which a zero fade time would break.
  if (std::fabs(fade) <= 0.00001f) {
    *s.weight = 0.0f;
    return true;
  }
  const uint32_t elapsed =
      CFrameTimer::m_gameTimeMs - Image().Get<uint32_t>(offsetof(Img, startMs));
  // Eases from 1 to 0 along half a cosine. With a fade of 0.5 seconds, 125 ms gives about 0.85,
  // 250 ms gives 0.5, and from 500 ms on it stays 0.
  const float t = static_cast<float>(elapsed) / (fade * 1000.0f);
  *s.weight = t < 1.0f ? 0.5f + 0.5f * std::cos(t * kPi) : 0.0f;
  return true;
}

bool SpineControlDisableTrack::End() {
  PedSpineControl s;
  // Full weight returns in one step; only the way out is faded.
  if (SpineOf(m_context, s) && s.weight) *s.weight = 1.0f;
  return true;
}

// Looks up the target by kind at this moment and hands it to the ped. Update calls this again when
// follow is set, so it must stay harmless to repeat.
bool SpineControlSetTargetTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) {
    const int32_t kind = Image().Get<int32_t>(offsetof(SpineControlSetTargetTrackImage, kind));
    svc::Peds().SetLookAtTarget(context->Ped, svc::Peds().TargetOfKind(context->Ped, kind));
  }
  return true;
}

bool SpineControlSetTargetTrack::Update(float) {
  // Looking the target up again lets the gaze move on when the ped's target of that kind changes;
  // otherwise the one from Start is kept.
  if (Image().Get<uint8_t>(offsetof(SpineControlSetTargetTrackImage, follow))) Start(m_context);
  return true;
}

bool SpineControlSetTargetTrack::End() {
  // A null target takes back the one this track set.
  if (m_context && m_context->Ped) svc::Peds().SetLookAtTarget(m_context->Ped, nullptr);
  return true;
}
