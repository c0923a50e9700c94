/*
 * Turns a loaded engine node tree into the game's own model objects and keeps its skins posed
 * afterwards. BuildClumpFromModel picks a root node, numbers the nodes below it depth first, and
 * uses that one numbering for the skeleton's node table, the frames and the joint transforms read
 * later. Material preparation then ties each skin's bones to those numbers by name, makes missing
 * skin partitions, prunes unwanted children and precaches the geometry. At run time
 * ApplySkeletonToClump reads the posed joints and refreshes the skin palettes through the stored
 * bone maps. The node order must therefore stay the same in every walk, and names must be in the
 * node table before materials are prepared.
 */
#include "render/model_builder.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <vector>

#include "app/core/memory_heap.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "render/geometry_params.h"
#include "render/objects/rw_transform_convert.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"
#include "services/story_service.h"
#include "world/models/model_info.h"

namespace {
constexpr MemoryTag kModelTag = 4;
// Both ends are included: models 272 and 298 get their vehicle parts built, 271 and 299 do not.
constexpr int32_t kFirstVehicleModel = 272;
constexpr int32_t kLastVehicleModel = 298;
// For this index both builders skip the model info look-up, so the atomic's txdSlot stays as it
// was created.
constexpr int32_t kModelWithoutDictionary = 112199;
constexpr uint32_t kMaxBonesPerPartition = 65;
constexpr uint32_t kMaxBonesPerVertex = 4;
// The key the bone index map is stored under on a geometry; BuildBoneIndexMap writes it and
// BoneMapOf reads it, so both must use this same text.
const char* const kBoneMapName = "BoneIdx";

NiNode* AsNode(NiAVObject* object) {
  return object && object->IsKindOf(&NiNode::ms_RTTI) ? static_cast<NiNode*>(object) : nullptr;
}
NiGeometry* AsGeometry(NiAVObject* object) {
  return object && object->IsKindOf(&NiGeometry::ms_RTTI) ? static_cast<NiGeometry*>(object)
                                                          : nullptr;
}

// The bit argument is a mask, not a bit number; the object's other flags keep their values.
void SetFlag(NiAVObject* object, uint16_t bit, bool on) {
  const uint16_t flags = object->GetFlags();
  object->SetFlags(on ? uint16_t(flags | bit) : uint16_t(flags & ~bit));
}

// Bone nodes: the root and, depth first, every child that is a node.
void CollectBones(NiNode* node, std::vector<NiNode*>& out) {
  // The node goes in before its children, so the root is entry 0 and a parent comes before its
  // descendants. A root with children A and B, where A holds A1, gives root 0, A 1, A1 2, B 3.
  // BuildBoneFrames counts in this same order; change one walk and the frames land in the wrong
  // records.
  out.push_back(node);
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (NiNode* child = AsNode(node->GetAt(i))) CollectBones(child, out);
}

// Geometry children do not count: a node holding nothing but meshes is a leaf of the skeleton.
bool HasChildNode(NiNode* node) {
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (AsNode(node->GetAt(i))) return true;
  return false;
}

// The last child node of each node, to mark the others "not last".
NiNode* LastChildNode(NiNode* node) {
  NiNode* last = nullptr;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (NiNode* child = AsNode(node->GetAt(i))) last = child;
  return last;
}

// The marks in a part's name the model records read: intact, damaged,
// high detail, an optional extra, the windscreen (prefixes case-sensitive).
uint32_t ModelPartFlags(const char* name) {
  // The first three marks match anywhere in the name, the last two at its start, and they combine:
  // "extra_ok" gives 0x8 | 0x1 = 0x9.
  uint32_t flags = 0;
  if (std::strstr(name, "_ok")) flags |= 0x1;
  if (std::strstr(name, "_dam")) flags |= 0x2;
  if (std::strstr(name, "_hi")) flags |= 0x4;
  if (std::strncmp(name, "extra", 5) == 0) flags |= 0x8;
  if (std::strncmp(name, "windscreen", 10) == 0) flags |= 0x10;
  return flags;
}

// A frame with the node's local transform; a named one takes the name, its
// key and the part flags.
RwTransformFrame* NewFrame(NiNode* node) {
  const char* name = node->GetName();
  const bool named = name && *name;
  RwTransformFrame* frame = RwTransformFrame::Create(named ? name : nullptr);
  // The world transform starts as a plain copy of the local one; no parent is applied here.
  frame->transform = frame->world = FromNiTransform(node->GetLocalTransform());
  if (named) frame->flags = ModelPartFlags(name);
  return frame;
}

// Child node frames below `parent`, depth first; each frame is recorded in
// the node table beside its node's name (the root's is record 0).
void BuildBoneFrames(NiNode* node, RwTransformFrame* parent, rw::AM_Hierarchy* skeleton,
                     int32_t& record) {
  RwTransformFrame* previous = nullptr;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiNode* child = AsNode(node->GetAt(i));
    if (!child) continue;
    RwTransformFrame* frame = NewFrame(child);
    if (!previous) {
      RwTransformFrame::AddChild(parent, frame);
    } else {
      // The next sibling of the previous one: children are kept newest
      // first, so it goes just before it.
      frame->parent = parent;
      // The insert below bypasses AddChild, so the parent and root links have to be written by
      // hand.
      frame->root = parent->root;
      auto& list = parent->children;
      list.insert(list.begin(), frame);
    }
    previous = frame;
    // The counter is shared by the whole recursion and advances even when nothing is stored, so a
    // missing or short node table cannot shift the numbers of later nodes. It advances before the
    // descent, which gives the child's descendants the numbers right after its own.
    if (skeleton->nodes && record < skeleton->nodeCount) skeleton->nodes[record].frame = frame;
    ++record;
    BuildBoneFrames(child, frame, skeleton, record);
  }
}

