#include "render/objects/rw_objects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "platform/log.h"
#include "render/objects/rw_transform_convert.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/txd_store.h"
#include "render/objects/vehicle_part_table.h"
#include "services/render_service.h"

namespace {
// How many of each object exist. No state reset: the objects outlive it.
struct LiveCounts {
  int32_t frames = 0;
  int32_t atomics = 0;
  int32_t clumps = 0;
  int32_t textures = 0;
};
LiveCounts g_live;
uint64_t g_atomicsSubmitted = 0;
int32_t g_frameSerial = 0;
int32_t g_atomicSerial = 0;

// The dirty-frame list: circular, doubly linked, with a static head.
struct DirtyHead {
  RwTransformFrame* next = nullptr;
  RwTransformFrame* prev = nullptr;
};
DirtyHead g_dirty;
// The head stands in the ring as a frame-shaped sentinel: its links are the
// only fields touched.
RwTransformFrame* Head() { return reinterpret_cast<RwTransformFrame*>(&g_dirty); }

constexpr uint8_t kTopBits = kFrameHierarchyDirty | kFrameOnDirtyList;
constexpr uint8_t kOwnBits = kFrameLocalChanged | kFrameObjectsToSync;

RwTransformFrame*& NextOf(RwTransformFrame* f) { return f == Head() ? g_dirty.next : f->dirtyNext; }
RwTransformFrame*& PrevOf(RwTransformFrame* f) { return f == Head() ? g_dirty.prev : f->dirtyPrev; }

void EnsureRing() {
  if (!g_dirty.next) g_dirty.next = g_dirty.prev = Head();
}

void LinkDirty(RwTransformFrame* top) {
  EnsureRing();
  RwTransformFrame* first = g_dirty.next;
  top->dirtyNext = first;
  top->dirtyPrev = Head();
  PrevOf(first) = top;
  g_dirty.next = top;
}

void UnlinkDirty(RwTransformFrame* top) {
  if (!top->dirtyNext) return;
  NextOf(top->dirtyPrev) = top->dirtyNext;
  PrevOf(top->dirtyNext) = top->dirtyPrev;
  top->dirtyNext = top->dirtyPrev = nullptr;
}

void SetRootBelow(RwTransformFrame* frame, RwTransformFrame* root) {
  frame->root = root;
  for (RwTransformFrame* child : frame->children) SetRootBelow(child, root);
}

void SyncObjects(RwTransformFrame* frame) {
  // The callback may move the object to another frame: step on only while it
  // is still in its place. No copy of the list, so a flush allocates nothing.
  std::vector<RwBaseObject*>& objects = frame->objects;
  for (size_t i = 0; i < objects.size();) {
    RwBaseObject* object = objects[i];
    if (object->syncCallback) object->syncCallback(object);
    if (i < objects.size() && objects[i] == object) ++i;
  }
}

// Depth first below `frame`, newest child first; `inherited` carries the
// union of the ancestors' flags.
void UpdateBelow(RwTransformFrame* frame, uint8_t inherited, bool sync) {
  for (auto it = frame->children.rbegin(); it != frame->children.rend(); ++it) {
    RwTransformFrame* child = *it;
    const uint8_t flags = inherited | child->syncFlags;
    if ((flags & kFrameLocalChanged) && !child->worldSupplied)
      child->world = RwTransform::Compose(frame->world, child->transform);
    if (sync) {
      SyncObjects(child);
      child->syncFlags &= static_cast<uint8_t>(~kOwnBits);
    } else {
      child->syncFlags &= static_cast<uint8_t>(~kFrameLocalChanged);
    }
    UpdateBelow(child, flags, sync);
  }
}

void SyncBelow(RwTransformFrame* frame) {
  for (auto it = frame->children.rbegin(); it != frame->children.rend(); ++it) {
    RwTransformFrame* child = *it;
    SyncObjects(child);
    child->syncFlags &= static_cast<uint8_t>(~kFrameObjectsToSync);
    SyncBelow(child);
  }
}

// Frames let go of, kept for the next ones made: ambient peds come and go
// every few frames, each with a frame tree of the same model. A kept frame
// keeps its name's and lists' storage.
// Frames freed after the thread's spares went (objects let go of at exit)
// are deleted at once.
thread_local bool t_spareFramesGone = false;
class SpareFrames {
 public:
  static constexpr size_t kMost = 1024;
  ~SpareFrames() {
    t_spareFramesGone = true;
    for (RwTransformFrame* frame : m_frames) delete frame;
  }
  // A kept frame, or null.
  RwTransformFrame* Take() {
    if (t_spareFramesGone || m_frames.empty()) return nullptr;
    RwTransformFrame* frame = m_frames.back();
    m_frames.pop_back();
    return frame;
  }
  void Keep(RwTransformFrame* frame) {
    if (t_spareFramesGone || m_frames.size() >= kMost) {
      delete frame;
      return;
    }
    m_frames.push_back(frame);
  }

