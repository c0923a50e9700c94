/*
 * Keeps fixed pools of models, hierarchies, attachments and effectors, and loads, finds and
 * releases them by name or key. A name is normalised and hashed, looked up among the records in
 * use, and otherwise read from a stream or file into a record taken from the pool. A model holds a
 * counted reference on its hierarchy, whose key data arrives separately, group by group, from .AGR
 * files or from streaming. Initialise has to come before pool use, and the loaders and finders run
 * it themselves when needed. Calls that can fail return 0 for success and a numeric code
 * otherwise.
 */
#include "anim/am_manager.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/anim_group_view.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// The arrays own the records; the lists hold pointers into them, and a record's state as free or
// taken is the list its node is on. A non-null models pointer also serves as the sign that the
// manager is initialised.
struct ManagerState {
  ZQ::List<AM_Model*> modelsInUse;
  ZQ::List<AM_Model*> freeModels;
  AM_Model* models = nullptr;
  ZQ::List<AM_Hierarchy*> hierarchiesInUse;
  ZQ::List<AM_Hierarchy*> freeHierarchies;
  AM_Hierarchy* hierarchies = nullptr;
  ZQ::List<AM_Attachment*> freeAttachments;
  AM_Attachment* attachments = nullptr;
  ZQ::List<AM_IKEffector*> freeEffectors;
  AM_IKEffector* effectors = nullptr;
  ZQ::List<AM_RenObj*> instances;
  AM_PoseBuffer* current = nullptr;
  AM_PoseBuffer* poses = nullptr;  // four
};
ManagerState g_m;

// Moves the first free node across instead of allocating, so taking a record costs no heap and
// fails only when the pool is empty.
template <typename T>
T* Take(ZQ::List<T*>& used, ZQ::List<T*>& free) {
  auto* node = free.First();
  if (!node) return nullptr;
  ZQ::List<T*>::MoveNode(used, nullptr, free, node);
  return node->item;
}

// An item that is not on the used list changes nothing, so giving a record back twice cannot put
// it on the free list twice.
template <typename T>
bool GiveBack(ZQ::List<T*>& used, ZQ::List<T*>& free, T* item) {
  auto* node = used.Find(item);
  if (!node) return false;
  ZQ::List<T*>::MoveNode(free, nullptr, used, node);
  return true;
}

// Lets go of the render object; one the manager made is destroyed.
void DropRenderObject(AM_Model* model);

bool IsHierarchyInUse(const AM_Hierarchy* h) { return h && g_m.hierarchiesInUse.Find(h); }
bool IsModelInUse(const AM_Model* m) { return m && g_m.modelsInUse.Find(m); }

// The shared gate for calls on a group: the hierarchy has to be in use and the index in range, or
// the call is logged and null comes back.
AM_AnimGroup* GroupOf(AM_Hierarchy* h, int localIndex, const char* who) {
  if (!IsHierarchyInUse(h)) {
    plat::Log("%s: unknown animation package; refused", who);
    return nullptr;
  }
  if (localIndex < 0 || static_cast<uint32_t>(localIndex) >= h->groupCount) {
    plat::Log("%s: package %s has no group %d; refused", who, h->path, localIndex);
    return nullptr;
  }
  return &h->groups[localIndex];
}

}  // namespace

bool AM_Manager::IsInitialised() { return g_m.models != nullptr; }

// A second call returns at once. The in-use list is initialised first because the free list
// borrows its nodes; attachments and effectors have only a free list here, which gets nodes of its
// own.
int AM_Manager::Initialise() {
  if (g_m.models) return 0;
  g_releaseRegisteredRenObj = [](AM_RenObj* r) { AM_Manager::ReleaseRenObj(r, false); };
  g_m.modelsInUse.Init(kModelCapacity);
  g_m.freeModels.Borrow(g_m.modelsInUse);
  g_m.models = new AM_Model[kModelCapacity];
  for (int32_t i = 0; i < kModelCapacity; ++i) g_m.freeModels.Append(&g_m.models[i]);
  g_m.hierarchiesInUse.Init(kHierarchyCapacity);
  g_m.freeHierarchies.Borrow(g_m.hierarchiesInUse);
  g_m.hierarchies = new AM_Hierarchy[kHierarchyCapacity];
  for (int32_t i = 0; i < kHierarchyCapacity; ++i) g_m.freeHierarchies.Append(&g_m.hierarchies[i]);
  g_m.instances.Init(kInstanceCapacity);
  AM_AnimTrackPool::Initialise();
  g_m.freeAttachments.Init(kAttachmentCapacity);
  g_m.attachments = new AM_Attachment[kAttachmentCapacity]();
  for (int32_t i = 0; i < kAttachmentCapacity; ++i) g_m.freeAttachments.Append(&g_m.attachments[i]);
  g_m.freeEffectors.Init(kEffectorCapacity);
  g_m.effectors = new AM_IKEffector[kEffectorCapacity]();
  for (int32_t i = 0; i < kEffectorCapacity; ++i) g_m.freeEffectors.Append(&g_m.effectors[i]);
  g_m.current = nullptr;
  g_m.poses = new AM_PoseBuffer[4];
  // Emptied first so that registering starts from a clean table when the manager is initialised
  // again.
  ClearKeyFormats();
  RegisterAnimKeyFormats();
  return 0;
}

// Works from users to used: instances go before the models they show, then models let go of their
// scenes, then hierarchies reset, and only then are the lists and arrays freed that all of these
// point into.
void AM_Manager::Shutdown() {
  if (!g_m.models) return;
  NoteShutdownPoses();
  // Each release is expected to take the node off the list, so the loop always asks for the first.
  // A refused release would leave the same node there forever, hence the break.
  while (auto* node = g_m.instances.First())
    if (ReleaseRenObj(node->item, false) != 0) break;
  // The instances' clones kept for their models' next ones go too: a model
  // whose scene streaming owns would otherwise keep them past shutdown.
  RwClumpModel::DropKeptClones();
  DropSparePoses();
  for (auto* n = g_m.modelsInUse.First(); n; n = n->next) {
    AM_Model* m = n->item;
    DropRenderObject(m);
    m->Reset();
  }
  for (auto* n = g_m.hierarchiesInUse.First(); n; n = n->next) n->item->Reset();
  // The free lists let go of their borrowed nodes before the in-use lists that supplied them shut
  // down, the reverse of Initialise.
  g_m.freeModels.ReleaseNodes();
  g_m.modelsInUse.Shutdown();
  g_m.freeHierarchies.ReleaseNodes();
  g_m.hierarchiesInUse.Shutdown();
  g_m.instances.Shutdown();
  g_m.freeAttachments.Shutdown();
  g_m.freeEffectors.Shutdown();
  delete[] g_m.models;
  delete[] g_m.hierarchies;
  delete[] g_m.attachments;
  delete[] g_m.effectors;
  delete[] g_m.poses;
  // Nulling models makes IsInitialised false and lets a later Initialise build everything again.
  g_m.models = nullptr;
  g_m.hierarchies = nullptr;
  g_m.attachments = nullptr;
  g_m.effectors = nullptr;
  g_m.poses = nullptr;
  g_m.current = nullptr;
  AM_AnimTrackPool::Shutdown();
  ClearKeyFormats();
}

