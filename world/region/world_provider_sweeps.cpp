// The objects a swinging socket touches: found by a walk of the sector cells
// round the socket, swept as a sphere along its path, and kept only when
// nothing stands between the swinger and the object.
#include <cstdint>

#include "app/core/rect.h"
#include "world/collision/col_model.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/region/world_provider.h"

namespace {
constexpr int32_t kCandidateMax = 32;
constexpr uint32_t kSweepFlags = 15;
constexpr uint32_t kSightFlags = 0x49;

// The tests an object passes before its collision is swept.
bool MaySwingInto(const CEntity* e, const CVector& bone, float reach, WorldProvider& world) {
  if (!e->GetFlag(kEfUsesCollision) || e->modelIndex < 0) return false;
  const CColModel* model = e->GetColModel();
  if (!model || world.IsSharedEmptyColModel(model)) return false;
  if (!e->IsPointNearBounds(bone, reach)) return false;
  return e->IsDestructible() && !e->IsDestroyed();
}
}  // namespace

int32_t WorldProvider::TouchedObjects(const CVector& bone, const CVector& start, float radius,
                                      float reach, CEntity** out, int32_t max) {
  if (!out || max <= 0) return 0;
  CEntity* candidates[kCandidateMax];
  int32_t found = 0;
  const CRect rect(bone.x - reach, bone.y + reach, bone.x + reach, bone.y - reach);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return 0;
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* sector = GetSector(x, y);
      if (!sector) continue;
      for (PtrNode* n = sector->lists[kSectorListObjects]; n; n = GetNextPtrNode(n)) {
        CEntity* e = GetPtrNodeEntity(n);
        if (!e || !StampEntity(e) || found == kCandidateMax) continue;
        if (!MaySwingInto(e, bone, reach, *this)) continue;
        CColContact contact;
        contact.depth = 1.0f;
        float fraction = 1.0f;
        if (!SweepSphereModel(start, bone, radius, e->GetMatrix(), *e->GetColModel(), contact,
                              fraction, kSweepFlags,
                              kColPartSpheres | kColPartBoxes | kColPartTriangles, false))
          continue;
        candidates[found++] = e;
      }
    }
  // The sight lines walk the sectors again: only once the walk above is done.
  int32_t touched = 0;
  for (int32_t i = 0; i < found && touched < max; ++i) {
    CVector to = candidates[i]->GetPosition();
    to.z = bone.z;
    CColContact sight;
    CEntity* blocker = nullptr;
    if (CWorld::FindFirstLineHit(start, to, sight, blocker, kSightFlags, false, 0) &&
        blocker != candidates[i])
      continue;
    out[touched++] = candidates[i];
  }
  return touched;
}
