// Interim: least working render objects until the rendering layer lands.
#include "render/objects/rw_objects.h"

#include <algorithm>
#include <unordered_map>

#include "platform/log.h"

namespace {
// How many of each object exist. No state reset: the objects outlive it.
struct LiveCounts {
  int32_t frames = 0;
  int32_t atomics = 0;
  int32_t clumps = 0;
  int32_t textures = 0;
};
LiveCounts g_live;

RwTransformFrame* CloneFrames(const RwTransformFrame* from,
                              std::unordered_map<const RwTransformFrame*, RwTransformFrame*>* map);

void DestroyFrameTree(RwTransformFrame* frame);

RwSkin* FindSkinIn(const RwTransformFrame* frame) {
  if (!frame) return nullptr;
  if (frame->skin) return frame->skin;
  for (const RwTransformFrame* child : frame->children)
    if (RwSkin* skin = FindSkinIn(child)) return skin;
  return nullptr;
}
}  // namespace

// --- Frames -----------------------------------------------------------------------

namespace {
// The roots whose trees have frames to update.
std::vector<RwTransformFrame*>& UpdateList() {
  static std::vector<RwTransformFrame*> list;
  return list;
}

void TakeOffUpdateList(RwTransformFrame* root) {
  if (!root->onUpdateList) return;
  root->onUpdateList = 0;
  std::vector<RwTransformFrame*>& list = UpdateList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != root) continue;
    list[i] = list.back();
    list.pop_back();
    return;
  }
}

// parent × local: rotations and scales multiplied, the local translation
// turned, scaled and moved by the parent's.
RwTransform Compose(const RwTransform& a, const RwTransform& b) {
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

void UpdateTree(RwTransformFrame* frame, const RwTransform* parentWorld) {
  if (!frame->worldSupplied)
    frame->world = parentWorld ? Compose(*parentWorld, frame->transform) : frame->transform;
  frame->dirty = 0;
  for (RwTransformFrame* child : frame->children) UpdateTree(child, &frame->world);
}

void UpdateListedTree(RwTransformFrame* root) {
  TakeOffUpdateList(root);
  UpdateTree(root, nullptr);
}
}  // namespace

void RwTransformFrame::MarkDirty(RwTransformFrame* frame) {
  if (!frame) return;
  frame->dirty = 1;
  frame->worldSupplied = 0;
  AddToUpdateList(frame);
}

void RwTransformFrame::AddToUpdateList(RwTransformFrame* frame) {
  RwTransformFrame* root = GetRoot(frame);
  if (!root || root->onUpdateList) return;
  std::vector<RwTransformFrame*>& list = UpdateList();
  if (list.capacity() == 0) list.reserve(1024);
  root->onUpdateList = 1;
  list.push_back(root);
}

RwTransformFrame* RwTransformFrame::GetRoot(RwTransformFrame* frame) {
  while (frame && frame->parent) frame = frame->parent;
  return frame;
}

bool RwTransformFrame::IsDirty(const RwTransformFrame* frame) {
  for (const RwTransformFrame* f = frame; f; f = f->parent) {
    if (f->worldSupplied) return false;
    if (f->dirty) return true;
  }
  return false;
}

void RwTransformFrame::UpdateDirtyFrames() {
  std::vector<RwTransformFrame*>& list = UpdateList();
  while (!list.empty()) UpdateListedTree(list.back());
}

int32_t RwTransformFrame::UpdateListCount() { return static_cast<int32_t>(UpdateList().size()); }

const RwTransform& RwTransformFrame::GetWorldTransform(RwTransformFrame* frame) {
  RwTransformFrame* root = GetRoot(frame);
  if (root->onUpdateList) UpdateListedTree(root);
  return frame->world;
}

RwTransformFrame* RwTransformFrame::Create(const char* name) {
  auto* frame = new RwTransformFrame;
  frame->nameKey = name ? ComputeNameHash(name) : 0;  // unnamed frames are common
  ++g_live.frames;
  // A new frame's world transform is not known yet.
  MarkDirty(frame);
  return frame;
}

