/*
 * Plugs occluder creation and prop-socket look-ups into the hook tables of the map loader and the
 * entity services, once, during static initialisation.
 */
#include "world/models/model_world_hooks.h"

#include <cstring>

#include "app/core/matrix.h"
#include "world/entities/entity.h"
#include "world/loading/ipl_loaders.h"
#include "world/models/model_info.h"
#include "world/models/occlusion.h"
#include "world/models/panim_model_info.h"

namespace {

void AddOccluder(const CVector& position, const uint32_t (&volume)[4], int32_t area) {
  // The four words hold float bit patterns, so they are copied as bytes, not converted.
  float v[4];
  std::memcpy(v, volume, sizeof v);
  COcclusion::AddOccluder(position.x, position.y, position.z, v[0], v[1], v[2], v[3], area);
}

bool GetPropSocketTransform(CEntity* entity, HashID key, CMatrix* out) {
  if (!entity || !out) return false;
  CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->modelIndex);
  if (!info || info->kind != kModelInfoPAnim) return false;
  // The matrix must hold the entity's transform on entry; it becomes the socket's.
  return static_cast<const CPAnimModelInfo*>(info)->GetSocketTransform(key, *out);
}

}  // namespace

void InstallModelWorldHooks() {
  GetIplLoaderHooks().addOccluder = AddOccluder;
  // Copy, change one, write back: the other service hooks keep their values.
  EntityServiceHooks services = GetEntityServiceHooks();
  services.getPropSocketTransform = GetPropSocketTransform;
  SetEntityServiceHooks(services);
}

namespace {
const bool kInstalled = (InstallModelWorldHooks(), true);
}  // namespace
