/*
 * Takes health from peds and props for the action tree, and keeps the hit and fall records that go
 * with it. A spread payment runs through Start, Update and End, and the sum already paid stays in
 * the track's image so that End can settle the rest. Falls take two tracks: one works out the
 * damage in its End and parks it in the ped's fall data, the other pays it from there and clears
 * it. The remaining tracks pay a recorded hit, mark a ped dead, drive the health bar's fade or
 * strike the owner. Start stores the context that the later calls read, so it has to come first.
 */
#include "acttree/controller/damage_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"

namespace {
// A context's ped wins over its object. The result is null when there is no context or it holds
// neither.
CEntity* EntityOf(const ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object;
}

CPed* PedOf(CEntity* e) { return e && e->IsPed() ? svc::Peds().PedOf(e) : nullptr; }

// The hit record of an entity's own action context.
PedActionState* HitRecordOf(CEntity* e) {
  auto* context = e ? static_cast<ActionContext*>(e->GetActionContext()) : nullptr;
  return context ? context->ActionState : nullptr;
}

float ControllerElapsed(const ActionContext* c) {
  return c && c->Controller ? c->Controller->Elapsed : 0.0f;
}

using DamageImg = DamageTrackImage;
using FallImg = FallingDamageTrackImage;
}  // namespace

// --- DamageTrack ---

DamageTrack::DamageTrack(uint32_t size) : Track(size) {
  // Both defaults mean "leave the hit record alone": Start skips a playTimeMark below 0, and Pay
  // skips a hitSphere of 0 or less.
  Image().Set<float>(offsetof(DamageImg, playTimeMark), -1.0f);
  Image().Set<int32_t>(offsetof(DamageImg, hitSphere), -1);
}

CEntity* DamageTrack::GetVictim() { return EntityOf(m_context); }

// Charges the victim with the track's owner as attacker. The sphere in the image counts from 1, so
// 3 goes into the hit record as 2, ahead of the damage call. A victim that is not a ped has its
// record written but takes no damage, and the callers still count the amount as applied.
void DamageTrack::Pay(CEntity* victim, float amount) {
  const int32_t sphere = Image().Get<int32_t>(offsetof(DamageImg, hitSphere));
  if (sphere > 0)
    if (PedActionState* s = HitRecordOf(victim)) s->hitSphere = static_cast<int8_t>(sphere - 1);
  CPed* ped = PedOf(victim);
  if (ped) svc::Peds().TakeTrackDamage(ped, amount, EntityOf(m_context));
}

// Zeroes both running sums, so a track started again pays its whole total again. The context must
// be stored before GetVictim, which reads it.
bool DamageTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<float>(offsetof(DamageImg, applied), 0.0f);
  Image().Set<float>(offsetof(DamageImg, elapsed), 0.0f);
  const float mark = Image().Get<float>(offsetof(DamageImg, playTimeMark));
  if (mark >= 0.0f)
    if (PedActionState* s = HitRecordOf(GetVictim())) s->playTimeMark = mark;
  return true;
}

bool DamageTrack::Update(float dt) {
  CEntity* victim = GetVictim();
  if (!victim) return false;
  ObjectImage& i = Image();
  const float total = i.Get<float>(offsetof(DamageImg, total));
  // A negative end time means one payment of the full total. Recording it as applied leaves a rest
  // of 0 if End runs afterwards.
  if (EndTime() < 0.0f) {
    i.Set<float>(offsetof(DamageImg, applied), total);
    Pay(victim, total);
    return false;
  }
  const float elapsed = i.Get<float>(offsetof(DamageImg, elapsed));
  const float applied = i.Get<float>(offsetof(DamageImg, applied));
  const float remaining = (EndTime() - StartTime()) - elapsed;
  // Negative on the first update means that the track ends before it starts, so nothing is spread.
  if (remaining < 0.0f && elapsed == 0.0f) return false;
  // Pays the share of the unpaid sum that dt is of the time left, which stays even when dt varies.
  // With a total of 10 over 1 s and a dt of 0.25, the first three updates pay 10 * 0.25, 7.5 / 3
  // and 5 * 0.5, so 2.5 apiece. On the fourth, the time left no longer exceeds dt, the share is 0,
  // and the last 2.5 is left to End.
  const float fraction = remaining > dt ? dt / remaining : 0.0f;
  const float payment = (total - applied) * fraction;
  Pay(victim, payment);
  i.Set<float>(offsetof(DamageImg, applied), applied + payment);
  i.Set<float>(offsetof(DamageImg, elapsed), elapsed + dt);
  return true;
}