// Stops at the first filled slot: if that child is not a node the answer is null, and
// FindModelRootNode then falls back to the model root.
NiNode* FirstNonNullChildNode(NiNode* root) {
  for (uint32_t i = 0; i < root->GetArrayCount(); ++i)
    if (NiAVObject* child = root->GetAt(i)) return AsNode(child);
  return nullptr;
}

// Parents are tested before children and the object passed in is itself a candidate. Geometry is
// passed over even when it has a translation, and the comparison with zero is exact.
NiAVObject* FindFirstNodeWithTranslation(NiAVObject* object) {
  NiNode* node = AsNode(object);
  if (!node) return nullptr;
  const NiPoint3& t = node->GetTranslate();
  if (t.x != 0.0f || t.y != 0.0f || t.z != 0.0f) return node;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (NiAVObject* found = FindFirstNodeWithTranslation(node->GetAt(i))) return found;
  return nullptr;
}

void CollectSkinnedGeometry(NiAVObject* object, std::vector<NiGeometry*>& out) {
  if (NiGeometry* g = AsGeometry(object)) {
    if (g->GetSkinInstance()) out.push_back(g);
    return;
  }
  if (NiNode* node = AsNode(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      CollectSkinnedGeometry(node->GetAt(i), out);
}

// Static data, nothing kept beside the device's copy, compress flags 9;
// skinned geometry with partitions is packed for the device's bone blending.
constexpr uint8_t kPrecacheCompressFlags = 9;

// The data settings are made before the renderer is looked up, so they hold even when no DX9
// renderer exists. A skin counts as partitioned only if its partition is already set, which is why
// PrepareModelNode makes partitions before calling this.
void PrecacheGeometry(NiGeometry* geometry) {
  NiGeometryData* data = geometry->GetModelData();
  if (!data) return;
  data->SetConsistency(NiGeometryData::STATIC);
  data->SetKeepFlags(0);
  data->SetCompressFlags(kPrecacheCompressFlags);
  auto* renderer = NiDynamicCast<NiDX9Renderer>(NiRenderer::GetRenderer());
  if (!renderer) return;
  NiSkinInstance* skin = geometry->GetSkinInstance();
  const bool partitioned = skin && skin->GetSkinPartition();
  if (renderer->PrecacheGeometry(geometry, partitioned ? 60 : 0, partitioned ? 4 : 0))
    if (NiDX9GeometryPacker* packer = renderer->GetGeometryPacking()) packer->FlushPrecacheQueue();
}

// Prepares one object and recurses. A no-shadow, render-close or z-bias property found on a node
// carries down to everything below it. flagA and flagB are written on or off, while the no-shadow
// and render-close flags are only switched on here, so one set earlier survives. Each geometry
// reached is also added to listOwner's flat list, whatever its depth.
void PrepareModelNode(NiAVObject* object, bool flagA, bool flagB, bool zbias, bool noShadow,
                      bool renderClose, NiAVObject* listOwner) {
  if (!object || object->GetAppCulled()) return;
  // A hidden node is culled and its subtree left unprepared. It stays attached in this pass,
  // because the parent's loop tests the culled state before the call; preparing the same tree
  // again would detach it.
  if (AsNode(object) && IsHiddenModelNode(object)) {
    object->SetAppCulled(true);
    return;
  }
  SetFlag(object, kObjectFlagA, flagA);
  SetFlag(object, kObjectFlagB, flagB);
  if (noShadow || HasNoShadowProperty(object)) {
    SetFlag(object, kObjectNoShadow, true);
    noShadow = true;
  }
  if (renderClose || HasRenderCloseProperty(object)) {
    SetFlag(object, kObjectRenderClose, true);
    renderClose = true;
  }
  if (NiGeometry* geometry = AsGeometry(object)) {
    geometry->UpdateProperties();
    listOwner->m_kGeometryBelow.push_back(geometry);
    NiSkinInstance* skin = geometry->GetSkinInstance();
    auto* mesh = NiDynamicCast<NiTriBasedGeomData>(geometry->GetModelData());
    // An existing partition is kept. A new one needs skin data and triangle-based mesh data;
    // without either the geometry goes on unpartitioned.
    if (skin && !skin->GetSkinPartition() && skin->GetSkinData() && mesh) {
      // The skin takes the new partition on success. On failure the temporary smart pointer
      // becomes its sole owner and frees it as the branch ends.
      auto* partition = new NiSkinPartition;
      if (partition->MakePartitions(*mesh, *skin->GetSkinData(), kMaxBonesPerPartition,
                                    kMaxBonesPerVertex, false))
        skin->SetSkinPartition(partition);
      else
        NiPointer<NiSkinPartition> drop(partition);
    }
    EnsureMaterialAlpha(geometry);
    CaptureAlphaSettings(geometry);
    EnsureNormalBias(geometry);
    SetNormalBias(geometry, zbias, flagB);
    EnsureUVAnimation(geometry);
    EnsureBaseMap(geometry);
    SetShadowParameters(geometry);
    PrecacheGeometry(geometry);
    return;
  }
  NiNode* node = AsNode(object);
  if (!node) return;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiAVObject* child = node->GetAt(i);
    if (!child) continue;
    const bool known =
        AsGeometry(child) || AsNode(child) || child->IsKindOf(&NiTextureEffect::ms_RTTI);
    // Culled children and kinds other than geometry, nodes and texture effects are removed from
    // the tree. The loop moves on to the next index after a detach, which relies on the slot being
    // left empty and not filled by later children. A texture effect stays but gets no more than
    // its flags.
    if (child->GetAppCulled() || !known) {
      node->DetachChildAt(i);
      continue;
    }
    PrepareModelNode(child, flagA, flagB, zbias || HasZbiasProperty(child), noShadow, renderClose,
                     listOwner);
  }
}

// Walked for every posed model each frame: the class is read once for both
// kind tests, and empty child slots are passed over here.
void UpdatePalettesBelow(NiAVObject* object, const rw::AM_Hierarchy* hierarchy) {
  // The object must not be null; the loop below and ApplySkeletonToClump both test it before
  // calling.
  const NiClassRecord* kind = object->GetClassRecord();
  if (kind->IsKindOf(&NiGeometry::ms_RTTI)) {
    UpdateSkinPalette(static_cast<NiGeometry*>(object), hierarchy);
    return;
  }
  if (!kind->IsKindOf(&NiNode::ms_RTTI)) return;
  NiNode* node = static_cast<NiNode*>(object);
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    if (NiAVObject* child = node->GetAt(i)) UpdatePalettesBelow(child, hierarchy);
}
}  // namespace