 private:
  std::vector<RwTransformFrame*> m_frames;
};
thread_local SpareFrames t_spareFrames;

void FreeFrame(RwTransformFrame* frame) {
  RwTransformFrame::DetachHierarchy(frame);
  UnlinkDirty(frame);
  // Objects still hung here would point at freed memory.
  for (RwBaseObject* object : frame->objects) object->frame = nullptr;
  delete frame->skin;
  --g_live.frames;
  t_spareFrames.Keep(frame);
}

void DestroyBelow(RwTransformFrame* frame) {
  for (RwTransformFrame* child : frame->children) DestroyBelow(child);
  FreeFrame(frame);
}

RwTransformFrame* CloneBelow(RwTransformFrame* from, RwTransformFrame* top, bool* failed) {
  RwTransformFrame* to = RwTransformFrame::Create();
  if (!to) {
    *failed = true;
    return nullptr;
  }
  to->type = from->type;
  to->subType = from->subType;
  to->headerFlags = from->headerFlags;
  to->syncFlags = from->syncFlags;
  to->name = from->name;
  to->nameKey = from->nameKey;
  to->transform = from->transform;
  to->world = from->world;
  to->userWord = from->userWord;
  to->nodeId = from->nodeId;
  to->hierarchyId = from->hierarchyId;
  to->hierarchy = rw::AM_Hierarchy::CloneForFrame(from->hierarchy, to);
  to->flags = from->flags;
  if (from->skin) to->skin = new RwSkin(*from->skin);
  if (!top) top = to;
  to->root = top;
  from->root = to;
  to->children.reserve(from->children.size());
  for (auto it = from->children.rbegin(); it != from->children.rend(); ++it) {
    RwTransformFrame* copy = CloneBelow(*it, top, failed);
    if (!copy) return to;
    copy->parent = to;
    // Each copy becomes the newest: the order comes out reversed.
    to->children.push_back(copy);
  }
  return to;
}

void RestoreRoots(RwTransformFrame* frame, RwTransformFrame* root) { SetRootBelow(frame, root); }

// The copy of `skin` while a clone runs: the skin of the copy of the source
// frame that holds it (each source root points at its copy).
RwSkin* CopiedSkin(const RwTransformFrame* frame, const RwSkin* skin) {
  if (frame->skin == skin) return frame->root->skin;
  for (const RwTransformFrame* child : frame->children)
    if (RwSkin* found = CopiedSkin(child, skin)) return found;
  return nullptr;
}

}  // namespace

// --- Transforms ------------------------------------------------------------------

RwTransform RwTransform::Compose(const RwTransform& a, const RwTransform& b) {
  RwTransform out;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      out.rotation[i][k] = a.rotation[i][0] * b.rotation[0][k] +
                           a.rotation[i][1] * b.rotation[1][k] +
                           a.rotation[i][2] * b.rotation[2][k];
  const CVector& t = b.translation;
  out.translation = CVector(
      a.translation.x +
          a.scale * (a.rotation[0][0] * t.x + a.rotation[0][1] * t.y + a.rotation[0][2] * t.z),
      a.translation.y +
          a.scale * (a.rotation[1][0] * t.x + a.rotation[1][1] * t.y + a.rotation[1][2] * t.z),
      a.translation.z +
          a.scale * (a.rotation[2][0] * t.x + a.rotation[2][1] * t.y + a.rotation[2][2] * t.z));
  out.scale = a.scale * b.scale;
  return out;
}

NiTransform ToNiTransform(const RwTransform& t) {
  NiTransform out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m_Rotate.m[r][c] = t.rotation[r][c];
  out.m_Translate = NiPoint3(t.translation.x, t.translation.y, t.translation.z);
  out.m_fScale = t.scale;
  return out;
}

RwTransform FromNiTransform(const NiTransform& t) {
  RwTransform out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.rotation[r][c] = t.m_Rotate.m[r][c];
  out.translation = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  out.scale = t.m_fScale;
  return out;
}

RwTransform ApplyTransform(const RwTransform& local, const RwTransform& given, int32_t mode) {
  switch (mode) {
    case rwCOMBINEPRECONCAT:
      return RwTransform::Compose(local, given);
    case rwCOMBINEPOSTCONCAT:
      return RwTransform::Compose(given, local);
    default:
      return given;
  }
}

// --- Frames ------------------------------------------------------------------------

