/*
 * Keeps trees of transform frames, the atomics hung on them, the clumps that group both, and
 * reference-counted textures. Changing a frame marks it and puts its top frame on one shared dirty
 * list; SyncDirtyFrames flushes that list and calls the hung objects back, while GetWorldTransform
 * derives a tree's worlds early when someone asks. A clump is cloned frames first and atomics
 * second, because the source frames' root links serve meanwhile as a map from source to copy and
 * are then set back. Clones let go of may be parked per source and rewritten in place for the next
 * clone. The dirty list, counts and serials are plain globals; spare frames and kept clones belong
 * to the thread.
 */
#include "render/objects/rw_objects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/ni_clone_restore.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_transform_compose.h"
#include "platform/log.h"
#include "render/objects/rw_transform_convert.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/txd_store.h"
#include "render/objects/vehicle_part_table.h"
#include "services/render_service.h"

namespace {
// How many of each object exist. No state reset: the objects outlive it.
struct LiveCounts {
  // A frame waiting among the spares is not counted: FreeFrame takes it off and Create adds it
  // again.
  int32_t frames = 0;
  int32_t atomics = 0;
  int32_t clumps = 0;
  int32_t textures = 0;
};
LiveCounts g_live;
uint64_t g_atomicsSubmitted = 0;
int32_t g_frameSerial = 0;
int32_t g_atomicSerial = 0;
// Serials are incremented before use, so the first one given is 1. A clump's serial goes with its
// address as a key, because a new clump may be allocated where a freed one stood.
uint32_t g_clumpSerial = 0;

// The dirty-frame list: circular, doubly linked, with a static head.
struct DirtyHead {
  RwTransformFrame* next = nullptr;
  RwTransformFrame* prev = nullptr;
};
DirtyHead g_dirty;
// The head stands in the ring as a frame-shaped sentinel: its links are the
// only fields touched.
RwTransformFrame* Head() { return reinterpret_cast<RwTransformFrame*>(&g_dirty); }

// The top bits belong on a tree's top frame and say that it is listed and that worlds below it are
// stale. The own bits go on the frame that changed. AddChild strips the top bits from a frame that
// stops being a top one.
constexpr uint8_t kTopBits = kFrameHierarchyDirty | kFrameOnDirtyList;
constexpr uint8_t kOwnBits = kFrameLocalChanged | kFrameObjectsToSync;

// The sentinel is only two pointers long, so its links must be reached through g_dirty. Reading
// them as dirtyNext or dirtyPrev of a whole frame would land outside it.
RwTransformFrame*& NextOf(RwTransformFrame* f) { return f == Head() ? g_dirty.next : f->dirtyNext; }
RwTransformFrame*& PrevOf(RwTransformFrame* f) { return f == Head() ? g_dirty.prev : f->dirtyPrev; }

// A null next means the ring was never set up. An empty ring has both head links pointing at the
// head itself, so whoever walks or links calls this first.
void EnsureRing() {
  if (!g_dirty.next) g_dirty.next = g_dirty.prev = Head();
}

// Puts a top frame at the front of the ring. The frame must not be linked already, and the caller
// sets its top bits. In an empty ring `first` is the head, so PrevOf writes g_dirty.prev and the
// ring closes.
void LinkDirty(RwTransformFrame* top) {
  EnsureRing();
  RwTransformFrame* first = g_dirty.next;
  top->dirtyNext = first;
  top->dirtyPrev = Head();
  PrevOf(first) = top;
  g_dirty.next = top;
}

void UnlinkDirty(RwTransformFrame* top) {
  // Null links mean the frame is not listed, which makes a second call harmless. That is why the
  // links are cleared below and also by the flush.
  if (!top->dirtyNext) return;
  NextOf(top->dirtyPrev) = top->dirtyNext;
  PrevOf(top->dirtyNext) = top->dirtyPrev;
  top->dirtyNext = top->dirtyPrev = nullptr;
}

// Each frame stores its top frame directly, so finding the top needs no climb. In return,
// attaching or detaching a frame has to rewrite the link through the whole subtree.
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
    // With objects A, B, C, a callback that moves A away leaves B, C and i at 0, so B comes next.
    // Had i stepped on regardless, B would have been skipped.
    if (i < objects.size() && objects[i] == object) ++i;
  }
}

// Depth first below `frame`, newest child first; `inherited` carries the
// union of the ancestors' flags.
void UpdateBelow(RwTransformFrame* frame, uint8_t inherited, bool sync) {
  // A child's world is composed from its parent's, so the caller must have brought frame->world up
  // to date first. The recursion keeps that order all the way down.
  for (auto it = frame->children.rbegin(); it != frame->children.rend(); ++it) {
    RwTransformFrame* child = *it;
    const uint8_t flags = inherited | child->syncFlags;
    // The inherited flag makes an unchanged child follow a changed parent. A supplied world is
    // left alone here, but the flag still passes on, so the frames below are recomposed from that
    // supplied world.
    if ((flags & kFrameLocalChanged) && !child->worldSupplied)
      child->world = RwTransform::Compose(frame->world, child->transform);
    if (sync) {
      if (!child->objects.empty()) SyncObjects(child);
      child->syncFlags &= static_cast<uint8_t>(~kOwnBits);
    } else {
      // Without sync no callback has run, so kFrameObjectsToSync stays set and the objects get
      // their call at the next flush.
      child->syncFlags &= static_cast<uint8_t>(~kFrameLocalChanged);
    }
    // Most frames are leaves: no call for an empty list.
    if (!child->children.empty()) UpdateBelow(child, flags, sync);
  }
}

