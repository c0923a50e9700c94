/*
 * Applies small changes to whatever plays the node: pushes, gravity, placing, turning, anchoring,
 * grapple release and the struggle prompt. A Start that needs an entity finds it through EntityOf,
 * which prefers the context's ped over its object. Parameters are read from the track's image at
 * the moment of acting, so what a constructor writes there is only a starting value. The two
 * struggle tracks act in End instead, and so depend on the context that Start stored.
 */
#include "acttree/controller/physical_state_tracks.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/physical.h"

namespace {
constexpr int32_t kGoofyFlag = 93;

CEntity* EntityOf(const ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object;
}

// The flag has to be tested before the cast, since a static_cast does not check the type. Null
// comes back for a null entity and for one without physics.
CPhysical* PhysicalOf(CEntity* e) {
  return e && e->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(e) : nullptr;
}

// The entity's vehicle when it rides one, else the entity.
CPhysical* PushedBody(const ActionContext* c, CEntity* e) {
  // A rider's push goes to the vehicle. If that vehicle has no physics the result is null and the
  // push is dropped; it does not fall back to the rider.
  CEntity* vehicle = c->Ped ? svc::Peds().RiddenVehicle(c->Ped) : nullptr;
  return PhysicalOf(vehicle ? vehicle : e);
}

bool IsPlayer(const ActionContext* c) {
  const PedConditionFacts* f = c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
  return f && f->Faction == PedConditionFacts::kPlayerFaction;
}

CVector Vec(const float* v) { return CVector(v[0], v[1], v[2]); }

// The track's image as its record, for reading parameters.
template <class T>
T RecordOf(const Track& t) {
  // Copying the bytes avoids reading the image through a pointer of another type. T must be the
  // image type whose size the track's constructor passed on, or the copy would run past the data.
  T r;
  std::memcpy(&r, t.Image().Data(), sizeof(r));
  return r;
}
}  // namespace

// --- Pushes --------------------------------------------------------------------------------------

bool AddForceTrack::Start(ActionContext* context) {
  using Img = AddForceTrackImage;
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return true;
  const Img r = RecordOf<Img>(*this);
  CVector impulse = Vec(r.impulse);
  // Unless worldSpace is set, the impulse is given along the entity's own axes and turns with it.
  // The axes are those of the entity itself, even when its vehicle receives the push.
  if (!r.worldSpace) impulse = TransformDirection(e->GetMatrix(), impulse);
  if (CPhysical* body = PushedBody(context, e)) body->ApplyImpulse(impulse);
  return true;
}

bool AddTurnForceTrack::Start(ActionContext* context) {
  using Img = AddTurnForceTrackImage;
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return true;
  const Img r = RecordOf<Img>(*this);
  const CMatrix& m = e->GetMatrix();
  // Both vectors are in the entity's own axes. The point is only rotated, not moved by the
  // entity's position, so it stays an offset from the entity.
  const CVector impulse = TransformDirection(m, Vec(r.impulse));
  const CVector point = TransformDirection(m, Vec(r.point));
  if (CPhysical* body = PushedBody(context, e)) body->ApplyTurnImpulse(impulse, point);
  return true;
}

GravityTrack::GravityTrack() : ContextTrack(sizeof(GravityTrackImage)) {
  Image().Set<float>(offsetof(GravityTrackImage, gravity), 0.016f);
}

bool GravityTrack::Start(ActionContext* context) {
  m_context = context;
  CPhysical* body = PhysicalOf(EntityOf(context));
  if (!body) return true;
  const bool on = Image().Get<uint8_t>(offsetof(GravityTrackImage, affected)) != 0;
  // Only the gravity bit changes; the other physics flags in the byte are kept.
  body->physFlagsA = static_cast<uint8_t>(on ? body->physFlagsA | kPhysAGravity
                                             : body->physFlagsA & ~kPhysAGravity);
  PedLocomotionBody loco;
  // A ped has a gravity value of its own besides the flag, and it is written whether gravity was
  // switched on or off. The context needs no null test here, because a null one gives no body and
  // has already returned.
  if (context->Ped && svc::Peds().LocomotionBody(context->Ped, loco) && loco.gravity)
    *loco.gravity = Image().Get<float>(offsetof(GravityTrackImage, gravity));
  return true;
}

// --- Placing and turning -------------------------------------------------------------------------

bool SetPosRotTrack::Start(ActionContext* context) {
  using Img = SetPosRotTrackImage;
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return false;
  const Img r = RecordOf<Img>(*this);
  e->SetPositionXYZ(r.position[0], r.position[1], r.position[2]);
  // Tree data gives this heading in degrees, while the ped service takes radians: 90 becomes about
  // 1.571.
  svc::Peds().SetHeadingNow(e, r.heading * kPi / 180.0f);
  // The frame is synchronised last so that it picks up both the new position and the new heading.
  e->SyncRwFrame();
  return false;
}

OrientOffSetTrack::OrientOffSetTrack() : ContextTrack(sizeof(OrientOffSetTrackImage)) {
  Image().Set<float>(offsetof(OrientOffSetTrackImage, angle), kPi);
}

bool OrientOffSetTrack::Start(ActionContext* context) {
  using Img = OrientOffSetTrackImage;
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return true;
  CVector f;
  e->GetForward(f);
  const float facing = HeadingBetweenPoints(f.x, f.y, 0.0f, 0.0f);
  // The facing before the turn is kept in the image, as the entity's own heading is about to be
  // overwritten.
  Image().Set<float>(offsetof(Img, facing), facing);
  // With the default angle of pi the entity turns right round. The wrap is needed because facing
  // plus angle can leave the normal range of a heading.
  const float turned = WrapAngle(facing + Image().Get<float>(offsetof(Img, angle)));
  e->SetHeading(turned);
  // A ped also keeps a heading of its own, which must match the entity's. Its motion intention is
  // reset because it was formed for the old facing.
  if (context->Ped) {
    svc::Peds().SetPedHeading(context->Ped, turned);
    svc::Peds().ResetMotionIntention(context->Ped);
  }
  return true;
}