// Answers the first match, parents before children and siblings in slot order. Any object can
// match, geometry included, so a caller that needs a node must check the kind. With exact set the
// comparison is case-sensitive, otherwise case is ignored.
NiAVObject* FindNodeByName(NiAVObject* root, const char* name, bool exact) {
  if (!root || !name) return nullptr;
  const char* own = root->GetName();
  if (own && (exact ? std::strcmp(own, name) == 0 : NiStricmp(own, name) == 0)) return root;
  if (NiNode* node = AsNode(root))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* found = FindNodeByName(node->GetAt(i), name, exact)) return found;
  return nullptr;
}

bool HasSkinInstance(const NiAVObject* object) {
  // The cast is needed because the kind helpers take non-const pointers; nothing is changed
  // through it.
  auto* o = const_cast<NiAVObject*>(object);
  if (NiGeometry* g = AsGeometry(o)) return g->GetSkinInstance() != nullptr;
  if (NiNode* node = AsNode(o))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (HasSkinInstance(node->GetAt(i))) return true;
  return false;
}

// Answers null only for a null modelRoot: when the search finds nothing, or finds something that
// is not a node, modelRoot itself is used. The look-up can change the tree, since the peds rule
// detaches a node, and name matters only for cuts.
NiNode* FindModelRootNode(NiNode* modelRoot, int32_t kind, const char* name) {
  if (!modelRoot) return nullptr;
  NiAVObject* found = nullptr;
  auto asWprops = [&] {
    NiAVObject* r = FindNodeByName(modelRoot, "Root", false);
    return r ? r : FindNodeByName(modelRoot, "Scene Root", true);
  };
  auto asPeds = [&] {
    // The footsteps node is detached before bones are collected, so it gets no record or frame in
    // the skeleton.
    if (NiAVObject* footsteps = FindNodeByName(modelRoot, "Root Footsteps", true))
      if (NiNode* parent = footsteps->GetParent()) parent->DetachChild(footsteps);
    return FindNodeByName(modelRoot, "Dummy", true);
  };
  switch (kind) {
    case kModelKindPeds:
      found = asPeds();
      break;
    case kModelKindVehicles:
      found = FindNodeByName(modelRoot, "DUMMY", false);
      if (!found) found = FirstNonNullChildNode(modelRoot);
      break;
    case kModelKindWprops:
    case kModelKindAccessory:
    case kModelKindObjects:
      found = asWprops();
      break;
    case kModelKindCuts:
      found = FindNodeByName(modelRoot, name, false);
      break;
    case kModelKindEmpty:
      found = FindNodeByName(modelRoot, "Scene Root", true);
      break;
    case kModelKindClothing: {
      const bool cutscene = svc::Story().IsCutsceneLoading() || svc::Story().CutsceneRunning();
      if (!cutscene) {
        found = asPeds();
        break;
      }
      NiNode* scene = AsNode(FindNodeByName(modelRoot, "Scene Root", true));
      // During a cutscene the scene root is the default, replaced by a child node of it that
      // directly holds an "OffsetNode". The loops do not stop at a match, so with several such
      // children the last one is taken.
      found = scene;
      if (scene)
        for (uint32_t i = 0; i < scene->GetArrayCount(); ++i) {
          NiNode* child = AsNode(scene->GetAt(i));
          if (!child) continue;
          for (uint32_t k = 0; k < child->GetArrayCount(); ++k) {
            NiAVObject* grand = child->GetAt(k);
            if (grand && grand->GetName() && std::strcmp(grand->GetName(), "OffsetNode") == 0)
              found = child;
          }
        }
      break;
    }
    default:
      found = FindNodeByName(modelRoot, "Root", false);
      if (!found) found = FindNodeByName(modelRoot, "Dummy", false);
      if (!found) found = FindNodeByName(modelRoot, "Scene Root", true);
      break;
  }
  NiNode* root = AsNode(found);
  return root ? root : modelRoot;
}