// Settles what the updates left unpaid, provided the controller's clock has reached the track's
// end time.
bool DamageTrack::End() {
  CEntity* victim = GetVictim();
  if (!victim) return true;
  // A node cut off before the track's end pays no more.
  if (EndTime() >= 0.0f && EndTime() > ControllerElapsed(m_context)) return true;
  ObjectImage& i = Image();
  const float rest =
      i.Get<float>(offsetof(DamageImg, total)) - i.Get<float>(offsetof(DamageImg, applied));
  Pay(victim, rest);
  i.Set<float>(offsetof(DamageImg, applied), i.Get<float>(offsetof(DamageImg, applied)) + rest);
  return true;
}

TargetDamageTrack::TargetDamageTrack() : DamageTrack(sizeof(TargetDamageTrackImage)) {}

// The partner is looked up anew at each call, so a grapple that breaks up midway makes Update
// return false and End pay nothing.
CEntity* TargetDamageTrack::GetVictim() {
  CPed* owner = m_context ? m_context->Ped : nullptr;
  CPed* partner = owner ? svc::Peds().GrapplePartner(owner) : nullptr;
  return partner ? svc::Peds().PedEntity(partner) : nullptr;
}

// --- Falls ---

FallingDamageTrack::FallingDamageTrack() : Track(sizeof(FallImg)) {
  Image().Set<uint8_t>(offsetof(FallImg, startFromZero), 1);
  Image().Set<float>(offsetof(FallImg, maxDamage), -1.0f);
}

CEntity* FallingDamageTrack::GetVictim() { return EntityOf(m_context); }

// Records where the fall begins. The height comes from the ped's fall data and not from its
// position; an entity without such data starts from height 0.
bool FallingDamageTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* e = GetVictim();
  CPed* ped = PedOf(e);
  PedFallAccess fall;
  const bool has = ped && svc::Peds().PedFall(ped, fall);
  ObjectImage& i = Image();
  i.Set<float>(offsetof(FallImg, startHeight), has ? fall.groundHeight : 0.0f);
  if (e) {
    const CVector& at = e->GetPosition();
    i.Set<float>(offsetof(FallImg, startPosition), at.x);
    i.Set<float>(offsetof(FallImg, startPosition) + 4, at.y);
    i.Set<float>(offsetof(FallImg, startPosition) + 8, at.z);
  }
  float base = 0.0f;
  // With startFromZero cleared, damage still pending from an earlier fall is carried into this
  // one. A negative fixedExtra counts as 0.
  if (!i.Get<uint8_t>(offsetof(FallImg, startFromZero)) && has && fall.pendingDamage)
    base = *fall.pendingDamage;
  base += std::max(i.Get<float>(offsetof(FallImg, fixedExtra)), 0.0f);
  i.Set<float>(offsetof(FallImg, base), base);
  return true;
}

// Keeps the track running while it has a victim; the drop is measured once, in End.
bool FallingDamageTrack::Update(float) { return GetVictim() != nullptr; }

bool FallingDamageTrack::End() {
  CEntity* e = GetVictim();
  if (!e) return true;
  const ObjectImage& i = Image();
  float amount = i.Get<float>(offsetof(FallImg, base));
  // Mode 1 charges the base alone; other modes add the drop times perHeight. From height 12 down
  // to 4 at 5 per unit with a base of 10, that is 10 + 8 * 5 = 50, which a maxDamage of 30 cuts to
  // 30.
  if (i.Get<int32_t>(offsetof(FallImg, mode)) != 1)
    amount += (i.Get<float>(offsetof(FallImg, startHeight)) - e->GetPosition().z) *
              i.Get<float>(offsetof(FallImg, perHeight));
  const float maximum = i.Get<float>(offsetof(FallImg, maxDamage));
  // The default maximum of -1 leaves the amount unclamped.
  if (maximum > 0.0f) amount = std::clamp(amount, 0.0f, maximum);
  PedFallAccess fall;
  CPed* ped = PedOf(e);
  if (ped && svc::Peds().PedFall(ped, fall)) {
    // Nothing is taken from the ped here. The amount replaces the pending one instead of adding to
    // it, because a carried-over sum is already part of the base. The faller is entered as its own
    // attacker.
    if (fall.pendingDamage) *fall.pendingDamage = amount;
    if (fall.pendingAttacker) *fall.pendingAttacker = e;
  }
  return true;
}