// Used when GetWorldTransform has already derived the worlds and only the callbacks are owed. It
// calls the objects of all frames below without looking at their flags.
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
  // Frames beyond this number are deleted rather than kept, which bounds the memory left over
  // after a large release.
  static constexpr size_t kMost = 1024;
  ~SpareFrames() {
    // Set before the frames are deleted, so a frame let go of from here on is deleted directly and
    // never pushed onto a list that is being torn down.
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
  // Takes ownership in either case. The caller must not touch the frame afterwards, since it may
  // be deleted at once or handed out again by Take.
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

// Releases one frame and what it owns, but neither its children nor its place in a parent's child
// list; callers settle those. The frame has to leave the dirty ring before it is kept or deleted,
// or the ring would lead through a dead frame.
void FreeFrame(RwTransformFrame* frame) {
  RwTransformFrame::DetachHierarchy(frame);
  UnlinkDirty(frame);
  // Objects still hung here would point at freed memory.
  for (RwBaseObject* object : frame->objects) object->frame = nullptr;
  // The frame owns its skin. Atomics only point at it, and destroying an atomic leaves its skin
  // alone.
  delete frame->skin;
  --g_live.frames;
  t_spareFrames.Keep(frame);
}

// Children go before their parent, because the parent's child list is read during the walk. The
// top frame given must have no parent, as no outside child list is touched.
void DestroyBelow(RwTransformFrame* frame) {
  for (RwTransformFrame* child : frame->children) DestroyBelow(child);
  FreeFrame(frame);
}

// A frame's own values as a clone takes them from its source.
void CopyFrameValues(RwTransformFrame* to, const RwTransformFrame* from) {
  to->type = from->type;
  to->subType = from->subType;
  to->headerFlags = from->headerFlags;
  to->syncFlags = from->syncFlags;
  to->name = from->name;
  to->nameKey = from->nameKey;
  to->transform = from->transform;
  to->world = from->world;
  // A world supplied to the source does not carry over as supplied: the copy derives its own from
  // its transform. Links, hung objects, hierarchy, skin and serial are left for the callers.
  to->worldSupplied = 0;
  to->userWord = from->userWord;
  to->nodeId = from->nodeId;
  to->hierarchyId = from->hierarchyId;
  to->flags = from->flags;
}

// Copies a frame and everything below it. A null `top` marks the first call, whose copy becomes
// the root of all the others. On failure the part built so far is returned, so that the caller can
// destroy it.
RwTransformFrame* CloneBelow(RwTransformFrame* from, RwTransformFrame* top, bool* failed) {
  RwTransformFrame* to = RwTransformFrame::Create();
  if (!to) {
    *failed = true;
    return nullptr;
  }
  CopyFrameValues(to, from);
  to->hierarchy = rw::AM_Hierarchy::CloneForFrame(from->hierarchy, to);
  if (from->skin) to->skin = new RwSkin(*from->skin);
  if (!top) top = to;
  to->root = top;
  // Turns the source's root link into a pointer to its copy. Atomics and skins are later matched
  // to their copied frames through it, so the links must be set back with RestoreRoots before the
  // source tree is used normally again.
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
  // No frame of the tree holds this skin. The callers then leave the copied atomic pointing at the
  // source's skin.
  return nullptr;
}

}  // namespace

// --- Transforms ------------------------------------------------------------------

static_assert(std::is_trivially_copyable_v<RwTransform>);
// NiComposeRotationLanes gets transforms as raw bytes, so the layout is fixed here: nine rotation
// floats, the translation at byte 36 and the scale at byte 48. Moving a field would break the
// composition without a compile error if this check were gone.
static_assert(offsetof(RwTransform, translation) == 9 * sizeof(float) &&
              offsetof(RwTransform, scale) == 12 * sizeof(float));

// Gives the transform that applies b first and a second. With no rotation, a at x 10 with scale 2
// and b at x 1 give x = 10 + 2 * 1 = 12, and the scales multiply.
RwTransform RwTransform::Compose(const RwTransform& a, const RwTransform& b) {
  RwTransform out;
  // The translation is written after the rotation's spare lane lands on it.
  NiComposeRotationLanes(a.rotation, reinterpret_cast<const unsigned char*>(&b),
                         reinterpret_cast<unsigned char*>(&out));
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

// Preconcat applies `given` inside the local space, postconcat applies it outside, and any other
// mode replaces. Without rotation, take a local at x 5 with scale 2 and a given at x 1 with scale
// 1: preconcat gives 5 + 2 * 1 = 7, postconcat 1 + 1 * 5 = 6, replacing 1.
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
    // Destroying and rebuilding in place puts each field back to its default, so nothing of the
    // previous life leaks through. The name and lists were moved out first, because the destructor
    // would free their storage.
    frame->~RwTransformFrame();
    new (frame) RwTransformFrame;
    frame->name = std::move(kept);
    frame->objects = std::move(objects);
    frame->children = std::move(children);
  }
  // A reused frame gets a new serial too, so a serial tells two lives of the same address apart.
  frame->serial = ++g_frameSerial;
  if (name) {
    frame->name = name;
    frame->nameKey = ComputeNameHash(name);
  }
  ++g_live.frames;
  return frame;
}

