/*
 * Decides which peds may crowd around a ped and which of them may attack it at the moment. An
 * attacker writes itself into the target's record: it joins one of three distance zones there, and
 * the target's own Update then hands fight tokens to the listed peds that still target it. A ped's
 * record therefore plays two parts, as attacker (joinedZone, zoneMask) and as target (zone lists,
 * token groups, claim). Leaving a zone or changing target must go through LeaveZones or
 * LeaveTarget, so that the token goes together with the place. Tuning values come from the AI
 * attribute set, with built-in defaults.
 */
#include "ai/perception/ped_combat.h"

#include <algorithm>
#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "peds/ped.h"
#include "peds/ped_spot.h"
#include "peds/ped_stats.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/world.h"

namespace {
// Attribute-set offsets of the values the record reads.
constexpr uint32_t kZoneCapacityOffset = 24;  // three integers
constexpr uint32_t kZoneRadiusOffset = 44;    // three floats
constexpr uint32_t kTokenGroupOffset = 60;    // four integers
// The four four-byte group sizes fill offsets 60 to 75, so the timeout follows at 76.
constexpr uint32_t kTokenTimeoutOffset = 76;
constexpr uint32_t kVehicleTokenTimeoutOffset = 80;
constexpr uint32_t kConeRangeOffset = 84;
constexpr uint32_t kConeCosineOffset = 88;
constexpr int32_t kCapacityDefaults[3] = {2, 2, 3};
// Radii grow with the zone number; AutoJoinCombatZone relies on that to try the closest zone
// first.
constexpr float kRadiusDefaults[3] = {1.0f, 2.0f, 3.5f};
constexpr int32_t kGroupDefaults[4] = {1, 2, 1, 1};
constexpr float kDefaultDisableSeconds = 5.0f;
// Where a shot aims at or leaves from, above a ped's feet.
const CVector kStandingAim(0.0f, 0.0f, 1.5f);
constexpr uint32_t kLineOfFireTestFlags = 283;

// One count for all records, raised on each grant, the primary place included.
uint32_t g_tokensGranted = 0;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

CPed* AsPed(CEntity* e) { return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr; }

float Dist2D(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool IsAuthority(const CPed* p) {
  const int32_t f = p->facts.Faction;
  return f == kPedTypePrefect || f == kPedTypeCop || f == kPedTypeTeacher;
}

bool Plays(CPed* ped, const char* name) {
  ActionController* c = ped ? svc::Peds().PedController(ped, 0) : nullptr;
  return c && c->IsPlaying(ComputeNameHash(name), true, true);
}

// Uses GetPedAI, so asking can create the viewer's records.
bool Sees(CPed* viewer, CEntity* other) {
  PedAI* ai = GetPedAI(viewer);
  return ai && ai->vision.CanSee(other);
}

CPed* CurrentTargetPed(CPed* ped) { return ped ? AsPed(ped->GetTarget()) : nullptr; }

// The timeout of a token group in ms; 0 = none.
uint32_t TimeoutMs(int32_t group) {
  const float s = group == CPedCombat::kGroupVehicle
                      ? CombatButesFloat(kVehicleTokenTimeoutOffset, 20.0f)
                      : CombatButesFloat(kTokenTimeoutOffset, 2.0f);
  // A timeout of zero or less becomes 0, which ReleaseStaleOwnSlot takes as never stale.
  return s > 0.0f ? static_cast<uint32_t>(s * 1000.0f) : 0;
}
}  // namespace

int32_t CombatButesInt(uint32_t offset, int32_t fallback) {
  Butes* b = GetDefaultButes(ButesType::AIButes);
  // Holds checks that the four bytes lie inside the loaded image, so a missing or shorter
  // attribute set yields the fallback instead of a read past its end.
  return b && b->Image().Holds(offset, 4) ? b->Image().Get<int32_t>(offset) : fallback;
}

float CombatButesFloat(uint32_t offset, float fallback) {
  Butes* b = GetDefaultButes(ButesType::AIButes);
  return b && b->Image().Holds(offset, 4) ? b->Image().Get<float>(offset) : fallback;
}

float CombatZoneRadius(int32_t zone) {
  if (zone < 0 || zone >= CPedCombat::kZoneCount) return 0.0f;
  return CombatButesFloat(kZoneRadiusOffset + 4u * static_cast<uint32_t>(zone),
                          kRadiusDefaults[zone]);
}

// Makes the records when the ped has none, and gives null for a ped outside the pool, so callers
// must test the result.
CPedCombat* GetPedCombat(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? &ai->combat : nullptr;
}

uint32_t CPedCombat::TokensGranted() { return g_tokensGranted; }
void CPedCombat::ResetTokensGranted() { g_tokensGranted = 0; }

CPedCombat::CPedCombat(CPed* ped) : owner(ped) { Reset(); }

// Clears this ped's record only. Places and tokens it holds in a target's record are given up
// through LeaveTarget or LeaveZones.
void CPedCombat::Reset() {
  RestoreNumCombatants();
  joinedZone = kNoZone;
  for (int32_t z = 0; z < kZoneCount; ++z) {
    zoneMask[z] = 1;
    for (SafeEntityRef& r : zones[z].attackers) r.Set(nullptr);
    zones[z].count = 0;
  }
  semaphore.Set(nullptr);
  semaphoreUntil = 0;
  tokensDisabled = 0;
  tokensDisabledUntil = 0;
  for (int32_t g = 0; g < kTokenGroupCount; ++g) {
    const int32_t n =
        CombatButesInt(kTokenGroupOffset + 4u * static_cast<uint32_t>(g), kGroupDefaults[g]);
    // Clamped so that loops up to slotCount stay inside the slot array whatever the attribute set
    // says.
    groups[g].slotCount = std::clamp(n, 0, kTokenSlotMax);
    for (TokenSlot& s : groups[g].slots) {
      s.holder.Set(nullptr);
      s.lastHolder.Set(nullptr);
      s.wanted.Set(nullptr);
      s.disabled = 0;
      s.group = g;
      s.grantTime = 0;
    }
  }
  primary.attacker.Set(nullptr);
  primary.last.Set(nullptr);
  primary.disabled = 0;
  primary.grantTime = 0;
  claimant.Set(nullptr);
  claimSet = 0;
  claimExpiry = 0;
  reachTarget.Set(nullptr);
  reachFlag = 0;
  for (ReachEntry& e : reachCache) e = ReachEntry{};
}

// Rereads the zone capacities from the attribute set, undoing SetNumCombatants.
void CPedCombat::RestoreNumCombatants() {
  for (int32_t z = 0; z < kZoneCount; ++z)
    zoneCapacity[z] =
        CombatButesInt(kZoneCapacityOffset + 4u * static_cast<uint32_t>(z), kCapacityDefaults[z]);
}

// Values are stored as given; JoinCombatZone caps them at the list size when it uses them.
void CPedCombat::SetNumCombatants(int32_t c0, int32_t c1, int32_t c2) {
  zoneCapacity[0] = c0;
  zoneCapacity[1] = c1;
  zoneCapacity[2] = c2;
}

// The mask limits this ped as an attacker: a 0 bars it from joining that zone around anyone.
void CPedCombat::SetZoneMask(uint8_t m0, uint8_t m1, uint8_t m2) {
  zoneMask[0] = m0;
  zoneMask[1] = m1;
  zoneMask[2] = m2;
}

// --- Zones ---------------------------------------------------------------------------

bool CPedCombat::IsListedIn(const CPed* attacker, int32_t zone) const {
  if (!attacker || zone < 0 || zone >= kZoneCount) return false;
  const ZoneList& l = zones[zone];
  for (int32_t i = 0; i < l.count; ++i)
    if (l.attackers[i].Get() == attacker) return true;
  return false;
}

// Counts live entries only. A deleted ped leaves an empty reference inside the list, so this can
// be lower than the list's count.
int32_t CPedCombat::ZoneCount(int32_t zone) const {
  if (zone < 0 || zone >= kZoneCount) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < zones[zone].count; ++i)
    if (zones[zone].attackers[i].Get()) ++n;
  return n;
}