RwClumpModel* BuildClumpFromModel(NiNode* modelRoot, int32_t modelIndex, int32_t kind,
                                  const char* name) {
  if (!modelRoot) return nullptr;
  // Keeps the tree alive until the return. If no skeleton can be made, this is also what frees a
  // tree that nobody else references.
  NiPointer<NiNode> hold(modelRoot);
  NiNode* root = FindModelRootNode(modelRoot, kind, name);

  std::vector<NiNode*> bones;
  CollectBones(root, bones);
  const auto count = static_cast<int32_t>(bones.size());

  rw::AM_Hierarchy* skeleton;
  {
    ScopedMemoryTag tag(kModelTag);
    skeleton =
        rw::AM_Hierarchy::Create(count, nullptr, nullptr, kBuiltHierarchyFlags, kStandardKeySize);
  }
  if (!skeleton) return nullptr;
  skeleton->builderWord = -1;
  // Node table: a parent's last child node counts as last, as does the root.
  std::vector<NiNode*> lastChild(bones.size(), nullptr);
  // For a root with children A and B, where A holds A1: the root gets no flags, A is marked not
  // last, A1 and B are marked as having no children. Entry 0 has no parent considered, even if the
  // chosen root sits below modelRoot.
  for (int32_t i = 0; i < count && skeleton->nodes; ++i) {
    AM_HierarchyNode& record = skeleton->nodes[i];
    record.id = record.index = i;
    record.flags = HasChildNode(bones[i]) ? 0 : kNodeNoChildren;
    NiNode* parent = i > 0 ? bones[i]->GetParent() : nullptr;
    if (parent && LastChildNode(parent) != bones[i]) record.flags |= kNodeNotLastChild;
    record.name = bones[i]->GetName();
  }

  RwClumpModel* clump = RwClumpModel::Create();
  clump->ownerWord = static_cast<uint32_t>(modelIndex);
  RwTransformFrame* clumpFrame = NewFrame(root);
  RwClumpModel::SetFrame(clump, clumpFrame);
  if (skeleton->nodes && count > 0) skeleton->nodes[0].frame = clumpFrame;
  // Record 0 was given the clump's frame just above, so the children start at 1.
  int32_t record = 1;
  BuildBoneFrames(root, clumpFrame, skeleton, record);

  RwMeshInstance* atomic = RwMeshInstance::Create();
  atomic->ownerWord = static_cast<uint32_t>(modelIndex);
  RwMeshInstance::SetObject(atomic, modelRoot);
  atomic->lastSubmittedFrame = 0;
  RwClumpModel::AddAtomic(clump, atomic);

  // The atomic hangs on a child of the clump's frame, not on that frame itself. A model without
  // child nodes gets an extra unnamed frame for it, which has no record in the node table.
  RwTransformFrame* atomicFrame = RwTransformFrame::GetFirstChild(clumpFrame);
  if (!atomicFrame) {
    atomicFrame = RwTransformFrame::Create();
    RwTransformFrame::AddChild(clumpFrame, atomicFrame);
  }
  RwBaseObject::AttachToFrame(atomic, atomicFrame);
  RwTransformFrame* skeletonFrame = atomicFrame;
  // With a deeper frame available the skeleton goes one level below the atomic. The empty clump
  // shows the other case: it has two bones, but the frame of "mot_ctrl" has no child, so atomic
  // and skeleton share that frame.
  if (count >= 2 && RwTransformFrame::GetFirstChild(atomicFrame))
    skeletonFrame = RwTransformFrame::GetFirstChild(atomicFrame);
  RwTransformFrame::SetHierarchy(skeletonFrame, skeleton);

  // Must follow the filling of the node table, because bone maps are made by matching its names.
  // The update comes after, once unwanted children have been detached.
  PrepareModelMaterials(modelRoot, skeleton, false, false);
  modelRoot->Update(0.0f, true);

  const char* text = name ? name : "";
  atomic->name = text;
  modelRoot->SetName(text);

  if (modelIndex >= kFirstVehicleModel && modelIndex <= kLastVehicleModel)
    RwMeshInstance::BuildVehicleParts(atomic);

  // A skinned model carries its skin record where its skeleton hangs.
  if (HasSkinInstance(modelRoot) && !RwClumpModel::FindSkin(clump))
    skeletonFrame->skin = new RwSkin;
  // In an unskinned model the first translated node loses its offset and rotation, and a scale of
  // -2 becomes 2. The frames copied their nodes' local transforms earlier, so this reset has to
  // stay after BuildBoneFrames or the offset would be lost there too.
  if (!HasSkinInstance(modelRoot))
    if (NiAVObject* moved = FindFirstNodeWithTranslation(modelRoot)) {
      moved->SetRotate(NiMatrix3());
      moved->SetTranslate(NiPoint3(0.0f, 0.0f, 0.0f));
      moved->SetScale(std::fabs(moved->GetScale()));
    }

  if (modelIndex != kModelWithoutDictionary)
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex))
      atomic->txdSlot = info->txdSlot;
  return clump;
}

