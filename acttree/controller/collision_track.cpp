/*
 * Detects what a bone strikes during an attack and passes the hits on as damage. Update splits the
 * node's elapsed time into wind-up, strike and recovery, and calls Sweep only during the strike.
 * Sweep tests peds, vehicles and objects against the bone's path since the previous update and
 * collects them in a fixed list of hits; if anything new was listed, HandleHits applies damage and
 * starts follow-up actions. The previous bone position, kept in the image, links one update to the
 * next and must be written last.
 */
#include "acttree/controller/collision_track.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "acttree/controller/condition_geometry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_node.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {
using Img = CollisionTrackImage;
constexpr int32_t kBodyParts = 6;
constexpr int32_t kMaxTouched = 32;
constexpr float kGrappleLift = 0.5f;
constexpr float kVictimLineLift = 0.45f;
constexpr float kRiderReach = 1.0f;

// The sum is made in signed 64-bit because the offset may be negative: a strikeEnd of -1.0 gives a
// time 1000 ms before now.
uint32_t MsFromNow(float seconds) {
  return static_cast<uint32_t>(static_cast<int64_t>(cond::NowMs()) +
                               static_cast<int64_t>(seconds * 1000.0f));
}
CEntity* PartnerOf(CPed* p) {
  const PedConditionFacts* f = cond::FactsOf(p);
  return f ? f->GrappleTarget : nullptr;
}
// Both sides are set together, since HandleHits accepts an existing pair only if each names the
// other.
void Link(CPed* a, CPed* b) {
  svc::Peds().SetGrappleTarget(a, b);
  svc::Peds().SetGrappleTarget(b, a);
}
HashID VehiclesKey() {
  static const HashID key = ComputeNameHash("Vehicles");
  return key;
}
}  // namespace

// A segment of no length returns a instead of dividing by zero. For a = (0,0,0), b = (2,0,0) and c
// = (3,1,0), t comes to 6/4 = 1.5, is held at 1, and the result is b.
CVector ClosestOnSegment(const CVector& a, const CVector& b, const CVector& c) {
  const CVector ab = b - a;
  const float len2 = ab.MagnitudeSqr();
  float t = len2 > 0.0f ? DotProduct(c - a, ab) / len2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return a + ab * t;
}

// An entity without an action context or action state is skipped. A missing effect or sound name
// leaves the earlier id in place, and the sound flag is written only together with a sound; the
// two hit values are written in either case.
void WriteCollisionHitRecord(const Track& track, CEntity* victim) {
  auto* context = static_cast<ActionContext*>(victim->GetActionContext());
  if (!context || !context->ActionState) return;
  PedActionState& s = *context->ActionState;
  if (const char* effect = track.TextField(offsetof(Img, hitEffectName)))
    s.hitEffectId = svc::Effects().EffectIdByName(effect);
  if (const char* sound = track.TextField(offsetof(Img, hitSoundName))) {
    s.hitSoundId = svc::Audio().SoundIdByName(sound);
    s.hitSoundFlag = track.Image().Get<uint8_t>(offsetof(Img, hitSoundFlag));
  }
  s.hitValueA = track.Image().Get<float>(offsetof(Img, hitValueA));
  s.hitValueB = track.Image().Get<float>(offsetof(Img, hitValueB));
}

// --- BaseCollisionTrack ----------------------------------------------------------------

bool BaseCollisionTrack::Resolve() {
  const char* follow = TextField(offsetof(Img, followUp.pathText));
  const char* reaction = TextField(offsetof(Img, reaction.pathText));
  if (!m_followUp && m_parent && follow) m_followUp = FindActionNode(follow, m_parent);
  if (!m_reaction && m_parent && reaction) m_reaction = FindActionNode(reaction, m_parent);
  return m_followUp && m_reaction;
}
// The parent is kept, so a later Resolve can look both nodes up again.
void BaseCollisionTrack::Unbind() { m_followUp = m_reaction = nullptr; }
void BaseCollisionTrack::Bind(ActionNode* parent) { m_parent = parent; }
// Replaces only the follow-up; the reaction is left alone and the adopt argument is ignored.
void BaseCollisionTrack::SetTarget(ActionNode* node, bool) { m_followUp = node; }