RwTransformFrame* RwTransformFrame::Create(const char* name) {
  RwTransformFrame* frame = t_spareFrames.Take();
  if (!frame) {
    frame = new RwTransformFrame;
  } else {
    // As new, with the kept storage of its name and lists.
    std::string kept = std::move(frame->name);
    std::vector<RwBaseObject*> objects = std::move(frame->objects);
    std::vector<RwTransformFrame*> children = std::move(frame->children);
    kept.clear();
    objects.clear();
    children.clear();
    frame->~RwTransformFrame();
    new (frame) RwTransformFrame;
    frame->name = std::move(kept);
    frame->objects = std::move(objects);
    frame->children = std::move(children);
  }
  frame->serial = ++g_frameSerial;
  if (name) {
    frame->name = name;
    frame->nameKey = ComputeNameHash(name);
  }
  ++g_live.frames;
  return frame;
}

int32_t RwTransformFrame::Destroy(RwTransformFrame* frame) {
  if (!frame) return 1;
  if (frame->parent) RemoveChild(frame);
  UnlinkDirty(frame);
  const std::vector<RwTransformFrame*> children = frame->children;
  frame->children.clear();
  for (RwTransformFrame* child : children) {
    child->parent = nullptr;
    SetRootBelow(child, child);
  }
  FreeFrame(frame);
  return 1;
}

int32_t RwTransformFrame::DestroyHierarchy(RwTransformFrame* frame) {
  if (frame) DestroyBelow(frame);
  return 1;
}

RwTransformFrame* RwTransformFrame::CloneHierarchy(RwTransformFrame* frame) {
  if (!frame) return nullptr;
  bool failed = false;
  RwTransformFrame* copy = CloneBelow(frame, nullptr, &failed);
  if (failed) {
    RestoreRoots(frame, frame->root == copy ? frame : frame->root);
    if (copy) DestroyHierarchy(copy);
    return nullptr;
  }
  copy->syncFlags = 0;
  MarkDirty(copy);
  return copy;
}

RwTransformFrame* RwTransformFrame::AddChild(RwTransformFrame* parent, RwTransformFrame* child) {
  if (!parent || !child || child == parent) return parent;
  if (child->parent) RemoveChild(child);
  child->parent = parent;
  parent->children.push_back(child);
  SetRootBelow(child, parent->root);
  if (child->syncFlags & kTopBits) {
    UnlinkDirty(child);
    child->syncFlags &= static_cast<uint8_t>(~kTopBits);
  }
  MarkDirty(child);
  return parent;
}

RwTransformFrame* RwTransformFrame::RemoveChild(RwTransformFrame* child) {
  if (!child || !child->parent) return child;
  auto& siblings = child->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  child->parent = nullptr;
  SetRootBelow(child, child);
  // A new top frame: on the list, its own world to derive.
  if (!(child->syncFlags & kTopBits)) LinkDirty(child);
  child->syncFlags |= kTopBits | kOwnBits;
  return child;
}

RwTransformFrame* RwTransformFrame::ForEachChild(RwTransformFrame* frame, RwFrameCallback callback,
                                                 void* data) {
  if (!frame || !callback) return frame;
  // A copy: the callback may detach the child it is given.
  const std::vector<RwTransformFrame*> children = frame->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!callback(*it, data)) break;
  return frame;
}

RwTransformFrame* RwTransformFrame::ForEachObject(RwTransformFrame* frame,
                                                  RwObjectCallback callback, void* data) {
  if (!frame || !callback) return frame;
  const std::vector<RwBaseObject*> objects = frame->objects;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (!callback(*it, data)) break;
  return frame;
}

const RwTransform& RwTransformFrame::GetWorldTransform(RwTransformFrame* frame) {
  RwTransformFrame* top = frame->root;
  if (top->syncFlags & kFrameHierarchyDirty) {
    if ((top->syncFlags & kFrameLocalChanged) && !top->worldSupplied) top->world = top->transform;
    UpdateBelow(top, top->syncFlags & kFrameLocalChanged, false);
    // Still listed: its objects get their sync call at the next flush.
    top->syncFlags &= static_cast<uint8_t>(~(kFrameHierarchyDirty | kFrameLocalChanged));
  }
  return frame->world;
}

RwTransformFrame* RwTransformFrame::MarkDirty(RwTransformFrame* frame) {
  if (!frame) return frame;
  RwTransformFrame* top = frame->root;
  if (!(top->syncFlags & kTopBits)) LinkDirty(top);
  top->syncFlags |= kTopBits;
  frame->syncFlags |= kOwnBits;
  frame->worldSupplied = 0;
  return frame;
}

bool RwTransformFrame::IsDirty(const RwTransformFrame* frame) {
  return frame && (frame->root->syncFlags & kTopBits) != 0;
}

RwTransformFrame* RwTransformFrame::GetFirstChild(const RwTransformFrame* frame) {
  return frame && !frame->children.empty() ? frame->children.back() : nullptr;
}

RwBaseObject* RwTransformFrame::GetFirstObject(const RwTransformFrame* frame) {
  return frame && !frame->objects.empty() ? frame->objects.back() : nullptr;
}

RwTransformFrame* RwTransformFrame::Transform(RwTransformFrame* frame, const RwTransform& given,
                                              int32_t mode) {
  if (!frame) return frame;
  frame->transform = ApplyTransform(frame->transform, given, mode);
  return MarkDirty(frame);
}

