/*
 * Follows named sockets from frame to frame, on a ped's held weapon or on a prop, and turns what
 * comes near their path into melee damage. Start stores the first socket positions; Update sweeps
 * from the stored positions to the new ones, puts what was touched in the shared hit list, deals
 * the damage and then ages the list. That order matters: a record of age zero is a new hit, and
 * one that has aged keeps the same entity from being added again. Radius, window, damage and
 * memory are read from the track's image by offset.
 */
#include "acttree/controller/weapon_collision_tracks.h"

#include <cstddef>
#include <strings.h>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_node.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "world/entities/prop_anim.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {
using Img = SocketCollisionImage;
using WImg = WeaponCollisionTrackImage;
using PImg = PropCollisionTrackImage;
// The hit record writer shared with the melee detector reads these.
static_assert(offsetof(Img, hitSoundName) == offsetof(CollisionTrackImage, hitSoundName) &&
              offsetof(Img, hitSoundFlag) == offsetof(CollisionTrackImage, hitSoundFlag) &&
              offsetof(Img, hitEffectName) == offsetof(CollisionTrackImage, hitEffectName) &&
              offsetof(Img, pushDistance) == offsetof(CollisionTrackImage, hitValueA) &&
              offsetof(Img, pushTime) == offsetof(CollisionTrackImage, hitValueB));
constexpr int32_t kBodyParts = 6;
constexpr int32_t kMaxTouched = 32;
constexpr int32_t kSwingStat = 105;
constexpr int32_t kSwingHitStat = 106;
constexpr int32_t kStrengthStat = 31;

CEntity* PartnerOf(CPed* p) {
  const PedConditionFacts* f = p ? cond::FactsOf(p) : nullptr;
  return f ? f->GrappleTarget : nullptr;
}
// The sum is made in signed 64 bits so that a negative offset gives a time before now: 0.25 adds
// 250 ms, and the default window end of -1 gives one second ago.
uint32_t MsFromNow(float seconds) {
  return static_cast<uint32_t>(static_cast<int64_t>(cond::NowMs()) +
                               static_cast<int64_t>(seconds * 1000.0f));
}
void SetAnimFlag(CEntity* e, int32_t v) {
  if (int32_t* flag = EntityAnimFlagOf(e)) *flag = v;
}
}  // namespace

// --- CollisionHitList ------------------------------------------------------------------

void CollisionHitList::Clear() {
  for (Hit& h : m_hits) h = Hit{};
}
bool CollisionHitList::Listed(const CEntity* e) const {
  // An empty record holds a null reference, so a null e would be found in a list that is not full.
  // Add turns null away before it asks.
  for (const Hit& h : m_hits)
    if (h.entity.Get() == e) return true;
  return false;
}
bool CollisionHitList::Add(CEntity* e, const CVector& point) {
  if (!e || Listed(e)) return false;
  for (Hit& h : m_hits) {
    if (!h.entity.Get()) {
      h.entity.Set(e);
      // Age zero is what marks the record as new to HandleHits, until Age moves it on at the end
      // of the update.
      h.age = 0.0f;
      h.point = point;
      return true;
    }
  }
  return false;
}
void CollisionHitList::Age(float dt, float memory) {
  for (Hit& h : m_hits) {
    if (!h.entity.Get()) continue;
    h.age += dt;
    // The age has already grown when it is compared, and an age equal to the memory is kept. With
    // a memory of 5 and steps of 0.5 the record survives ten steps and goes on the eleventh, after
    // which the entity can be hit again.
    if (memory != -1.0f && h.age > memory) h = Hit{};
  }
}

// --- SocketCollisionTrack --------------------------------------------------------------

SocketCollisionTrack::SocketCollisionTrack(uint32_t size) : BaseCollisionTrack(size) {
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, windowEnd), -1.0f);
  i.Set<int32_t>(offsetof(Img, hitSoundFlag), 1);
  i.Set<float>(offsetof(Img, hitMemory), 5.0f);
  i.Set<float>(offsetof(Img, damageParam1), -1.0f);
  i.Set<float>(offsetof(Img, pushTime), -1.0f);
  i.Set<float>(offsetof(Img, pushDistance), -1.0f);
  i.Set<float>(offsetof(Img, objectDamage), 20.0f);
}

float SocketCollisionTrack::Elapsed() const {
  return m_context && m_context->Controller ? m_context->Controller->Elapsed : 0.0f;
}

float SocketCollisionTrack::DamageOf(const CEntity* e, float pedDamage, float objectDamage) {
  const uint8_t type = e->GetType();
  return type == kEntityTypeObject || type == kEntityTypePropAnim ? objectDamage : pedDamage;
}