// True on either side of a fight, for a ped that joined a zone or one that has attackers listed
// around it.
bool CPedCombat::IsInFight() const {
  if (joinedZone != kNoZone) return true;
  for (int32_t z = 0; z < kZoneCount; ++z)
    if (ZoneCount(z) > 0) return true;
  return false;
}

// Lists this ped in zone n around the target. A full zone admits it only if it can push somebody
// out. With testOnly it gives the answer before the target or any zone list is changed.
bool CPedCombat::JoinCombatZone(CPed* target, int32_t n, bool testOnly) {
  if (!target || !owner || target == owner || n < 0 || n >= kZoneCount) return false;
  if (zoneMask[n] == 0) return false;
  // A ped with a loaded ranged weapon in hand may stand only in the outermost zone.
  if (HasUsableRangedWeaponInHand() && n != 2) return false;
  // Done before the capacity test, so a refused join still leaves the ped targeting this target.
  if (!testOnly && owner->GetTarget() != target) owner->SetTarget(target);
  CPedCombat* tc = GetPedCombat(target);
  if (!tc) return false;
  if (tc->IsListedIn(owner, n)) return true;
  ZoneList& list = tc->zones[n];
  const int32_t capacity = std::min(tc->zoneCapacity[n], kZoneListMax);
  CPed* displaced = nullptr;
  if (tc->ZoneCount(n) >= capacity) {
    const CVector& t = target->GetPosition();
    const float r = CombatZoneRadius(n);
    const float mine = Dist2D(owner->GetPosition(), t);
    for (int32_t i = 0; i < list.count && !displaced; ++i) {
      CPed* e = AsPed(list.attackers[i].Get());
      // The ped holding the attack claim cannot be pushed out.
      if (!e || (tc->claimSet && tc->claimant.Get() == e)) continue;
      bool may = false;
      // Authority displaces a ped without it at any distance; otherwise distance decides.
      if (IsAuthority(owner) && !IsAuthority(e)) {
        may = true;
      } else {
        const float theirs = Dist2D(e->GetPosition(), t);
        // Only a ped outside the radius can lose its place. With radius 2, one at 2.5 yields to a
        // newcomer at 1.8, and one at 4 yields to a newcomer at 2.5 because it is more than 1
        // farther off; one at 1.5 stays.
        may = theirs > r && (mine <= r || theirs > mine + 1.0f);
      }
      if (may) displaced = e;
    }
    if (!displaced) return false;
  }
  if (testOnly) return true;
  if (displaced)
    if (CPedCombat* dc = GetPedCombat(displaced)) dc->LeaveZones(target, kNoZone);
  // Also gives up any token held from this target, so moving between zones costs the token. It
  // comes before the search for a place because removals move entries within the lists.
  LeaveZones(target, n);
  int32_t place = -1;
  // Gaps left by deleted peds are reused before the list grows.
  for (int32_t i = 0; i < list.count; ++i)
    if (!list.attackers[i].Get()) {
      place = i;
      break;
    }
  if (place < 0) {
    if (list.count >= kZoneListMax) return false;
    place = list.count++;
  }
  list.attackers[place].Set(owner);
  joinedZone = n;
  return true;
}

