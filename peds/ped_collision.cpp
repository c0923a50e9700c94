#include "peds/ped_collision.h"

#include <new>

#include "app/core/memory_heap.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"

const PedColSphereDef kPedColSpheres[kPedColSphereCount] = {
    {14, 6, 0.0f, 0.05f, 0.15f},  {10, 0, 0.0f, 0.15f, 0.2f},    {10, 0, 0.0f, -0.05f, 0.25f},
    {10, 1, 0.0f, -0.25f, 0.25f}, {20, 2, 0.03f, -0.05f, 0.16f}, {28, 3, -0.03f, -0.05f, 0.16f},
    {4, 4, 0.0f, 0.15f, 0.2f},    {7, 5, 0.0f, 0.15f, 0.2f},     {5, 4, 0.0f, 0.15f, 0.15f},
    {8, 5, 0.0f, 0.15f, 0.15f}};

CColModel* BuildPedTenSphereModel(int32_t jointCount, CVector (*jointPosition)(void*, int32_t),
                                  void* user) {
  auto* model = new CColModel;
  if (!model) return nullptr;
  model->data = new CColData;
  auto* spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere) * kPedColSphereCount));
  if (!model->data || !spheres) {
    MemFree(spheres);
    delete model;
    return nullptr;
  }
  for (int32_t i = 0; i < kPedColSphereCount; ++i) {
    const PedColSphereDef& d = kPedColSpheres[i];
    new (spheres + i) CColSphere();
    if (d.joint < jointCount && jointPosition) {
      const CVector at = jointPosition(user, d.joint) + CVector(d.x, 0.0f, d.z);
      spheres[i].Set(d.radius, at, kPedColSurface, d.piece);
    } else {
      spheres[i].Set(0.0f, CVector(), kPedColMissingSurface, 0);
    }
  }
  model->data->spheres = spheres;
  model->data->numSpheres = kPedColSphereCount;
  model->hasParts = 1;
  model->boundingSphere.Set(2.0f, CVector());
  model->SetBoundingBox(CVector(-0.5f, -0.5f, -0.2f), CVector(0.5f, 0.5f, 2.0f));
  return model;
}

void SetPedBodyParts(CPed* ped, const FightCollisionButes& butes) {
  if (!ped) return;
  for (int32_t i = 0; i < 6; ++i) {
    ped->bodyPartBones[i] = butes.pairs[i].bone;
    ped->bodyPartRadii[i] = butes.pairs[i].radius;
  }
}