RwTransformFrame* RwTransformFrame::Translate(RwTransformFrame* frame, const CVector& v,
                                              int32_t mode) {
  RwTransform given;
  given.translation = v;
  return Transform(frame, given, mode);
}

RwTransformFrame* RwTransformFrame::Scale(RwTransformFrame* frame, const CVector& v, int32_t mode) {
  RwTransform given;
  given.rotation[0][0] = v.x;
  given.rotation[1][1] = v.y;
  given.rotation[2][2] = v.z;
  return Transform(frame, given, mode);
}

RwTransformFrame* RwTransformFrame::Rotate(RwTransformFrame* frame, const CVector& axis,
                                           float degrees, int32_t mode) {
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  RwTransform given;
  if (length > 0.0f) {
    NiMatrix3 m;
    m.MakeRotation(-degrees * 3.1415927f / 180.0f, axis.x / length, axis.y / length,
                   axis.z / length);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) given.rotation[i][k] = m.m[i][k];
  }
  return Transform(frame, given, mode);
}

RwTransformFrame* RwTransformFrame::Orthonormalize(RwTransformFrame* frame) {
  if (!frame) return frame;
  NiMatrix3 m;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) m.m[i][k] = frame->transform.rotation[i][k];
  m.Reorthogonalize();
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) frame->transform.rotation[i][k] = m.m[i][k];
  return MarkDirty(frame);
}

int32_t RwTransformFrame::SyncDirtyFrames() {
  EnsureRing();
  for (RwTransformFrame* top = g_dirty.next; top != Head();) {
    RwTransformFrame* next = top->dirtyNext;
    if (top->syncFlags & kFrameHierarchyDirty) {
      if ((top->syncFlags & kFrameLocalChanged) && !top->worldSupplied) top->world = top->transform;
      SyncObjects(top);
      UpdateBelow(top, top->syncFlags & kFrameLocalChanged, true);
    } else {
      SyncObjects(top);
      SyncBelow(top);
    }
    top->syncFlags &= static_cast<uint8_t>(~(kTopBits | kOwnBits));
    top->dirtyNext = top->dirtyPrev = nullptr;
    top = next;
  }
  g_dirty.next = g_dirty.prev = Head();
  return 1;
}

int32_t RwTransformFrame::DirtyFrameCount() {
  EnsureRing();
  int32_t n = 0;
  for (RwTransformFrame* f = g_dirty.next; f != Head(); f = f->dirtyNext) ++n;
  return n;
}

RwTransformFrame* RwTransformFrame::CountFramesCallback(RwTransformFrame* frame, void* counter) {
  int32_t n = 1;
  for (RwTransformFrame* child : frame->children) CountFramesCallback(child, &n);
  *static_cast<int32_t*>(counter) += n;
  return frame;
}

int32_t RwTransformFrame::LiveCount() { return g_live.frames; }

// --- Object header ----------------------------------------------------------------

void RwBaseObject::SetFrame(RwBaseObject* object, RwTransformFrame* frame) {
  if (!object) return;
  if (object->frame) {
    auto& list = object->frame->objects;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
  }
  object->frame = frame;
  if (frame) {
    frame->objects.push_back(object);
    RwTransformFrame::MarkDirty(frame);
  }
}

RwMeshInstance* RwBaseObject::AttachToFrame(RwMeshInstance* atomic, RwTransformFrame* frame) {
  SetFrame(atomic, frame);
  atomic->syncFlags |= kAtomicSphereDirty;
  return atomic;
}

// --- Atomics -----------------------------------------------------------------------

namespace {
RwBaseObject* AtomicSyncNothing(RwBaseObject* object) { return object; }

void SetBoundsFromObject(RwMeshInstance* atomic) {
  const NiAVObject* object = atomic->object;
  if (!object) return;
  const NiBound& bound = object->GetWorldBound();
  const CVector centre(bound.m_kCenter.x, bound.m_kCenter.y, bound.m_kCenter.z);
  atomic->boundingSphere.centre = centre;
  atomic->boundingSphere.radius = bound.m_fRadius;
  atomic->sphereCentre = centre;
  atomic->sphereRadius = bound.m_fRadius;
}

bool ObjectHasSkin(const NiAVObject* object) {
  if (!object) return false;
  if (object->IsKindOf(&NiGeometry::ms_RTTI))
    return static_cast<const NiGeometry*>(object)->GetSkinInstance() != nullptr;
  if (!object->IsKindOf(&NiNode::ms_RTTI)) return false;
  const auto* node = static_cast<const NiNode*>(object);
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (ObjectHasSkin(node->GetAt(i))) return true;
  return false;
}

// Each geometry of the object (hidden ones and those below hidden nodes left
// out) gets `step`.
template <typename Step>
void ForEachGeometry(NiAVObject* object, const Step& step) {
  if (!object || object->GetAppCulled()) return;
  if (object->IsKindOf(&NiGeometry::ms_RTTI)) {
    step(static_cast<NiGeometry*>(object));
    return;
  }
  if (!object->IsKindOf(&NiNode::ms_RTTI)) return;
  auto* node = static_cast<NiNode*>(object);
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) ForEachGeometry(node->GetAt(i), step);
}
}  // namespace