// Wraps one object without a clump or skeleton. No bone map is made, as the hierarchy passed on is
// null; a skinned object gets its map from BindSkinsToClump or from its first palette update.
RwMeshInstance* BuildAtomicFromModel(NiAVObject* object, int32_t modelIndex, const char* name) {
  if (!object) return nullptr;
  NiPointer<NiAVObject> hold(object);
  RwMeshInstance* atomic;
  {
    ScopedMemoryTag tag(kModelTag);
    atomic = RwMeshInstance::Create();
  }
  if (!atomic) return nullptr;
  atomic->ownerWord = static_cast<uint32_t>(modelIndex);
  RwMeshInstance::SetObject(atomic, object);
  atomic->lastSubmittedFrame = 0;
  RwBaseObject::AttachToFrame(atomic, RwTransformFrame::Create());
  // The frame was created for this atomic alone, so the atomic is marked as its owner. In
  // BuildClumpFromModel the frame belongs to the clump's tree and the mark is not set.
  atomic->ownsFrame = 1;
  PrepareModelMaterials(object, nullptr, false, false);
  object->Update(0.0f, true);
  const char* text = name ? name : "";
  atomic->name = text;
  object->SetName(text);
  if (modelIndex != kModelWithoutDictionary)
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex))
      atomic->txdSlot = info->txdSlot;
  return atomic;
}

