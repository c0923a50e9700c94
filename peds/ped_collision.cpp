#include "peds/ped_collision.h"

#include <new>

#include "app/core/memory_heap.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"
#include "world/queries/world_collision_hooks.h"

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

namespace {
CPed* Ped(const CEntity* e) { return e && e->IsPed() ? LivePed(const_cast<CEntity*>(e)) : nullptr; }

bool IsDogModel(int32_t mi) {
  return mi >= 0 && (mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 || mi == MI_Dog_Pitbull3);
}

// Peds whose own collision model stands in for the player (flag 56).
constexpr int32_t kFlagOwnColModel = 56;
}  // namespace

void InstallPedCollisionHooks() {
  WorldCollisionPedHooks h;
  h.pedIsDead = [](const CEntity* e) {
    const CPed* p = Ped(e);
    return p && (p->isDead || p->facts.CurrentHealth <= 0.0f);
  };
  h.pedIsDog = [](const CEntity* e) { return e && IsDogModel(e->modelIndex); };
  h.pedVehicleClass = [](const CEntity* e) -> int32_t {
    const CPed* p = Ped(e);
    if (!p || !p->vehicle) return -1;
    const auto cls = GetWorldCollisionVehicleHooks().vehicleClass;
    return cls ? cls(p->vehicle) : -1;
  };
  h.pedUsesOwnColModel = [](const CEntity* e) {
    const CPed* p = Ped(e);
    return p && p->GetPedFlag(kFlagOwnColModel) != 0;
  };
  h.pedIsBlastExempt = [](const CEntity* e) {
    const CPed* p = Ped(e);
    return p && p->GetPedFlag(kPedFlagInvulnerable) != 0;
  };
  h.pedGetBodyPartSphere = [](const CEntity* e, int32_t part, CSphere& out) {
    const CPed* p = Ped(e);
    CVector centre;
    float radius = 0.0f;
    if (!p || !p->GetBodyPartSphere(part, centre, radius)) return false;
    out.Set(radius, centre);
    return true;
  };
  h.pedSetKnockBack = [](CEntity* e, float x, float y) {
    if (CPed* p = Ped(e)) p->ownVelocity = CVector(x, y, p->ownVelocity.z);
  };
  h.pedPoseColModel = [](const CEntity* e) -> CColModel* {
    const CPed* p = Ped(e);
    return p ? BuildPedPoseColModel(p) : nullptr;
  };
  h.pedIsInOrOn = [](const CEntity* e, const CEntity* vehicle) {
    const CPed* p = Ped(e);
    return p && vehicle && p->vehicle == vehicle;
  };
  h.pedIsRelatedTo = [](const CEntity* e, const CEntity* other) {
    const CPed* p = Ped(e);
    return p && other && (p->grapplePartner == other || (p->vehicle && p->vehicle == other));
  };
  h.pedTarget = [](const CEntity* e) -> CEntity* {
    const CPed* p = Ped(e);
    return p ? p->target : nullptr;
  };
  SetWorldCollisionPedHooks(h);
}
