/*
 * Tests one sphere against the entities of the world and gathers the contacts in an array the
 * caller owns. A probe is filled by Set and then run over the sectors around its centre or against
 * a single entity; both ways end in the same per-entity test. The sphere's shape sits in one
 * collision model that Set resizes for whichever probe called it last, so a probe must be set
 * again after another one has been. The model has to be created before Set is called.
 */
#include "world/entities/sphere_probe.h"

#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "world/collision/col_model_pair.h"
#include "world/entities/entity.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

namespace {

CColModel* g_probeModel = nullptr;

}  // namespace

void InitSphereProbe() {
  if (g_probeModel) return;
  g_probeModel = new CColModel;
  if (!g_probeModel) return;
  g_probeModel->data = new CColData;
  g_probeModel->data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere)));
  if (g_probeModel->data->spheres) new (g_probeModel->data->spheres) CColSphere;
  g_probeModel->hasParts = 1;
}

void ShutdownSphereProbe() { ReleaseSphereProbeModel(); }

void ReleaseSphereProbeModel() {
  delete g_probeModel;
  g_probeModel = nullptr;
}

void CSphereProbe::Set(const CVector& c, float r, uint8_t flags, CColContact* out, int32_t cap) {
  centre = c;
  radius = r;
  reserved = 0;
  listFlags = flags;
  results = out;
  capacity = cap;
  matrix.SetIdentity();
  matrix.position = c;
  if (!g_probeModel || !g_probeModel->data || !g_probeModel->data->spheres) return;
  // The shape is centred on the model's own origin; the matrix alone carries the position.
  g_probeModel->boundingSphere.Set(r, CVector());
  g_probeModel->SetBoundingBox(CVector(-r, -r, -r), CVector(r, r, r));
  g_probeModel->data->spheres[0].Set(r, CVector());
  g_probeModel->data->numSpheres = 1;
}

void CSphereProbe::Test(CEntity* e) {
  CColModel* m = e->GetColModel();
  if (!m || !g_probeModel || !results) return;
  // ProcessColModels never goes past 32 contacts; nor past the caller's array.
  const int32_t limit = capacity < kColMaxContacts ? capacity : kColMaxContacts;
  if (resultCount >= limit) return;
  const int32_t before = resultCount;
  int32_t count = resultCount;
  ProcessColModels(matrix, *g_probeModel, e->GetMatrix(), *m, results, limit, nullptr, nullptr,
                   count);
  resultCount = count > limit ? limit : count;
  // Contacts held from earlier entities keep their owner: with 3 before and 5 after the test, only
  // entries 3 and 4 are tagged.
  for (int32_t i = before; i < resultCount; ++i) results[i].SetEntity(e);
}

int32_t CSphereProbe::TestEntity(CEntity* entity) {
  resultCount = 0;
  if (entity) Test(entity);
  return resultCount;
}

int32_t CSphereProbe::Run() {
  resultCount = 0;
  SectorRange range;
  if (!GetSectorRange(
          CRect(centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius), range))
    return 0;
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* s = GetSector(x, y);
      for (const auto& w : kSectorWalkOrder) {
        if (!(listFlags & w.flag)) continue;
        for (PtrNode* n = s->lists[w.list]; n; n = WalkNextPtrNode(n)) {
          CEntity* e = WalkPtrNodeEntity(n);
          // An entity can be linked in several sectors, and the stamp keeps its contacts from
          // being added twice.
          if (!e || !WalkStampEntity(e)) continue;
          if (!e->IsCollidable()) continue;
          if ((listFlags & 0x80) && CWorld::IsQuerySkippable(e)) continue;
          if (!e->IsPointInBoundSphere(centre, radius)) continue;
          Test(e);
        }
      }
    }
  return resultCount;
}

uint32_t ComposeWalkableKey(const CColModel* model, const CColModel* other, uint32_t index) {
  if (model == other || !other) return index;
  // Index 5 with a walkable key of 3 gives 0x00030005; an index of 0x10000 or more would run into
  // the key.
  return index + (static_cast<uint32_t>(other->walkableKey) << 16);
}

// Drops the pointer without deleting the model, so the next InitSphereProbe builds a new one.
void ForgetSphereProbeModel() { g_probeModel = nullptr; }
