/*
 * Finds what a swinging sphere hits by gathering candidates from the sectors round the socket,
 * then filtering them. Each entity passes the cheap tests of MaySwingInto before SphereMeets
 * sweeps its collision model. Cars are returned straight from that list, while objects must also
 * have a clear line from the swing's start.
 */
#include "world/region/swing_sweep.h"

#include <cstdint>

#include "app/core/rect.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/region/world_provider.h"

namespace {
// Bounds the gathering, not the result: candidates past 32 are ignored even if the sight lines
// later reject some of the first 32.
constexpr int32_t kCandidateMax = 32;
constexpr uint32_t kSweepFlags = 15;
constexpr uint32_t kSightFlags = 0x49;

bool MaySwingInto(const CEntity* e, SwingTargets targets, const CVector& bone, float reach) {
  if (!e->GetFlag(kEfUsesCollision) || e->modelIndex < 0) return false;
  const CColModel* model = e->GetColModel();
  if (!model || svc::World().IsSharedEmptyColModel(model)) return false;
  // The bounds test comes before the sweep so that distant entities in the same cells cost little.
  if (!e->IsPointNearBounds(bone, reach)) return false;
  if (targets == SwingTargets::kCars) return e->IsVehicle() && e->IsAutomobile();
  return e->IsDestructible() && !e->IsDestroyed();
}

bool SphereMeets(const CEntity* e, const CVector& start, const CVector& bone, float radius) {
  CColContact contact;
  contact.depth = 1.0f;
  float fraction = 1.0f;
  return SweepSphereModel(start, bone, radius, e->GetMatrix(), *e->GetColModel(), contact, fraction,
                          kSweepFlags, kColPartSpheres | kColPartBoxes | kColPartTriangles, false);
}
}  // namespace

int32_t FindSwingTouches(SwingTargets targets, const CVector& bone, const CVector& start,
                         float radius, float reach, CEntity** out, int32_t max) {
  if (!out || max <= 0) return 0;
  const bool cars = targets == SwingTargets::kCars;
  CEntity* candidates[kCandidateMax];
  int32_t found = 0;
  // The second argument is the upper y and the fourth the lower: bone (10, 20) with reach 2 gives
  // (8, 22, 12, 18).
  const CRect rect(bone.x - reach, bone.y + reach, bone.x + reach, bone.y - reach);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return 0;
  // A fresh stamp must precede the walk, or objects stamped by an earlier query would be skipped.
  AdvanceQueryStamp();
  const SectorList list = cars ? kSectorListVehicles : kSectorListObjects;
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* sector = GetSector(x, y);
      if (!sector) continue;
      for (PtrNode* n = sector->lists[list]; n && found < kCandidateMax; n = GetNextPtrNode(n)) {
        CEntity* e = GetPtrNodeEntity(n);
        if (!e || (!cars && !StampEntity(e))) continue;
        if (MaySwingInto(e, targets, bone, reach) && SphereMeets(e, start, bone, radius))
          candidates[found++] = e;
      }
    }
  if (cars) {
    const int32_t n = found < max ? found : max;
    for (int32_t i = 0; i < n; ++i) out[i] = candidates[i];
    return n;
  }
  // The sight lines walk the sectors again: only once the walk above is done.
  int32_t touched = 0;
  for (int32_t i = 0; i < found && touched < max; ++i) {
    CVector to = candidates[i]->GetPosition();
    // The line ends at the bone's height over the object's position, so the height of the object's
    // own origin does not matter.
    to.z = bone.z;
    CColContact sight;
    CEntity* blocker = nullptr;
    // Hitting the candidate itself counts as a clear view, and so does hitting nothing.
    if (CWorld::FindFirstLineHit(start, to, sight, blocker, kSightFlags, false, 0) &&
        blocker != candidates[i])
      continue;
    out[touched++] = candidates[i];
  }
  return touched;
}

int32_t WorldProvider::TouchedObjects(const CVector& bone, const CVector& start, float radius,
                                      float reach, CEntity** out, int32_t max) {
  return FindSwingTouches(SwingTargets::kObjects, bone, start, radius, reach, out, max);
}