CollisionDamage SocketCollisionTrack::DamageFor(float amount, CPed* attacker, const CVector& point,
                                                const CVector& direction,
                                                uint8_t reactionFlag) const {
  CollisionDamage d;
  d.amount = amount;
  d.attacker = attacker;
  d.point = point;
  d.direction = direction;
  d.reaction = m_reaction;
  d.byte8 = reactionFlag;
  d.nodeName = TextField(offsetof(Img, damageName));
  d.float11 = P<float>(offsetof(Img, damageParam1));
  d.float12 = P<float>(offsetof(Img, damageParam2));
  d.byte13 = P<uint8_t>(offsetof(Img, damageFlag));
  d.byte14 = 1;
  d.byte15 = 0;
  return d;
}

void SocketCollisionTrack::WriteHitRecord(CEntity* victim) {
  WriteCollisionHitRecord(*this, victim);
}

void SocketCollisionTrack::KnockOff(CPed* victim) {
  const float chance = P<float>(offsetof(Img, knockOffChance));
  svc::Peds().KnockAccessories(victim, chance);
  svc::Weapons().DamageHeldWeapon(victim, chance);
}

// --- WeaponCollisionTrack --------------------------------------------------------------

WeaponCollisionTrack::WeaponCollisionTrack() : SocketCollisionTrack(sizeof(WImg)) {
  Image().Set<float>(offsetof(Img, radius), 0.3f);
}

bool WeaponCollisionTrack::SocketAt(const char* name, CVector* out) const {
  CPed* p = Attacker();
  CEntity* e = p ? cond::EntityOf(p) : nullptr;
  // The ped's position goes in first, so a failed lookup still leaves a usable point in out.
  // Without an attacker or its entity out is not written.
  if (e) *out = e->GetPosition();
  return p && name && svc::Peds().PedSocketPosition(p, name, out);
}

bool WeaponCollisionTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<uint8_t>(offsetof(WImg, hitCounted), 0);
  m_hits.Clear();
  m_phase = 1;
  CPed* p = Attacker();
  if (!p) return true;
  svc::Peds().BeginAttack(p, MsFromNow(P<float>(offsetof(Img, windowStart))));
  SetAnimFlag(cond::EntityOf(p), 1);
  if (CEntity* e = cond::EntityOf(p)) m_previousA = m_previousB = e->GetPosition();
  SocketAt(TextField(offsetof(Img, socketA)), &m_previousA);
  SocketAt(TextField(offsetof(WImg, socketB)), &m_previousB);
  if (svc::Peds().IsPlayerPed(cond::EntityOf(p))) svc::Gameplay().IncrementStat(kSwingStat, 1.0f);
  return true;
}

bool WeaponCollisionTrack::End() {
  m_phase = 0;
  if (CPed* p = Attacker()) svc::Peds().EndAttack(p);
  return true;
}

bool WeaponCollisionTrack::Update(float dt) {
  CPed* attacker = Attacker();
  CEntity* self = attacker ? cond::EntityOf(attacker) : nullptr;
  if (!self) return true;
  const char* nameA = TextField(offsetof(Img, socketA));
  const char* nameB = TextField(offsetof(WImg, socketB));
  const float t = Elapsed();
  const float start = P<float>(offsetof(Img, windowStart));
  const float end = P<float>(offsetof(Img, windowEnd));
  // Before the window the stored positions just follow the sockets. The first sweep then covers
  // one frame of movement and not the whole wind-up since Start.
  if (t < start) {
    SocketAt(nameA, &m_previousA);
    SocketAt(nameB, &m_previousB);
    return true;
  }
  // With a window of 0.2 to 0.5, an elapsed 0.3 gives phase 2 and a sweep, while 0.6 gives phase 3
  // and returns before the sweep, leaving the hit list and the stored positions as they are.
  if (t > start && (t < end || end < 0.0f)) {
    m_phase = 2;
    svc::Peds().SetAttackPhase(attacker, 2, MsFromNow(end));
  } else if (t > end) {
    m_phase = 3;
    svc::Peds().SetAttackPhase(attacker, 3, MsFromNow(0.0f));
    return true;
  }
  CVector a, b;
  SocketAt(nameA, &a);
  // Socket A is swept even where it fell back to the ped's position. B takes part only when it was
  // found, so a weapon with one socket gets one path.
  const bool bFound = SocketAt(nameB, &b);
  if (SweepHits(self->GetPosition(), a, bFound, b)) HandleHits(attacker);
  // Comes after HandleHits, which takes records of age zero as new. From here on this frame's hits
  // just keep their entities from being added again.
  m_hits.Age(dt, P<float>(offsetof(Img, hitMemory)));
  m_previousA = a;
  m_previousB = b;
  return true;
}