RwMeshInstance::RwMeshInstance() : RwBaseObject(RwObjectType::Atomic) {
  objectFlags = 5;
  syncFlags = kAtomicSphereDirty;
  syncCallback = AtomicSyncNothing;
  serial = ++g_atomicSerial;
}

RwMeshInstance* RwMeshInstance::Create(const char* frameName) {
  auto* atomic = new RwMeshInstance;
  ++g_live.atomics;
  if (frameName) {
    RwBaseObject::AttachToFrame(atomic, RwTransformFrame::Create(frameName));
    atomic->ownsFrame = 1;
  }
  return atomic;
}

void CompactGeometryList(NiAVObject* root) {
  NiVector<NiGeometry*>& list = root->m_kGeometryBelow;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.size(); ++i)
    if (list[i]) list[kept++] = list[i];
  list.resize(kept);
}

namespace {
void AppendGeometry(NiAVObject* object, NiAVObject* root) {
  if (!object || object->GetAppCulled()) return;
  object->UpdateProperties();
  if (auto* g = NiDynamicCast<NiGeometry>(object)) {
    root->m_kGeometryBelow.push_back(g);
    return;
  }
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) AppendGeometry(node->GetAt(i), root);
}
}  // namespace

void RebuildGeometryList(NiAVObject* root) {
  if (!root || root->GetAppCulled()) return;
  root->m_kGeometryBelow.clear();
  AppendGeometry(root, root);
  CompactGeometryList(root);
}

RwMeshInstance* RwMeshInstance::Clone(const RwMeshInstance* atomic) {
  if (!atomic) return nullptr;
  auto* copy = new RwMeshInstance;
  ++g_live.atomics;
  copy->subType = atomic->subType;
  copy->objectFlags = atomic->objectFlags;
  copy->syncFlags = atomic->syncFlags | kAtomicSphereDirty;
  copy->syncCallback = atomic->syncCallback;
  copy->alpha = atomic->alpha;
  copy->ownerWord = atomic->ownerWord;
  copy->ownerWord2 = atomic->ownerWord2;
  copy->name = atomic->name;
  copy->txdSlot = atomic->txdSlot;
  copy->boundingSphere = atomic->boundingSphere;
  copy->sphereCentre = atomic->sphereCentre;
  copy->sphereRadius = atomic->sphereRadius;
  copy->renderCallbackFn = atomic->renderCallbackFn;
  copy->renderCallback = atomic->renderCallback;
  copy->renderShort[0] = atomic->renderShort[0];
  copy->renderShort[1] = atomic->renderShort[1];
  copy->renderFloat[0] = atomic->renderFloat[0];
  copy->renderFloat[1] = atomic->renderFloat[1];
  copy->flags = atomic->flags;
  copy->renderByte = atomic->renderByte;
  copy->skin = atomic->skin;
  if (atomic->object) {
    NiScopedCloningContext scoped;
    NiCloningContext& context = scoped.Get();
    context.m_eCopyType = NiCloningContext::COPY_EXACT;
    context.m_cAppendChar = '%';
    NiObject* cloned = atomic->object->Clone(context);
    if (cloned && cloned->IsKindOf(&NiNode::ms_RTTI)) {
      copy->object = static_cast<NiAVObject*>(cloned);
      // A clone has no property states of its own until they are pushed
      // down again: without them its geometry draws with no textures.
      RebuildGeometryList(copy->object);
      copy->object->SetWorldBound(atomic->object->GetWorldBound());
    } else if (cloned && cloned != atomic->object) {
      // Not a node: the copy has no object.
      NiPointer<NiObject> drop(cloned);
    }
  }
  if (atomic->partTable) BuildVehicleParts(copy);
  return copy;
}

int32_t RwMeshInstance::Destroy(RwMeshInstance* atomic) {
  if (!atomic) return 1;
  atomic->ownerWord2 = 0;
  if (atomic->clump) RwClumpModel::RemoveAtomic(atomic->clump, atomic);
  RwTransformFrame* frame = atomic->frame;
  RwBaseObject::SetFrame(atomic, nullptr);
  if (atomic->ownsFrame && frame) RwTransformFrame::Destroy(frame);
  atomic->object = nullptr;
  delete atomic->partTable;
  --g_live.atomics;
  delete atomic;
  return 1;
}