// Produces the upper-case name without its extension, ready for hashing. For kind 2, "ped.hxd" and
// "PED" both give "PED", while "ped.mxd" gives 24 because the extension belongs to another kind. A
// name that is too long gives 25. The output is written only on success and needs room for the
// kind's limit, 64 bytes or 32 for kind 4.
int AM_Manager::MakeFileName(const char* name, char* out, int kind) {
  if (!name || !out) return 22;
  const char* ext;
  size_t limit = 64;
  switch (kind) {
    case 0:
      ext = ".MXD";
      break;
    case 2:
      ext = ".HXD";
      break;
    case 4:
      ext = ".ANM";
      limit = 32;
      break;
    case 5:
      ext = ".DFF";
      break;
    default:
      return 24;
  }
  char copy[256];
  size_t n = std::strlen(name);
  if (n >= sizeof copy) return 25;
  for (size_t i = 0; i <= n; ++i)
    copy[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  // Only a dot followed by three characters counts as an extension; a dot elsewhere stays part of
  // the name.
  if (n >= 4 && copy[n - 4] == '.') {
    if (std::strcmp(copy + n - 4, ext) != 0) return 24;
    n -= 4;
    copy[n] = '\0';
  }
  // After the extension is cut the name may hold at most 62 characters, or 30 for kind 4.
  if (n >= limit - 1) return 25;
  std::memcpy(out, copy, n + 1);
  return 0;
}

// The record is reset here as well as in GiveBackModel, so a loader starts from a blank one. Null
// means that the pool is used up.
AM_Model* AM_Manager::TakeModel() {
  AM_Model* m = Take(g_m.modelsInUse, g_m.freeModels);
  if (m) m->Reset();
  return m;
}
void AM_Manager::GiveBackModel(AM_Model* model) {
  if (!model) return;
  model->Reset();
  GiveBack(g_m.modelsInUse, g_m.freeModels, model);
}
AM_Hierarchy* AM_Manager::TakeHierarchy() {
  AM_Hierarchy* h = Take(g_m.hierarchiesInUse, g_m.freeHierarchies);
  if (h) h->Reset();
  return h;
}
void AM_Manager::GiveBackHierarchy(AM_Hierarchy* hierarchy) {
  if (!hierarchy) return;
  hierarchy->Reset();
  GiveBack(g_m.hierarchiesInUse, g_m.freeHierarchies, hierarchy);
}
int32_t AM_Manager::ModelsInUse() { return g_m.modelsInUse.Count(); }
int32_t AM_Manager::HierarchiesInUse() { return g_m.hierarchiesInUse.Count(); }
int32_t AM_Manager::InstancesRegistered() { return g_m.instances.Count(); }
// The mask keeps the index within the four buffers: 5 gives buffer 1.
AM_PoseBuffer& AM_Manager::PoseBuffer(int i) { return g_m.poses[i & 3]; }
AM_PoseBuffer* AM_Manager::CurrentPoseBuffer() { return g_m.current; }

// The instance list is the manager's; am_instance.cpp reaches it here.
ZQ::List<AM_RenObj*>& ManagerInstanceList() { return g_m.instances; }
void SetCurrentPoseBuffer(AM_PoseBuffer* pose) { g_m.current = pose; }
ZQ::List<AM_Attachment*>& ManagerFreeAttachments() { return g_m.freeAttachments; }
AM_Attachment* ManagerAttachmentPool() { return g_m.attachments; }
ZQ::List<AM_IKEffector*>& ManagerFreeEffectors() { return g_m.freeEffectors; }

void AM_Manager::AddAnimGroupRef(AM_Hierarchy* hierarchy, int localIndex) {
  AM_AnimGroup* group = GroupOf(hierarchy, localIndex, "AM_Manager::AddAnimGroupRef");
  if (!group) return;
  // The count is 16 bits wide; one more reference at 65535 would wrap it to 0 and make a group in
  // use look free.
  if (group->refCount == UINT16_MAX) {
    plat::Log("AM_Manager::AddAnimGroupRef: group %s is at its reference limit", group->name);
    return;
  }
  hierarchy->AddGroupRef(static_cast<uint32_t>(localIndex));
}

void AM_Manager::ReleaseAnimGroup(AM_Hierarchy* hierarchy, int localIndex, bool) {
  AM_AnimGroup* group = GroupOf(hierarchy, localIndex, "AM_Manager::ReleaseAnimGroup");
  if (!group) return;
  // A kept group may be released at a count of 0; for others a release without a matching
  // reference is refused.
  if (group->refCount == 0 && !(group->flags & kGroupKept)) {
    plat::Log("AM_Manager::ReleaseAnimGroup: group %s has no references; refused", group->name);
    return;
  }
  // Streaming keeps the residency of the groups it reads itself.
  hierarchy->ReleaseGroup(static_cast<uint32_t>(localIndex), true);
}

int AM_Manager::LoadModelDescription(const char* path, AM_Model** out, const void*) {
  if (out) *out = nullptr;
  if (!path || !out) return 22;
  return LoadModel(path, out, nullptr);
}

// Attaches a clump that streaming built, or lets go of the present one when clump is null. A scene
// the model owns is destroyed before its pointer is overwritten, unless it is the same clump; one
// it does not own is left to its owner.
int AM_Manager::BindModelToClump(AM_Model* model, RwClumpModel* clump, bool bindSkin) {
  if (!IsModelInUse(model)) return 22;
  // Streaming owns the clump and the model's groups here: SetModelClump's
  // hierarchy load and permanence are not taken on.
  if (!clump) {
    if (model->renderObject) DropRenderObject(model);
    return 0;
  }
  if ((model->stateFlags & kModelOwnsScene) && model->renderObject != clump)
    DropRenderObject(model);
  model->renderObject = clump;
  model->stateFlags |= kModelLoaded;
  if (bindSkin)
    model->stateFlags |= kModelSkinBound;
  else
    model->stateFlags &= ~kModelSkinBound;
  return 0;
}

namespace {

// Matches on the hash alone and also returns records whose key data is not loaded yet.
AM_Hierarchy* HierarchyInUse(HashID key) {
  for (auto* n = g_m.hierarchiesInUse.First(); n; n = n->next)
    if (n->item->nameKey == key) return n->item;
  return nullptr;
}

AM_Model* ModelInUse(HashID key) {
  for (auto* n = g_m.modelsInUse.First(); n; n = n->next)
    if (n->item->nameKey == key) return n->item;
  return nullptr;
}

// The key of a name given without one, and the name the reader gets: a
// name that normalises is used normalised (".HXD" would be appended to an
// extension otherwise), one that does not only when a key came with it.
int ResolveName(const char* name, HashID* key, int kind, char (&normal)[64], const char** used) {
  *used = name;
  // A null name is accepted with *used left null, so the caller has to bring a key.
  if (!name) return 0;
  const int named = AM_Manager::MakeFileName(name, normal, kind);
  if (named != 0) return *key ? 0 : named;
  *used = normal;
  if (*key == 0) *key = ComputeNameHash(normal);
  return 0;
}

// The hierarchy of that key in use, else a record read from the stream or
// the name's file.
int FindOrReadHierarchy(const char* name, HashID key, AM_Hierarchy** out, CDataStream* stream,
                        bool* taken) {
  *taken = false;
  if (!name && key == 0) return 22;
  char normal[64];
  const char* used = nullptr;
  const int named = ResolveName(name, &key, 2, normal, &used);
  if (named != 0) {
    plat::Log("AM_Manager::LoadHierarchy: '%.64s' is not a hierarchy name (code %d)", name, named);
    return named;
  }
  // A record in use wins over the stream, which is then left unread.
  if (AM_Hierarchy* h = HierarchyInUse(key)) {
    *out = h;
    return 0;
  }
  // A key alone names nothing that could be read.
  if (!used) return 8;
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  if (!h) return 13;
  const int result = h->Load(used, stream);
  if (result != 0) {
    // A failed read returns its slot, or each bad file would use up one hierarchy of the fixed
    // pool.
    AM_Manager::GiveBackHierarchy(h);
    return result;
  }
  // Key searches reach the joint count through this pointer; without it FindKeyIndex would count 0
  // joints and start its chain at the wrong key.
  for (uint32_t i = 0; i < h->animationCount; ++i) h->animations[i].hierarchy = h;
  *out = h;
  *taken = true;
  return 0;
}

// A model in use under the name (no stream), else a record read from the
// stream or the name's ".MXD" file. `found` tells which.
int FindOrReadModel(const char* name, CDataStream* stream, AM_Model** out, char* hierarchyName,
                    bool* found) {
  *found = false;
  char normal[64];
  const char* used = name;
  // With a stream the name is used as it stands and no lookup is made: the entry has to be read to
  // bring the stream to the next one, as ReadModelList needs.
  if (!stream) {
    const int named = AM_Manager::MakeFileName(name, normal, 0);
    if (named != 0) return named;
    used = normal;
    if (AM_Model* m = ModelInUse(ComputeNameHash(normal))) {
      *out = m;
      *found = true;
      return 0;
    }
  }
  // Declared outside the block that fills it because the memory stream reads from its bytes until
  // the model has loaded.
  CFileBuffer file;
  CDataStream* own = nullptr;
  if (!stream) {
    char fileName[80];
    std::snprintf(fileName, sizeof fileName, "%s.MXD", used);
    if (!file.LoadFile(fileName)) return 29;
    CDataBlock block{file.data, file.size};
    own = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
    if (!own) return 29;
  }
  AM_Model* m = AM_Manager::TakeModel();
  if (!m) {
    if (own) CDataStream::Close(own);
    return 12;
  }
  const int result = m->Load(used, own ? own : stream, hierarchyName);
  // A refused version has closed the stream already.
  if (own && result != 10) CDataStream::Close(own);
  if (result != 0) {
    AM_Manager::GiveBackModel(m);
    return result;
  }
  *out = m;
  return 0;
}

// The motion-controller model's scene: a root named "Scene Root" with one
// child named "mot_ctrl".
RwClumpModel* BuildMotionControllerScene() {
  RwClumpModel* clump = RwClumpModel::Create("Scene Root");
  RwTransformFrame::AddChild(clump->frame, RwTransformFrame::Create("mot_ctrl"));
  return clump;
}

// Looks for the text anywhere in the name and in either case, so a name with a directory in front
// matches too. A null name counts as empty and does not match.
bool NamesMotionController(const char* name) {
  char nif[80];
  std::snprintf(nif, sizeof nif, "%s.NIF", name ? name : "");
  return strcasestr(nif, "MOT_CTRL") != nullptr;
}

// The ownership bit decides between destroying the scene and merely forgetting it. The loaded and
// skin bits go as well, so the model can be bound again.
void DropRenderObject(AM_Model* model) {
  if ((model->stateFlags & kModelOwnsScene) && model->renderObject)
    RwClumpModel::Destroy(model->renderObject);
  model->renderObject = nullptr;
  model->stateFlags &= ~(kModelLoaded | kModelSkinBound | kModelOwnsScene);
}

int32_t CountFrames(const RwTransformFrame* frame) {
  int32_t n = 1;
  for (const RwTransformFrame* child : frame->children) n += CountFrames(child);
  return n;
}

RwTransformFrame* RootOf(RwTransformFrame* frame) {
  while (frame->parent) frame = frame->parent;
  return frame;
}

// Clears the skin from each frame that points to it, so that the old tree no longer holds it when
// that tree is destroyed.
void TakeSkin(RwTransformFrame* frame, RwSkin* skin) {
  if (frame->skin == skin) frame->skin = nullptr;
  for (RwTransformFrame* child : frame->children) TakeSkin(child, skin);
}

// Folds a one-atomic clump's frame tree into a root (the clump frame's
// local transform) and one child (its first child's): the skinned mesh
// needs no bone frames once the skeleton drives it.
void FlattenClump(RwClumpModel* clump) {
  if (!clump->frame || clump->atomics.size() != 1) return;
  RwTransformFrame* oldRoot = RootOf(clump->frame);
  // The count includes the root, so a tree of a root and one child is already in the wanted shape.
  if (CountFrames(oldRoot) <= 2) return;
  RwTransformFrame* root = RwTransformFrame::Create();
  root->nameKey = clump->frame->nameKey;
  root->transform = clump->frame->transform;
  RwTransformFrame* child = RwTransformFrame::Create();
  if (!clump->frame->children.empty()) {
    child->nameKey = clump->frame->children[0]->nameKey;
    child->transform = clump->frame->children[0]->transform;
  }
  RwTransformFrame::AddChild(root, child);
  // The skin and the atomic have to move to the new child before the old tree is destroyed at the
  // end, since both hang from frames in it.
  if (RwSkin* skin = RwClumpModel::FindSkin(clump)) {
    TakeSkin(oldRoot, skin);
    child->skin = skin;
  }
  RwBaseObject::AttachToFrame(clump->atomics[0], child);
  clump->frame = root;
  RwTransformFrame::MarkDirty(root);
  RwTransformFrame::MarkDirty(child);
  RwTransformFrame::DestroyHierarchy(oldRoot);
}

}  // namespace

// Delivers the hierarchy record without loading a group. Marking it registered makes
// ReleaseHierarchy keep the record in the pool after its key data has gone, so later lookups by
// key still find it.
int AM_Manager::LoadHierarchyFile(HashID key, const char* name, AM_Hierarchy** out,
                                  CDataStream* stream) {
  if (out) *out = nullptr;
  if (!out) return 22;
  if (!g_m.models) Initialise();
  AM_Hierarchy* h = nullptr;
  bool taken = false;
  const int result = FindOrReadHierarchy(name, key, &h, stream, &taken);
  if (result != 0) return result;
  h->stateFlags |= kHierarchyFlagRegistered;
  *out = h;
  return 0;
}

int AM_Manager::LoadHierarchy(bool, const char* name, AM_Hierarchy** outHierarchy,
                              CDataStream* stream) {
  if (!name) return 22;
  return LoadHierarchyFile(0, name, outHierarchy, stream);
}

// Delivers a hierarchy with key data. It uses the record passed in, which has to be in use, or
// finds or reads one. On failure *inOut is left as it was.
int AM_Manager::LoadHierarchy(const char* name, HashID key, bool keep, AM_Hierarchy** inOut) {
  if (!name && key == 0 && !(inOut && *inOut)) return 22;
  if (!g_m.models) Initialise();
  AM_Hierarchy* h = inOut ? *inOut : nullptr;
  if (h && !IsHierarchyInUse(h)) return 22;
  if (!h) {
    bool taken = false;
    const int result = FindOrReadHierarchy(name, key, &h, nullptr, &taken);
    if (result != 0) return result;
  }
  // A group that streaming brought in sets the loaded bit too, and group 0 is then not read here.
  // The keep flag also takes effect only on this first load.
  if (!(h->stateFlags & kHierarchyFlagLoaded)) {
    const int result = LoadAnimGroup(h, 0, nullptr);
    // LoadAnimGroup's 1, for a group with a failed animation, counts as a failure here, although
    // the streaming handler accepts it.
    if (result != 0) {
      ReleaseHierarchy(h);
      return result;
    }
    h->stateFlags |= kHierarchyFlagLoaded;
    if (keep) h->stateFlags |= kHierarchyFlagKept;
  }
  if (inOut) *inOut = h;
  return 0;
}

int AM_Manager::LoadHierarchyFile(const char* name) {
  if (!name) return 22;
  char normal[64];
  const int named = MakeFileName(name, normal, 2);
  if (named != 0) return named;
  return LoadHierarchy(normal, 0, true, nullptr);
}

int AM_Manager::CacheHierarchy(const char* name) { return LoadHierarchyFile(name); }

// A model already in use comes back as it is, with the hierarchy it holds and no added reference.
// A newly read one also gets its hierarchy record, without key data.
int AM_Manager::LoadModel(const char* name, AM_Model** outModel, CDataStream* stream) {
  if (outModel) *outModel = nullptr;
  if (!name || !outModel) return 22;
  if (!g_m.models) Initialise();
  AM_Model* m = nullptr;
  bool found = false;
  char hierarchyName[64] = {};
  const int result = FindOrReadModel(name, stream, &m, hierarchyName, &found);
  if (result != 0) return result;
  if (!found && m->hierarchyKey) {
    AM_Hierarchy* h = nullptr;
    // The name comes from the model's own data. When that is empty the key alone can only find a
    // hierarchy already in use, and the load fails with 8 otherwise.
    const int loaded =
        LoadHierarchyFile(m->hierarchyKey, hierarchyName[0] ? hierarchyName : nullptr, &h, nullptr);
    if (loaded != 0) {
      // Without its hierarchy the model is given back, so a failed call leaves no half-built
      // record in use.
      GiveBackModel(m);
      return loaded;
    }
    m->hierarchy = h;
    ++h->refCount;
  }
  m->stateFlags |= kModelRegistered;
  *outModel = m;
  return 0;
}

// Unlike LoadModel it does not fetch the hierarchy; it hands the hierarchy's name back so that the
// caller can load it.
int AM_Manager::LoadCutsceneModel(const char* name, AM_Model** out, CDataStream* stream,
                                  char* hierarchyName) {
  if (out) *out = nullptr;
  if (!name || !out) return 22;
  if (!g_m.models) Initialise();
  AM_Model* m = nullptr;
  bool found = false;
  char read[64] = {};
  const int result = FindOrReadModel(name, stream, &m, read, &found);
  if (result != 0) return result;
  // A model already in use was not read: the hierarchy it has is its name.
  if (found && m->hierarchy) std::snprintf(read, sizeof read, "%s", m->hierarchy->path);
  // All 64 bytes are copied whatever the name's length, so the caller's buffer has to be that
  // large.
  if (hierarchyName) std::memcpy(hierarchyName, read, sizeof read);
  m->stateFlags |= kModelRegistered;
  *out = m;
  return 0;
}

// Brings a model that is already in use to the loaded state, together with its hierarchy's key
// data. The model is the one passed in or the one found by name or key.
int AM_Manager::LoadModelWithHierarchy(const char* name, HashID key, bool keep, AM_Model** inOut) {
  AM_Model* m = inOut ? *inOut : nullptr;
  if (!name && key == 0 && !m) return 22;
  if (!g_m.models) Initialise();
  if (m && !IsModelInUse(m)) return 22;
  if (!m) {
    char normal[64];
    const char* used = nullptr;
    const int named = ResolveName(name, &key, 0, normal, &used);
    if (named != 0) return named;
    m = ModelInUse(key);
  }
  if (!m) {
    if (!name) return 8;
    // Not read here: the reader takes a stream, and this call has none.
    AM_Model* record = TakeModel();
    if (!record) return 12;
    const int result = record->Load(name, nullptr, nullptr);
    // The record served only to obtain the reader's code, so it goes back to the pool whatever the
    // result.
    GiveBackModel(record);
    return result != 0 ? result : 29;
  }
  // Remembered now because the loaded bit is set further down; a model already loaded keeps its
  // scene, flags and hierarchy pointer.
  const bool binds = !(m->stateFlags & kModelLoaded);
  if (binds) {
    if (keep) m->stateFlags |= kModelKeep;
    // A motion controller without a scene gets a small built one, which the model owns and
    // DropRenderObject will destroy.
    if (!m->renderObject && NamesMotionController(name ? name : m->name)) {
      m->renderObject = BuildMotionControllerScene();
      m->stateFlags |= kModelOwnsScene;
    }
  }
  AM_Hierarchy* h = m->hierarchy;
  // A kept model that already has its hierarchy skips this. For the others the call passes the
  // present hierarchy in h, so it loads missing key data instead of looking for another record.
  if (m->hierarchyKey && (!h || !(m->stateFlags & kModelKeep))) {
    const int result = LoadHierarchy(nullptr, m->hierarchyKey, keep, &h);
    if (result != 0) return result;
  }
  if (binds) {
    m->stateFlags |= kModelLoaded;
    // Only a hierarchy it does not hold yet takes a reference.
    if (h && h != m->hierarchy) {
      if (m->hierarchy) ReleaseHierarchy(m->hierarchy);
      m->hierarchy = h;
      ++h->refCount;
    }
  }
  if (inOut) *inOut = m;
  return 0;
}

// Gives the model a clump and makes it permanent, after which UnloadModel leaves it alone. The
// ownership bit is not set, so the clump itself remains the caller's to destroy. 7 means that the
// model already has a scene or is loaded, 17 that there was none to remove.
int AM_Manager::SetModelClump(AM_Model* model, RwClumpModel* clump, bool flatten) {
  if (!model) return 22;
  if (!clump) {
    if (!model->renderObject) return 17;
    DropRenderObject(model);
    return 0;
  }
  if (model->renderObject || (model->stateFlags & kModelLoaded)) return 7;
  if (model->hierarchyKey) {
    AM_Hierarchy* h = model->hierarchy;
    const int result = LoadHierarchy(nullptr, model->hierarchyKey, true, &h);
    if (result != 0) return result;
    // A model holds a reference on the hierarchy it names.
    if (!model->hierarchy) {
      model->hierarchy = h;
      ++h->refCount;
    }
  }
  // Flattening rewrites the clump's frames, so it waits until the hierarchy has loaded; a failed
  // call leaves the clump unchanged.
  if (flatten) FlattenClump(clump);
  model->stateFlags |= kModelLoaded | kModelPermanent;
  model->renderObject = clump;
  return 0;
}

int AM_Manager::LoadModelList(const char* path) {
  if (!path) return 22;
  CFileBuffer file;
  if (!file.LoadFile(path)) return 29;
  CDataBlock block{file.data, file.size};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  if (!stream) return 29;
  // A false return means that the model reader has already closed the stream, and closing it again
  // here would be a second close.
  if (ReadModelList(stream, path)) CDataStream::Close(stream);
  return 0;
}

// The list is a 4-byte count, then for each model a 64-byte name followed by the model's data. An
// entry that fails with a code other than 10 does not stop the ones after it.
bool AM_Manager::ReadModelList(CDataStream* stream, const char* label) {
  if (!g_m.models) Initialise();
  uint32_t count = 0;
  // An unreadable count is taken as 0, so nothing is read and the caller still closes the stream.
  if (ReadFileOrMemory(stream, &count, 4) != 4) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The extra byte stays zero and ends a name that fills all 64.
    char name[65] = {};
    if (ReadFileOrMemory(stream, name, 64) != 64) {
      plat::Log("AM_Manager::LoadModelList: %s ends after %u of its %u models", label, i, count);
      break;
    }
    AM_Model* model = nullptr;
    if (LoadModel(name, &model, stream) == 10) {
      // The model reader gave the stream up with the refused entry.
      plat::Log("AM_Manager::LoadModelList: %s: model %s refused; the rest are not read", label,
                name);
      return false;
    }
  }
  return true;
}