FallingDamageHandleTrack::FallingDamageHandleTrack()
    : Track(sizeof(FallingDamageHandleTrackImage)) {
  Image().Set<float>(offsetof(FallingDamageHandleTrackImage, multiplier), 1.0f);
}

// Pays the pending fall damage once and returns false, as there is nothing to do over time.
bool FallingDamageHandleTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  PedFallAccess fall;
  if (!ped || !svc::Peds().PedFall(ped, fall)) return false;
  const float m = Image().Get<float>(offsetof(FallingDamageHandleTrackImage, multiplier));
  if (fall.noDamageNextFall && *fall.noDamageNextFall == 0 && fall.pendingDamage)
    svc::Peds().TakeTrackDamage(ped, *fall.pendingDamage * m,
                                fall.pendingAttacker ? *fall.pendingAttacker : nullptr);
  // Cleared whether or not damage was paid: the exemption covers a single fall, and a sum left
  // pending could be charged again.
  if (fall.noDamageNextFall) *fall.noDamageNextFall = 0;
  if (fall.pendingDamage) *fall.pendingDamage = 0.0f;
  if (fall.pendingAttacker) *fall.pendingAttacker = nullptr;
  return false;
}

// --- The hit record's damage ---

HandleDamageTrack::HandleDamageTrack() : Track(sizeof(HandleDamageTrackImage)) {
  Image().Set<float>(offsetof(HandleDamageTrackImage, multiplier), 1.0f);
  Image().Set<uint8_t>(offsetof(HandleDamageTrackImage, playSound), 1);
  Image().Set<uint8_t>(offsetof(HandleDamageTrackImage, unused), 1);
}

// Pays the damage noted in the context's hit record, scaled by the multiplier, to its ped, its
// animated prop or both. With playSound set, a context that has neither stops here early.
bool HandleDamageTrack::Start(ActionContext* context) {
  if (!context) return false;
  if (context->Ped) svc::Peds().SilencePed(context->Ped);
  CEntity* entity = context->Ped ? EntityOf(context) : nullptr;
  CEntity* prop = context->Object && context->Object->IsPropAnim() ? context->Object : nullptr;
  PedActionState* s = context->ActionState;
  if (Image().Get<uint8_t>(offsetof(HandleDamageTrackImage, playSound))) {
    CEntity* at = entity ? entity : prop;
    if (!at) return false;
    // The hit sound is for peds; a prop in the context suppresses it. It plays 0.5 above the
    // entity's position.
    if (!prop && s)
      svc::Audio().PlayHitSound(s->hitSoundId, at->GetPosition() + CVector(0.0f, 0.0f, 0.5f));
  }
  if (!s) return false;
  const float amount =
      s->damagePending * Image().Get<float>(offsetof(HandleDamageTrackImage, multiplier));
  if (entity) svc::Peds().TakeTrackDamage(context->Ped, amount, s->Attacker);
  if (prop) {
    const CVector point(s->HitPoint()[0], s->HitPoint()[1], s->HitPoint()[2]);
    // Props take whole amounts: the fraction is cut off, so 7.9 becomes 7.
    static_cast<CPropAnim*>(prop)->ApplyDamageStage(
        point, static_cast<float>(static_cast<int32_t>(amount)), s->Attacker);
  }
  return false;
}

// --- Death and the health bar ---