// --- CollisionTrack --------------------------------------------------------------------

CollisionTrack::CollisionTrack() : BaseCollisionTrack(sizeof(CollisionTrackImage)) {
  ObjectImage& i = Image();
  // A negative end leaves the strike window open until the track ends.
  i.Set<float>(offsetof(Img, strikeEnd), -1.0f);
  // The 32-bit write also covers the three bytes after the flag, which is read back as a single
  // byte.
  i.Set<uint32_t>(offsetof(Img, hitSoundFlag), 1);
  i.Set<float>(offsetof(Img, rehitWindow), 5.0f);
  i.Set<float>(offsetof(Img, damageFloat11), -1.0f);
  i.Set<float>(offsetof(Img, hitValueB), -1.0f);
  i.Set<float>(offsetof(Img, hitValueA), -1.0f);
  i.Set<float>(offsetof(Img, objectDamage), 20.0f);
  i.Set<float>(offsetof(Img, sweepRadius), 0.5f);
  i.Set<int32_t>(offsetof(Img, bone), 24);
  i.Set<uint8_t>(offsetof(Img, damageByte14), 1);
}

CPed* CollisionTrack::Attacker() const { return m_context ? m_context->Ped : nullptr; }

// Clears the hit list, so an entity struck in an earlier play can be struck again in this one.
bool CollisionTrack::Start(ActionContext* context) {
  m_context = context;
  for (Hit& h : m_hits) h = Hit{};
  m_phase = 1;
  if (CPed* p = Attacker())
    svc::Peds().BeginAttack(p, MsFromNow(P<float>(offsetof(Img, strikeStart))));
  return true;
}

bool CollisionTrack::End() {
  m_phase = 0;
  if (CPed* p = Attacker()) svc::Peds().EndAttack(p);
  return true;
}

// With strikeStart 0.2 and strikeEnd 0.4, an elapsed time of 0.1 only records the bone, 0.3 sweeps
// and 0.5 is recovery. It returns true even without an attacker or joint position, in which case
// that update does nothing.
bool CollisionTrack::Update(float dt) {
  CPed* attacker = Attacker();
  CVector bone;
  if (!attacker || !svc::Peds().PedJointPosition(attacker, P<int32_t>(offsetof(Img, bone)), &bone))
    return true;
  const float t = m_context->Controller ? m_context->Controller->Elapsed : 0.0f;
  const float strikeStart = P<float>(offsetof(Img, strikeStart));
  const float strikeEnd = P<float>(offsetof(Img, strikeEnd));
  auto setPrevious = [&](const CVector& v) {
    Image().Set<float>(offsetof(Img, previousBone), v.x);
    Image().Set<float>(offsetof(Img, previousBone) + 4, v.y);
    Image().Set<float>(offsetof(Img, previousBone) + 8, v.z);
  };
  if (t < strikeStart) {
    setPrevious(bone);
    return true;
  }
  if (strikeEnd < 0.0f || t <= strikeEnd) {
    // The first update inside the window starts from the current bone position, so its sweep has
    // no length and doesn't reach back to where the bone was before the strike.
    if (m_phase != 2) setPrevious(bone);
    m_phase = 2;
    svc::Peds().SetAttackPhase(attacker, 2, MsFromNow(strikeEnd));
    Sweep(attacker, bone, dt);
    return true;
  }
  m_phase = 3;
  float rest = EndTime();
  // Without a positive end time of its own, the track takes the animation's remaining time, never
  // below zero.
  if (!(rest > 0.0f)) {
    rest = svc::Peds().AnimationRemaining(attacker);
    if (rest < 0.0f) rest = 0.0f;
  }
  svc::Peds().SetAttackPhase(attacker, 3, MsFromNow(rest));
  return true;
}