int AM_Manager::LoadModelFile(const char* path) {
  if (!path) return 22;
  CFileBuffer file;
  if (!file.LoadFile(path)) return 29;
  CDataBlock block{file.data, file.size};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  if (!stream) return 29;
  char normal[64];
  const int named = MakeFileName(path, normal, 0);
  if (named != 0) {
    CDataStream::Close(stream);
    return named;
  }
  AM_Model* model = nullptr;
  if (LoadModel(normal, &model, stream) != 10) CDataStream::Close(stream);
  return 0;
}

namespace {

// Code 30 means found but not loaded, and *out is set in that case too; 8 means not found. When
// both name and key are given the name still has to normalise, but the key decides.
template <typename T>
int FindRecord(ZQ::List<T*>& used, const char* name, int kind, HashID key, T** out,
               uint32_t loadedBit) {
  if (out) *out = nullptr;
  if ((!name && key == 0) || !out) return 22;
  if (name) {
    char normal[64];
    const int named = AM_Manager::MakeFileName(name, normal, kind);
    if (named != 0) return named;
    if (key == 0) key = ComputeNameHash(normal);
  }
  if (key == 0) return 8;
  for (auto* n = used.First(); n; n = n->next) {
    if (n->item->nameKey != key) continue;
    *out = n->item;
    return (n->item->stateFlags & loadedBit) ? 0 : 30;
  }
  return 8;
}

}  // namespace

