/*
 * Answers what the cameras ask about collisions and about the followed ped. Each collision
 * question goes to the function installed in g_queries when there is one, and otherwise to a
 * helper that runs the world's own query and drops the ignored entities. Two file-wide stores, one
 * for sphere contacts and one for a ped's state, let a scope object reuse its first answer while
 * it lives. The remaining functions pass straight through to the ped, weapon and shell services
 * and to the pad.
 */
#include "camera/camera_world.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "app/core/pad.h"
#include "camera/camera_manager.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/entities/sphere_probe.h"
#include "world/entities/capsule_query.h"
#include "platform/same_bits.h"

namespace {

// Each entry starts null, which sends its question to the world.
CameraCollisionQueries g_queries;

// The camera's sweeps and contacts look at buildings, vehicles and objects.
constexpr uint32_t kCameraLists = kWorldListBuildings | kWorldListVehicles | kWorldListObjects;
// Ignored entities a line may pass through before it gives up.
constexpr int32_t kCameraLineSteps = 16;

// The query being run's ignore list, for the sweep's reject test.
const CameraIgnoreList* g_sweepIgnore = nullptr;

// The sweep calls this with the entity alone, so the list has to reach it through g_sweepIgnore.
bool RejectIgnored(CEntity* e) { return g_sweepIgnore && g_sweepIgnore->Has(e); }

// Every ignored entity is looked past: the sweep rejects them as it scans,
// so one behind another still leaves the nearest real hit.
bool WorldSweep(const CVector& start, const CVector& end, float radius,
                const CameraIgnoreList& ignore, float* fraction) {
  CColContact contact;
  // The former pointer goes back after the run, so g_sweepIgnore never keeps pointing at a
  // caller's list once the sweep is over.
  const CameraIgnoreList* saved = g_sweepIgnore;
  g_sweepIgnore = &ignore;
  SegmentSweepQuery query(start, end, radius, kCameraLists | 0x80u, &contact, RejectIgnored, false,
                          false, nullptr);
  const bool hit = query.Run() != 0;
  g_sweepIgnore = saved;
  // On a miss the fraction is left as the caller had it.
  if (!hit) return false;
  *fraction = query.bestFraction;
  return true;
}

int32_t WorldContacts(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                      CameraContact* out, int32_t max, int32_t* entityContacts) {
  CColContact found[kCameraContactMax];
  CSphereProbe probe;
  probe.Set(centre, radius, static_cast<uint8_t>(kCameraLists), found, kCameraContactMax);
  const int32_t n = probe.Run();
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < max; ++i) {
    if (ignore.Has(found[i].entity)) continue;
    CameraContact& c = out[count++];
    c.point = found[i].point;
    c.normal = found[i].normal;
    // The probe's depth is how far the surface reaches into the sphere: radius 0.5 and depth 0.2
    // put the surface 0.3 from the centre.
    c.separation = radius - found[i].depth;
    c.model = found[i].entity ? found[i].entity->modelIndex : -1;
  }
  // The probe returns one list, so no contacts are counted apart as the entities' own.
  if (entityContacts) *entityContacts = 0;
  return count;
}

int32_t WorldCapsule(const CVector& start, const CVector& end, float radius,
                     const CameraIgnoreList& ignore, CameraCapsuleContact* out, int32_t max) {
  CColCapsule capsule;
  capsule.Set(start, end, radius);
  CColContact found[kCameraContactMax];
  CapsuleQuery query(capsule, kWorldListBuildings | kWorldListObjects | 0x80u, found,
                     kCameraContactMax);
  const int32_t n = query.Run();
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < max; ++i) {
    if (ignore.Has(found[i].entity)) continue;
    CameraCapsuleContact& c = out[count++];
    c.point = found[i].point;
    // The world measures from the axis towards the surface.
    c.normal = -found[i].normal;
    // Here the world's depth is the distance from axis to surface, so radius 0.4 and 0.1 give a
    // reach of 0.3. Zero or less becomes 0, the mark for the axis itself crossing the surface.
    c.depth = found[i].depth > 0.0f ? radius - found[i].depth : 0.0f;
  }
  return count;
}