DeathTrack::DeathTrack() : Track(sizeof(DeathTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

// The stored cause byte is handed on with the death. The track reports success even when the
// context has no ped.
bool DeathTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  if (ped) svc::Peds().SetPedDead(ped, Image().Get<uint8_t>(offsetof(DeathTrackImage, cause)), 0);
  return true;
}

usePelvisForHealthMeterTrack::usePelvisForHealthMeterTrack()
    : Track(sizeof(UsePelvisForHealthMeterTrackImage)) {
  Image().Set<float>(offsetof(UsePelvisForHealthMeterTrackImage, startBlend), -1.0f);
  Image().Set<float>(offsetof(UsePelvisForHealthMeterTrackImage, endBlend), -1.0f);
}

// The mode selects which ends of the track act: 1 the start alone, 2 the end alone, any other
// value both. The blend is turned into its reciprocal, so 0.5 is passed as 2; a negative blend
// passes 0 instead.
bool usePelvisForHealthMeterTrack::Start(ActionContext* context) {
  m_context = context;
  const auto& i = Image();
  if (i.Get<int32_t>(offsetof(UsePelvisForHealthMeterTrackImage, mode)) == 2) return true;
  const float blend = i.Get<float>(offsetof(UsePelvisForHealthMeterTrackImage, startBlend));
  CPed* ped = context ? context->Ped : nullptr;
  if (ped) {
    if (blend < 0.0f)
      svc::Peds().SetHealthBarFade(ped, 1.0f, 0.0f);
    else
      svc::Peds().SetHealthBarFade(ped, 0.0f, 1.0f / blend);
  }
  return true;
}

// In mode 1 the work is finished after Start, so the track does not stay on.
bool usePelvisForHealthMeterTrack::Update(float) {
  return Image().Get<int32_t>(offsetof(UsePelvisForHealthMeterTrackImage, mode)) != 1;
}

bool usePelvisForHealthMeterTrack::End() {
  const auto& i = Image();
  if (i.Get<int32_t>(offsetof(UsePelvisForHealthMeterTrackImage, mode)) == 1) return true;
  const float blend = i.Get<float>(offsetof(UsePelvisForHealthMeterTrackImage, endBlend));
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (ped) svc::Peds().SetHealthBarFade(ped, 0.0f, blend < 0.0f ? 0.0f : 1.0f / blend);
  return true;
}

// --- The scripted hit ---

HitReactTrack::HitReactTrack() : Track(sizeof(HitReactTrackImage)) {
  ObjectImage& i = Image();
  i.Set<uint8_t>(kTrackKeepAliveOffset, 1);
  i.Set<float>(offsetof(HitReactTrackImage, param1), -1.0f);
  i.Set<float>(offsetof(HitReactTrackImage, pushTime), -1.0f);
  i.Set<float>(offsetof(HitReactTrackImage, pushDistance), -1.0f);
}

// Deals one hit to the track's own owner, then adjusts the owner's hit record.
bool HitReactTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* e = EntityOf(context);
  if (!e) return false;
  const ObjectImage& i = Image();
  CVector forward;
  e->GetForward(forward);
  CVector push;
  const CVector* pushPtr = nullptr;
  // Direction 1 pushes the owner backwards and 2 forwards. Other values leave the pointer null, so
  // the hit carries no push at all instead of a zero vector.
  switch (i.Get<int32_t>(offsetof(HitReactTrackImage, direction))) {
    case 1:
      push = -1.0f * forward;
      pushPtr = &push;
      break;
    case 2:
      push = forward;
      pushPtr = &push;
      break;
    default:
      break;
  }
  // A copy, so the hit point stays put if the hit moves the entity. The hit holds pointers to this
  // and to push, which are locals and do not outlive the call.
  const CVector at = e->GetPosition();
  PedScriptedHit hit;
  hit.damage = i.Get<float>(offsetof(HitReactTrackImage, damage));
  hit.point = &at;
  hit.push = pushPtr;
  hit.nodeName = TextField(offsetof(HitReactTrackImage, damageName));
  hit.param1 = i.Get<float>(offsetof(HitReactTrackImage, param1));
  hit.param2 = i.Get<float>(offsetof(HitReactTrackImage, param2));
  hit.acceptFriendly = i.Get<uint8_t>(offsetof(HitReactTrackImage, damageFlag)) != 0;
  // A ped gets the full scripted hit; other entities get amount, point and direction, without the
  // node name and parameters.
  if (CPed* ped = PedOf(e)) {
    svc::Peds().ApplyScriptedHit(ped, hit);
  } else {
    EntityDamage d;
    d.amount = hit.damage;
    d.hitPosition = &at;
    d.hitDirection = pushPtr;
    e->ApplyDamage(d);
  }
  // Written after the hit, so these values replace whatever it may have put in the same fields.
  if (PedActionState* s = HitRecordOf(e)) {
    s->HitTime = -0.95f;
    s->hitValueA = i.Get<float>(offsetof(HitReactTrackImage, pushDistance));
    s->hitValueB = i.Get<float>(offsetof(HitReactTrackImage, pushTime));
  }
  return true;
}

// Replaces the negative HitTime from Start with 0 and holds it there on each update.
bool HitReactTrack::Update(float) {
  if (PedActionState* s = HitRecordOf(EntityOf(m_context))) s->HitTime = 0.0f;
  return true;
}