int AM_Manager::FindModel(const char* name, AM_Model** out, HashID key) {
  if (!g_m.models) Initialise();
  return FindRecord(g_m.modelsInUse, name, 0, key, out, kModelLoaded);
}

// With a key the name is withheld, so a name that would not normalise cannot spoil the search. A
// record found but not loaded counts as a hit.
bool AM_Manager::FindModelByKey(HashID key, const char* name, AM_Model** out) {
  AM_Model* m = nullptr;
  const int result = FindModel(key ? nullptr : name, &m, key);
  if (out) *out = m;
  return (result == 0 || result == 30) && m;
}

int AM_Manager::FindHierarchy(const char* name, AM_Hierarchy** out, HashID key) {
  if (!g_m.models) Initialise();
  return FindRecord(g_m.hierarchiesInUse, name, 2, key, out, kHierarchyFlagLoaded);
}

bool AM_Manager::FindHierarchyByKey(HashID key, const char* name, AM_Hierarchy** out) {
  AM_Hierarchy* h = nullptr;
  const int result = FindHierarchy(key ? nullptr : name, &h, key);
  if (out) *out = h;
  return (result == 0 || result == 30) && h;
}

// Drops one reference and tears the model down when none is left. A call at a count of 0 goes on
// to the teardown as well. Permanent models return before the count changes, kept ones after it.
int AM_Manager::UnloadModel(AM_Model* model) {
  if (!model) return 22;
  if (model->stateFlags & kModelPermanent) return 0;
  if (model->refCount > 0) {
    --model->refCount;
    if (model->refCount > 0) return 0;
  }
  if (model->stateFlags & kModelKeep) return 0;
  // A clump the model information built stays its; the model only lets go.
  DropRenderObject(model);
  if (model->hierarchy) {
    AM_Hierarchy* h = model->hierarchy;
    model->hierarchy = nullptr;
    ReleaseHierarchy(h);
  }
  // A registered model loses its scene and hierarchy but keeps its slot, so it can be found and
  // loaded again.
  if (!(model->stateFlags & kModelRegistered) && IsModelInUse(model)) GiveBackModel(model);
  return 0;
}

