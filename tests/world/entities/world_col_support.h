#pragma once
// A world whose entities carry real collision models built by hand: boxes,
// spheres and flat floors, answered through the collision layer's own
// entity hooks.
#include <gtest/gtest.h>

#include <new>

#include "app/core/memory_heap.h"
#include "tests/support/world_fixture.h"
#include "world/collision/col_model.h"
#include "world/entities/world_collision.h"
#include "world/region/world_provider.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"

template <typename T>
inline T* AllocParts(int32_t count) {
  T* p = static_cast<T*>(MemAllocate(sizeof(T) * static_cast<size_t>(count)));
  for (int32_t i = 0; i < count; ++i) new (p + i) T();
  return p;
}

class WorldColTest : public WorldTest {
 protected:
  // The owners above the world's collision answer none (the world fixture empties the rest);
  // the entity layer is answered by real collision models.
  ScopedService<WeaponService> weaponsNone_;
  ScopedService<EffectService> effectsNone_;
  ScopedProvider<WorldService, WorldProvider> world_;

  static CColModel* NewModel(int32_t index) {
    CBaseModelInfo* info = CModelInfo::GetModelInfo(index);
    if (!info) info = CModelInfo::AddSimpleModel(index, ("c" + std::to_string(index)).c_str());
    auto* m = new CColModel;
    m->data = new CColData;
    m->hasParts = 1;
    info->SetColModel(m, true);
    return m;
  }
  static void FitBounds(CColModel* m, const CVector& min, const CVector& max) {
    m->SetBoundingBox(min, max);
    m->boundingSphere.Set(0.5f * (max - min).Magnitude(), 0.5f * (min + max));
  }
  // One box part spanning min..max.
  static int32_t BoxModel(int32_t index, const CVector& min, const CVector& max,
                          uint8_t surface = 0) {
    CColModel* m = NewModel(index);
    m->data->boxes = AllocParts<CColBox>(1);
    m->data->boxes[0].Set(min, max, surface);
    m->data->numBoxes = 1;
    FitBounds(m, min, max);
    return index;
  }
  // One sphere part at `centre`.
  static int32_t SphereModel(int32_t index, float radius, const CVector& centre = CVector()) {
    CColModel* m = NewModel(index);
    m->data->spheres = AllocParts<CColSphere>(1);
    m->data->spheres[0].Set(radius, centre);
    m->data->numSpheres = 1;
    FitBounds(m, centre - CVector(radius, radius, radius),
              centre + CVector(radius, radius, radius));
    return index;
  }

  static CBuilding* Building(int32_t model, const CVector& at) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(model);
    b->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(b);
    return b;
  }
  // T: CObject or a test's own kind of it (no fields of its own: the pool's slot fits it).
  template <typename T = CObject>
  static T* Object(int32_t model, const CVector& at, bool gravity = false) {
    auto* o = new T;
    o->SetModelIndexNoCreate(model);
    o->AllocateMatrix();
    o->SetPositionXYZ(at.x, at.y, at.z);
    o->SetFlag(kEfCollidable, true);
    o->SetFlag(kEfPhysical, true);
    o->physFlagsA = gravity ? kPhysAGravity : 0;
    o->mass = 10.0f;
    o->turnMass = 10.0f;
    o->elasticity = 0.5f;
    CWorld::Add(o);
    return o;
  }
  template <typename T = TestPed>
  static T* Ped(int32_t model, const CVector& at) {
    auto* p = new T;
    p->SetModelIndexNoCreate(model);
    p->AllocateMatrix();
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetFlag(kEfCollidable, true);
    p->SetFlag(kEfPhysical, true);
    p->physFlagsA = 0;
    p->mass = 70.0f;
    p->turnMass = 70.0f;
    CWorld::Add(p);
    return p;
  }
};