bool CPedCombat::AutoJoinCombatZone() {
  CPed* t = CurrentTargetPed(owner);
  if (!t) return false;
  const float d = Dist2D(owner->GetPosition(), t->GetPosition());
  // Works outward and falls back when refused: at distance 1.5 with the default radii, zone 0 is
  // skipped, zone 1 is tried, then zone 2.
  for (int32_t z = 0; z < kZoneCount; ++z)
    if (d <= CombatZoneRadius(z) && JoinCombatZone(t, z, false)) return true;
  return false;
}

// Called by CPedAIState::SetTarget while the old target is still set. It gives up the semaphore,
// zone places, token and attack claim tied to that target.
void CPedCombat::LeaveTarget(CEntity* oldTarget) {
  if (!oldTarget) return;
  ClearSemaphore(oldTarget);
  if (!oldTarget->IsPed()) return;
  CPed* old = static_cast<CPed*>(oldTarget);
  LeaveZones(old, kNoZone);
  if (PedAI* ai = FindPedAI(old)) ai->combat.ReleaseAttackClaim(owner->AsEntity());
}

// Removes this ped from the target's lists except exceptZone. The token is released even when a
// zone is kept, and joinedZone is cleared even when the target is null.
void CPedCombat::LeaveZones(CPed* target, int32_t exceptZone) {
  if (joinedZone != exceptZone) joinedZone = kNoZone;
  CPedCombat* tc = target ? GetPedCombat(target) : nullptr;
  if (!tc) return;
  tc->ReleaseFightToken(owner);
  for (int32_t z = 0; z < kZoneCount; ++z) {
    if (z == exceptZone) continue;
    ZoneList& l = tc->zones[z];
    for (int32_t i = 0; i < l.count;) {
      if (l.attackers[i].Get() == owner) {
        // The last entry fills the gap and the index stays put, so the moved entry is examined
        // too.
        l.attackers[i] = l.attackers[l.count - 1];
        l.attackers[l.count - 1].Set(nullptr);
        --l.count;
      } else {
        ++i;
      }
    }
  }
}