// Drops a reference and, once the count is 0 and the hierarchy is not kept, unloads its groups. A
// pointer that is not in use is ignored.
void AM_Manager::ReleaseHierarchy(AM_Hierarchy* h) {
  if (!IsHierarchyInUse(h)) return;
  // A registered hierarchy's count is not lowered here, so while it is above 0 the next line
  // returns and the groups stay.
  if (!(h->stateFlags & kHierarchyFlagRegistered) && h->refCount > 0) --h->refCount;
  if (h->refCount != 0 || (h->stateFlags & kHierarchyFlagKept)) return;
  for (uint32_t g = 0; g < h->groupCount; ++g) {
    AM_AnimGroup& group = h->groups[g];
    if (group.dataPresent) {
      // The kept mark is lifted for the call, so that UnloadGroup sees an ordinary group, and put
      // back afterwards so that it still holds for the next load.
      const uint16_t kept = group.flags & kGroupKept;
      group.flags &= static_cast<uint16_t>(~kGroupKept);
      h->UnloadGroup(g);
      group.flags |= kept;
    }
    group.dataPresent = 0;
  }
  h->stateFlags &= ~kHierarchyFlagLoaded;
  if (h->stateFlags & kHierarchyFlagRegistered) return;
  GiveBackHierarchy(h);
}

