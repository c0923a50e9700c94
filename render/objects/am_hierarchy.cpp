/*
 * Builds, copies and frees skeletons, ties them to frames, and supplies the key arithmetic for
 * animating their joints. Create makes the hierarchy with its joint transforms, node table and
 * interpolator, and both clone functions go through it before copying node identities. A frame and
 * its skeleton point at each other, so SetHierarchy, DetachHierarchy and Destroy each maintain
 * part of that link. The live count and the scheme table are plain globals without locking.
 */
#include "render/objects/am_hierarchy.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/core/memory_heap.h"
#include "render/objects/rw_objects.h"

using rw::AM_Hierarchy;

namespace {
constexpr MemoryTag kSkeletonTag = 4;
int32_t g_liveHierarchies = 0;

KeyFrameSchemeInfo g_schemes[KeyFrameScheme::kMaxSchemes];
int32_t g_schemeCount = 0;

RwKeyFrame& Key(void* p) { return *static_cast<RwKeyFrame*>(p); }
const RwKeyFrame& Key(const void* p) { return *static_cast<const RwKeyFrame*>(p); }
}  // namespace

// --- Hierarchies -------------------------------------------------------------------

AM_Hierarchy* AM_Hierarchy::Create(int32_t nodeCount, const int32_t* nodeFlags,
                                   const int32_t* nodeIds, int32_t flags, int32_t maxKeySize) {
  if (nodeCount < 0) nodeCount = 0;
  ScopedMemoryTag tag(kSkeletonTag);
  auto* h = new (std::nothrow) AM_Hierarchy;
  if (!h) return nullptr;
  ++g_liveHierarchies;
  h->flags = flags;
  h->nodeCount = nodeCount;
  h->interpolator = KeyFrameInterpolator::Create(nodeCount, maxKeySize);
  // The flags stored here also tell Destroy what it may free, so the two low bits must not change
  // during the skeleton's life.
  if (!(flags & kHierarchyNoJointTransforms))
    h->jointTransforms = new (std::nothrow) NiTransform[nodeCount];
  h->nodes = new (std::nothrow) AM_HierarchyNode[nodeCount];
  if (h->nodes) {
    for (int32_t i = 0; i < nodeCount; ++i) {
      AM_HierarchyNode& node = h->nodes[i];
      if (nodeIds) node.id = nodeIds[i];
      node.index = i;
      if (nodeFlags) node.flags = nodeFlags[i];
    }
  }
  h->self = h;
  return h;
}

namespace {
// The target needs at least as many nodes as the source. Frame links are cleared because the
// source's frames belong to another model instance, so the copy's joints must be bound anew.
void CopyNodes(AM_Hierarchy* to, const AM_Hierarchy* from) {
  if (!to->nodes || !from->nodes) return;
  for (int32_t i = 0; i < from->nodeCount; ++i) {
    to->nodes[i].id = from->nodes[i].id;
    to->nodes[i].index = from->nodes[i].index;
    to->nodes[i].flags = from->nodes[i].flags;
    to->nodes[i].name = from->nodes[i].name;
    to->nodes[i].frame = nullptr;
  }
}
}  // namespace

AM_Hierarchy* AM_Hierarchy::CloneWithNames(const AM_Hierarchy* hierarchy, int32_t flags,
                                           int32_t maxKeySize) {
  if (!hierarchy) return nullptr;
  AM_Hierarchy* copy = Create(hierarchy->nodeCount, nullptr, nullptr, flags, maxKeySize);
  if (copy) CopyNodes(copy, hierarchy);
  return copy;
}

AM_Hierarchy* AM_Hierarchy::CloneForFrame(const AM_Hierarchy* hierarchy,
                                          RwTransformFrame* newFrame) {
  if (!hierarchy || (hierarchy->flags & kHierarchyArraysNotOwned)) return nullptr;
  // Without an interpolator the key size falls to 0, which gives the copy an interpolator with no
  // key buffer.
  const int32_t keySize = hierarchy->interpolator ? hierarchy->interpolator->maxKeySize : 0;
  AM_Hierarchy* copy = CloneWithNames(hierarchy, hierarchy->flags, keySize);
  // Only the skeleton's link to the frame is set; newFrame's own hierarchy pointer is left
  // untouched.
  if (copy) copy->parentFrame = newFrame;
  return copy;
}