// Works on the current target, so it has to run before the target is changed.
void CPedCombat::UnregisterFromTargetAttackers() { LeaveZones(CurrentTargetPed(owner), kNoZone); }

// --- Attack cone, reach, line of fire ---------------------------------------------------

bool CPedCombat::InAttackCone(CEntity* other) const {
  if (!owner || !other || owner->isDead) return false;
  CPed* op = AsPed(other);
  if (op && svc::Peds().NotTargetable(op)) return false;
  return FacedAndSeenBy(other);
}

// Same geometry as InAttackCone, but without asking whether this ped is dead or the other can be
// targeted.
bool CPedCombat::IsThreatenedBy(CPed* other) const {
  if (!owner || !other || other == owner) return false;
  return FacedAndSeenBy(other);
}

// True when this ped stands close in front of the other one and either of them sees the other. It
// is the other's facing that counts, not this ped's.
bool CPedCombat::FacedAndSeenBy(CEntity* other) const {
  const CVector& me = owner->GetPosition();
  const CVector& it = other->GetPosition();
  if (Dist2D(me, it) > CombatButesFloat(kConeRangeOffset, 2.0f)) return false;
  CVector fwd;
  other->GetForward(fwd);
  fwd.z = 0.0f;
  CVector toMe = me - it;
  toMe.z = 0.0f;
  // A zero vector is left alone rather than divided by its length; its dot product is then 0,
  // which fails the default cosine.
  if (fwd.MagnitudeSqr() > 0.0f) fwd.Normalise();
  if (toMe.MagnitudeSqr() > 0.0f) toMe.Normalise();
  // Both vectors are flat and of unit length, so the default 0.866 allows about 30 degrees to
  // either side.
  if (DotProduct(fwd, toMe) < CombatButesFloat(kConeCosineOffset, 0.866f)) return false;
  CPed* op = AsPed(other);
  return Sees(owner, other) || (op && Sees(op, owner));
}

// Answers from a short-lived cache keyed by target, x and height limit. When live entries for
// other questions fill the cache, the new result is returned without being stored.
bool CPedCombat::IsTargetOutOfReach(CEntity* target, float x, float heightLimit) {
  for (const ReachEntry& e : reachCache)
    if (e.life > 0 && e.target == target && e.x == x && e.heightLimit == heightLimit)
      return e.result;
  const bool result = ComputeOutOfReach(target, heightLimit);
  for (ReachEntry& e : reachCache) {
    const bool same = e.target == target && e.x == x && e.heightLimit == heightLimit;
    if (e.life > 0 && !same) continue;
    // Lives for 8 to 15 Updates: a draw of 0 gives 8, 16384 gives 11 and 32767 gives 15. The
    // random part keeps answers stored together from expiring together.
    e.life = 8 + plat::CRand() * 7 / 32767;
    e.target = target;
    e.x = x;
    e.heightLimit = heightLimit;
    e.result = result;
    break;
  }
  return result;
}