// A null entity matches an empty slot, so callers rule out null before asking.
bool CollisionTrack::Listed(const CEntity* e) const {
  for (const Hit& h : m_hits)
    if (h.entity.Get() == e) return true;
  return false;
}

bool CollisionTrack::AddHit(CEntity* e, const CVector& point, int32_t bodyPart) {
  // Checked first: an entry released ahead of the entity's own would
  // otherwise list it a second time.
  if (Listed(e)) return false;
  for (Hit& h : m_hits) {
    if (!h.entity.Get()) {
      h.entity.Set(e);
      h.age = 0.0f;
      h.point = point;
      h.bodyPart = bodyPart;
      return true;
    }
  }
  // All 16 slots are taken: the hit is dropped and the caller doesn't count it as new.
  return false;
}

// Cheap rejections come first: the attacker itself, peds already listed, riders of vehicle types
// other than 6 and 7, unseen peds on foot and those out of reach. Only then are the body part
// spheres tested against the bone's path. A hit is listed with the touched part and a point on its
// surface.
bool CollisionTrack::TestPed(CPed* attacker, CPed* victim, const CVector& start,
                             const CVector& bone, float radius, float reach) {
  CEntity* e = cond::EntityOf(victim);
  if (!victim || victim == attacker || !e || Listed(e)) return false;
  int32_t type = -1;
  const bool riding = svc::Peds().RidingVehicleType(victim, &type);
  if (riding && type != 6 && type != 7) return false;
  // A rider gets one more unit of reach, and also skips the visibility test below.
  if (riding) reach += kRiderReach;
  if (!riding && !svc::World().IsEntityVisible(e)) return false;
  if (cond::Distance3D(e->GetPosition(), bone) > reach) return false;
  CVector previous(P<float>(offsetof(Img, previousBone)), P<float>(offsetof(Img, previousBone) + 4),
                   P<float>(offsetof(Img, previousBone) + 8));
  int32_t part = -1;
  CVector point;
  bool lineTested = false, blocked = false;
  auto test = [&](int32_t i, CVector* at) {
    CVector c;
    float r = 0.0f;
    if (!svc::Peds().BodyPartSphere(victim, i, &c, &r)) return false;
    const CVector near = ClosestOnSegment(previous, bone, c);
    // The swept sphere touches when the two radii together exceed the distance from the path to
    // the part's centre: 0.2 + 0.5 = 0.7 hits at 0.6 and misses at 0.7.
    if (!(r + radius > cond::Distance3D(near, c))) return false;
    // The line test runs at most once for each victim, and only after a first sphere is touched.
    // Its result holds for the remaining parts, so a blocked victim can't be hit on another part.
    if (!lineTested) {
      lineTested = true;
      CVector to = e->GetPosition();
      to.z += kVictimLineLift;
      blocked = svc::World().LineBlocked(start, to);
    }
    if (blocked) return false;
    CVector dir = near - c;
    dir.Normalise();
    *at = c + dir * r;
    return true;
  };
  // The lowest part index that is touched wins.
  for (int32_t i = 0; i < kBodyParts && part < 0; ++i)
    if (test(i, &point)) part = i;
  if (part < 0) return false;
  CVector second;
  // On foot, part 0 gives way to part 3 when both are touched, and the contact point moves with
  // it.
  if (part == 0 && !riding && test(3, &second)) {
    part = 3;
    point = second;
  }
  return AddHit(e, point, part);
}

