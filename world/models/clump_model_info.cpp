/*
 * Manages the clump template of a model: SetClump installs it, CreateInstance clones it for an
 * entity and DeleteRwObject takes it down. While loaded, the template itself holds a reference to
 * the texture dictionary and the animation groups, apart from those the entities take through
 * AddRef. An animated-model description is loaded by name and tied to the clump in SetClump, so it
 * has to be present by then. The frame helpers walk the hierarchy recursively, parent before
 * children, to find frames or give them ids.
 */
#include "world/models/clump_model_info.h"
#include "services/world_service.h"
#include "services/animation_service.h"

#include <cstdio>
#include <strings.h>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "render/objects/rw_objects.h"

namespace {
void BindDescription(AM_Model* description, RwClumpModel* clump, bool bindSkin) {
  svc::Animation().BindModelToClump(description, clump, bindSkin);
}
}  // namespace

namespace {
constexpr uint32_t kBoundSkinFlags = 0x3000;

int32_t g_liveClumpModelInfos = 0;

// A frame that has received an id no longer matches by name, so a repeated name in a frame-id list
// goes to the next frame so named.
RwTransformFrame* FindByName(RwTransformFrame* frame, HashID key) {
  if (frame->hierarchyId == kNoFrameId && frame->nameKey == key) return frame;
  for (RwTransformFrame* child : frame->children)
    if (RwTransformFrame* found = FindByName(child, key)) return found;
  return nullptr;
}

RwTransformFrame* FindById(RwTransformFrame* frame, int32_t id) {
  if (frame->hierarchyId == id) return frame;
  for (RwTransformFrame* child : frame->children)
    if (RwTransformFrame* found = FindById(child, id)) return found;
  return nullptr;
}

// With a count of 4, ids 1 to 3 are stored and 4 is logged. If two frames share an id, the later
// one in the walk stays. Places without a frame are not written, so the caller must clear the
// array beforehand.
void Fill(RwTransformFrame* frame, RwTransformFrame** array, int32_t count) {
  if (frame->hierarchyId > 0) {
    if (frame->hierarchyId < count)
      array[frame->hierarchyId] = frame;
    else
      plat::Log("FillFrameArray: frame id %d does not fit an array of %d", frame->hierarchyId,
                count);
  }
  for (RwTransformFrame* child : frame->children) Fill(child, array, count);
}
}  // namespace

CClumpModelInfo::CClumpModelInfo() : CBaseModelInfo(kModelInfoClump) { ++g_liveClumpModelInfos; }

CClumpModelInfo::CClumpModelInfo(uint8_t kindCode) : CBaseModelInfo(kindCode) {
  ++g_liveClumpModelInfos;
}

// Just the live count is kept here; the template is taken down by DeleteRwObject, which Shutdown
// calls.
CClumpModelInfo::~CClumpModelInfo() { --g_liveClumpModelInfos; }

int32_t CClumpModelInfo::GetLiveCount() { return g_liveClumpModelInfos; }

void CClumpModelInfo::DeleteRwObject() {
  // References are held just while a clump is loaded, so a second call must not release them
  // again.
  if (!clump) return;
  RwClumpModel::Destroy(clump);
  clump = nullptr;
  if (txdSlot != -1) CTxdStore::ReleaseSlotRef(txdSlot);
  ReleaseAnimGroupRefs();
  if (amModel) BindDescription(amModel, nullptr, false);
}

RwBaseObject* CClumpModelInfo::CreateInstance() {
  if (!clump) return nullptr;
  ScopedMemoryTag tag(MemoryTagName::kModelInstance);
  return RwClumpModel::Clone(clump);
}

RwBaseObject* CClumpModelInfo::GetRwObject() { return clump; }

void CClumpModelInfo::SetAnimFile(const char* name) {
  // The index should be set before SetClump or AddRef, which take references on the group it names
  // at that moment.
  if (!name || strcasecmp(name, "null") == 0) return;
  animFileIndex = svc::World().FindAnimGroup(name);
}