RwMeshInstance* RwMeshInstance::SetObject(RwMeshInstance* atomic, NiAVObject* object) {
  NiPointer<NiAVObject> hold(object);
  if (!atomic) return atomic;
  if (atomic->object != object) atomic->object = object;
  if (object) object->Update(0.0f);
  SetBoundsFromObject(atomic);
  if (atomic->partTable) atomic->partTable->Build(object);
  return atomic;
}

VehiclePartTable* RwMeshInstance::BuildVehicleParts(RwMeshInstance* atomic) {
  if (!atomic->partTable) atomic->partTable = new VehiclePartTable;
  atomic->partTable->Build(atomic->object);
  return atomic->partTable;
}

void RwMeshInstance::SetVisible(RwMeshInstance* atomic, bool visible) {
  if (visible)
    atomic->objectFlags |= kAtomicDraw;
  else
    atomic->objectFlags &= static_cast<uint8_t>(~kAtomicDraw);
}

RwRenderCallback RwMeshInstance::GetRenderCallback(const RwMeshInstance* atomic) {
  return atomic->renderCallbackFn ? atomic->renderCallbackFn : DefaultRender;
}

RwMeshInstance* RwMeshInstance::SetRenderCallback(RwMeshInstance* atomic,
                                                  RwRenderCallback callback) {
  atomic->renderCallbackFn = callback ? callback : DefaultRender;
  return atomic;
}

RwSphere RwMeshInstance::GetWorldBoundingSphere(RwMeshInstance* atomic) {
  if (atomic->frame && RwTransformFrame::IsDirty(atomic->frame) &&
      (atomic->syncFlags & kAtomicSphereDirty)) {
    const RwTransform& world = RwTransformFrame::GetWorldTransform(atomic->frame);
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
      float sq = 0.0f;
      for (int r = 0; r < 3; ++r) sq += world.rotation[r][c] * world.rotation[r][c];
      largest = std::max(largest, sq);
    }
    atomic->sphereRadius = atomic->boundingSphere.radius * std::sqrt(largest);
    atomic->syncFlags &= static_cast<uint8_t>(~kAtomicSphereDirty);
  }
  if (const NiAVObject* object = atomic->object) {
    const NiBound& bound = object->GetWorldBound();
    atomic->sphereCentre = CVector(bound.m_kCenter.x, bound.m_kCenter.y, bound.m_kCenter.z);
    if (bound.m_fRadius > 0.0f) atomic->sphereRadius = bound.m_fRadius;
  }
  return RwSphere{atomic->sphereCentre, atomic->sphereRadius};
}

RwMeshInstance* RwMeshInstance::Render(RwMeshInstance* atomic) {
  if (!atomic) return nullptr;
  if (atomic->txdSlot >= 0) CTxdStore::MarkUsed(atomic->txdSlot);
  return GetRenderCallback(atomic)(atomic);
}

RwMeshInstance* RwMeshInstance::DefaultRender(RwMeshInstance* atomic) {
  if (!atomic) return nullptr;
  NiAVObject* object = atomic->object;
  if (!object || object->GetAppCulled()) return atomic;
  RenderService& render = svc::Render();
  render.BakeZState(object);
  object->SetFlags(static_cast<uint16_t>(object->GetFlags() | 0x2000));
  object->m_fRenderValue = static_cast<float>(atomic->alpha) / 255.0f;
  const NiRenderer* renderer = NiRenderer::GetRenderer();
  const int32_t frameNumber = renderer ? static_cast<int32_t>(renderer->GetFrameID()) : 0;
  if (frameNumber != atomic->lastSubmittedFrame) {
    ForEachGeometry(object, [](NiGeometry* g) { g->m_uiRenderFlags &= 0xF0000000u; });
    atomic->lastSubmittedFrame = frameNumber;
    render.AddLitObject(object);
    ++g_atomicsSubmitted;
  }
  const uint32_t bit = render.MirrorViewBeingBuilt() ? 4u : 8u;
  ForEachGeometry(object, [bit](NiGeometry* g) { g->m_uiRenderFlags |= bit; });
  return atomic;
}

namespace {
void SetObjectLocal(NiAVObject* object, const RwTransform& t) {
  NiTransform local = ToNiTransform(t);
  local.m_fScale = std::fabs(t.scale);
  object->SetLocalTransform(local);
}
}  // namespace

NiAVObject* RwMeshInstance::SetObjectTransform(RwMeshInstance* atomic,
                                               const RwTransform& transform) {
  if (!atomic || !atomic->object) return nullptr;
  SetObjectLocal(atomic->object, transform);
  return atomic->object;
}

int32_t RwMeshInstance::LiveCount() { return g_live.atomics; }
uint64_t RwMeshInstance::SubmittedCount() { return g_atomicsSubmitted; }
void RwMeshInstance::ClearSubmittedCount() { g_atomicsSubmitted = 0; }

// --- Clumps ------------------------------------------------------------------------