// Frees this one frame. Its children survive, each as the top of its own tree; DestroyHierarchy is
// the call that takes them along.
int32_t RwTransformFrame::Destroy(RwTransformFrame* frame) {
  if (!frame) return 1;
  if (frame->parent) RemoveChild(frame);
  // RemoveChild has just listed the frame as a new top, so it is unlinked after that call and not
  // before.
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

// On success the source's root links still point at the copies. RwClumpModel::Clone depends on
// this to place its atomics and restores the links itself when done.
RwTransformFrame* RwTransformFrame::CloneHierarchy(RwTransformFrame* frame) {
  if (!frame) return nullptr;
  bool failed = false;
  RwTransformFrame* copy = CloneBelow(frame, nullptr, &failed);
  if (failed) {
    RestoreRoots(frame, frame->root == copy ? frame : frame->root);
    if (copy) DestroyHierarchy(copy);
    return nullptr;
  }
  // The flags were copied from the source and may include the top bits, though the copy is on no
  // list. Left set, they would make MarkDirty take it for listed, and no flush would ever reach
  // it.
  copy->syncFlags = 0;
  MarkDirty(copy);
  return copy;
}

// Moves the child under the parent, out of any earlier one, and appends it, which makes it the
// parent's first child in walking order. The roots must be rewritten before MarkDirty, which finds
// the tree's top through them. Returns the parent in all cases.
RwTransformFrame* RwTransformFrame::AddChild(RwTransformFrame* parent, RwTransformFrame* child) {
  if (!parent || !child || child == parent) return parent;
  if (child->parent) RemoveChild(child);
  child->parent = parent;
  parent->children.push_back(child);
  SetRootBelow(child, parent->root);
  // The child was a top frame and may be listed. Its entry goes, and MarkDirty lists the new root
  // in its place, so a tree is flushed once and from its real top.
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
  // Set after the test above, which reads the same bits. The local-changed bit makes the next
  // update take the world from the frame's own transform, now that no parent contributes to it.
  child->syncFlags |= kTopBits | kOwnBits;
  return child;
}

RwTransformFrame* RwTransformFrame::ForEachChild(RwTransformFrame* frame, RwFrameCallback callback,
                                                 void* data) {
  if (!frame || !callback) return frame;
  // A copy: the callback may detach the child it is given.
  const std::vector<RwTransformFrame*> children = frame->children;
  // Newest first, like the other child walks, and a null answer from the callback ends the walk
  // early.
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

// Returns the frame's world, first deriving the whole tree if its top is stale, not only the path
// down to this frame. The reference is to the stored value, so a later update changes what it
// shows. The frame must not be null.
const RwTransform& RwTransformFrame::GetWorldTransform(RwTransformFrame* frame) {
  RwTransformFrame* top = frame->root;
  if (top->syncFlags & kFrameHierarchyDirty) {
    // A top frame has no parent, so its world is simply its own transform, unless one was
    // supplied.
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
  // One entry per tree is enough, however many of its frames change. After GetWorldTransform the
  // list bit alone is still set, which keeps the top from being linked a second time.
  if (!(top->syncFlags & kTopBits)) LinkDirty(top);
  top->syncFlags |= kTopBits;
  frame->syncFlags |= kOwnBits;
  // A supplied world holds only until the frame is next marked; from then on the world is derived
  // again.
  frame->worldSupplied = 0;
  return frame;
}

bool RwTransformFrame::IsDirty(const RwTransformFrame* frame) {
  return frame && (frame->root->syncFlags & kTopBits) != 0;
}

RwTransformFrame* RwTransformFrame::GetFirstChild(const RwTransformFrame* frame) {
  // Children are appended, so the newest is at the back, and that one counts as the first. This
  // matches the backward walks.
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
  // Only the translation is set; the rest of `given` stays at RwTransform's defaults.
  RwTransform given;
  given.translation = v;
  return Transform(frame, given, mode);
}

// The three factors go onto the rotation's diagonal and not into the single scale field, which
// could not hold different values per axis. GetWorldBoundingSphere therefore measures the
// rotation's columns to find the stretch.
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
  // The axis need not be of unit length. A zero axis would divide by zero, so the rotation is left
  // at its default; the combine below still runs and still marks the frame.
  if (length > 0.0f) {
    NiMatrix3 m;
    // The engine call takes radians and the opposite sign: 90 degrees goes in as about -1.5708.
    m.MakeRotation(-degrees * 3.1415927f / 180.0f, axis.x / length, axis.y / length,
                   axis.z / length);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) given.rotation[i][k] = m.m[i][k];
  }
  return Transform(frame, given, mode);
}

// Works on the local rotation alone; the translation and the scale field stay as they are. The
// frame is marked because its world and those below it depend on the rotation.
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
    // Read before any callback runs and before the links are cleared below, since the walk could
    // not go on from a frame whose links are null.
    RwTransformFrame* next = top->dirtyNext;
    // A stale tree gets its worlds and callbacks in one walk. The other branch is for a tree whose
    // worlds GetWorldTransform has already derived, where only the callbacks remain.
    if (top->syncFlags & kFrameHierarchyDirty) {
      if ((top->syncFlags & kFrameLocalChanged) && !top->worldSupplied) top->world = top->transform;
      // Runs after the top's world is set, so its callbacks see the new one. The frames below are
      // not updated yet at this moment.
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

// Adds the size of a whole subtree to the int32_t behind `counter`, which the caller must have
// initialised. A frame with two leaves makes n = 1 + 1 + 1 = 3. It returns the frame, so it also
// works as a callback that never stops a walk.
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
  // An object hangs on one frame at a time, so it leaves the old list first. A null frame then
  // just unhangs it. Hanging it on the same frame again moves it to the newest place.
  if (object->frame) {
    auto& list = object->frame->objects;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
  }
  object->frame = frame;
  if (frame) {
    frame->objects.push_back(object);
    // Marking the frame ensures that the object's sync callback runs at the next flush, even if
    // the frame itself has not moved.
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
  // Without an object the spheres keep the values they had.
  if (!object) return;
  const NiBound& bound = object->GetWorldBound();
  const CVector centre(bound.m_kCenter.x, bound.m_kCenter.y, bound.m_kCenter.z);
  atomic->boundingSphere.centre = centre;
  atomic->boundingSphere.radius = bound.m_fRadius;
  atomic->sphereCentre = centre;
  atomic->sphereRadius = bound.m_fRadius;
}

// Looks through the whole graph, hidden objects included, unlike ForEachGeometry. Null and objects
// that are neither geometry nor node answer false.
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

// A name gives the atomic a frame of its own, which Destroy then frees with it. Without a name it
// starts with no frame, and a frame hung on later stays the property of others.
RwMeshInstance* RwMeshInstance::Create(const char* frameName) {
  auto* atomic = new RwMeshInstance;
  ++g_live.atomics;
  if (frameName) {
    RwBaseObject::AttachToFrame(atomic, RwTransformFrame::Create(frameName));
    atomic->ownsFrame = 1;
  }
  return atomic;
}

// Closes the gaps in place and keeps the order: A, null, B becomes A, B with size 2. `kept` never
// runs ahead of i, so no entry is overwritten before it has been read.
void CompactGeometryList(NiAVObject* root) {
  NiVector<NiGeometry*>& list = root->m_kGeometryBelow;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.size(); ++i)
    if (list[i]) list[kept++] = list[i];
  list.resize(kept);
}

namespace {
void AppendGeometry(NiAVObject* object, NiAVObject* root, bool updateProperties) {
  if (!object || object->GetAppCulled()) return;
  // Properties are updated from the root downwards, each object before its children. RestoreAtomic
  // passes false and only refills the list.
  if (updateProperties) object->UpdateProperties();
  if (auto* g = NiDynamicCast<NiGeometry>(object)) {
    root->m_kGeometryBelow.push_back(g);
    return;
  }
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      AppendGeometry(node->GetAt(i), root, updateProperties);
}
}  // namespace

void RebuildGeometryList(NiAVObject* root) {
  // A hidden root keeps its old list untouched; it is not emptied.
  if (!root || root->GetAppCulled()) return;
  root->m_kGeometryBelow.clear();
  AppendGeometry(root, root, true);
  CompactGeometryList(root);
}

namespace {
// An atomic's own values as a clone takes them from its source.
void CopyAtomicValues(RwMeshInstance* to, const RwMeshInstance* from) {
  to->subType = from->subType;
  to->objectFlags = from->objectFlags;
  // The copy will hang on another frame, so its sphere must be worked out anew whatever state the
  // source's was in.
  to->syncFlags = from->syncFlags | kAtomicSphereDirty;
  to->syncCallback = from->syncCallback;
  to->alpha = from->alpha;
  // The source's submission does not count for the copy, which still has to be handed to the
  // renderer itself.
  to->lastSubmittedFrame = 0;
  to->ownerWord = from->ownerWord;
  to->ownerWord2 = from->ownerWord2;
  to->name = from->name;
  to->txdSlot = from->txdSlot;
  to->boundingSphere = from->boundingSphere;
  to->sphereCentre = from->sphereCentre;
  to->sphereRadius = from->sphereRadius;
  to->renderCallbackFn = from->renderCallbackFn;
  to->renderCallback = from->renderCallback;
  to->renderShort[0] = from->renderShort[0];
  to->renderShort[1] = from->renderShort[1];
  to->renderFloat[0] = from->renderFloat[0];
  to->renderFloat[1] = from->renderFloat[1];
  to->flags = from->flags;
  to->renderByte = from->renderByte;
  // The pointer is shared at first. Cloning the clump swaps in the skin of the copied frame where
  // it finds one.
  to->skin = from->skin;
}
}  // namespace

// Copies the values and clones the object graph. The copy has no frame and no clump yet;
// RwClumpModel::Clone hangs it and lists it.
RwMeshInstance* RwMeshInstance::Clone(const RwMeshInstance* atomic) {
  if (!atomic) return nullptr;
  auto* copy = new RwMeshInstance;
  ++g_live.atomics;
  CopyAtomicValues(copy, atomic);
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
  // The table is built afresh from the copy's own object instead of being copied from the source.
  if (atomic->partTable) BuildVehicleParts(copy);
  return copy;
}

int32_t RwMeshInstance::Destroy(RwMeshInstance* atomic) {
  if (!atomic) return 1;
  atomic->ownerWord2 = 0;
  if (atomic->clump) RwClumpModel::RemoveAtomic(atomic->clump, atomic);
  // Remembered here because SetFrame clears the atomic's link. The atomic comes off the frame
  // before an owned frame is freed, and a frame it does not own is left alone.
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
  // Holds the object during the call. With a null atomic, an object nobody else references is
  // freed on return instead of leaking.
  NiPointer<NiAVObject> hold(object);
  if (!atomic) return atomic;
  if (atomic->object != object) atomic->object = object;
  // Brings the world bound up to date, since SetBoundsFromObject reads it next. The part table
  // follows, and is rebuilt for a null object too.
  if (object) object->Update(0.0f);
  SetBoundsFromObject(atomic);
  if (atomic->partTable) atomic->partTable->Build(object);
  return atomic;
}

// The table is made once and then refilled on later calls. The atomic owns it and Destroy deletes
// it. The atomic must not be null.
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

// An unset callback stands for DefaultRender, so callers can call the result without a test.
RwRenderCallback RwMeshInstance::GetRenderCallback(const RwMeshInstance* atomic) {
  return atomic->renderCallbackFn ? atomic->renderCallbackFn : DefaultRender;
}

RwMeshInstance* RwMeshInstance::SetRenderCallback(RwMeshInstance* atomic,
                                                  RwRenderCallback callback) {
  atomic->renderCallbackFn = callback ? callback : DefaultRender;
  return atomic;
}

RwSphere RwMeshInstance::GetWorldBoundingSphere(RwMeshInstance* atomic) {
  // The radius is rescaled only while the frame's tree is marked and the sphere has not been
  // worked out since the last change. Otherwise the stored radius stands.
  if (atomic->frame && RwTransformFrame::IsDirty(atomic->frame) &&
      (atomic->syncFlags & kAtomicSphereDirty)) {
    const RwTransform& world = RwTransformFrame::GetWorldTransform(atomic->frame);
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
      float sq = 0.0f;
      for (int r = 0; r < 3; ++r) sq += world.rotation[r][c] * world.rotation[r][c];
      // A column's length is how far that axis is stretched, and the largest one is enough to
      // enclose the mesh. A diagonal of 3, 1, 1 gives squares 9, 1, 1, so a radius of 2 becomes 2
      // * 3 = 6.
      largest = std::max(largest, sq);
    }
    atomic->sphereRadius = atomic->boundingSphere.radius * std::sqrt(largest);
    atomic->syncFlags &= static_cast<uint8_t>(~kAtomicSphereDirty);
  }
  if (const NiAVObject* object = atomic->object) {
    const NiBound& bound = object->GetWorldBound();
    atomic->sphereCentre = CVector(bound.m_kCenter.x, bound.m_kCenter.y, bound.m_kCenter.z);
    // The object's own bound takes precedence over the value derived above. An empty bound still
    // supplies the centre but leaves the radius alone.
    if (bound.m_fRadius > 0.0f) atomic->sphereRadius = bound.m_fRadius;
  }
  return RwSphere{atomic->sphereCentre, atomic->sphereRadius};
}