// Swaps the hierarchy and its references, then brings the instances of this model along, since
// their poses were bound to the old one. The old hierarchy is released before the new one is
// counted; passing the same one returns 7 first.
int AM_Manager::SetModelHierarchy(AM_Model* model, AM_Hierarchy* hierarchy) {
  if (!model) return 22;
  if (model->hierarchy == hierarchy) return 7;
  if (model->hierarchy) ReleaseHierarchy(model->hierarchy);
  model->hierarchy = hierarchy;
  model->hierarchyKey = hierarchy ? hierarchy->nameKey : 0;
  if (hierarchy) ++hierarchy->refCount;
  for (auto* n = g_m.instances.First(); n; n = n->next) {
    AM_RenObj* r = n->item;
    if (r->model != model) continue;
    BindPoseHierarchy(r, hierarchy);
    if (!hierarchy || hierarchy->animationCount == 0) continue;
    // Starts animation 0 and then clears the playing flag on the layers of the first channel
    // present, so the instance has an animation set without running it.
    PlayAnim(r, 0, nullptr, 0, 1.0f, -1.0f);
    for (int32_t c = 0; c < kRenObjChannels; ++c) {
      if (!r->channels[c]) continue;
      for (AM_AnimLayer& l : r->channels[c]->layers) l.flags &= ~kLayerPlaying;
      break;
    }
  }
  return 0;
}

// Translates name keys into animation indices, with -1 for a key that is not there and the first
// index where several animations share a key. A given hierarchy is used directly; otherwise one in
// use is looked up, and failing that one is read.
int AM_Manager::FindAnimationsByKey(const char* hierarchyName, const HashID* keys, int32_t* out,
                                    int32_t count, AM_Hierarchy* hierarchy, HashID hierarchyKey) {
  if (!keys || !out || (!hierarchy && !hierarchyName)) return 22;
  if (!g_m.models) Initialise();
  AM_Hierarchy* h = hierarchy;
  bool borrowed = false;
  if (!h) {
    char normal[64];
    const int named = MakeFileName(hierarchyName, normal, 2);
    if (named != 0) return named;
    const HashID key = hierarchyKey ? hierarchyKey : ComputeNameHash(normal);
    for (auto* n = g_m.hierarchiesInUse.First(); n && !h; n = n->next)
      if (n->item->nameKey == key) h = n->item;
    if (!h) {
      h = TakeHierarchy();
      if (!h) return 13;
      const int result = h->Load(normal, nullptr);
      if (result != 0) {
        GiveBackHierarchy(h);
        return result;
      }
      borrowed = true;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    out[i] = -1;
    for (uint32_t a = 0; a < h->animationCount && out[i] < 0; ++a)
      if (h->animations[a].nameKey == keys[i]) out[i] = static_cast<int32_t>(a);
  }
  // Only indices leave this function, so a hierarchy read just for the search can go back to the
  // pool at once.
  if (borrowed) GiveBackHierarchy(h);
  return 0;
}

int AM_Manager::SetAnimGroupKeep(AM_Hierarchy* hierarchy, uint32_t group, bool keep) {
  if (!hierarchy) return 22;
  if (group >= hierarchy->groupCount) return 2;
  if (keep)
    hierarchy->groups[group].flags |= kGroupKept;
  else
    hierarchy->groups[group].flags &= ~kGroupKept;
  return 0;
}

int AM_Manager::RegisterAnimation(AM_Hierarchy* hierarchy, int group, CDataStream*) {
  if (!hierarchy) return 22;
  if (group < 0 || static_cast<uint32_t>(group) >= hierarchy->groupCount) return 2;
  // A result of 1 ends the call as well, so a group with a failed animation is not marked as kept.
  const int result = LoadAnimGroup(hierarchy, static_cast<uint32_t>(group));
  if (result != 0) return result;
  return SetAnimGroupKeep(hierarchy, static_cast<uint32_t>(group), true);
}

int AM_Manager::CreateModel(AM_RenObj* instance, int root, AM_Model* model, int, bool) {
  if (!instance || !model) return 22;
  return CreateRenObj(instance, root, model, false, true);
}

int AM_Manager::ReleaseModel(AM_RenObj* instance, bool) { return ReleaseRenObj(instance, false); }

// Counts down the release timers of the groups present and releases a group when its time runs
// out. A timer of 0 means that no release is pending, so a group is released once and not on every
// later frame.
void AM_Manager::Update() {
  if (!g_m.models) return;
  // One unit of time step is 20 milliseconds: a step of 1.5 gives 30.
  const int32_t ms = static_cast<int32_t>(CFrameTimer::m_timeStep * 0.02f * 1000.0f);
  for (auto* n = g_m.hierarchiesInUse.First(); n; n = n->next) {
    AM_Hierarchy* h = n->item;
    for (uint32_t i = 0; i < h->groupCount; ++i) {
      AM_AnimGroup& g = h->groups[i];
      if (!g.dataPresent || g.releaseTimer == 0) continue;
      // The 64-bit difference may go negative where the unsigned timer would wrap: 10 left minus
      // 20 gives -10, which is stored as 0 and triggers the release.
      const int64_t left = static_cast<int64_t>(g.releaseTimer) - ms;
      g.releaseTimer = left > 0 ? static_cast<uint32_t>(left) : 0u;
      if (g.releaseTimer == 0) h->ReleaseGroup(i, false);
    }
  }
}

void AM_Manager::EndFrame() {
  // The end of one frame is the start of the next.
  ClearFrameFlags();
}

int AM_Manager::LoadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group) {
  return LoadAnimGroup(hierarchy, group, nullptr);
}

