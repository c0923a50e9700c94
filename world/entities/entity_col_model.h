#pragma once
// CEntity::GetColModel inline for every entity but a prop-anim (whose open
// door changes its shape, asked out of line): the ped pass asks it of
// itself and of each entity it tests, at every pass.
#include <cmath>

#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/models/model_table.h"
#include "world/models/ped_model_info.h"

inline CColModel* EntityColModel(const CEntity& e) {
  if (e.IsPropAnim()) return e.GetColModel();
  CBaseModelInfo* info = e.modelIndex < 0 ? nullptr : ModelInfoAt(e.modelIndex);
  if (!info) return nullptr;
  // A ped model has no collision file: its body's spheres serve.
  if (!info->colModel && info->kind == kModelInfoPed)
    return static_cast<CPedModelInfo*>(info)->pedColModel;
  return info->colModel;
}

// CEntity::IsPointNearBounds, inline for the ped pass's sector-list walks,
// which ask it of every entity they pass; the member answers through it.
[[gnu::always_inline]] inline bool EntityNearBounds(const CEntity& e, const CVector& point,
                                                    float margin) {
  if (e.GetFlag(kEfPhysical)) {
    // PhysicalMoveSpeedSum, inline.
    const CVector& m = static_cast<const CPhysical&>(e).moveSpeed;
    margin += std::fabs(m.x) + std::fabs(m.y) + std::fabs(m.z);
  }
  // Only the sphere is read: from the model in place when the world answers
  // with the model's own bounds.
  const CColModel* col = EntityColModel(e);
  CVector centre;
  float radius = 0.0f;
  if (col && svc::World().ColModelBoundsAreModels()) {
    centre = col->boundingSphere.centre;
    radius = col->boundingSphere.radius;
  } else {
    ColModelBounds b;
    e.GetColBounds(b);
    centre = b.sphereCentre;
    radius = b.sphereRadius;
  }
  CVector c;
  if (e.matrix)
    c = TransformPoint(e.matrix->matrix, centre);
  else if (e.placement.heading == 0.0f)  // most placed models: no turn, only the offset
    c = centre + e.placement.position;
  else
    CSimplePlacement::TransformPoint(c, e.placement, centre);
  return (point - c).Magnitude() < radius + margin;
}
