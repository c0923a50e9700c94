/*
 * Gives ped models their sockets, collision spheres, animation groups, seasonal swap and
 * area-dependent unique status. Naming loads the description and reads the sockets from it.
 * Setting the first clump builds a ten-sphere model from the skeleton, which is kept until the
 * clump is deleted or the record shuts down. The swap runs in order: SetSeasonalSwap stores names
 * and slots, ResolveAltTxd finds the alternate dictionary, and SwitchSeason exchanges file and
 * dictionary.
 */
#include "world/models/ped_model_info.h"

#include <cstdio>
#include <new>
#include <cstring>
#include <strings.h>

#include "app/core/memory_heap.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"
#include "services/animation_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/models/model_info.h"

namespace {
const char* const kSocketNames[CPedModelInfo::kSocketCount] = {"RightHand", "LeftHand", "RightFoot",
                                                               "LeftFoot",  "Pelvis",   "dummy"};
}  // namespace

void CPedModelInfo::SetNameFrom(const char* name, bool cutscene) {
  // Cleared first, so a missing name or description leaves the sockets at -1 instead of at old
  // indices.
  for (int32_t& socket : sockets) socket = -1;
  if (!cutscene) CClumpModelInfo::SetName(name);
  if (!name) {
    if (cutscene) DropDescription();
    return;
  }
  if (!LoadDescription(cutscene ? "Cuts\\Models\\" : "models\\peds\\", name)) return;
  for (int i = 0; i < kSocketCount; ++i)
    sockets[i] = svc::Animation().ModelSocketIndex(amModel, ComputeNameHash(kSocketNames[i]));
}

const PedColSphereDef kPedColSpheres[kPedColSphereCount] = {
    {14, 6, 0.0f, 0.05f, 0.15f},  {10, 0, 0.0f, 0.15f, 0.2f},    {10, 0, 0.0f, -0.05f, 0.25f},
    {10, 1, 0.0f, -0.25f, 0.25f}, {20, 2, 0.03f, -0.05f, 0.16f}, {28, 3, -0.03f, -0.05f, 0.16f},
    {4, 4, 0.0f, 0.15f, 0.2f},    {7, 5, 0.0f, 0.15f, 0.2f},     {5, 4, 0.0f, 0.15f, 0.15f},
    {8, 5, 0.0f, 0.15f, 0.15f}};