RwMeshInstance* RwMeshInstance::Render(RwMeshInstance* atomic) {
  if (!atomic) return nullptr;
  // A negative slot means the atomic uses no texture dictionary. This call does not test
  // kAtomicDraw; only the clump's Render does.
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
  // Turns the alpha of 0 to 255 into 0 to 1; 128 becomes about 0.502.
  object->m_fRenderValue = static_cast<float>(atomic->alpha) / 255.0f;
  const NiRenderer* renderer = NiRenderer::GetRenderer();
  const int32_t frameNumber = renderer ? static_cast<int32_t>(renderer->GetFrameID()) : 0;
  const uint32_t bit = render.MirrorViewBeingBuilt() ? 4u : 8u;
  // An atomic can be drawn in both views of one frame but joins the lit objects once. If the
  // mirror view comes first its geometry gets 4, and the main view then adds 8, making 12. The
  // mask keeps the top four bits, which are not pass bits.
  if (frameNumber != atomic->lastSubmittedFrame) {
    // The frame's first submission clears the pass bits and sets this pass's
    // in one walk: joining the lit objects touches no geometry's flags.
    ForEachGeometry(object, [bit](NiGeometry* g) {
      g->m_uiRenderFlags = (g->m_uiRenderFlags & 0xF0000000u) | bit;
    });
    atomic->lastSubmittedFrame = frameNumber;
    render.AddLitObject(object);
    ++g_atomicsSubmitted;
    return atomic;
  }
  ForEachGeometry(object, [bit](NiGeometry* g) { g->m_uiRenderFlags |= bit; });
  return atomic;
}