bool CPedCombat::ComputeOutOfReach(CEntity* target, float heightLimit) {
  // The flag belongs to one target, so a new one starts with it cleared.
  if (reachTarget.Get() != target) {
    reachTarget.Set(target);
    reachFlag = 0;
  }
  if (!target) return reachFlag != 0;
  bool out = false;
  if (!owner->tether.IsEntityInside(target, 0.0f)) out = true;
  CPed* tp = AsPed(target);
  if (tp && Plays(tp, "Swimming")) out = true;
  const float dz = std::fabs(target->GetPosition().z - owner->GetPosition().z);
  // Rewritten only while the height gap exceeds the limit, so a target flagged while climbing
  // stays out of reach after the gap closes. The flag falls when the gap is exceeded without that
  // climb playing, or when the target changes or is deleted.
  if (dz > heightLimit) reachFlag = tp && Plays(tp, "Climb_ON_BOT") ? 1 : 0;
  return reachFlag != 0 || out;
}

// Two tests must pass: no nearby entity stands close to the line, and the world line test meets
// nothing that blocks the shot.
bool CPedCombat::IsLineOfFireClear(const CVector& from, CEntity* target, int32_t flags) const {
  if (!target || !owner) return false;
  const CVector& t = target->GetPosition();
  CVector dir = t - from;
  const float length = dir.Magnitude();
  // Too short to give a direction; it would divide by nearly zero, so the line counts as blocked.
  if (length < 0.1f) return false;
  dir = dir * (1.0f / length);
  // The blast check needs the held weapon's projectile; the weapon service
  // names none until it lands, so only the line itself is tested here.
  for (const SafeEntityRef& ref : owner->nearbyPeds) {
    CEntity* n = ref.Get();
    if (!n || n == target || n == owner) continue;
    CPed* np = AsPed(n);
    // With bit 0 of flags set, peds moving faster than 0.2 are taken to be passing and do not
    // block.
    if ((flags & 1) && np && np->moveSpeed.Magnitude() > 0.2f) continue;
    // A ped making for a claimed spot stands in the way there.
    CVector e = n->GetPosition();
    if (np) ClaimedSpot(*np, &e);
    // How far along the line the entity lies; those behind the start or past the target are
    // skipped.
    const float m = DotProduct(e - from, dir);
    if (m < 0.0f || m > length) continue;
    const CVector v = e - (from + dir * m);
    // Blocks within 1 sideways and 3 in height. On a line along x to a target 10 away, a ped at
    // (4, 0.5, 0) blocks and one at (4, 1.5, 0) does not.
    if (std::fabs(v.z) <= 3.0f && v.x * v.x + v.y * v.y <= 1.0f) return false;
  }
  CVector end = t;
  if (target->IsPed()) end = end + kStandingAim;
  CColContact contact;
  CEntity* hit = nullptr;
  if (CWorld::FindFirstLineHit(from + kStandingAim, end, contact, hit, kLineOfFireTestFlags, false,
                               0) &&
      hit && hit != target) {
    // An animated prop blocks only when it is struck within 3 of the aim point; any other entity
    // blocks anywhere along the line.
    if (hit->GetType() != kEntityTypePropAnim || (contact.point - end).Magnitude() < 3.0f)
      return false;
  }
  return true;
}

bool CPedCombat::IsLineOfFireClearFromPed(CEntity* target, int32_t flags) const {
  return owner && IsLineOfFireClear(owner->GetPosition(), target, flags);
}

// --- Fight tokens --------------------------------------------------------------------------

bool CPedCombat::HoldsToken(const CEntity* ped) const {
  // True only for a token that can be used now; a disabled one does not count.
  if (!ped) return false;
  for (const TokenGroup& g : groups)
    for (int32_t i = 0; i < g.slotCount; ++i)
      if (g.slots[i].holder.Get() == ped && !g.slots[i].disabled) return true;
  return !tokensDisabled && primary.attacker.Get() == ped && !primary.disabled;
}