RwClumpModel* RwClumpModel::Create(const char* rootName) {
  auto* clump = new RwClumpModel;
  ++g_live.clumps;
  if (rootName) clump->frame = RwTransformFrame::Create(rootName);
  return clump;
}

RwClumpModel* RwClumpModel::Clone(RwClumpModel* clump) {
  if (!clump) return nullptr;
  RwClumpModel* copy = Create();
  copy->alpha = clump->alpha;
  copy->name = clump->name;
  copy->ownerWord = clump->ownerWord;
  copy->ownerWord2 = clump->ownerWord2;
  copy->hasSkin = clump->hasSkin;
  if (clump->frame) {
    copy->frame = RwTransformFrame::CloneHierarchy(clump->frame);
    if (!copy->frame) {
      Destroy(copy);
      return nullptr;
    }
  }
  bool failed = false;
  // Oldest first, so the copy's list keeps the source's order.
  for (RwMeshInstance* atomic : clump->atomics) {
    RwMeshInstance* a = RwMeshInstance::Clone(atomic);
    if (!a) {
      failed = true;
      break;
    }
    // The source frame's root link points at its copy while the clone runs.
    RwTransformFrame* target = atomic->frame ? atomic->frame->root : nullptr;
    if (atomic->frame && atomic->ownsFrame && target == atomic->frame) {
      // A frame of its own outside the clump's tree.
      target = RwTransformFrame::CloneHierarchy(atomic->frame);
      a->ownsFrame = 1;
    }
    if (target) RwBaseObject::AttachToFrame(a, target);
    if (atomic->skin && clump->frame)
      if (RwSkin* skin = CopiedSkin(clump->frame, atomic->skin)) a->skin = skin;
    a->syncFlags |= kAtomicSphereDirty;
    copy->atomics.push_back(a);
    a->clump = copy;
  }
  if (clump->frame) RestoreRoots(clump->frame, clump->frame);
  if (failed) {
    Destroy(copy);
    return nullptr;
  }
  return copy;
}

int32_t RwClumpModel::Destroy(RwClumpModel* clump) {
  if (!clump) return 1;
  while (!clump->atomics.empty()) {
    RwMeshInstance* atomic = clump->atomics.back();
    clump->atomics.pop_back();
    atomic->clump = nullptr;
    RwMeshInstance::Destroy(atomic);
  }
  RwTransformFrame::DestroyHierarchy(clump->frame);
  clump->frame = nullptr;
  --g_live.clumps;
  delete clump;
  return 1;
}

RwMeshInstance* RwClumpModel::CreateAtomic(RwClumpModel* clump, RwTransformFrame* frame) {
  if (!clump) return nullptr;
  RwMeshInstance* atomic = RwMeshInstance::Create();
  if (frame) RwBaseObject::AttachToFrame(atomic, frame);
  AddAtomic(clump, atomic);
  return atomic;
}

RwClumpModel* RwClumpModel::AddAtomic(RwClumpModel* clump, RwMeshInstance* atomic) {
  if (!clump || !atomic || atomic->clump == clump) return clump;
  if (atomic->clump) RemoveAtomic(atomic->clump, atomic);
  atomic->clump = clump;
  clump->atomics.push_back(atomic);
  clump->hasSkin = ObjectHasSkin(atomic->object) ? 1 : 0;
  return clump;
}

RwClumpModel* RwClumpModel::RemoveAtomic(RwClumpModel* clump, RwMeshInstance* atomic) {
  if (!clump || !atomic || atomic->clump != clump) return clump;
  auto& list = clump->atomics;
  list.erase(std::remove(list.begin(), list.end(), atomic), list.end());
  atomic->clump = nullptr;
  return clump;
}

RwClumpModel* RwClumpModel::ForEachAtomic(RwClumpModel* clump, AtomicCallback callback,
                                          void* data) {
  if (!clump || !callback) return clump;
  // The walk goes over a copy, so a callback may change the list; a clump's
  // few atomics are copied on the stack, not into a new vector each walk.
  constexpr size_t kOnStack = 32;
  RwMeshInstance* onStack[kOnStack];
  std::vector<RwMeshInstance*> spilled;
  const size_t n = clump->atomics.size();
  RwMeshInstance** atomics = onStack;
  if (n > kOnStack) {
    spilled = clump->atomics;
    atomics = spilled.data();
  } else {
    std::copy(clump->atomics.begin(), clump->atomics.end(), onStack);
  }
  for (size_t i = n; i-- > 0;)
    if (!callback(atomics[i], data)) break;
  return clump;
}

int32_t RwClumpModel::CountAtomics(RwClumpModel* clump) {
  int32_t n = 0;
  ForEachAtomic(
      clump,
      [](RwMeshInstance* a, void* d) {
        ++*static_cast<int32_t*>(d);
        return a;
      },
      &n);
  return n;
}