RwClumpModel* CreateEmptyClump(int32_t modelIndex) {
  NiPointer<NiNode> scene;
  {
    ScopedMemoryTag tag(kModelTag);
    scene = new NiNode;
    // Must match the case-sensitive name FindModelRootNode looks for with the empty kind. The
    // build later renames this node to the text "NULL".
    scene->SetName("Scene Root");
    NiNode* control = new NiNode;
    control->SetName("mot_ctrl");
    scene->AttachChild(control);
  }
  return BuildClumpFromModel(scene, modelIndex, kModelKindEmpty, "NULL");
}

void PrepareModelMaterials(NiAVObject* root, rw::AM_Hierarchy* hierarchy, bool flagA, bool flagB) {
  if (!root) return;
  if (hierarchy) {
    std::vector<NiGeometry*> skinned;
    CollectSkinnedGeometry(root, skinned);
    for (NiGeometry* g : skinned) BuildBoneIndexMap(g, hierarchy);
  }
  // The walk asks for the z-bias property only on children, so the root's own answer has to be
  // supplied here. The root also serves as owner of the geometry list.
  PrepareModelNode(root, flagA, flagB, HasZbiasProperty(root), HasNoShadowProperty(root),
                   HasRenderCloseProperty(root), root);
  CompactGeometryList(root);
}

// Stores, for each bone of the skin, the index of the skeleton node with the same name, ignoring
// case. Bones Hand and Foot against nodes root, foot, hand give the map 2, 1. If two nodes share a
// name, the lower index is used.
void BuildBoneIndexMap(NiGeometry* geometry, const rw::AM_Hierarchy* hierarchy) {
  NiSkinInstance* skin = geometry ? geometry->GetSkinInstance() : nullptr;
  if (!skin || !hierarchy) return;
  const uint32_t count = skin->GetBoneCount();
  std::vector<int32_t> map(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A bone that is missing, unnamed or without a match keeps its own index as its joint.
    map[i] = static_cast<int32_t>(i);
    NiAVObject* bone = skin->GetBone(i);
    const char* boneName = bone ? static_cast<const char*>(bone->GetName()) : nullptr;
    if (!boneName || !hierarchy->nodes) continue;
    for (int32_t k = 0; k < hierarchy->nodeCount; ++k) {
      const char* nodeName = hierarchy->nodes[k].name;
      if (nodeName && NiStricmp(nodeName, boneName) == 0) {
        map[i] = k;
        break;
      }
    }
  }
  // The old map is removed first, so binding to another skeleton replaces it.
  geometry->RemoveExtraData(kBoneMapName);
  geometry->AddExtraData(kBoneMapName, new NiIntegersExtraData(count, map.data()));
}

namespace {
// By the plain text: the palettes are refreshed every frame, and a fixed
// string made for the look-up would be hashed each time.
NiIntegersExtraData* BoneMapOf(const NiGeometry* geometry) {
  return NiDynamicCast<NiIntegersExtraData>(geometry->GetExtraData(kBoneMapName));
}
}  // namespace