// Counts disabled tokens as well, so AssignTokens does not offer a second one to a ped whose token
// is merely suspended.
bool CPedCombat::HoldsAnySlot(const CEntity* ped) const {
  for (const TokenGroup& g : groups)
    for (int32_t i = 0; i < g.slotCount; ++i)
      if (g.slots[i].holder.Get() == ped) return true;
  return primary.attacker.Get() == ped;
}

// Leaves lastHolder in place, which makes the group pass over this ped once before it may have the
// same slot again.
void CPedCombat::ReleaseFightToken(const CEntity* ped) {
  if (!ped) return;
  for (TokenGroup& g : groups)
    for (TokenSlot& s : g.slots)
      if (s.holder.Get() == ped) {
        s.holder.Set(nullptr);
        s.disabled = 0;
      }
  if (primary.attacker.Get() == ped) {
    primary.attacker.Set(nullptr);
    primary.disabled = 0;
  }
}

// Holders keep their slots but cannot use them, and AssignTokens gives out nothing until
// EnableFightTokens runs, at the latest from Update when the time is up.
void CPedCombat::DisableFightTokens(int32_t ms) {
  for (TokenGroup& g : groups)
    for (TokenSlot& s : g.slots)
      if (s.holder.Get()) s.disabled = 1;
  primary.disabled = 1;
  tokensDisabled = 1;
  uint32_t span = ms > 0 ? static_cast<uint32_t>(ms) : 0;
  if (span == 0) {
    const float timeout = CombatButesFloat(kTokenTimeoutOffset, 2.0f);
    // Without a duration the token timeout serves, 2000 ms by default, and 5000 ms if that timeout
    // is not positive.
    span = static_cast<uint32_t>((timeout > 0.0f ? timeout : kDefaultDisableSeconds) * 1000.0f);
  }
  tokensDisabledUntil = Now() + span;
}

void CPedCombat::EnableFightTokens() {
  for (TokenGroup& g : groups)
    for (TokenSlot& s : g.slots) s.disabled = 0;
  primary.disabled = 0;
  tokensDisabled = 0;
}

void CPedCombat::Grant(TokenSlot& slot, CEntity* attacker) {
  slot.holder.Set(attacker);
  slot.lastHolder.Set(attacker);
  slot.grantTime = Now();
  ++g_tokensGranted;
}

// Run by the attacker on its target's record: it gives up its own group slot once the timeout has
// passed.
void CPedCombat::ReleaseStaleOwnSlot() {
  CPed* t = CurrentTargetPed(owner);
  CPedCombat* tc = t ? GetPedCombat(t) : nullptr;
  if (!tc) return;
  PedAI* tai = FindPedAI(t);
  const int32_t lastHit = tai ? tai->state.lastHitTime : -1;
  for (TokenGroup& g : tc->groups)
    for (int32_t i = 0; i < g.slotCount; ++i) {
      TokenSlot& s = g.slots[i];
      if (s.holder.Get() != owner) continue;
      const uint32_t timeout = TimeoutMs(s.group);
      if (timeout == 0) continue;
      uint32_t since = s.grantTime;
      // Counts from the later of the grant and the target's last hit. Granted at 1000 with a hit
      // at 2500 and a timeout of 2000, the slot is freed once the clock passes 4500.
      if (lastHit >= 0 && static_cast<uint32_t>(lastHit) > since)
        since = static_cast<uint32_t>(lastHit);
      if (Now() - since > timeout) s.holder.Set(nullptr);
    }
}