RwMeshInstance* RwClumpModel::GetFirstAtomic(const RwClumpModel* clump) {
  return clump && !clump->atomics.empty() ? clump->atomics.back() : nullptr;
}

rw::AM_Hierarchy* RwClumpModel::GetHierarchy(const RwClumpModel* clump) {
  const RwMeshInstance* first = GetFirstAtomic(clump);
  return first && first->frame ? first->frame->hierarchy : nullptr;
}

namespace {
rw::AM_Hierarchy* FindHierarchyBelow(const RwTransformFrame* frame) {
  if (frame->hierarchy) return frame->hierarchy;
  for (auto it = frame->children.rbegin(); it != frame->children.rend(); ++it)
    if (rw::AM_Hierarchy* found = FindHierarchyBelow(*it)) return found;
  return nullptr;
}
}  // namespace

rw::AM_Hierarchy* RwClumpModel::FindHierarchy(const RwClumpModel* clump) {
  return clump && clump->frame ? FindHierarchyBelow(clump->frame) : nullptr;
}

RwClumpModel* RwClumpModel::Render(RwClumpModel* clump) {
  if (!clump) return nullptr;
  RwClumpModel* result = clump;
  // Walked in place, newest first: no copy of the list, so drawing a clump
  // every frame allocates nothing. A callback that shortens the list only
  // shortens the walk.
  const std::vector<RwMeshInstance*>& atomics = clump->atomics;
  for (size_t i = atomics.size(); i > 0; i = std::min(i - 1, atomics.size())) {
    RwMeshInstance* atomic = atomics[i - 1];
    if (atomic->txdSlot >= 0) CTxdStore::MarkUsed(atomic->txdSlot);
    atomic->alpha = static_cast<int32_t>(clump->alpha);
    if (!(atomic->objectFlags & kAtomicDraw)) continue;
    if (atomic->frame) RwTransformFrame::GetWorldTransform(atomic->frame);
    if (!RwMeshInstance::GetRenderCallback(atomic)(atomic)) result = nullptr;
  }
  return result;
}

RwClumpModel* RwClumpModel::PlaceObjects(RwClumpModel* clump) {
  if (!clump || !clump->frame || clump->atomics.empty()) return clump;
  const RwTransform& top = clump->frame->transform;
  for (auto it = clump->atomics.rbegin(); it != clump->atomics.rend(); ++it) {
    RwMeshInstance* atomic = *it;
    NiAVObject* object = atomic->object;
    if (!object || object->GetAppCulled()) continue;
    if (it == clump->atomics.rbegin() || !atomic->frame) {
      SetObjectLocal(object, top);
      continue;
    }
    // The atomic's own frame below the clump's, at the clump's scale.
    const RwTransform& own = atomic->frame->transform;
    RwTransform placed;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k)
        placed.rotation[i][k] = top.rotation[i][0] * own.rotation[0][k] +
                                top.rotation[i][1] * own.rotation[1][k] +
                                top.rotation[i][2] * own.rotation[2][k];
    const CVector& t = own.translation;
    placed.translation = CVector(top.translation.x + top.rotation[0][0] * t.x +
                                     top.rotation[0][1] * t.y + top.rotation[0][2] * t.z,
                                 top.translation.y + top.rotation[1][0] * t.x +
                                     top.rotation[1][1] * t.y + top.rotation[1][2] * t.z,
                                 top.translation.z + top.rotation[2][0] * t.x +
                                     top.rotation[2][1] * t.y + top.rotation[2][2] * t.z);
    placed.scale = top.scale;
    SetObjectLocal(object, placed);
  }
  return clump;
}

RwSkin* RwClumpModel::FindSkin(const RwClumpModel* clump) {
  struct Walk {
    static RwSkin* In(const RwTransformFrame* frame) {
      if (!frame) return nullptr;
      if (frame->skin) return frame->skin;
      for (const RwTransformFrame* child : frame->children)
        if (RwSkin* skin = In(child)) return skin;
      return nullptr;
    }
  };
  return clump ? Walk::In(clump->frame) : nullptr;
}

int32_t RwClumpModel::LiveCount() { return g_live.clumps; }

// --- Textures ---------------------------------------------------------------------

RwTexture* RwTexture::Create(const char* name) {
  auto* texture = new RwTexture;
  texture->name = name ? name : "";
  texture->nameKey = ComputeNameHash(name);
  ++g_live.textures;
  return texture;
}

void RwTexture::AddRef(RwTexture* texture) {
  if (texture) ++texture->refCount;
}

void RwTexture::Destroy(RwTexture* texture) {
  if (!texture) return;
  if (texture->refCount <= 0) {
    plat::Log("RwTexture::Destroy: texture %08x has no references left; refused", texture->nameKey);
    return;
  }
  if (--texture->refCount > 0) return;
  --g_live.textures;
  delete texture;
}

int32_t RwTexture::LiveCount() { return g_live.textures; }