void UpdateSkinPalette(NiGeometry* geometry, const rw::AM_Hierarchy* hierarchy) {
  NiSkinInstance* skin = geometry ? geometry->GetSkinInstance() : nullptr;
  if (!skin || !skin->GetSkinData() || !hierarchy) return;
  auto* map = BoneMapOf(geometry);
  // The map is built on first use only. An existing one is kept whichever hierarchy is passed, so
  // a geometry moved to another skeleton needs BindSkinsToClump first.
  if (!map) {
    BuildBoneIndexMap(geometry, hierarchy);
    map = BoneMapOf(geometry);
  }
  if (!map || map->GetSize() == 0) return;
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  if (palette.m_uiBones == 0 || palette.m_uiRows == 0) {
    palette.m_uiBones = map->GetSize();
    // Three float4 rows a bone unless the palette already says otherwise.
    palette.m_uiRows = 3;
  }
  // Each row is four floats: 20 bones of 3 rows need 240 floats, a capacity of 960 bytes. The
  // buffer grows but is not shrunk, and the capacity covers all of it.
  const size_t floats = size_t(palette.m_uiBones) * palette.m_uiRows * 4;
  if (palette.m_kPalette.size() < floats) palette.m_kPalette.resize(floats);
  palette.m_uiCapacity = static_cast<uint32_t>(palette.m_kPalette.size() * sizeof(float));
  const NiTransform* joints = hierarchy->jointTransforms;
  const NiSkinData* data = skin->GetSkinData();
  // The smallest of the three counts keeps the loop inside the palette, the map and the skin data
  // alike.
  const uint32_t bones = std::min<uint32_t>(
      {palette.m_uiBones, map->GetSize(), static_cast<uint32_t>(data->GetBoneCount())});
  for (uint32_t i = 0; i < bones; ++i) {
    const int32_t joint = map->GetArray()[i];
    // A vertex is taken from skin space to bone space first, then by the posed joint, so the order
    // of the product matters. Without a valid joint the skin-to-bone transform is used alone.
    NiTransform m = data->GetBone(i).m_kSkinToBone;
    if (joints && joint >= 0 && joint < hierarchy->nodeCount) m = joints[joint] * m;
    float* out = palette.m_kPalette.data() + size_t(i) * palette.m_uiRows * 4;
    // Each row holds three scaled rotation terms and one translation term. Scale 2, no rotation
    // and translation (5, 0, 0) make the first row 2, 0, 0, 5.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out[r * 4 + c] = m.m_Rotate.m[r][c] * m.m_fScale;
      out[r * 4 + 3] = r == 0 ? m.m_Translate.x : r == 1 ? m.m_Translate.y : m.m_Translate.z;
    }
    // The fourth row completes a 4x4 matrix for palettes that ask for one.
    if (palette.m_uiRows == 4) {
      out[12] = out[13] = out[14] = 0.0f;
      out[15] = 1.0f;
    }
  }
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) palette.m_uiFrame = renderer->GetFrameID();
}

namespace {
// A built model of several bones keeps its skeleton one frame below the
// atomic's: look there too.
rw::AM_Hierarchy* ClumpSkeleton(RwClumpModel* clump) {
  rw::AM_Hierarchy* hierarchy = RwClumpModel::GetHierarchy(clump);
  return hierarchy ? hierarchy : RwClumpModel::FindHierarchy(clump);
}
}  // namespace

// Rebuilds the map of every skinned geometry below the object, replacing those made for an earlier
// skeleton. A null object or clump, or a clump without a skeleton, leaves the maps alone.
void BindSkinsToClump(NiAVObject* object, RwClumpModel* clump) {
  rw::AM_Hierarchy* hierarchy = clump ? ClumpSkeleton(clump) : nullptr;
  if (!object || !hierarchy) return;
  std::vector<NiGeometry*> skinned;
  CollectSkinnedGeometry(object, skinned);
  for (NiGeometry* g : skinned) BuildBoneIndexMap(g, hierarchy);
}

// Expects a non-null clump and joint transforms already computed for the current pose. Culled
// objects are skipped and keep their previous palettes and transform.
void ApplySkeletonToClump(RwClumpModel* clump) {
  rw::AM_Hierarchy* hierarchy = ClumpSkeleton(clump);
  if (!hierarchy) return;
  for (auto it = clump->atomics.rbegin(); it != clump->atomics.rend(); ++it) {
    NiAVObject* object = (*it)->object;
    if (!object || object->GetAppCulled()) continue;
    UpdatePalettesBelow(object, hierarchy);
    if (hierarchy->jointTransforms && hierarchy->nodeCount > 0) {
      // The object follows joint 0, with a scale of -1 turned into 1. This works on a copy, so the
      // palettes keep the joint's signed scale.
      NiTransform t = hierarchy->jointTransforms[0];
      t.m_fScale = std::fabs(t.m_fScale);
      object->SetLocalTransform(t);
    }
  }
}