// Accepts null and returns 0 in either case. Arrays marked as not owned are left alone, but the
// interpolator is freed whatever the flags say.
int32_t AM_Hierarchy::Destroy(AM_Hierarchy* hierarchy) {
  if (!hierarchy) return 0;
  if (!(hierarchy->flags & kHierarchyArraysNotOwned)) {
    if (!(hierarchy->flags & kHierarchyNoJointTransforms)) delete[] hierarchy->jointTransforms;
    delete[] hierarchy->nodes;
  }
  KeyFrameInterpolator::Destroy(hierarchy->interpolator);
  // The frame may have been given another skeleton since, so its pointer is cleared only if it
  // still names this one.
  if (hierarchy->parentFrame && hierarchy->parentFrame->hierarchy == hierarchy)
    hierarchy->parentFrame->hierarchy = nullptr;
  --g_liveHierarchies;
  delete hierarchy;
  return 0;
}

int32_t AM_Hierarchy::LiveCount() { return g_liveHierarchies; }

// --- Frames and their skeleton -----------------------------------------------------

int32_t RwTransformFrame::SetHierarchy(RwTransformFrame* frame, AM_Hierarchy* hierarchy) {
  // The replaced skeleton loses its back link but is not freed here. Setting the same skeleton
  // again skips this step.
  if (frame->hierarchy && frame->hierarchy != hierarchy) frame->hierarchy->parentFrame = nullptr;
  frame->hierarchy = hierarchy;
  if (hierarchy) hierarchy->parentFrame = frame;
  return 1;
}

// Unbinds the joints first, since Destroy frees the node table. A skeleton whose back link names
// another frame is only unlinked, not destroyed.
RwTransformFrame* RwTransformFrame::DetachHierarchy(RwTransformFrame* frame) {
  if (AM_Hierarchy* h = frame->hierarchy) {
    if (h->nodes)
      for (int32_t i = 0; i < h->nodeCount; ++i) h->nodes[i].frame = nullptr;
    if (h->parentFrame == frame) AM_Hierarchy::Destroy(h);
    frame->hierarchy = nullptr;
  }
  frame->nodeId = -1;
  return frame;
}

// --- Interpolators -----------------------------------------------------------------

KeyFrameInterpolator* KeyFrameInterpolator::Create(int32_t nodeCount, int32_t keySize) {
  ScopedMemoryTag tag(kSkeletonTag);
  auto* k = new (std::nothrow) KeyFrameInterpolator;
  if (!k) return nullptr;
  k->maxKeySize = k->currentKeySize = keySize;
  k->nodeCount = nodeCount;
  k->self = k;
  // The product is taken in 64 bits so that a large count times the key size cannot overflow. With
  // 20 nodes and 36-byte keys it is 720 bytes; a zero product leaves keys null.
  const int64_t bytes = static_cast<int64_t>(nodeCount) * keySize;
  if (bytes > 0) k->keys = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]();
  return k;
}

void KeyFrameInterpolator::Destroy(KeyFrameInterpolator* interpolator) {
  if (!interpolator) return;
  delete[] interpolator->keys;
  delete interpolator;
}

// --- Schemes -----------------------------------------------------------------------

int32_t KeyFrameScheme::Register(const KeyFrameSchemeInfo& info) {
  // Ids stay unique because a taken one is refused, so the linear search in Find has at most one
  // match.
  if (g_schemeCount >= kMaxSchemes || Find(info.id)) return 0;
  g_schemes[g_schemeCount++] = info;
  return 1;
}

const KeyFrameSchemeInfo* KeyFrameScheme::Find(int32_t id) {
  for (int32_t i = 0; i < g_schemeCount; ++i)
    if (g_schemes[i].id == id) return &g_schemes[i];
  return nullptr;
}