void RwTransformFrame::Destroy(RwTransformFrame* frame) {
  if (!frame) return;
  Detach(frame);
  TakeOffUpdateList(frame);
  DestroyFrameTree(frame);
}

RwTransformFrame* RwTransformFrame::CloneTree(const RwTransformFrame* frame) {
  return CloneFrames(frame, nullptr);
}

void RwTransformFrame::AddChild(RwTransformFrame* parent, RwTransformFrame* child) {
  if (!parent || !child || child == parent) return;
  Detach(child);
  // A root no more: its tree's updates go with the new root's.
  const bool listed = child->onUpdateList;
  TakeOffUpdateList(child);
  child->parent = parent;
  parent->children.push_back(child);
  if (listed) AddToUpdateList(child);
}

void RwTransformFrame::Detach(RwTransformFrame* frame) {
  if (!frame || !frame->parent) return;
  auto& siblings = frame->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), frame), siblings.end());
  frame->parent = nullptr;
  // Its own world is no longer its old parent's product.
  AddToUpdateList(frame);
}

void RwTransformFrame::Scale(RwTransformFrame* frame, float x, float y, float z) {
  if (!frame) return;
  const float s[3] = {x, y, z};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) frame->transform.rotation[row][col] *= s[row];
  MarkDirty(frame);
}

void RwTransformFrame::ForAllChildren(RwTransformFrame* frame,
                                      bool (*callback)(RwTransformFrame*, void*), void* data) {
  if (!frame || !callback) return;
  // A copy: the callback may detach the child it is given.
  const std::vector<RwTransformFrame*> children = frame->children;
  for (RwTransformFrame* child : children)
    if (!callback(child, data)) return;
}

int32_t RwTransformFrame::LiveCount() { return g_live.frames; }

namespace {
RwTransformFrame* CloneFrames(const RwTransformFrame* from,
                              std::unordered_map<const RwTransformFrame*, RwTransformFrame*>* map) {
  if (!from) return nullptr;
  RwTransformFrame* to = RwTransformFrame::Create();
  if (!to) return nullptr;
  to->nameKey = from->nameKey;
  to->hierarchyId = from->hierarchyId;
  to->flags = from->flags;
  to->transform = from->transform;
  if (from->skin) to->skin = new RwSkin(*from->skin);
  if (map) (*map)[from] = to;
  for (const RwTransformFrame* child : from->children)
    if (RwTransformFrame* copy = CloneFrames(child, map)) RwTransformFrame::AddChild(to, copy);
  return to;
}

void DestroyFrameTree(RwTransformFrame* frame) {
  for (RwTransformFrame* child : frame->children) {
    child->parent = nullptr;
    DestroyFrameTree(child);
  }
  frame->children.clear();
  delete frame->skin;
  frame->skin = nullptr;
  --g_live.frames;
  delete frame;
}
}  // namespace

// --- Atomics ----------------------------------------------------------------------

RwAtomic* RwAtomic::Create(const char* frameName) {
  auto* atomic = new RwAtomic;
  ++g_live.atomics;
  atomic->frame = RwTransformFrame::Create(frameName);
  atomic->ownsFrame = 1;
  return atomic;
}

RwAtomic* RwAtomic::Clone(const RwAtomic* atomic) {
  if (!atomic) return nullptr;
  auto* copy = new RwAtomic;
  ++g_live.atomics;
  copy->skin = atomic->skin;
  copy->renderCallback = atomic->renderCallback;
  copy->flags = atomic->flags;
  copy->visible = atomic->visible;
  copy->sphereCentre = atomic->sphereCentre;
  copy->sphereRadius = atomic->sphereRadius;
  if (atomic->frame) {
    // Only the atomic's own frame: the copy stands alone.
    copy->frame = RwTransformFrame::Create();
    copy->frame->nameKey = atomic->frame->nameKey;
    copy->frame->hierarchyId = atomic->frame->hierarchyId;
    copy->frame->flags = atomic->frame->flags;
    copy->frame->transform = atomic->frame->transform;
    copy->ownsFrame = 1;
  }
  return copy;
}