bool WeaponCollisionTrack::TestPed(CPed* attacker, CPed* victim, const CVector& a, const CVector& b,
                                   bool bFound) {
  CEntity* e = cond::EntityOf(victim);
  if (!victim || victim == attacker || !e || m_hits.Listed(e)) return false;
  int32_t type = -1;
  // A ped riding a vehicle can be hit only on types 6 and 7; on the others the swing passes it by.
  if (svc::Peds().RidingVehicleType(victim, &type) && type != 6 && type != 7) return false;
  const float radius = P<float>(offsetof(Img, radius));
  for (int32_t i = 0; i < kBodyParts; ++i) {
    CVector c;
    float r = 0.0f;
    if (!svc::Peds().BodyPartSphere(victim, i, &c, &r)) continue;
    const CVector* socket = nullptr;
    // The path of the socket since the last frame is tested and not just its end, so a fast swing
    // cannot jump over a body part. With a radius of 0.3 and a sphere of 0.1 the path must come
    // closer than 0.4. Socket A is tried before B.
    if (cond::Distance3D(ClosestOnSegment(m_previousA, a, c), c) < r + radius)
      socket = &a;
    else if (bFound && cond::Distance3D(ClosestOnSegment(m_previousB, b, c), c) < r + radius)
      socket = &b;
    if (!socket) continue;
    CVector dir = *socket - c;
    dir.Normalise();
    const CVector point = c + dir * r;
    CVector from = cond::EntityOf(attacker)->GetPosition(), to = e->GetPosition();
    // Both ends are put at the socket's height, so the blocking test runs level with the blow and
    // not from one ped's origin to the other's.
    from.z = to.z = socket->z;
    // A blocked ped is not listed and can be tried again on the next frame. An unblocked one is
    // added for the first part that touches, so several touching parts make one hit.
    if (svc::World().LineBlocked(from, to)) return false;
    return m_hits.Add(e, point);
  }
  return false;
}

bool WeaponCollisionTrack::SweepHits(const CVector& pedAt, const CVector& a, bool bFound,
                                     const CVector& b) {
  CPed* attacker = Attacker();
  if (!attacker) return false;
  const float radius = P<float>(offsetof(Img, radius));
  CVector centre = (m_previousA + a) * 0.5f;
  // A rough reach that rules out far peds before their body spheres are fetched: a path of 0.4
  // with a radius of 0.3 gives 1.0, to which the ped's bound radius is added.
  float reach = cond::Distance3D(m_previousA, a) + 2.0f * radius;
  if (bFound) {
    centre = (m_previousA + a + m_previousB + b) * 0.25f;
    const float reachB = cond::Distance3D(m_previousB, b) + 2.0f * radius;
    if (reachB > reach) reach = reachB;
  }
  bool added = false;
  CPed* near[16] = {};
  int32_t n = 0;
  if (svc::Peds().NearbyPeds(attacker, near, 16, &n)) {
    for (int32_t i = 0; i < n && i < 16; ++i) {
      CEntity* e = near[i] ? cond::EntityOf(near[i]) : nullptr;
      if (!e || cond::Distance3D(e->GetPosition(), centre) > reach + e->GetBoundRadius()) continue;
      added |= TestPed(attacker, near[i], a, b, bFound);
    }
  }
  CEntity* touched[kMaxTouched] = {};
  // Objects and vehicles are looked up from the ped's position at the socket's height, not from
  // the socket's previous position. Both queries fill the same buffer, so the first answer must be
  // used up before the second call.
  auto sweepWorld = [&](const CVector& socket) {
    CVector from = pedAt;
    from.z = socket.z;
    const int32_t objects =
        svc::World().TouchedObjects(socket, from, radius, reach, touched, kMaxTouched);
    for (int32_t i = 0; i < objects && i < kMaxTouched; ++i)
      if (touched[i] && !touched[i]->IsVehicle()) added |= m_hits.Add(touched[i], socket);
    const int32_t vehicles =
        svc::Vehicles().TouchedVehicles(socket, from, radius, reach, touched, kMaxTouched);
    for (int32_t i = 0; i < vehicles && i < kMaxTouched; ++i) {
      if (!touched[i]) continue;
      added |= m_hits.Add(touched[i], socket);
      svc::Vehicles().TakeMeleeHit(touched[i], P<float>(offsetof(Img, damage)), attacker, socket);
    }
  };
  sweepWorld(a);
  if (bFound) sweepWorld(b);
  return added;
}