// The caller owns the result. With 20 joints, the spheres on joints 20 and 28 fail the joint test
// and stay empty with the missing surface, so the count is still ten and the sphere indices hold.
// The bounds are fixed, not measured from the spheres.
CColModel* BuildPedTenSphereModel(int32_t jointCount, CVector (*jointPosition)(void*, int32_t),
                                  void* user) {
  auto* model = new CColModel;
  if (!model) return nullptr;
  model->data = new CColData;
  auto* spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere) * kPedColSphereCount));
  if (!model->data || !spheres) {
    // The spheres are not yet attached to the model, so deleting it would not free them.
    MemFree(spheres);
    delete model;
    return nullptr;
  }
  for (int32_t i = 0; i < kPedColSphereCount; ++i) {
    const PedColSphereDef& d = kPedColSpheres[i];
    // The block is raw memory, so each sphere is constructed in place before Set.
    new (spheres + i) CColSphere();
    if (d.joint < jointCount && jointPosition) {
      // The offsets run along the model's axes; the joint's rotation does not turn them.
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

namespace {

struct SkeletonPose {
  RwTransform toModel;  // the clump root's world transform, inverted
  const rw::AM_Hierarchy* skeleton;
};

// The root's inverse: rotation transposed, translation -R^-1 t, scale 1/s.
RwTransform Inverse(const RwTransform& t) {
  RwTransform out;
  const float s = t.scale != 0.0f ? 1.0f / t.scale : 1.0f;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out.rotation[i][k] = t.rotation[k][i];
  out.scale = s;
  // Scale 2, no rotation and translation (4, 0, 0) give scale 0.5 and translation (-2, 0, 0), so x
  // = 4 maps back to 0.5 * 4 - 2 = 0.
  const CVector& v = t.translation;
  out.translation = CVector(
      -s * (out.rotation[0][0] * v.x + out.rotation[0][1] * v.y + out.rotation[0][2] * v.z),
      -s * (out.rotation[1][0] * v.x + out.rotation[1][1] * v.y + out.rotation[1][2] * v.z),
      -s * (out.rotation[2][0] * v.x + out.rotation[2][1] * v.y + out.rotation[2][2] * v.z));
  return out;
}

// Takes the joint's world position into the root's space, so the spheres do not depend on where
// the clump stands.
CVector JointPosition(void* user, int32_t joint) {
  const auto* pose = static_cast<const SkeletonPose*>(user);
  RwTransformFrame* frame = pose->skeleton->nodes ? pose->skeleton->nodes[joint].frame : nullptr;
  if (!frame) return CVector();
  return RwTransform::Compose(pose->toModel, RwTransformFrame::GetWorldTransform(frame))
      .translation;
}

}  // namespace

void CPedModelInfo::SetClump(RwClumpModel* c, bool) {
  CClumpModelInfo::SetClump(c, true);
  // An existing sphere model is kept; FreePedColModel has to run before a new clump can get its
  // own.
  if (pedColModel || !clump) return;
  RwTransformFrame* root = RwBaseObject::GetFrame(clump);
  const rw::AM_Hierarchy* skeleton = RwClumpModel::GetHierarchy(clump);
  if (!skeleton) skeleton = RwClumpModel::FindHierarchy(clump);
  SkeletonPose pose{root ? Inverse(RwTransformFrame::GetWorldTransform(root)) : RwTransform{},
                    skeleton};
  pedColModel = BuildPedTenSphereModel(skeleton ? skeleton->nodeCount : 0,
                                       skeleton ? &JointPosition : nullptr, &pose);
}

void CPedModelInfo::FreePedColModel() {
  delete pedColModel;
  pedColModel = nullptr;
}

void CPedModelInfo::Shutdown() {
  CClumpModelInfo::Shutdown();
  FreePedColModel();
}

void CPedModelInfo::DeleteRwObject() {
  CClumpModelInfo::DeleteRwObject();
  FreePedColModel();
}

namespace {
void SetGroup(int32_t* group, const char* name) {
  if (!name || strcasecmp(name, "null") == 0) return;
  *group = svc::World().FindAnimGroup(name);
}
}  // namespace

void CPedModelInfo::SetAnimGroup1(const char* name) { SetGroup(&animGroup1, name); }
void CPedModelInfo::SetAnimGroup2(const char* name) { SetGroup(&animGroup2, name); }
void CPedModelInfo::SetAnimGroup3(const char* name) { SetGroup(&animGroup3, name); }

void CPedModelInfo::SetSeasonalSwap(int32_t modelIndex, const char* altName) {
  season = 0;
  swapModelIndex = modelIndex;
  altNameKey = 0;
  altTxdKey = 0;
  altDirEntry = -1;
  const CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
  // Read now, so the model needs its dictionary slot before this call. Until ResolveAltTxd finds
  // another, the alternate slot equals the normal one.
  normalTxdSlot = altTxdSlot = model ? model->txdSlot : -1;
  if (!altName) return;
  altNameKey = ComputeNameHash(altName);
  char txdName[64];
  std::snprintf(txdName, sizeof txdName, "%s", altName);
  const size_t length = std::strlen(txdName);
  // "coatW" looks for the dictionary "coat" but for the model "coatW". Only these four capitals
  // are cut; the length test covers an empty name.
  if (length > 0 && std::strchr("XFWS", txdName[length - 1])) txdName[length - 1] = '\0';
  altTxdKey = ComputeNameHash(txdName);
}

void CPedModelInfo::ResolveAltTxd() {
  if (!altTxdKey) return;
  svc::Render().TxdSlotAnyLanguage(altTxdKey, altTxdSlot);
}

int32_t CPedModelInfo::SwitchSeason(int32_t newSeason) {
  // SetSeasonalSwap starts at season 0, so a first call with 0 exchanges nothing.
  if (newSeason == season) return 0;
  season = newSeason;
  if (altDirEntry == -1 && altNameKey != 0) {
    altDirEntry = svc::World().FindExtraObjectEntry(altNameKey);
    if (altDirEntry < 0) return -1;
  }
  if (swapModelIndex < 1 || altDirEntry < 0) return 0;
  CBaseModelInfo* swapped = CModelInfo::GetModelInfo(swapModelIndex);
  if (!swapped) return 0;
  if (newSeason == 1) {
    if (altTxdSlot != -1) swapped->txdSlot = static_cast<int16_t>(altTxdSlot);
  } else if (newSeason == 0) {
    swapped->txdSlot = static_cast<int16_t>(normalTxdSlot);
  } else {
    return 0;
  }
  svc::World().SwapItemLocation(swapModelIndex, altDirEntry);
  return 0;
}

// A negative status is returned as it is. The first group of areas turns any other into 1; area 14
// gives -1 to models with sexFlag set, and area 35 to those without.
int16_t CPedModelInfo::GetUniqueModelStatus() const {
  if (uniqueStatus < 0) return uniqueStatus;
  switch (svc::World().CurrentArea()) {
    case 16:
    case 26:
    case 29:
    case 30:
    case 33:
    case 34:
    case 39:
    case 46:
      return 1;
    case 14:
      return sexFlag ? -1 : uniqueStatus;
    case 35:
      return sexFlag ? uniqueStatus : -1;
    default:
      return uniqueStatus;
  }
}