RwBaseObject* CClumpModelInfo::CreateInstanceAtMatrix(const RwTransform& transform) {
  if (!clump) return nullptr;
  RwBaseObject* instance = CreateInstance();
  if (RwTransformFrame* root = RwBaseObject::GetFrame(instance)) {
    root->transform = transform;
    // The root's matrix was written directly, so the frame has to be marked for its dependent
    // matrices to be recomputed.
    RwTransformFrame::MarkDirty(root);
  }
  return instance;
}

void CClumpModelInfo::SetClump(RwClumpModel* c, bool bindSkin) {
  // Without this test, setting the loaded clump again would destroy the very clump being passed
  // in.
  if (c == clump) return;
  if (clump) {
    // A second load must not leak the first template or its references.
    plat::Log("model %08x: SetClump over a loaded clump; the old one is destroyed", nameKey);
    DeleteRwObject();
  }
  clump = c;
  if (!clump) return;
  // DeleteRwObject releases exactly these two, so slot and group ids must not change while the
  // clump is loaded.
  if (txdSlot != -1) CTxdStore::AddSlotRef(txdSlot);
  AddAnimGroupRefs();
  if (clump->hasSkin) {
    if (RwSkin* skin = RwClumpModel::FindSkin(clump)) {
      // The atomics share the one skin record found in the clump.
      for (RwMeshInstance* atomic : clump->atomics) atomic->skin = skin;
      skin->flags = kBoundSkinFlags;
    } else {
      plat::Log("model %08x: skinned clump without a skin record", nameKey);
    }
  }
  if (amModel) BindDescription(amModel, clump, bindSkin);
}

RwTransformFrame* CClumpModelInfo::FindFrameByName(RwTransformFrame* root, HashID key) {
  return root ? FindByName(root, key) : nullptr;
}

RwTransformFrame* CClumpModelInfo::GetFrameFromId(RwClumpModel* c, int32_t id) {
  RwTransformFrame* root = RwBaseObject::GetFrame(c);
  return root ? FindById(root, id) : nullptr;
}

void CClumpModelInfo::FillFrameArray(RwClumpModel* c, RwTransformFrame** array, int32_t count) {
  RwTransformFrame* root = RwBaseObject::GetFrame(c);
  if (!root || !array || count <= 0) return;
  Fill(root, array, count);
}

void CClumpModelInfo::SetFrameIds(const FrameIdRecord* list) {
  RwTransformFrame* root = RwBaseObject::GetFrame(clump);
  if (!list || !root) return;
  for (const FrameIdRecord* record = list; record->name; ++record) {
    if (record->flags & 1) continue;
    // Names without a matching frame are passed over. Running the same list again does not find
    // the frames it has already numbered.
    if (RwTransformFrame* frame = FindByName(root, ComputeNameHash(record->name)))
      frame->hierarchyId = record->id;
  }
}

bool CClumpModelInfo::LoadDescription(const char* prefix, const char* name) {
  // No name names no description: the one held, perhaps bound to the
  // loaded clump, stays, as the name key does.
  if (!name) return false;
  // Dropped before the load, so that a failure below leaves no description instead of that of
  // another name.
  DropDescription();
  char path[160];
  const int length = std::snprintf(path, sizeof path, "%s%s", prefix, name);
  // snprintf returns the length the full path needs: 159 characters fit with the terminator, 160
  // would be cut short.
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    plat::Log("model %08x: description path for \"%s\" too long", nameKey, name);
    return false;
  }
  AM_Model* description = nullptr;
  if (svc::Animation().LoadModelDescription(path, &description) != 0) return false;
  amModel = description;
  return amModel != nullptr;
}

void CClumpModelInfo::DropDescription() {
  // A record renamed while loaded (cutscene models are) still has its old
  // description bound to the clump; DeleteRwObject unties only the current one.
  if (amModel && clump) BindDescription(amModel, nullptr, false);
  amModel = nullptr;
}