// Start clears the flag, so a swing that strikes three victims adds one to the weapon's count.
void WeaponCollisionTrack::CountHit() {
  if (Image().Get<uint8_t>(offsetof(WImg, hitCounted))) return;
  Image().Set<uint8_t>(offsetof(WImg, hitCounted), 1);
  if (CPed* p = Attacker()) svc::Weapons().CountHeldWeaponHit(p);
}

bool WeaponCollisionTrack::HoldsSpraycan(CPed* attacker) const {
  HeldWeaponFacts held;
  if (!svc::Weapons().HeldWeapon(attacker, &held) || held.model < 0) return false;
  // The model table keeps name keys, not names.
  static const HashID kSpraycan = ComputeNameHash("spraycan");
  return svc::World().ModelHasName(held.model, kSpraycan);
}

void WeaponCollisionTrack::HandleHits(CPed* attacker) {
  const bool spraycan = HoldsSpraycan(attacker);
  HeldWeaponFacts held;
  const int32_t weaponModel = svc::Weapons().HeldWeapon(attacker, &held) ? held.model : -1;
  ActionController* own = svc::Peds().PedController(attacker, 0);
  if (!own && m_context) own = m_context->Controller;
  for (int32_t i = 0; i < CollisionHitList::kCapacity; ++i) {
    CollisionHitList::Hit& h = m_hits.At(i);
    CEntity* e = h.entity.Get();
    if (!e || h.age != 0.0f) continue;
    if (e->IsVehicle()) {
      // Where the follow-up has nothing playable, the loop ends for the remaining records as well.
      // Update ages them afterwards, so they are not taken up on the next frame either.
      if (m_followUp && !m_followUp->SelectPlayable(m_context)) break;
      if (spraycan) continue;
      CountHit();
      svc::Vehicles().InflictMeleeDamage(e, attacker, h.point);
      if (const char* sound = TextField(offsetof(Img, hitSoundName)))
        svc::Audio().PlaySoundAt(sound, h.point);
      continue;
    }
    if (spraycan && e->GetType() == kEntityTypeObject) continue;
    if (m_followUp && !m_followUp->SelectPlayable(m_context)) break;
    CPed* victim = cond::PedOf(e);
    // A victim or an attacker that already has a grapple target ends the loop, not just this
    // record's turn.
    if ((victim && PartnerOf(victim)) || PartnerOf(attacker)) break;
    int32_t strength = 100;
    if (!svc::Peds().PedStat(attacker, kStrengthStat, strength)) strength = 100;
    const float amount =
        DamageOf(e, static_cast<float>(strength / 100) * P<float>(offsetof(Img, damage)),
                 P<float>(offsetof(Img, objectDamage)));
    if (svc::Peds().IsPlayerPed(cond::EntityOf(attacker)))
      svc::Gameplay().IncrementStat(kSwingHitStat, 1.0f);
    CountHit();
    CollisionDamage d = DamageFor(amount, attacker, h.point, CVector(0.0f, 0.0f, 0.0f),
                                  P<uint8_t>(offsetof(WImg, reactionFlag)));
    d.third = weaponModel;
    d.eighteenth = 1;
    // Refused damage leaves no hit record, no grapple and no points, and starts no follow-up.
    if (!svc::Peds().ApplyMeleeDamage(e, d)) continue;
    if (m_followUp && victim && P<uint8_t>(offsetof(WImg, grapple))) {
      svc::Peds().SetGrappleTarget(attacker, victim);
      svc::Peds().SetGrappleTarget(victim, attacker);
    }
    WriteHitRecord(e);
    if (victim) {
      KnockOff(victim);
      svc::Peds().AddSpecialPoints(attacker, P<float>(offsetof(Img, specialPoints)));
    }
    if (m_followUp && own) {
      // Asked again and not kept from the check above, because the damage, the grapple and the hit
      // record have been written since, so the choice is made on the state after the hit.
      if (ActionNode* choice = m_followUp->SelectPlayable(m_context)) {
        if (P<uint8_t>(offsetof(WImg, queueFollowUp)))
          own->QueueNodeTracks(choice);
        else
          own->PlayNode(choice);
      }
    }
  }
}

// --- PropCollisionTrack ----------------------------------------------------------------

PropCollisionTrack::PropCollisionTrack() : SocketCollisionTrack(sizeof(PImg)) {
  Image().Set<float>(offsetof(Img, radius), 0.5f);
}