namespace {

// "<hierarchy dir>\<group>.AGR"; no directory when the path has no
// backslash.
void GroupFileName(const AM_Hierarchy& h, const AM_AnimGroup& g, char* out, size_t size) {
  char dir[64];
  std::snprintf(dir, sizeof dir, "%s", h.path);
  // The group's name replaces the last part of the hierarchy's path: "ANIM\PED" with group "WALK"
  // gives "ANIM\WALK.AGR".
  char* slash = std::strrchr(dir, '\\');
  if (slash)
    slash[1] = '\0';
  else
    dir[0] = '\0';
  std::snprintf(out, size, "%s%s.AGR", dir, g.name);
}

// The stream over the group's file, or the caller's; null with one log line
// when the file cannot be read.
CDataStream* OpenGroupStream(const char* fileName, CDataStream* given, CFileBuffer& file,
                             CDataBlock& block) {
  // The file and block belong to the caller, because the memory stream reads from them after this
  // function has returned.
  if (given) return given;
  CDataStream* s = nullptr;
  if (file.LoadFile(fileName)) {
    block = CDataBlock{file.data, file.size};
    s = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  }
  if (!s)
    plat::Log("AM_Manager::LoadAnimGroup: %s cannot be read; the group stays absent", fileName);
  return s;
}

// One resident group is enough to mark the whole hierarchy as loaded, which LoadHierarchy then
// takes as done.
void MarkResident(AM_Hierarchy* h, AM_AnimGroup& g) {
  g.flags |= kGroupResident;
  h->stateFlags |= kHierarchyFlagLoaded;
}

}  // namespace

// Allows up to 3 bytes of padding per animation for 4-byte alignment, plus 4 for the sentinel: 100
// data bytes and 2 animations need 110.
uint32_t AM_Manager::AnimGroupBlockSize(const AM_Hierarchy* h, uint32_t group) {
  if (!h || group >= h->groupCount) return 0;
  uint32_t members = 0;
  for (uint32_t i = 0; i < h->animationCount; ++i) members += h->animations[i].groupIndex == group;
  return h->groups[group].dataSize + 3 * members + 4;
}

// Reads a group's key data from the given stream or the group's own file. 31 means that the sizes
// do not fit the group, 29 that the file cannot be read, 6 that memory ran out and 1 that an
// animation failed in a group otherwise accepted. A failed load does not set the resident bit, so
// a later call tries again.
int AM_Manager::LoadAnimGroup(AM_Hierarchy* h, uint32_t group, CDataStream* given) {
  if (!h) return 22;
  if (group >= h->groupCount) return 2;
  AM_AnimGroup& g = h->groups[group];
  // A resident group returns before the given stream is touched.
  if (g.flags & kGroupResident) return 0;
  char fileName[128];
  GroupFileName(*h, g, fileName, sizeof fileName);
  CFileBuffer file;
  CDataBlock block;
  const bool oneBlock = g.dataSize <= kOneBlockGroupSize;
  if (oneBlock) {
    // Each animation starts on a 4-byte boundary so its key data is read
    // and written aligned; the sentinel is the block's last word.
    const uint32_t blockSize = AnimGroupBlockSize(h, group);
    const uint32_t sentinelAt = blockSize - 4;
    uint8_t* buffer = g.dataBuffer;
    // A block left by an earlier failed load is used again instead of leaking.
    if (!buffer) {
      buffer = new (std::nothrow) uint8_t[blockSize]();
      if (!buffer) return 6;
      g.dataBuffer = buffer;
    }
    std::memcpy(buffer + sentinelAt, &g.dataSize, 4);
    // Set before anything is read, so that ReleaseHierarchy also unloads a group whose load failed
    // after the buffer was made.
    g.dataPresent = 1;
    CDataStream* s = OpenGroupStream(fileName, given, file, block);
    if (!s) return 29;
    uint32_t offset = 0;
    uint32_t place = 0;
    int result = 0;
    for (uint32_t i = 0; i < h->animationCount; ++i) {
      AM_Animation& a = h->animations[i];
      if (a.groupIndex != group) continue;
      // offset never exceeds the group's size, thanks to this very test, so the unsigned
      // subtraction cannot wrap.
      if (a.dataSize > g.dataSize - offset) {
        result = 31;
        break;
      }
      // Rounds up to the next multiple of 4: 101 becomes 104. offset counts the data without this
      // padding, which is why the two are kept apart.
      place = (place + 3) & ~3u;
      // A block larger than its animation's size may run on up to the end
      // of the group's block, where it overwrites the sentinel.
      a.keyData = ReadKeyData(s, a, buffer + place, blockSize - place);
      if (!a.keyData) a.dataSize = 0;
      a.hierarchy = h;
      offset += a.dataSize;
      place += a.dataSize;
    }
    // A stream that was passed in stays open for its owner to close.
    if (s != given) CDataStream::Close(s);
    uint32_t sentinel = 0;
    std::memcpy(&sentinel, buffer + sentinelAt, 4);
    // The size written behind the data before reading has to be intact; a changed value shows that
    // an animation ran over the end of the block.
    if (result == 0 && sentinel != g.dataSize) result = 31;
    if (result != 0) {
      plat::Log("AM_Manager::LoadAnimGroup: %s runs beyond its %u bytes; refused", fileName,
                g.dataSize);
      return result;
    }
    MarkResident(h, g);
    return 0;
  }
  // A large group: one buffer per animation, so the heap can move each.
  g.dataPresent = 1;
  CDataStream* s = OpenGroupStream(fileName, given, file, block);
  if (!s) return 29;
  uint32_t total = 0;
  bool failed = false;
  int result = 0;
  for (uint32_t i = 0; i < h->animationCount; ++i) {
    AM_Animation& a = h->animations[i];
    if (a.groupIndex != group) continue;
    const uint32_t size = a.dataSize;
    // Frees the buffer of an earlier load of this animation before the pointer is replaced.
    delete[] a.ownBuffer;
    // A size of 0 still gets one byte, so that a null pointer can only mean a failed allocation.
    a.ownBuffer = new (std::nothrow) uint8_t[size ? size : 1]();
    a.keyData = a.ownBuffer ? ReadKeyData(s, a, a.ownBuffer, size) : nullptr;
    if (!a.keyData) {
      failed = true;
      a.dataSize = 0;
    }
    a.hierarchy = h;
    // A failed animation adds its size as it now stands: nothing.
    total += a.dataSize;
    if (total > g.dataSize) {
      result = 31;
      break;
    }
  }
  if (s != given) CDataStream::Close(s);
  // There is no sentinel here, so the sizes have to add up exactly. A failed animation that had
  // bytes leaves the total short and ends as 31.
  if (result == 0 && total != g.dataSize) result = 31;
  if (result != 0) {
    plat::Log("AM_Manager::LoadAnimGroup: %s does not add up to its %u bytes; refused", fileName,
              g.dataSize);
    return result;
  }
  MarkResident(h, g);
  // 1 is reached only when the failed animations had a size of 0 and so did not disturb the total.
  return failed ? 1 : 0;
}