namespace {
void SetObjectLocal(NiAVObject* object, const RwTransform& t) {
  NiTransform local = ToNiTransform(t);
  // The object gets the size of the scale without its sign: -2 becomes 2.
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

// --- Kept clones ---------------------------------------------------------------------

namespace {
int32_t DestroyNow(RwClumpModel* clump);

// A kept clone is not live: its frames, atomics and itself leave the counts
// while it waits (sign -1) and come back when it serves again (+1).
void CountLive(RwClumpModel* clump, int32_t sign) {
  // Counted by walking the tree, so the clump must be whole at both calls. Parking and taking back
  // have to see the same frames and atomics, or the live counts would drift.
  int32_t frames = 0;
  if (clump->frame) RwTransformFrame::CountFramesCallback(clump->frame, &frames);
  g_live.frames += sign * frames;
  g_live.atomics += sign * static_cast<int32_t>(clump->atomics.size());
  g_live.clumps += sign;
}

// Whether clones of `source` can be put back in place: a frame tree with
// atomics hung in it whose objects are graphs the engine can restore, no
// vehicle part tables.
bool SourceKeepable(const RwClumpModel* source) {
  if (!source->frame) return false;
  for (const RwMeshInstance* atomic : source->atomics) {
    if (atomic->partTable || atomic->ownsFrame || !atomic->frame ||
        atomic->frame->root != source->frame)
      return false;
    const NiAVObject* object = atomic->object;
    if (object && (!object->IsKindOf(&NiNode::ms_RTTI) || !NiCloneRestore::CanRestore(object)))
      return false;
  }
  return true;
}

bool FrameHoldsOnly(const RwTransformFrame* frame, const RwClumpModel* clump) {
  // A hierarchy that names another frame as its parent ties this tree to something else, so the
  // clump is not kept.
  if (frame->hierarchy && frame->hierarchy->parentFrame != frame) return false;
  for (const RwBaseObject* object : frame->objects)
    if (object->type != RwObjectType::Atomic ||
        static_cast<const RwMeshInstance*>(object)->clump != clump)
      return false;
  for (const RwTransformFrame* child : frame->children)
    if (!FrameHoldsOnly(child, clump)) return false;
  return true;
}

// A clone let go of that nothing outside holds a part of: its top frame has
// no parent, its frames carry only its own atomics, its atomics only their
// own objects.
bool Parkable(const RwClumpModel* clump) {
  if (!clump->frame || clump->frame->parent || !FrameHoldsOnly(clump->frame, clump)) return false;
  for (const RwMeshInstance* atomic : clump->atomics)
    if (atomic->ownsFrame || atomic->partTable || atomic->clump != clump) return false;
  return true;
}

// The clones let go of, a few per source clump, for the source's next
// clones. A source's clones go when it does.
thread_local bool t_keptClonesGone = false;
class KeptClones {
 public:
  static constexpr uint32_t kPerSource = 4;

  ~KeptClones() {
    // Must come before the flag is set, because DropAll returns at once when the flag is on and
    // the kept clones would never be freed.
    DropAll();
    t_keptClonesGone = true;
  }
  // Notes a source that has been cloned.
  void Track(const RwClumpModel* source) {
    // Each source gets one entry, made at its first clone, and whether it can be kept is decided
    // at that moment. Later changes in shape are caught by RestoreClone.
    if (t_keptClonesGone || Find(source)) return;
    Entry entry;
    entry.source = source;
    entry.serial = source->cloneSerial;
    entry.keepable = SourceKeepable(source);
    m_entries.push_back(entry);
  }
  // A kept clone of the source (live again), or null.
  RwClumpModel* Take(const RwClumpModel* source) {
    Entry* entry = t_keptClonesGone ? nullptr : Find(source);
    if (!entry || entry->count == 0) return nullptr;
    RwClumpModel* clump = entry->clones[--entry->count];
    CountLive(clump, 1);
    return clump;
  }
  // Keeps a clone let go of; false when it is to be freed.
  bool Keep(RwClumpModel* clump) {
    if (t_keptClonesGone) return false;
    Entry* entry = nullptr;
    // clonedFrom is compared but never followed, since the source may be gone. The serial guards
    // against a newer clump at the same address.
    for (Entry& e : m_entries)
      if (e.source == clump->clonedFrom && e.serial == clump->clonedFromSerial) entry = &e;
    if (!entry || !entry->keepable || entry->count >= kPerSource || !Parkable(clump)) return false;
    // Off the dirty list, so no flush reaches it while it waits.
    UnlinkDirty(clump->frame);
    // Cleared together with the unlinking. If the top bits stayed on, the frame would look listed
    // and MarkDirty would not link it when the clone serves again.
    clump->frame->syncFlags = 0;
    CountLive(clump, -1);
    entry->clones[entry->count++] = clump;
    return true;
  }
  // A source going: its kept clones are freed.
  void Forget(const RwClumpModel* source) {
    if (t_keptClonesGone) return;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      Entry& e = m_entries[i];
      if (e.source != source || e.serial != source->cloneSerial) continue;
      Free(e);
      m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  void DropAll() {
    if (t_keptClonesGone) return;
    // Freeing a clone may destroy another clump, which looks itself up here.
    while (!m_entries.empty()) {
      Free(m_entries.back());
      m_entries.pop_back();
    }
  }
  int32_t Count(const RwClumpModel* source) {
    const Entry* entry = t_keptClonesGone ? nullptr : Find(source);
    return entry ? static_cast<int32_t>(entry->count) : 0;
  }

 private:
  // The first `count` places of `clones` are in use, and the entry owns those clumps. It does not
  // own the source, which removes its entry through Forget when it is destroyed.
  struct Entry {
    const RwClumpModel* source = nullptr;
    uint32_t serial = 0;
    bool keepable = false;
    uint32_t count = 0;
    RwClumpModel* clones[kPerSource] = {};
  };
  Entry* Find(const RwClumpModel* source) {
    for (Entry& e : m_entries)
      if (e.source == source && e.serial == source->cloneSerial) return &e;
    return nullptr;
  }
  static void Free(Entry& e) {
    while (e.count > 0) {
      RwClumpModel* clump = e.clones[--e.count];
      // DestroyNow subtracts the frames, the atomics and the clump, so they are counted live again
      // first. Otherwise they would be taken off twice.
      CountLive(clump, 1);
      DestroyNow(clump);
    }
  }
  std::vector<Entry> m_entries;
};
thread_local KeptClones t_keptClones;

// Writes a frame of the source's tree into its kept copy as CloneBelow
// would, pairing them as CloneBelow does (each source root points at its
// copy while a clone runs). The copy's objects are hung on again after.
// The skeleton a frame's copy holds as AM_Hierarchy::CloneForFrame makes it.
bool RestoreHierarchy(const rw::AM_Hierarchy* from, RwTransformFrame* frame) {
  rw::AM_Hierarchy* to = frame->hierarchy;
  // A source frame without a hierarchy, or with one that does not own its arrays, is matched only
  // by a copy that has none.
  if (!from || (from->flags & kHierarchyArraysNotOwned)) return !to;
  // These checks and the next ones all run before the first write. The arrays are refilled in
  // place, so their sizes must agree with the source's exactly.
  if (!to || to->parentFrame != frame || to->flags != from->flags ||
      to->nodeCount != from->nodeCount || !to->nodes != !from->nodes)
    return false;
  const int32_t keySize = from->interpolator ? from->interpolator->maxKeySize : 0;
  KeyFrameInterpolator* k = to->interpolator;
  if (!k || k->maxKeySize != keySize || k->nodeCount != from->nodeCount ||
      (!(from->flags & kHierarchyNoJointTransforms) && !to->jointTransforms))
    return false;
  if (to->jointTransforms)
    for (int32_t i = 0; i < to->nodeCount; ++i) to->jointTransforms[i] = NiTransform();
  for (int32_t i = 0; to->nodes && i < to->nodeCount; ++i) {
    const AM_HierarchyNode& node = from->nodes[i];
    to->nodes[i].id = node.id;
    to->nodes[i].index = node.index;
    to->nodes[i].flags = node.flags;
    to->nodes[i].name = node.name;
    to->nodes[i].frame = nullptr;
  }
  to->self = to;
  to->builderWord = 0;
  // Saved because the reset below overwrites the whole interpolator. The key buffer is reused and
  // cleared: 32 nodes with keys of 64 bytes make 2048 bytes, multiplied in 64 bits so that the
  // product cannot overflow.
  uint8_t* keys = k->keys;
  *k = KeyFrameInterpolator();
  k->maxKeySize = k->currentKeySize = keySize;
  k->nodeCount = from->nodeCount;
  k->self = k;
  k->keys = keys;
  const int64_t bytes = static_cast<int64_t>(k->nodeCount) * keySize;
  if (keys && bytes > 0) std::memset(keys, 0, static_cast<size_t>(bytes));
  return true;
}

bool RestoreFrames(RwTransformFrame* from, RwTransformFrame* to, RwTransformFrame* top) {
  if (from->children.size() != to->children.size() || !from->skin != !to->skin ||
      !RestoreHierarchy(from->hierarchy, to))
    return false;
  CopyFrameValues(to, from);
  // Copied into the skin object the kept frame already has, so pointers to that skin stay good.
  if (from->skin) *to->skin = *from->skin;
  to->objects.clear();
  to->root = top;
  from->root = to;
  // The copy's children are the source's, newest first.
  const size_t n = from->children.size();
  for (size_t k = 0; k < n; ++k) {
    // Cloning reverses the child order, so the pairs run against each other. With three children
    // the copy's 0 goes with the source's 2, 1 with 1, and 2 with 0. A false answer may leave the
    // copy half written, and the caller then destroys it.
    RwTransformFrame* child = to->children[k];
    if (child->parent != to || !RestoreFrames(from->children[n - 1 - k], child, top)) return false;
  }
  return true;
}

void NumberFrames(RwTransformFrame* frame) {
  // Parent first, then the children in list order, which is the order in which CloneBelow creates
  // them.
  frame->serial = ++g_frameSerial;
  for (RwTransformFrame* child : frame->children) NumberFrames(child);
}

bool RestoreAtomic(const RwMeshInstance* from, RwMeshInstance* to, RwClumpModel* clump) {
  if (from->partTable || from->ownsFrame || to->partTable || to->ownsFrame || to->clump != clump)
    return false;
  NiAVObject* source = from->object;
  const bool node = source && source->IsKindOf(&NiNode::ms_RTTI);
  // Clone gives a copy an object only when the source's is a node. For any other source the kept
  // atomic must therefore have none.
  if (!node) {
    if (to->object) return false;
  } else {
    if (!to->object || !NiCloneRestore::Restore(source, to->object)) return false;
    // The states are pushed already: the list is refilled only.
    NiAVObject* root = to->object;
    if (!root->GetAppCulled()) {
      AppendGeometry(root, root, false);
      CompactGeometryList(root);
    }
    root->SetWorldBound(source->GetWorldBound());
  }
  // This brings in the source's skin pointer again, so RestoreClone puts the copied skin in its
  // place afterwards.
  CopyAtomicValues(to, from);
  return true;
}

// `kept`, a clone of `source` let go of, as Clone would make it anew.
bool RestoreClone(RwClumpModel* source, RwClumpModel* kept) {
  if (!source->frame || !kept->frame || source->atomics.size() != kept->atomics.size())
    return false;
  bool restored = RestoreFrames(source->frame, kept->frame, kept->frame);
  if (restored) {
    kept->frame->syncFlags = 0;
    RwTransformFrame::MarkDirty(kept->frame);
  }
  for (size_t i = 0; restored && i < source->atomics.size(); ++i) {
    const RwMeshInstance* from = source->atomics[i];
    RwMeshInstance* to = kept->atomics[i];
    // The source frame's root link points at its copy while this runs.
    RwTransformFrame* target = from->frame ? from->frame->root : nullptr;
    // A frame whose root still points at itself was not reached by RestoreFrames, so it lies
    // outside the clump's tree and has no copy to hang the atomic on.
    if (!RestoreAtomic(from, to, kept) || (from->frame && target == from->frame)) {
      restored = false;
      break;
    }
    if (target)
      RwBaseObject::AttachToFrame(to, target);
    else
      RwBaseObject::SetFrame(to, nullptr);
    if (from->skin)
      if (RwSkin* skin = CopiedSkin(source->frame, from->skin)) to->skin = skin;
    to->syncFlags |= kAtomicSphereDirty;
  }
  // Runs on success and on failure alike, since RestoreFrames may have redirected some of the
  // source's links before it gave up.
  RestoreRoots(source->frame, source->frame);
  if (!restored) return false;
  kept->alpha = source->alpha;
  kept->name = source->name;
  kept->ownerWord = source->ownerWord;
  kept->ownerWord2 = source->ownerWord2;
  kept->hasSkin = source->hasSkin;
  kept->subType = 0;
  kept->objectFlags = 0;
  kept->syncFlags = 0;
  kept->syncCallback = nullptr;
  // Numbered as new ones are: the frames, then the atomics.
  NumberFrames(kept->frame);
  for (RwMeshInstance* atomic : kept->atomics) atomic->serial = ++g_atomicSerial;
  return true;
}
}  // namespace

// --- Clumps ------------------------------------------------------------------------

RwClumpModel* RwClumpModel::Create(const char* rootName) {
  auto* clump = new RwClumpModel;
  clump->cloneSerial = ++g_clumpSerial;
  ++g_live.clumps;
  if (rootName) clump->frame = RwTransformFrame::Create(rootName);
  return clump;
}

// Serves a kept clone when one can be rewritten to match, and otherwise builds a new one. Either
// way the source's root links are borrowed during the call, so nothing may ask the source for its
// world transforms until it returns.
RwClumpModel* RwClumpModel::Clone(RwClumpModel* clump) {
  if (!clump) return nullptr;
  if (RwClumpModel* kept = t_keptClones.Take(clump)) {
    if (RestoreClone(clump, kept)) return kept;
    // Its shape changed in its life: a new clone serves instead.
    DestroyNow(kept);
  }
  RwClumpModel* copy = Create();
  copy->clonedFrom = clump;
  copy->clonedFromSerial = clump->cloneSerial;
  // Opens the source's entry, so that this copy can be parked when it is let go of.
  t_keptClones.Track(clump);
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
  // Until this line the source's frames name their copies as roots. A MarkDirty or
  // GetWorldTransform on the source would act on the wrong tree.
  if (clump->frame) RestoreRoots(clump->frame, clump->frame);
  if (failed) {
    Destroy(copy);
    return nullptr;
  }
  return copy;
}

int32_t RwClumpModel::Destroy(RwClumpModel* clump) {
  if (!clump) return 1;
  // Clones kept for this clump go first, since their source is about to disappear. The clump may
  // then be parked itself if it is a clone, in which case it stays allocated; callers must treat
  // it as gone either way.
  t_keptClones.Forget(clump);
  if (clump->clonedFrom && t_keptClones.Keep(clump)) return 1;
  return DestroyNow(clump);
}

void RwClumpModel::DropKeptClones() { t_keptClones.DropAll(); }

int32_t RwClumpModel::KeptCloneCount(const RwClumpModel* source) {
  return t_keptClones.Count(source);
}

namespace {
int32_t DestroyNow(RwClumpModel* clump) {
  while (!clump->atomics.empty()) {
    RwMeshInstance* atomic = clump->atomics.back();
    clump->atomics.pop_back();
    // Cleared because the atomic is already off the list, so its Destroy need not look for it
    // there.
    atomic->clump = nullptr;
    RwMeshInstance::Destroy(atomic);
  }
  // The frames go after the atomics, which still have to take themselves off their frames' object
  // lists.
  RwTransformFrame::DestroyHierarchy(clump->frame);
  clump->frame = nullptr;
  --g_live.clumps;
  delete clump;
  return 1;
}
}  // namespace

RwMeshInstance* RwClumpModel::CreateAtomic(RwClumpModel* clump, RwTransformFrame* frame) {
  if (!clump) return nullptr;
  RwMeshInstance* atomic = RwMeshInstance::Create();
  if (frame) RwBaseObject::AttachToFrame(atomic, frame);
  AddAtomic(clump, atomic);
  return atomic;
}

RwClumpModel* RwClumpModel::AddAtomic(RwClumpModel* clump, RwMeshInstance* atomic) {
  if (!clump || !atomic || atomic->clump == clump) return clump;
  // An atomic belongs to one clump at a time, so it leaves its old clump here. Adding it to the
  // clump it is already in changes nothing.
  if (atomic->clump) RemoveAtomic(atomic->clump, atomic);
  atomic->clump = clump;
  clump->atomics.push_back(atomic);
  clump->hasSkin = ObjectHasSkin(atomic->object) ? 1 : 0;
  return clump;
}

// Takes the atomic off the list without freeing it; from then on the caller is responsible for it.
// A clump the atomic does not belong to is left unchanged.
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
  // Counts down without letting the unsigned index wrap: three atomics are visited as 2, 1, 0. The
  // callback may destroy the atomic it is given but not one still to come, because the copied
  // pointers would outlive it.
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
  // Looks only at the frame of the newest atomic. FindHierarchy searches the clump's whole frame
  // tree instead.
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
  // If the list shrinks from 5 to 2 during the first callback, i becomes min(4, 2) = 2 and the
  // walk goes on at index 1, still inside the list.
  for (size_t i = atomics.size(); i > 0; i = std::min(i - 1, atomics.size())) {
    RwMeshInstance* atomic = atomics[i - 1];
    if (atomic->txdSlot >= 0) CTxdStore::MarkUsed(atomic->txdSlot);
    // Set before the draw flag is tested, so hidden atomics follow the clump's alpha as well.
    atomic->alpha = static_cast<int32_t>(clump->alpha);
    if (!(atomic->objectFlags & kAtomicDraw)) continue;
    // Called for its side effect: it derives the tree's worlds now, so drawing need not wait for
    // the next flush.
    if (atomic->frame) RwTransformFrame::GetWorldTransform(atomic->frame);
    // A null answer makes the whole call return null, but the remaining atomics are still drawn.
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
    // The newest atomic's object takes the clump's top transform as it is, and so does one without
    // a frame. Any other is placed relative to the top.
    if (it == clump->atomics.rbegin() || !atomic->frame) {
      SetObjectLocal(object, top);
      continue;
    }
    // The atomic's own frame below the clump's, at the clump's scale.
    const RwTransform& own = atomic->frame->transform;
    // Unlike Compose, this does not multiply the offset by the top's scale, and the own scale is
    // not used. Without rotation, a top at x 10 with scale 2 and an own offset of 1 give x 11 and
    // scale 2.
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
      // Goes through the children oldest first, the opposite of FindHierarchyBelow, and the first
      // skin met on the way down is the answer.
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
  // Gives back one reference, and only the last one frees the texture: a count of 2 drops to 1 and
  // returns here, while a count of 1 drops to 0 and goes on to the delete.
  if (--texture->refCount > 0) return;
  --g_live.textures;
  delete texture;
}

int32_t RwTexture::LiveCount() { return g_live.textures; }