bool PropCollisionTrack::SocketAt(CVector* out, CVector* forward) const {
  CEntity* prop = Prop();
  if (!prop) return false;
  CMatrix m;
  if (!prop->GetSocketPosition(P<uint32_t>(offsetof(Img, socketA)), m, false)) return false;
  *out = m.position;
  if (forward) *forward = prop->GetMatrix().forward;
  return true;
}

bool PropCollisionTrack::Start(ActionContext* context) {
  m_context = context;
  m_hits.Clear();
  CEntity* prop = Prop();
  if (!prop) return true;
  SetAnimFlag(prop, 1);
  m_previous = prop->GetPosition();
  SocketAt(&m_previous, nullptr);
  return true;
}

bool PropCollisionTrack::End() {
  SetAnimFlag(Prop(), 0);
  return true;
}

bool PropCollisionTrack::Update(float dt) {
  CVector at, forward;
  if (!SocketAt(&at, &forward)) return false;
  const float t = Elapsed();
  const float end = P<float>(offsetof(Img, windowEnd));
  if (t < P<float>(offsetof(Img, windowStart))) {
    m_previous = at;
    return true;
  }
  // An end of zero or below means no end. Past the end nothing is swept, aged or stored.
  if (end > 0.0f && t > end) return true;
  const float radius = P<float>(offsetof(Img, radius));
  const float reach = cond::Distance3D(at, m_previous) + 2.0f * radius;
  bool added = false;
  // A prop has no attacker whose neighbours could be asked for, so all ped slots are walked, and
  // far or already listed peds are dropped before the sphere tests.
  for (int32_t i = svc::Peds().PedSlotCount() - 1; i >= 0; --i) {
    CPed* q = svc::Peds().PedInSlot(i);
    CEntity* e = q ? cond::EntityOf(q) : nullptr;
    if (!e || m_hits.Listed(e) ||
        cond::Distance3D(e->GetPosition(), at) > reach + e->GetBoundRadius())
      continue;
    for (int32_t part = 0; part < kBodyParts; ++part) {
      CVector c;
      float r = 0.0f;
      if (!svc::Peds().BodyPartSphere(q, part, &c, &r)) continue;
      if (cond::Distance3D(ClosestOnSegment(m_previous, at, c), c) < r + radius) {
        added |= m_hits.Add(e, c);
        break;
      }
    }
  }
  CEntity* touched[kMaxTouched] = {};
  const int32_t n =
      svc::World().TouchedObjects(at, m_previous, radius, reach, touched, kMaxTouched);
  for (int32_t i = 0; i < n && i < kMaxTouched; ++i)
    if (touched[i] && touched[i] != Prop()) added |= m_hits.Add(touched[i], at);
  // Runs before m_previous is moved on, since HandleHits takes the push direction from the step
  // between the two positions.
  if (added) HandleHits(at, forward);
  m_hits.Age(dt, P<float>(offsetof(Img, hitMemory)));
  m_previous = at;
  return true;
}

void PropCollisionTrack::HandleHits(const CVector& at, const CVector& forward) {
  const float memory = P<float>(offsetof(Img, hitMemory));
  for (int32_t i = 0; i < CollisionHitList::kCapacity; ++i) {
    CollisionHitList::Hit& h = m_hits.At(i);
    CEntity* e = h.entity.Get();
    if (!e || !(h.age == 0.0f || h.age < memory)) continue;
    CPed* victim = cond::PedOf(e);
    // Only a ped has the context a reaction is chosen for; other victims
    // take the hit without the check.
    if (m_reaction && victim) {
      auto* vc = static_cast<ActionContext*>(e->GetActionContext());
      // A reaction that has nothing playable for this ped, or a ped without a context, ends the
      // loop for the records after it too.
      if (!vc || !m_reaction->SelectPlayable(vc)) break;
    }
    h.age = 0.0f;
    // The push follows the socket's movement this frame, unscaled. With pushAlongFacing it is the
    // prop's forward, turned to the victim's side: with forward (0, 1, 0) and a victim 2 units
    // behind the socket the dot product is -2 and the push is (0, -1, 0).
    CVector direction = at - m_previous;
    if (P<uint8_t>(offsetof(PImg, pushAlongFacing)))
      direction = DotProduct(e->GetPosition() - at, forward) > 0.0f ? forward : forward * -1.0f;
    CollisionDamage d = DamageFor(
        DamageOf(e, P<float>(offsetof(Img, damage)), P<float>(offsetof(Img, objectDamage))),
        nullptr, h.point, direction, P<uint8_t>(offsetof(PImg, reactionFlag)));
    d.bodyPart = 0;
    if (!svc::Peds().ApplyMeleeDamage(e, d)) continue;
    WriteHitRecord(e);
    if (victim) KnockOff(victim);
  }
}