// Picks the primary attacker first, then lets each token group fill one free slot. HoldsAnySlot
// keeps a ped from being given two tokens.
void CPedCombat::AssignTokens() {
  // The attackers: peds listed around this one that still target it.
  CPed* attackers[kZoneCount * kZoneListMax];
  int32_t zoneOf[kZoneCount * kZoneListMax];
  int32_t count = 0;
  for (int32_t z = 0; z < kZoneCount; ++z)
    for (int32_t i = 0; i < zones[z].count; ++i) {
      CPed* a = AsPed(zones[z].attackers[i].Get());
      if (a && a->GetTarget() == owner) {
        attackers[count] = a;
        zoneOf[count++] = z;
      }
    }
  if (count == 0) {
    primary.attacker.Set(nullptr);
    return;
  }
  if (tokensDisabled) return;
  auto aims = [](CPed* a) {
    CPedCombat* c = GetPedCombat(a);
    return c && c->HasUsableRangedWeaponInHand();
  };
  // The primary attacker: one in front of this ped without a gun.
  CPed* candidates[kZoneCount * kZoneListMax];
  int32_t nc = 0;
  for (int32_t i = 0; i < count; ++i) {
    CPedCombat* ac = GetPedCombat(attackers[i]);
    // Asked of the attacker's record: it tests whether the attacker stands in this ped's cone.
    if (ac && ac->InAttackCone(owner) && !aims(attackers[i])) candidates[nc++] = attackers[i];
  }
  if (nc == 0) {
    primary.attacker.Set(nullptr);
  } else if (!std::count(candidates, candidates + nc, primary.attacker.Get())) {
    // Reached only when the present primary is no longer a candidate, so a valid one keeps its
    // place.
    CPed* chosen = nullptr;
    for (int32_t i = 0; i < nc && !chosen; ++i)
      if (!HoldsAnySlot(candidates[i])) chosen = candidates[i];
    if (!chosen) {
      float best = 0.0f;
      for (int32_t i = 0; i < nc; ++i) {
        const float d = (candidates[i]->GetPosition() - owner->GetPosition()).MagnitudeSqr();
        if (!chosen || d < best) {
          chosen = candidates[i];
          best = d;
        }
      }
      // All candidates hold a token already, so the nearest swaps its own for the primary place.
      ReleaseFightToken(chosen);
    }
    primary.attacker.Set(chosen);
    primary.last.Set(chosen);
    primary.grantTime = Now();
    ++g_tokensGranted;
  }
  // Each group offers its first free slot to one attacker a frame.
  for (int32_t g = 0; g < kTokenGroupCount; ++g) {
    TokenGroup& group = groups[g];
    TokenSlot* slot = nullptr;
    for (int32_t i = 0; i < group.slotCount && !slot; ++i)
      if (!group.slots[i].holder.Get()) slot = &group.slots[i];
    // With the melee slots taken and no primary attacker, the melee group offers the primary place
    // instead.
    const bool offerPrimary = g == kGroupMelee && !slot && !primary.attacker.Get();
    if (!slot && !offerPrimary) continue;
    for (int32_t i = 0; i < count; ++i) {
      CPed* a = attackers[i];
      if (HoldsAnySlot(a)) continue;
      bool fits = false;
      switch (g) {
        case kGroupMelee:
          // Melee tokens go only to the two inner zones and to peds without a usable ranged weapon
          // in hand.
          fits = zoneOf[i] <= 1 && !aims(a);
          break;
        case kGroupRanged:
          fits = aims(a);
          break;
        case kGroupAuthority:
          fits = IsAuthority(a);
          break;
        case kGroupVehicle:
          fits = a->facts.InVehicle;
          break;
        default:
          break;
      }
      if (!fits) continue;
      if (offerPrimary) {
        primary.attacker.Set(a);
        primary.last.Set(a);
        primary.grantTime = Now();
        ++g_tokensGranted;
        break;
      }
      // The previous holder is passed over once and then forgotten. Others get the first chance at
      // the slot, while a lone attacker receives it on the next frame.
      if (slot->lastHolder.Get() == a) {
        slot->lastHolder.Set(nullptr);
        continue;
      }
      // A slot wanted by one ped is kept for it, and other attackers are skipped.
      if (slot->wanted.Get() && slot->wanted.Get() != a) continue;
      Grant(*slot, a);
      break;
    }
  }
}

// --- Claim and semaphore -----------------------------------------------------------------