// Only the count is reset: old entries stay in the array, out of Find's reach, until later
// registrations overwrite them.
int32_t KeyFrameScheme::Reset() {
  g_schemeCount = 0;
  return 1;
}

int32_t KeyFrameScheme::Count() { return g_schemeCount; }

// --- Standard keys -----------------------------------------------------------------

void KeyFrame::Apply(NiTransform* transform, const void* key) {
  const RwKeyFrame& k = Key(key);
  const float w = k.qw, x = k.qx, y = k.qy, z = k.qz;
  // A reference to the transform's own 3x3 array, so the assignments below write straight into it.
  // For example, qw = qz = 0.7071 with qx = qy = 0 gives m[0][1] = -1 and m[1][0] = 1, a quarter
  // turn about z.
  float(&m)[3][3] = transform->m_Rotate.m;
  m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m[0][1] = 2.0f * (x * y - w * z);
  m[0][2] = 2.0f * (x * z + w * y);
  m[1][0] = 2.0f * (x * y + w * z);
  m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  m[1][2] = 2.0f * (y * z - w * x);
  m[2][0] = 2.0f * (x * z - w * y);
  m[2][1] = 2.0f * (y * z + w * x);
  m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  transform->m_Translate = NiPoint3(k.tx, k.ty, k.tz);
}

// Each output component is computed from the same component of the inputs, and the quaternion
// weights are settled before any rotation is written, so out may be a or b. The key's animation
// words are not written.
void KeyFrame::Interpolate(void* out, const void* a, const void* b, float t) {
  const RwKeyFrame& ka = Key(a);
  const RwKeyFrame& kb = Key(b);
  RwKeyFrame& o = Key(out);
  o.tx = ka.tx + t * (kb.tx - ka.tx);
  o.ty = ka.ty + t * (kb.ty - ka.ty);
  o.tz = ka.tz + t * (kb.tz - ka.tz);
  float bq[4] = {kb.qw, kb.qx, kb.qy, kb.qz};
  float c = ka.qw * bq[0] + ka.qx * bq[1] + ka.qy * bq[2] + ka.qz * bq[3];
  // A quaternion and its negative are the same rotation. A negative dot product means b lies on
  // the far side, so negating it takes the shorter way round: -0.6 becomes 0.6.
  if (c < 0.0f) {
    for (float& v : bq) v = -v;
    c = -c;
  }
  float wa = 1.0f - t, wb = t;
  // Near 1 the angle's sine approaches zero and the division would break down, so the linear
  // weights stay. At c = 0.5 the angle is 60 degrees, and t = 0.5 gives both weights 0.5 / 0.866,
  // about 0.577.
  if (c < 0.999f) {
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  o.qw = wa * ka.qw + wb * bq[0];
  o.qx = wa * ka.qx + wb * bq[1];
  o.qy = wa * ka.qy + wb * bq[2];
  o.qz = wa * ka.qz + wb * bq[3];
}

void KeyFrame::Add(void* out, const void* a, const void* b) {
  const RwKeyFrame ka = Key(a);  // copies: out may be a or b
  const RwKeyFrame kb = Key(b);
  RwKeyFrame& o = Key(out);
  // Quaternion products depend on order, so swapping a and b changes the rotation. The
  // translations are simply summed; b's is not rotated by a.
  o.qw = ka.qw * kb.qw - (ka.qx * kb.qx + ka.qy * kb.qy + ka.qz * kb.qz);
  o.qx = ka.qw * kb.qx + kb.qw * ka.qx + (ka.qy * kb.qz - ka.qz * kb.qy);
  o.qy = ka.qw * kb.qy + kb.qw * ka.qy + (ka.qz * kb.qx - ka.qx * kb.qz);
  o.qz = ka.qw * kb.qz + kb.qw * ka.qz + (ka.qx * kb.qy - ka.qy * kb.qx);
  o.tx = ka.tx + kb.tx;
  o.ty = ka.ty + kb.ty;
  o.tz = ka.tz + kb.tz;
}