bool SetMotionIntentionTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* e = EntityOf(context);
  PedActionRequests* r =
      context && context->Ped ? svc::Peds().ActionRequests(context->Ped) : nullptr;
  if (!e || !r) return true;
  CVector f;
  e->GetForward(f);
  // Dropping z and then normalising makes the heading depend on the horizontal facing alone, even
  // when the entity is tilted.
  f.z = 0.0f;
  f.NormaliseQuick();
  const float base = GetHeadingFromOrigin(f);
  const float angle = Image().Get<float>(offsetof(SetMotionIntentionTrackImage, angle));
  // The angle is relative to the present facing, so 0 asks for movement straight ahead. Only the
  // request changes here; the entity itself is not turned.
  const CVector d = HeadingToForward(WrapAngle(angle) + base);
  r->IntentionDirection[0] = d.x;
  r->IntentionDirection[1] = d.y;
  r->IntentionDirection[2] = d.z;
  return true;
}

bool AllowSwitchGoofyFootTrack::Start(ActionContext* context) {
  m_context = context;
  CPhysical* body = PhysicalOf(EntityOf(context));
  PedConditionFacts* facts =
      context && context->Ped ? svc::Peds().ConditionFacts(context->Ped) : nullptr;
  if (!body || !facts) return true;
  CVector f;
  body->GetForward(f);
  // The speed along the facing decides the stance: below -0.005 sets the flag, above 0.005 clears
  // it. Between the two the flag stays as it is, so at -0.002 a set flag remains set and the
  // stance does not flicker near standstill.
  const float d = body->moveSpeed.Dot(f);
  int32_t& goofy = facts->PedFlags[kGoofyFlag];
  if (goofy && d > 0.005f)
    goofy = 0;
  else if (!goofy && d < -0.005f)
    goofy = 1;
  return true;
}

// --- Anchors, grapples and targets --------------------------------------------------------------

bool SetWorldAnchorTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* e = EntityOf(context);
  if (e && IsPlayer(context)) svc::Peds().SetPedWorldAnchor(context->Ped, e->GetMatrix());
  return true;
}

bool AttemptAnchorToVehicleTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) svc::Peds().AnchorToVehicle(context->Ped);
  return true;
}

TargetGrappleReleaseTrack::TargetGrappleReleaseTrack()
    : ContextTrack(sizeof(TargetGrappleReleaseTrackImage)) {
  Image().Set<uint8_t>(offsetof(TargetGrappleReleaseTrackImage, releasePartner), 1);
}

bool TargetGrappleReleaseTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  CPed* partner = ped ? svc::Peds().GrapplePartner(ped) : nullptr;
  if (!partner) return true;
  // The partner is let go only if its own partner is this ped; one that holds somebody else keeps
  // that grip. The link back is read before either side is detached.
  if (Image().Get<uint8_t>(offsetof(TargetGrappleReleaseTrackImage, releasePartner)) &&
      svc::Peds().GrapplePartner(partner) == ped)
    svc::Peds().DetachAll(partner);
  svc::Peds().DetachAll(ped);
  return true;
}

bool TargetOverrideResetTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) svc::Weapons().ClearTargetOverride(context->Ped);
  return true;
}

HoldStateTrack::HoldStateTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool HoldStateTrack::Start(ActionContext* context) {
  m_context = context;
  return false;
}

// --- The struggle prompt -------------------------------------------------------------------------

namespace {
// The prompt is for the player, but while dodgeball runs it is shown for other contexts too. Both
// struggle tracks use this same test.
bool ShowsStruggle(const ActionContext* c) {
  return IsPlayer(c) || svc::Minigames().DodgeballRunning();
}
}  // namespace

StruggleButtonOnTrack::StruggleButtonOnTrack() : ContextTrack(sizeof(StruggleButtonOnTrackImage)) {
  using Img = StruggleButtonOnTrackImage;
  Image().Set<uint8_t>(offsetof(Img, flagA), 1);
  Image().Set<uint8_t>(offsetof(Img, flagB), 1);
  Image().Set<uint8_t>(offsetof(Img, flagC), 1);
  Image().Set<int32_t>(offsetof(Img, button), 7);
}

bool StruggleButtonOnTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// The prompt goes up when the track ends, not when it starts, so the track's length acts as a
// delay.
bool StruggleButtonOnTrack::End() {
  using Img = StruggleButtonOnTrackImage;
  if (!ShowsStruggle(m_context)) return true;
  const char* text = TextField(offsetof(Img, text));
  const uint8_t flags[3] = {Image().Get<uint8_t>(offsetof(Img, flagA)),
                            Image().Get<uint8_t>(offsetof(Img, flagB)),
                            Image().Get<uint8_t>(offsetof(Img, flagC))};
  svc::Hud().ShowStruggleButton(Image().Get<int32_t>(offsetof(Img, button)), text ? text : "NONE",
                                Image().Get<int32_t>(offsetof(Img, displayMode)), flags);
  return true;
}

bool StruggleButtonOffTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool StruggleButtonOffTrack::Update(float) {
  // keepRunning holds the track open, and with it the prompt, since hiding is left to End. Without
  // it the first update finishes the track.
  return Image().Get<uint8_t>(offsetof(StruggleButtonOffTrackImage, keepRunning)) != 0;
}

bool StruggleButtonOffTrack::End() {
  if (ShowsStruggle(m_context)) svc::Hud().HideStruggleButton();
  return true;
}