void CPedCombat::AcquireAttackClaim(CEntity* attacker) {
  // Replaces any earlier claim and restarts its time. While it lasts, the claimant cannot be
  // pushed out of its zone.
  claimant.Set(attacker);
  claimSet = 1;
  claimExpiry = Now() + kClaimMs;
}

void CPedCombat::ReleaseAttackClaim(const CEntity* attacker) {
  // Only the claimant can release the claim, so a ped leaving the fight does not end another's.
  if (!claimSet || claimant.Get() != attacker) return;
  claimant.Set(nullptr);
  claimSet = 0;
}

void CPedCombat::ReleaseTargetClaim() {
  CPed* t = CurrentTargetPed(owner);
  if (CPedCombat* tc = t ? GetPedCombat(t) : nullptr) tc->ReleaseAttackClaim(owner);
}

void CPedCombat::SetSemaphore(CEntity* entity, float seconds) {
  semaphore.Set(entity);
  // Negative times count as 0, so such a semaphore ends at this ped's next Update.
  semaphoreUntil = Now() + static_cast<uint32_t>(std::max(seconds, 0.0f) * 1000.0f);
}

void CPedCombat::ClearSemaphore(const CEntity* entity) {
  if (semaphore.Get() == entity) semaphore.Set(nullptr);
}

bool CPedCombat::CheckSemaphore(const CEntity* entity) const {
  // Passes when nobody holds the semaphore or the asker does.
  return !semaphore.Get() || semaphore.Get() == entity;
}

int32_t CPedCombat::AmmoFor(int32_t weapon) const {
  if (!owner || weapon <= 0) return 0;
  const int32_t ammo = svc::Weapons().AmmoModel(weapon);
  // A weapon with an ammo model is judged by the count of that model.
  if (ammo > 0) return svc::Weapons().AmmoCount(owner, ammo);
  const int32_t count = svc::Weapons().AmmoCount(owner, weapon);
  // A weapon without one is counted itself, and the one in hand counts as at least 1 when the
  // service reports 0.
  return count == 0 && owner->heldWeapon == weapon ? 1 : count;
}

bool CPedCombat::HasUsableRangedWeaponInHand() const {
  return owner && svc::Weapons().IsArmed(owner) && svc::Weapons().WeaponRange(owner) > 0.0f &&
         AmmoFor(owner->heldWeapon) > 0;
}

bool CPedCombat::HasRangedWeapon() const {
  // Also true for a ranged weapon that is carried but not in hand.
  return HasUsableRangedWeaponInHand() || (owner && svc::Weapons().FirstRangedWeapon(owner) >= 0);
}

bool CPedCombat::ChooseRangedWeapon() {
  const int32_t model = owner ? svc::Weapons().FirstRangedWeapon(owner) : -1;
  if (model < 0) return false;
  // This only files a request; the weapon need not be in hand when the method returns true.
  svc::Peds().SetWeaponRequest(owner, model);
  return true;
}

// --- The frame step -----------------------------------------------------------------------

void CPedCombat::Update() {
  if (!owner) return;
  const uint32_t now = Now();
  // The signed difference keeps working when the 32-bit clock wraps: now 0x10 against an end of
  // 0xFFFFFFF0 gives 32, so the time is up.
  if (semaphore.Get() && static_cast<int32_t>(now - semaphoreUntil) >= 0) semaphore.Set(nullptr);
  // This frees a slot in the target's record, while the next call hands out the slots in this
  // ped's own.
  ReleaseStaleOwnSlot();
  AssignTokens();
  for (ReachEntry& e : reachCache)
    if (e.life > 0) --e.life;
  if (!reachTarget.Get()) reachFlag = 0;
  // Comes after AssignTokens, so new tokens are granted from the next frame on.
  if (tokensDisabled && static_cast<int32_t>(now - tokensDisabledUntil) >= 0) EnableFightTokens();
  if (claimSet && static_cast<int32_t>(now - claimExpiry) >= 0) {
    claimant.Set(nullptr);
    claimSet = 0;
  }
}