int AM_Manager::UnloadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group) {
  if (!hierarchy) return 22;
  return hierarchy->UnloadGroup(group);
}

namespace {
uint8_t* (*g_moveBlock)(uint8_t* block, uint32_t size) = nullptr;
}

void AM_Manager::SetBlockMover(uint8_t* (*move)(uint8_t* block, uint32_t size)) {
  g_moveBlock = move;
}

// Offers each loaded block to the installed mover and repairs the pointers into those that moved.
// Without a mover it does nothing, and hierarchies marked as kept stay where they are.
void AM_Manager::RelocateAnimData() {
  if (!g_moveBlock) return;
  for (auto* n = g_m.hierarchiesInUse.First(); n; n = n->next) {
    AM_Hierarchy* h = n->item;
    if (h->stateFlags & kHierarchyFlagKept) continue;
    for (uint32_t gi = 0; gi < h->groupCount; ++gi) {
      AM_AnimGroup& g = h->groups[gi];
      if (!g.dataPresent) continue;
      if (g.dataBuffer) {
        uint8_t* old = g.dataBuffer;
        uint8_t* moved = g_moveBlock(old, AnimGroupBlockSize(h, gi));
        // Null or the same address means that the block stayed, so its pointers remain valid.
        if (!moved || moved == old) continue;
        // Key pointers are offsets from each block's head, so only the
        // blocks themselves move.
        for (uint32_t i = 0; i < h->animationCount; ++i) {
          AM_Animation& a = h->animations[i];
          if (a.groupIndex != gi || !a.keyData) continue;
          // Only the distance from the old block's start is used and the old bytes are not read:
          // key data 104 bytes in lands 104 bytes into the moved block.
          const auto at = reinterpret_cast<uint8_t*>(a.keyData) - old;
          a.keyData = reinterpret_cast<AM_KeyData*>(moved + at);
        }
        g.dataBuffer = moved;
        continue;
      }
      for (uint32_t i = 0; i < h->animationCount; ++i) {
        AM_Animation& a = h->animations[i];
        // Takes only animations whose key data starts their own buffer, since the pointer is then
        // simply set to the moved block.
        if (a.groupIndex != gi || !a.keyData || !a.ownBuffer ||
            reinterpret_cast<uint8_t*>(a.keyData) != a.ownBuffer)
          continue;
        uint8_t* moved = g_moveBlock(a.ownBuffer, a.dataSize);
        if (!moved || moved == a.ownBuffer) continue;
        a.ownBuffer = moved;
        a.keyData = reinterpret_cast<AM_KeyData*>(moved);
      }
    }
  }
}

// *outIndex is written only when the name is found, so a caller's default survives a miss.
bool FindAnimationByName(const AM_Hierarchy* hierarchy, const char* name, int* outIndex) {
  if (!hierarchy || !outIndex || !name) return false;
  int32_t index = -1;
  if (!hierarchy->FindAnimGroup(name, &index)) return false;
  *outIndex = index;
  return true;
}

// Group data lies in plain buffers that the heap never moves.
void CompactAnimationMemory(bool) { AM_Manager::RelocateAnimData(); }

void ResetAnimationState() {
  AM_Manager::Shutdown();
  // Shutdown notes the poses as it starts, so forgetting them has to come after it.
  ForgetShutdownPoses();
}

// Connects streaming to the groups: convert turns arrived bytes into a loaded group, and remove
// unloads it again. Both find the hierarchy and its local group from the slot, shifted to the
// streaming index.
void InstallAnimationHooks() {
  // Streamed groups arrive as the bytes of their .AGR file.
  StreamedKindHandler k;
  k.convert = [](int32_t slot, const uint8_t* data, uint32_t size) {
    int32_t local = -1;
    AM_Hierarchy* h = CStreaming::GetAnimGroupPackage(slot + kStreamFirstAnimGroup, &local);
    if (!h || local < 0 || !data) {
      plat::Log("AM_Manager: streamed animation group %d has no package; refused", slot);
      return false;
    }
    // The block type takes a mutable pointer, but the stream is opened for reading.
    CDataBlock block{const_cast<uint8_t*>(data), size};
    CDataStream* s = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
    if (!s) return false;
    // LoadAnimGroup leaves a given stream open, so it is closed here. 1 is accepted because such a
    // group is resident even though an animation in it failed.
    const int result = AM_Manager::LoadAnimGroup(h, static_cast<uint32_t>(local), s);
    CDataStream::Close(s);
    return result == 0 || result == 1;
  };
  k.remove = [](int32_t slot) {
    int32_t local = -1;
    if (AM_Hierarchy* h = CStreaming::GetAnimGroupPackage(slot + kStreamFirstAnimGroup, &local))
      AM_Manager::UnloadAnimGroup(h, static_cast<uint32_t>(local));
  };
  // Handed over only after both callbacks are set.
  SetStreamedKindHandler(StreamingKind::AnimGroup, k);
}