// A line that meets an ignored entity goes on past it; each step starts a
// little beyond the last hit, so the walk ends.
bool WorldLine(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
               CVector* hit) {
  // The world has a single slot for an ignored entity. The first of the list goes there and the
  // loop below steps past the others. An empty list leaves the slot as it was, and the old value
  // is put back on the way out.
  CEntity* const saved = CWorld::ms_ignoredEntity;
  if (ignore.count) CWorld::ms_ignoredEntity = const_cast<CEntity*>(ignore.entities[0]);
  CVector from = start;
  CVector along = end - start;
  // A line of no length has no direction to step along, so it skips the loop and reports no hit.
  const float length = along.NormaliseWithLength();
  bool found = false;
  for (int32_t step = 0; step < kCameraLineSteps && length > 0.0f; ++step) {
    CColContact contact;
    CEntity* entity = nullptr;
    if (!CWorld::FindFirstLineHit(from, end, contact, entity, kCameraLists, false, 0)) break;
    // CameraIgnoreList::Add drops null, so a hit that comes without an entity counts as a real
    // one.
    if (!ignore.Has(entity)) {
      if (hit) *hit = contact.point;
      found = true;
      break;
    }
    // Starting exactly on the surface could find the same hit again.
    from = contact.point + along * 0.001f;
    // The dot product is the length still to go. On a line of 5 units, a hit at 4.9995 restarts at
    // 5.0005, past the end, and the walk stops.
    if (DotProduct(end - from, along) <= 0.0f) break;
  }
  CWorld::ms_ignoredEntity = saved;
  return found;
}

}  // namespace

// Replaces the whole table, so entries left null in the new one go back to the world.
void SetCameraCollisionQueries(const CameraCollisionQueries& queries) { g_queries = queries; }
const CameraCollisionQueries& GetCameraCollisionQueries() { return g_queries; }

// Clamps the hit fraction to 0..1 whoever answered, and writes it only on a hit. An installed
// function that reports a hit without setting a fraction yields 1, the full length.
bool CameraSweepSphere(const CVector& start, const CVector& end, float radius,
                       const CameraIgnoreList& ignore, float* fraction) {
  float f = 1.0f;
  const bool hit = g_queries.sweepSphere ? g_queries.sweepSphere(start, end, radius, ignore, &f)
                                         : WorldSweep(start, end, radius, ignore, &f);
  if (!hit) return false;
  *fraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  return true;
}

namespace {
// One question and its answer. `active` says that a scope is alive, `held` that the stored answer
// may be replayed.
struct HeldContacts {
  bool active = false;
  bool held = false;
  // The walk stepped the query stamp once.
  bool stamped = false;
  CVector centre;
  float radius = 0.0f;
  CameraIgnoreList ignore;
  int32_t max = 0;
  int32_t count = 0, second = 0;
  CameraContact found[kCameraContactMax];
};
HeldContacts g_heldContacts;

using plat::SameBits;

// Compares floats by their bits and not within a tolerance, so the slightest move of the centre
// asks the world again. The ignore lists must also match in order; the same entities in another
// order only cost a fresh walk.
bool SameQuestion(const HeldContacts& h, const CVector& centre, float radius,
                  const CameraIgnoreList& ignore, int32_t max) {
  if (!SameBits(h.centre.x, centre.x) || !SameBits(h.centre.y, centre.y) ||
      !SameBits(h.centre.z, centre.z) || !SameBits(h.radius, radius) || h.max != max ||
      h.ignore.count != ignore.count)
    return false;
  for (int32_t i = 0; i < ignore.count; ++i)
    if (h.ignore.entities[i] != ignore.entities[i]) return false;
  return true;
}
}  // namespace

CameraContactsScope::CameraContactsScope() {
  // An answer from an earlier scope must not be replayed, as the world may have moved since.
  g_heldContacts.held = false;
  g_heldContacts.active = true;
}

// There is one store for all scopes, so an inner scope's end would switch off the outer one too.
CameraContactsScope::~CameraContactsScope() {
  g_heldContacts.active = false;
  g_heldContacts.held = false;
}

int32_t CameraSphereContacts(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                             CameraContact* out, int32_t max, int32_t* entityContacts) {
  // Both the local and the held arrays have room for kCameraContactMax, so the cut comes before
  // the request is compared or stored.
  if (max > kCameraContactMax) max = kCameraContactMax;
  HeldContacts& h = g_heldContacts;
  // Only the world's own walk is held: a test's stand-in may answer differently each time.
  const bool holding = h.active && !g_queries.sphereContacts && out && max > 0;
  if (holding && h.held && SameQuestion(h, centre, radius, ignore, max)) {
    // Later queries then see the same stamp as if the walk had been run again.
    if (h.stamped) AdvanceQueryStamp();
    std::copy(h.found, h.found + h.count, out);
    if (entityContacts) *entityContacts = h.second;
    return h.count;
  }
  const uint16_t stampBefore = GetQueryStamp();
  int32_t second = 0;
  int32_t n = g_queries.sphereContacts
                  ? g_queries.sphereContacts(centre, radius, ignore, out, max, &second)
                  : WorldContacts(centre, radius, ignore, out, max, &second);
  // The counts are forced into range whoever answered: with max 8, a count of 10 and a second of
  // 12 both become 8. Callers can then loop over `out` by the count.
  if (n < 0) n = 0;
  if (n > max) n = max;
  if (second < 0) second = 0;
  if (second > n) second = n;
  if (entityContacts) *entityContacts = second;
  if (holding) {
    const uint16_t stampAfter = GetQueryStamp();
    // The 16-bit stamp is expected to go from 0xFFFF to 1, passing over 0, and that still counts
    // as one step.
    const uint16_t stepped = stampBefore == 0xFFFF ? 1 : static_cast<uint16_t>(stampBefore + 1);
    // A walk that stepped the stamp any other way is not one a replay can stand in for.
    h.held = stampAfter == stampBefore || stampAfter == stepped;
    h.stamped = stampAfter != stampBefore;
    h.centre = centre;
    h.radius = radius;
    h.ignore = ignore;
    h.max = max;
    h.count = n;
    h.second = second;
    std::copy(out, out + n, h.found);
  }
  return n;
}