void CollisionTrack::Sweep(CPed* attacker, const CVector& bone, float dt) {
  CEntity* self = cond::EntityOf(attacker);
  if (!self) return;
  CVector start = self->GetPosition();
  // Outside grapple mode the line tests start level with the bone, not at the ped's own height.
  start.z = P<uint8_t>(offsetof(Img, grappleMode)) ? start.z + kGrappleLift : bone.z;
  const float radius = P<float>(offsetof(Img, sweepRadius));
  const CVector previous(P<float>(offsetof(Img, previousBone)),
                         P<float>(offsetof(Img, previousBone) + 4),
                         P<float>(offsetof(Img, previousBone) + 8));
  // The length of the bone's path plus the sphere's diameter. A move of 0.4 with radius 0.5 gives
  // a reach of 1.4.
  const float reach = cond::Distance3D(bone, previous) + 2.0f * radius;
  bool added = false;

  // The attacker's target is tested before the others, so it gets a slot before they can fill the
  // list.
  CPed* target = cond::PedOf(svc::Peds().TargetEntity(attacker));
  if (!target) target = cond::PedOf(svc::Peds().BestTargetEntity(attacker));
  std::vector<CPed*> seen;
  if (target) {
    seen.push_back(target);
    added |= TestPed(attacker, target, start, bone, radius, reach);
  }
  // targetOnly limits the ped tests alone; vehicles and objects are still swept.
  if (!P<uint8_t>(offsetof(Img, targetOnly))) {
    std::vector<CPed*> candidates;
    CPed* near[16] = {};
    int32_t n = 0;
    if (svc::Peds().NearbyPeds(attacker, near, 16, &n)) {
      candidates.assign(near, near + (n < 16 ? n : 16));
    } else {
      // Without a nearby list, each ped slot is searched instead.
      for (int32_t i = svc::Peds().PedSlotCount() - 1; i >= 0; --i)
        if (CPed* q = svc::Peds().PedInSlot(i)) candidates.push_back(q);
    }
    for (CPed* q : candidates) {
      bool visited = false;
      for (CPed* s : seen) visited |= s == q;
      if (visited) continue;
      seen.push_back(q);
      added |= TestPed(attacker, q, start, bone, radius, reach);
    }
  }
  CEntity* touched[kMaxTouched] = {};
  {
    const int32_t n =
        svc::Vehicles().TouchedVehicles(bone, start, radius, reach, touched, kMaxTouched);
    for (int32_t i = 0; i < n && i < kMaxTouched; ++i) {
      if (!touched[i]) continue;
      added |= AddHit(touched[i], bone, -1);
      // Called on each sweep that touches the vehicle, whether or not AddHit listed it as new.
      svc::Vehicles().TakeMeleeHit(touched[i], P<float>(offsetof(Img, pedDamage)), attacker, bone);
    }
  }
  {
    const int32_t n = svc::World().TouchedObjects(bone, start, radius, reach, touched, kMaxTouched);
    for (int32_t i = 0; i < n && i < kMaxTouched; ++i)
      if (touched[i]) added |= AddHit(touched[i], bone, -1);
  }
  if (added) HandleHits(attacker, bone);
  // Ages grow only after HandleHits, so a new entry is handled at exactly zero.
  for (Hit& h : m_hits)
    if (h.entity.Get()) h.age += dt;
  // Written last, because TestPed and HandleHits read the old value as the start of this sweep.
  Image().Set<float>(offsetof(Img, previousBone), bone.x);
  Image().Set<float>(offsetof(Img, previousBone) + 4, bone.y);
  Image().Set<float>(offsetof(Img, previousBone) + 8, bone.z);
}

