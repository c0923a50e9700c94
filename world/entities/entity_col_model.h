#pragma once
// CEntity::GetColModel inline for every entity but a prop-anim (whose open
// door changes its shape, asked out of line): the ped pass asks it of
// itself and of each entity it tests, at every pass.
#include "world/entities/entity.h"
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