int32_t CameraCapsuleContacts(const CVector& start, const CVector& end, float radius,
                              const CameraIgnoreList& ignore, CameraCapsuleContact* out,
                              int32_t max) {
  // With nowhere to write, no query is run at all.
  if (!out || max <= 0) return 0;
  if (max > kCameraContactMax) max = kCameraContactMax;
  const int32_t n = g_queries.capsuleContacts
                        ? g_queries.capsuleContacts(start, end, radius, ignore, out, max)
                        : WorldCapsule(start, end, radius, ignore, out, max);
  return n < 0 ? 0 : (n > max ? max : n);
}

// `hit` may be null when only the yes or no matters, as in ConvCamCtrl::IsShotClear.
bool CameraLineHit(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
                   CVector* hit) {
  return g_queries.lineHit ? g_queries.lineHit(start, end, ignore, hit)
                           : WorldLine(start, end, ignore, hit);
}

namespace {
// `held` is kept apart from `isPed` so that a failed read is remembered too and is not repeated
// within the scope.
struct HeldPedRead {
  bool active = false;
  bool held = false;
  bool isPed = false;
  const CEntity* entity = nullptr;
  CameraPedState state;
};
HeldPedRead g_heldPedRead;

// The state, then the body; when `onlyTargeting`, the body only for a ped
// whose target is `target` (false for any other).
bool ReadCameraPedNow(const CEntity* entity, CameraPedState* out, bool onlyTargeting = false,
                      const CEntity* target = nullptr) {
  *out = CameraPedState{};
  if (!entity || !entity->IsPed() || !svc::Peds().ReadCameraPedState(entity, *out)) return false;
  // The state has been filled in by now but the body has not, so on false the caller must not use
  // `out`.
  if (onlyTargeting && out->target != target) return false;
  svc::Peds().ReadCameraPedBody(entity, *out);
  return true;
}
}  // namespace

// For the scope's own entity the held full read answers, and only the target is compared. Other
// entities take the short path that can skip the body.
bool ReadCameraPedTargeting(const CEntity* entity, const CEntity* target, CameraPedState* out) {
  const HeldPedRead& h = g_heldPedRead;
  if (h.active && entity == h.entity) return ReadCameraPed(entity, out) && out->target == target;
  return ReadCameraPedNow(entity, out, true, target);
}

// The held state is written whole by the first read before any read of it.
CameraPedReadScope::CameraPedReadScope(const CEntity* entity) {
  g_heldPedRead.active = true;
  g_heldPedRead.held = false;
  g_heldPedRead.isPed = false;
  g_heldPedRead.entity = entity;
}

CameraPedReadScope::~CameraPedReadScope() {
  g_heldPedRead.active = false;
  g_heldPedRead.held = false;
  g_heldPedRead.isPed = false;
  g_heldPedRead.entity = nullptr;
}

bool ReadCameraPed(const CEntity* entity, CameraPedState* out) {
  HeldPedRead& h = g_heldPedRead;
  // Entities other than the scope's are read afresh each time and leave the held state alone.
  if (!h.active || entity != h.entity) return ReadCameraPedNow(entity, out);
  if (!h.held) {
    h.isPed = ReadCameraPedNow(entity, &h.state);
    h.held = true;
  }
  *out = h.state;
  return h.isPed;
}

CEntity* CameraPlayer() { return svc::Peds().PlayerPedEntity(); }

void ClearCameraReticle() { svc::Weapons().SetReticle(false, -1, nullptr); }

void HideCameraCrosshair() { svc::Weapons().HideCrosshair(); }

bool CameraAreaIsExterior() { return svc::Shell().IsCurrentAreaExterior(); }

// The pad gives a value, not a flag; anything other than zero counts as held.
bool CameraTargetInputHeld() { return GetPadButtonValue(kCamInputTarget, kPrimaryPad) != 0.0f; }