// Goes through the whole list, not just the new entries, so an older one is taken again if its age
// is still below the window. A follow-up with no playable node ends the pass, leaving the later
// entries untouched.
void CollisionTrack::HandleHits(CPed* attacker, const CVector& bone) {
  const float window = P<float>(offsetof(Img, rehitWindow));
  const bool grappleMode = P<uint8_t>(offsetof(Img, grappleMode)) != 0;
  const CVector previous(P<float>(offsetof(Img, previousBone)),
                         P<float>(offsetof(Img, previousBone) + 4),
                         P<float>(offsetof(Img, previousBone) + 8));
  ActionController* own = svc::Peds().PedController(attacker, 0);
  if (!own && m_context) own = m_context->Controller;
  for (Hit& h : m_hits) {
    CEntity* e = h.entity.Get();
    // The test for zero lets a new entry through even when the window is 0.
    if (!e || !(h.age == 0.0f || h.age < window)) continue;
    if (e->IsVehicle()) {
      if (m_followUp && !m_followUp->SelectPlayable(m_context)) break;
      h.age = 0.0f;
      svc::Vehicles().InflictMeleeDamage(e, attacker, h.point);
      continue;
    }
    CPed* victim = cond::PedOf(e);
    const bool grapple = grappleMode && victim;
    ActionNode* choice = nullptr;
    if (m_followUp && victim) {
      if (grapple) {
        // A grapple is allowed only between two peds already holding each other or two that hold
        // nobody.
        const bool partners =
            PartnerOf(attacker) == e && PartnerOf(victim) == cond::EntityOf(attacker);
        const bool free = !PartnerOf(attacker) && !PartnerOf(victim);
        if (!partners && !free) break;
        // The pair is linked just while the follow-up is chosen, so the choice is made as if the
        // grapple had begun. The lasting link is made further down, once the damage has been
        // accepted.
        if (free) Link(attacker, victim);
        choice = m_followUp->SelectPlayable(m_context);
        if (free) {
          svc::Peds().SetGrappleTarget(attacker, nullptr);
          svc::Peds().SetGrappleTarget(victim, nullptr);
        }
      } else {
        choice = m_followUp->SelectPlayable(m_context);
      }
      if (!choice) break;
    }
    // The attacker's present grapple partner takes no damage here. Clearing its entry frees the
    // slot and lets a later sweep list it again.
    if (victim && PartnerOf(attacker) == e) {
      h = Hit{};
      continue;
    }
    h.age = 0.0f;
    CollisionDamage d;
    const uint8_t type = e->GetType();
    d.amount = type == kEntityTypeObject || type == kEntityTypePropAnim
                   ? P<float>(offsetof(Img, objectDamage))
                   : P<float>(offsetof(Img, pedDamage));
    d.attacker = attacker;
    d.point = h.point;
    // Points from the bone's new position back to its old one, against the movement of the strike.
    d.direction = previous - bone;
    d.reaction = m_reaction;
    d.byte8 = P<uint8_t>(offsetof(Img, damageByte8));
    d.nodeName = TextField(offsetof(Img, damageWord));
    d.float11 = P<float>(offsetof(Img, damageFloat11));
    d.float12 = P<float>(offsetof(Img, damageFloat12));
    d.byte13 = P<uint8_t>(offsetof(Img, damageByte13));
    d.byte14 = P<uint8_t>(offsetof(Img, damageByte14));
    d.byte15 = P<uint8_t>(offsetof(Img, damageByte15));
    d.bodyPart = h.bodyPart;
    // Refused damage leaves no hit record, link or follow-up, though the entry's age has already
    // been reset.
    if (!svc::Peds().ApplyMeleeDamage(e, d)) continue;
    if (grappleMode && m_followUp && victim) {
      const PedConditionFacts* vf = cond::FactsOf(victim);
      const bool inVehicle = vf && vf->InVehicle;
      // A victim in a vehicle is linked only if the attacker's controller is playing the Vehicles
      // node; having no controller counts as not playing it.
      if (!(inVehicle && !(own && own->IsPlaying(VehiclesKey(), true, true)))) {
        Link(attacker, victim);
        svc::Peds().SetGrappleKind(attacker, P<uint8_t>(offsetof(Img, grappleKind)));
        svc::Peds().SetGrappleKind(victim, P<uint8_t>(offsetof(Img, grappleKind)));
      }
    }
    WriteCollisionHitRecord(*this, e);
    if (victim) {
      svc::Peds().KnockAccessories(victim, P<float>(offsetof(Img, accessoryKnock)));
      svc::Weapons().DamageHeldWeapon(victim, d.amount);
      svc::Peds().AddSpecialPoints(attacker, P<float>(offsetof(Img, specialPoints)));
    }
    if (choice && victim && own) {
      if (P<uint8_t>(offsetof(Img, queueFollowUp)))
        own->QueueNodeTracks(choice);
      else
        own->PlayNode(choice);
    }
  }
}