void RwAtomic::Destroy(RwAtomic* atomic) {
  if (!atomic) return;
  if (atomic->clump) RwClumpModel::RemoveAtomic(atomic->clump, atomic);
  if (atomic->ownsFrame) RwTransformFrame::Destroy(atomic->frame);
  --g_live.atomics;
  delete atomic;
}

int32_t RwAtomic::LiveCount() { return g_live.atomics; }

// --- Clumps -----------------------------------------------------------------------

RwClumpModel* RwClumpModel::Create(const char* rootName) {
  auto* clump = new RwClumpModel;
  ++g_live.clumps;
  clump->frame = RwTransformFrame::Create(rootName);
  return clump;
}

RwClumpModel* RwClumpModel::Clone(const RwClumpModel* clump) {
  if (!clump) return nullptr;
  auto* copy = new RwClumpModel;
  ++g_live.clumps;
  copy->hasSkin = clump->hasSkin;
  std::unordered_map<const RwTransformFrame*, RwTransformFrame*> frames;
  copy->frame = CloneFrames(clump->frame, &frames);
  std::unordered_map<const RwSkin*, RwSkin*> skins;
  for (const auto& [from, to] : frames)
    if (from->skin) skins[from->skin] = to->skin;
  for (const RwAtomic* atomic : clump->atomics) {
    RwAtomic* a = nullptr;
    const auto found = frames.find(atomic->frame);
    if (found != frames.end()) {
      a = CreateAtomic(copy, found->second);
    } else {
      // An atomic whose frame lies outside the tree keeps a copy of its own.
      a = RwAtomic::Clone(atomic);
      AddAtomic(copy, a);
    }
    if (!a) continue;
    a->renderCallback = atomic->renderCallback;
    a->flags = atomic->flags;
    a->visible = atomic->visible;
    a->sphereCentre = atomic->sphereCentre;
    a->sphereRadius = atomic->sphereRadius;
    const auto skin = skins.find(atomic->skin);
    a->skin = skin != skins.end() ? skin->second : atomic->skin;
  }
  return copy;
}

void RwClumpModel::Destroy(RwClumpModel* clump) {
  if (!clump) return;
  while (!clump->atomics.empty()) {
    RwAtomic* atomic = clump->atomics.back();
    clump->atomics.pop_back();
    atomic->clump = nullptr;
    if (atomic->ownsFrame) RwTransformFrame::Destroy(atomic->frame);
    --g_live.atomics;
    delete atomic;
  }
  RwTransformFrame::Destroy(clump->frame);
  clump->frame = nullptr;
  --g_live.clumps;
  delete clump;
}

RwAtomic* RwClumpModel::CreateAtomic(RwClumpModel* clump, RwTransformFrame* frame) {
  if (!clump) return nullptr;
  auto* atomic = new RwAtomic;
  ++g_live.atomics;
  atomic->frame = frame;
  atomic->clump = clump;
  clump->atomics.push_back(atomic);
  return atomic;
}

void RwClumpModel::AddAtomic(RwClumpModel* clump, RwAtomic* atomic) {
  if (!clump || !atomic) return;
  if (atomic->clump == clump) return;
  if (atomic->clump) RemoveAtomic(atomic->clump, atomic);
  atomic->clump = clump;
  clump->atomics.push_back(atomic);
}

void RwClumpModel::RemoveAtomic(RwClumpModel* clump, RwAtomic* atomic) {
  if (!clump || !atomic || atomic->clump != clump) return;
  auto& list = clump->atomics;
  list.erase(std::remove(list.begin(), list.end(), atomic), list.end());
  atomic->clump = nullptr;
}

void RwClumpModel::ForEachAtomic(RwClumpModel* clump, bool (*callback)(RwAtomic*, void*),
                                 void* data) {
  if (!clump || !callback) return;
  const std::vector<RwAtomic*> atomics = clump->atomics;
  for (RwAtomic* atomic : atomics)
    if (!callback(atomic, data)) return;
}

RwSkin* RwClumpModel::FindSkin(const RwClumpModel* clump) {
  return clump ? FindSkinIn(clump->frame) : nullptr;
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
