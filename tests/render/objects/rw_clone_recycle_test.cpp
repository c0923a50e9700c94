// A clone let go of is kept for its source's next clone and put back to what
// a new clone would be: these tests change a clone the ways a ped's life
// does, let it go, clone again and compare the kept clone, member by member,
// with a new clone of the same source.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_clone_restore.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"

namespace {

// A ped-like model: top > pelvis > (spine, arm) frames, a skeleton on the
// top, a skin record on the pelvis; a skinned body atomic on the top whose
// graph is root > bone > shape, and a hat atomic on the arm.
struct Source {
  // The raw pointer is owned here and released in the destructor. The two textures are members
  // initialised before the constructor body runs, so BodyGraph can already use skinTexture.
  RwClumpModel* clump = RwClumpModel::Create("ped");
  NiPointer<NiSourceTexture> skinTexture = new NiSourceTexture;
  NiPointer<NiSourceTexture> otherTexture = new NiSourceTexture;

  // Builds a source that carries a value in most places the life changes below touch, so that a
  // change left behind in a kept clone differs from what a new clone gets.
  Source() {
    RwTransformFrame* top = clump->frame;
    RwTransformFrame* pelvis = RwTransformFrame::Create("pelvis");
    RwTransformFrame* spine = RwTransformFrame::Create("spine");
    RwTransformFrame* arm = RwTransformFrame::Create("arm");
    RwTransformFrame::AddChild(top, pelvis);
    RwTransformFrame::AddChild(pelvis, spine);
    RwTransformFrame::AddChild(pelvis, arm);
    RwTransformFrame::Translate(arm, CVector(0.5f, 0, 1), rwCOMBINEREPLACE);
    // The same record is given to the body atomic further down. A clone must repeat that link
    // inside itself: its body has to point at the skin record of its own pelvis frame.
    pelvis->skin = new RwSkin{3};
    pelvis->nodeId = 1;
    arm->hierarchyId = 7;
    const int32_t ids[3] = {0, 1, 2};
    rw::AM_Hierarchy* skeleton = rw::AM_Hierarchy::Create(3, nullptr, ids, 0, 36);
    skeleton->nodes[1].name = NiFixedString("Bip01 Pelvis");
    RwTransformFrame::SetHierarchy(top, skeleton);
    clump->hasSkin = 1;
    clump->alpha = 200.0f;

    // The helpers and life changes below find the atomics by position: atomics[0] is taken for the
    // body and atomics[1] for the hat, so the body has to be created first.
    RwMeshInstance* body = RwClumpModel::CreateAtomic(clump, top);
    body->name = "body";
    body->renderCallback = 2;
    body->skin = pelvis->skin;
    body->object = BodyGraph();
    body->object->SetWorldBound(NiBound(NiPoint3(0, 0, 1), 1.5f));
    RwMeshInstance* hat = RwClumpModel::CreateAtomic(clump, arm);
    hat->name = "hat";
    auto* hatRoot = new NiNode;
    hatRoot->AttachChild(new NiTriShape(new NiTriShapeData));
    hat->object = hatRoot;
    // Brings the frames up to date before anything is cloned, so the source does not start out
    // with moves still pending.
    RwTransformFrame::SyncDirtyFrames();
  }
  ~Source() { RwClumpModel::Destroy(clump); }

  // Returns a graph that nothing holds yet. The caller must put it in a counted pointer at once,
  // as the constructor does with body->object.
  NiNode* BodyGraph() {
    auto* root = new NiNode;
    root->SetName(NiFixedString("body"));
    root->AddExtraData(NiFixedString("kind"), new NiStringExtraData(NiFixedString("civilian")));
    auto* bone = new NiNode;
    bone->SetName(NiFixedString("Bip01 Pelvis"));
    NiTransform local;
    local.m_Translate = NiPoint3(0, 0, 0.9f);
    bone->SetLocalTransform(local);
    auto* shape = new NiTriShape(new NiTriShapeData);
    shape->SetName(NiFixedString("skin"));
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x00ED);
    shape->AddProperty(alpha);
    auto* texturing = new NiTexturingProperty;
    auto* base = new NiTexturingProperty::Map(skinTexture, 0);
    // Gives the base map a transform of its own, which the PropertyValue change rotates. It sits
    // three levels down, from property to map to transform, so putting back the property's own
    // fields alone would miss it.
    base->SetTextureTransform(new NiTextureTransform);
    texturing->SetBaseMap(base);
    shape->AddProperty(texturing);
    // The shape gets one extra data of each value kind used here: boolean, float, integer, float
    // array and integer array. ExtraDataValue later changes all five.
    shape->AddExtraData(NiFixedString("bAlphaBlending"), new NiBooleanExtraData(true));
    shape->AddExtraData(NiFixedString("fMaterialAlpha"), new NiFloatExtraData(1.0f));
    shape->AddExtraData(NiFixedString("iColorWriteEnable"), new NiIntegerExtraData(15));
    const float shadow[2] = {0.5f, 100.0f};
    shape->AddExtraData(NiFixedString("afShadow"), new NiFloatsExtraData(2, shadow));
    const int32_t lights[3] = {1, 2, 3};
    shape->AddExtraData(NiFixedString("aiLights"), new NiIntegersExtraData(3, lights));
    NiPointer<NiSkinData> data = new NiSkinData;
    data->SetBoneCount(2);
    auto* skin = new NiSkinInstance(data, root);
    // Both bones and the root parent are nodes of this same graph. A clone's skin instance must
    // therefore name the clone's own nodes, while the skin data stays shared with the source.
    skin->SetBone(0, root);
    skin->SetBone(1, bone);
    shape->SetSkinInstance(skin);
    bone->AttachChild(shape);
    root->AttachChild(bone);
    return root;
  }
};

// --- The comparison -------------------------------------------------------------------

// The objects of a graph in the order a clone walks them.
void Walk(NiAVObject* object, std::vector<NiAVObject*>& out) {
  // Empty child slots are skipped, so an index in the list counts only objects that exist.
  // ExpectSameGraph compares the array counts separately to tell a gap from a shorter array.
  if (!object) return;
  out.push_back(object);
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) Walk(node->GetAt(i), out);
}

// Turns a link into a position, so that links in two clones can be compared. A null link and a
// link out of the graph both give -1; a link left pointing into another clone thus fails wherever
// the new clone has a real index.
int32_t IndexIn(const std::vector<NiAVObject*>& objects, const NiObject* object) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i] == object) return static_cast<int32_t>(i);
  return -1;
}

// Where a property sits in a graph: object index * 16 + slot; a default of
// the engine's is -1 - its kind, anything else -1000.
int32_t PropertyPlace(const std::vector<NiAVObject*>& objects, const NiProperty* p) {
  // Null has its own number, apart from the -1000 of a property found nowhere. For a property in
  // slot 1 of the object at index 2 the result is 2 * 16 + 1 = 33. The numbers stay distinct as
  // long as no object has more than 16 properties.
  if (!p) return -2000;
  for (int32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
    if (p == NiPropertyState::GetDefaultProperty(t)) return -1 - t;
  // The first place found wins, so a property shared by several objects is placed at the earliest
  // of them in walk order, in both graphs alike.
  for (size_t i = 0; i < objects.size(); ++i)
    for (uint32_t k = 0; k < objects[i]->GetPropertyCount(); ++k)
      if (objects[i]->GetPropertyAt(k) == p) return static_cast<int32_t>(i * 16 + k);
  return -1000;
}

// The object's description less its addresses and reference counts.
std::vector<std::string> Described(const NiObject* object) {
  // Lines with a hex number or a null pointer are dropped whole, because addresses differ between
  // any two clones. A plain value printed in hex goes with them, which is why flags and links are
  // also compared directly in the callers.
  NiViewerStringsArray strings;
  object->AddDescriptionStrings(&strings);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < strings.GetSize(); ++i) {
    const std::string line = strings.GetAt(i);
    if (line.find("0x") != std::string::npos || line.find("(nil)") != std::string::npos ||
        line.find("m_uiRefCount") != std::string::npos)
      continue;
    out.push_back(line);
  }
  return out;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, and a NaN equals the same NaN. A
// restored transform has to be an exact copy, not merely a close one.
bool SameTransform(const NiTransform& a, const NiTransform& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameTransform(const RwTransform& a, const RwTransform& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Walks both graphs into lists and compares them index by index. The ASSERTs guard the indexing
// and casts after them; a failed one leaves only this function, and the caller carries on with its
// next check.
void ExpectSameGraph(NiAVObject* fresh, NiAVObject* kept) {
  std::vector<NiAVObject*> a, b;
  Walk(fresh, a);
  Walk(kept, b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    NiAVObject* x = a[i];
    NiAVObject* y = b[i];
    // Must be an ASSERT: the static_casts of y to NiNode and NiGeometry below rely on both objects
    // being of the same class.
    ASSERT_EQ(x->GetClassRecord(), y->GetClassRecord());
    EXPECT_TRUE(x->IsEqualTo(y));
    EXPECT_EQ(Described(x), Described(y));
    EXPECT_EQ(x->GetFlags(), y->GetFlags());
    EXPECT_TRUE(SameTransform(x->GetLocalTransform(), y->GetLocalTransform()));
    EXPECT_TRUE(SameTransform(x->GetWorldTransform(), y->GetWorldTransform()));
    EXPECT_TRUE(x->GetWorldBound() == y->GetWorldBound());
    // For the root the parent is not in the list, so both sides give -1. For the others the index
    // shows that the parent is the matching node of the same clone.
    EXPECT_EQ(IndexIn(a, x->GetParent()), IndexIn(b, y->GetParent()));
    EXPECT_EQ(x->m_fRenderValue, y->m_fRenderValue);
    EXPECT_EQ(x->m_uiRenderFlags, y->m_uiRenderFlags);
    ASSERT_EQ(x->m_kGeometryBelow.size(), y->m_kGeometryBelow.size());
    for (uint32_t k = 0; k < x->m_kGeometryBelow.size(); ++k)
      EXPECT_EQ(IndexIn(a, x->m_kGeometryBelow[k]), IndexIn(b, y->m_kGeometryBelow[k]));
    ASSERT_EQ(x->GetPropertyCount(), y->GetPropertyCount());
    for (uint32_t k = 0; k < x->GetPropertyCount(); ++k) {
      EXPECT_EQ(Described(x->GetPropertyAt(k)), Described(y->GetPropertyAt(k)));
      // Equal in content but never the same object: if two clones shared a property, a change to
      // one ped would show on the other.
      EXPECT_NE(x->GetPropertyAt(k), y->GetPropertyAt(k));
    }
    ASSERT_EQ(x->GetExtraDataSize(), y->GetExtraDataSize());
    // The capacity is compared as well as the size, so a list that grew during the clone's life
    // and was only emptied again would be noticed.
    EXPECT_EQ(x->GetExtraDataCapacity(), y->GetExtraDataCapacity());
    for (uint32_t k = 0; k < x->GetExtraDataSize(); ++k) {
      EXPECT_TRUE(x->GetExtraDataAt(k)->IsEqualTo(y->GetExtraDataAt(k)));
      EXPECT_EQ(Described(x->GetExtraDataAt(k)), Described(y->GetExtraDataAt(k)));
      EXPECT_EQ(x->GetExtraDataAt(k)->GetName(), y->GetExtraDataAt(k)->GetName());
    }
    if (auto* n = NiDynamicCast<NiNode>(x)) {
      auto* m = static_cast<NiNode*>(y);
      EXPECT_EQ(n->GetArrayCount(), m->GetArrayCount());
      EXPECT_EQ(n->GetChildCount(), m->GetChildCount());
      EXPECT_EQ(n->GetCapacity(), m->GetCapacity());
    }
    if (auto* g = NiDynamicCast<NiGeometry>(x)) {
      auto* h = static_cast<NiGeometry*>(y);
      EXPECT_EQ(g->GetModelData(), h->GetModelData());
      EXPECT_EQ(g->GetMaterialCount(), h->GetMaterialCount());
      EXPECT_EQ(g->GetActiveMaterialIndex(), h->GetActiveMaterialIndex());
      EXPECT_EQ(g->GetShaderDecl(), h->GetShaderDecl());
      EXPECT_EQ(g->GetEffectState(), h->GetEffectState());
      // The ! turns each pointer into present or absent, so this asks only that both have a state
      // or neither has. The states themselves belong to separate clones and are compared slot by
      // slot below.
      ASSERT_EQ(!g->GetPropertyState(), !h->GetPropertyState());
      if (g->GetPropertyState())
        for (int32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
          EXPECT_EQ(PropertyPlace(a, (*g->GetPropertyState())[t]),
                    PropertyPlace(b, (*h->GetPropertyState())[t]))
              << "slot " << t;
      const NiSkinInstance* s = g->GetSkinInstance();
      const NiSkinInstance* r = h->GetSkinInstance();
      ASSERT_EQ(!s, !r);
      if (s) {
        // The instance has to be the clone's own, since it holds links to the clone's bones and a
        // palette that changes as it is drawn. The skin data and partition must be the very same
        // objects in both.
        EXPECT_NE(s, r);
        EXPECT_EQ(s->GetSkinData(), r->GetSkinData());
        EXPECT_EQ(s->GetSkinPartition(), r->GetSkinPartition());
        EXPECT_EQ(IndexIn(a, s->GetRootParent()), IndexIn(b, r->GetRootParent()));
        ASSERT_EQ(s->GetBoneCount(), r->GetBoneCount());
        for (uint32_t k = 0; k < s->GetBoneCount(); ++k)
          EXPECT_EQ(IndexIn(a, s->GetBone(k)), IndexIn(b, r->GetBone(k)));
        // The frame stamps and palette are leftovers of drawing. If an old stamp or matrix
        // survived, a reused clone could be taken for one already packed, so they must match those
        // of a clone never drawn.
        EXPECT_EQ(s->GetSkinningFrame(), r->GetSkinningFrame());
        const auto& p = s->GetRendererPalette();
        const auto& q = r->GetRendererPalette();
        EXPECT_EQ(p.m_uiPackFrame, q.m_uiPackFrame);
        EXPECT_EQ(p.m_uiFrame, q.m_uiFrame);
        EXPECT_EQ(p.m_uiBones, q.m_uiBones);
        EXPECT_EQ(p.m_uiRows, q.m_uiRows);
        EXPECT_EQ(p.m_bTransposed, q.m_bTransposed);
        EXPECT_EQ(p.m_bWorldApart, q.m_bWorldApart);
        EXPECT_EQ(p.m_uiCapacity, q.m_uiCapacity);
        EXPECT_EQ(p.m_kPalette, q.m_kPalette);
        EXPECT_EQ(p.m_kSkinWorld, q.m_kSkinWorld);
      }
    }
  }
}

// Lists a frame before its children, in child order. The positions in this list stand in for frame
// pointers when two clones are compared.
void Frames(RwTransformFrame* frame, std::vector<RwTransformFrame*>& out) {
  out.push_back(frame);
  for (RwTransformFrame* child : frame->children) Frames(child, out);
}

// Compares by address through const void*, so one function serves frames and atomics. The result
// is -1 for anything not in the list, such as the missing parent of a top frame.
template <typename T>
int32_t Index(const std::vector<T*>& list, const void* item) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) return static_cast<int32_t>(i);
  return -1;
}

// The two frames passed in are the ones that hold the hierarchies. Links back to the holder are
// checked by asking whether each side points at its own, since the addresses cannot match.
void ExpectSameHierarchy(const rw::AM_Hierarchy* a, const rw::AM_Hierarchy* b,
                         const RwTransformFrame* frameA, const RwTransformFrame* frameB) {
  ASSERT_EQ(!a, !b);
  if (!a) return;
  EXPECT_NE(a, b);
  EXPECT_EQ(a->flags, b->flags);
  ASSERT_EQ(a->nodeCount, b->nodeCount);
  EXPECT_EQ(a->parentFrame == frameA, b->parentFrame == frameB);
  EXPECT_EQ(a->self == a, b->self == b);
  EXPECT_EQ(a->builderWord, b->builderWord);
  for (int32_t i = 0; i < a->nodeCount; ++i) {
    EXPECT_TRUE(SameTransform(a->jointTransforms[i], b->jointTransforms[i]));
    EXPECT_EQ(a->nodes[i].id, b->nodes[i].id);
    EXPECT_EQ(a->nodes[i].index, b->nodes[i].index);
    EXPECT_EQ(a->nodes[i].flags, b->nodes[i].flags);
    // Compared as plain pointers, not by position, so it passes only if both clones hold the same
    // value. The AnimationBookkeeping change points these at the clone's own frame, and one left
    // behind would fail here.
    EXPECT_EQ(a->nodes[i].frame, b->nodes[i].frame);
    EXPECT_EQ(a->nodes[i].name, b->nodes[i].name);
  }
  const KeyFrameInterpolator* k = a->interpolator;
  const KeyFrameInterpolator* l = b->interpolator;
  // A hierarchy without an interpolator is allowed, but then both sides must lack it; the lines
  // after this read through both pointers.
  ASSERT_EQ(!k, !l);
  if (!k) return;
  EXPECT_EQ(k->animationLink, l->animationLink);
  EXPECT_EQ(k->time, l->time);
  EXPECT_EQ(k->maxKeySize, l->maxKeySize);
  EXPECT_EQ(k->currentKeySize, l->currentKeySize);
  EXPECT_EQ(k->current, l->current);
  EXPECT_EQ(k->nodeCount, l->nodeCount);
  EXPECT_EQ(k->self == k, l->self == l);
  EXPECT_EQ(std::memcmp(k->reserved0, l->reserved0, sizeof k->reserved0), 0);
  EXPECT_EQ(std::memcmp(k->reserved1, l->reserved1, sizeof k->reserved1), 0);
  EXPECT_EQ(std::memcmp(k->reserved2, l->reserved2, sizeof k->reserved2), 0);
  EXPECT_EQ(std::memcmp(k->reserved3, l->reserved3, sizeof k->reserved3), 0);
  // Covers the whole key buffer, nodeCount times maxKeySize bytes, and not just the keys in use.
  // The cast widens the count before the multiplication.
  EXPECT_EQ(std::memcmp(k->keys, l->keys, size_t(k->nodeCount) * k->maxKeySize), 0);
}

// Member by member, links compared by where they point in their own clone.
void ExpectSameClone(RwClumpModel* fresh, RwClumpModel* kept) {
  EXPECT_EQ(fresh->alpha, kept->alpha);
  EXPECT_EQ(fresh->name, kept->name);
  EXPECT_EQ(fresh->ownerWord, kept->ownerWord);
  EXPECT_EQ(fresh->ownerWord2, kept->ownerWord2);
  EXPECT_EQ(fresh->hasSkin, kept->hasSkin);
  EXPECT_EQ(fresh->subType, kept->subType);
  EXPECT_EQ(fresh->objectFlags, kept->objectFlags);
  EXPECT_EQ(fresh->syncFlags, kept->syncFlags);
  EXPECT_EQ(fresh->syncCallback, kept->syncCallback);
  // Both must name the same source. Without that link a clone let go of could not be kept for the
  // source it came from.
  EXPECT_EQ(fresh->clonedFrom, kept->clonedFrom);
  std::vector<RwTransformFrame*> a, b;
  Frames(fresh->frame, a);
  Frames(kept->frame, b);
  // Everything after this indexes both lists together, so a differing number of frames ends the
  // comparison here.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    RwTransformFrame* x = a[i];
    RwTransformFrame* y = b[i];
    EXPECT_EQ(x->type, y->type);
    EXPECT_EQ(x->subType, y->subType);
    EXPECT_EQ(x->headerFlags, y->headerFlags);
    EXPECT_EQ(x->syncFlags, y->syncFlags);
    EXPECT_EQ(Index(a, x->parent), Index(b, y->parent));
    EXPECT_EQ(x->name, y->name);
    EXPECT_EQ(x->nameKey, y->nameKey);
    // Only whether the link is set is compared, since the frame it leads to depends on what else
    // is waiting to be synced.
    EXPECT_EQ(x->dirtyNext != nullptr, y->dirtyNext != nullptr);
    EXPECT_TRUE(SameTransform(x->transform, y->transform));
    EXPECT_TRUE(SameTransform(x->world, y->world));
    EXPECT_EQ(x->worldSupplied, y->worldSupplied);
    ASSERT_EQ(x->objects.size(), y->objects.size());
    for (size_t k = 0; k < x->objects.size(); ++k)
      EXPECT_EQ(Index(fresh->atomics, x->objects[k]), Index(kept->atomics, y->objects[k]));
    ASSERT_EQ(x->children.size(), y->children.size());
    for (size_t k = 0; k < x->children.size(); ++k)
      EXPECT_EQ(Index(a, x->children[k]), Index(b, y->children[k]));
    EXPECT_EQ(Index(a, x->root), Index(b, y->root));
    EXPECT_EQ(x->nodeId, y->nodeId);
    ExpectSameHierarchy(x->hierarchy, y->hierarchy, x, y);
    ASSERT_EQ(!x->skin, !y->skin);
    if (x->skin) EXPECT_EQ(x->skin->flags, y->skin->flags);
    EXPECT_EQ(x->hierarchyId, y->hierarchyId);
    EXPECT_EQ(x->userWord, y->userWord);
    EXPECT_EQ(x->flags, y->flags);
    // Numbered in the same order as a new clone's frames.
    EXPECT_EQ(x->serial - a[0]->serial, y->serial - b[0]->serial);
  }
  EXPECT_EQ(RwTransformFrame::IsDirty(fresh->frame), RwTransformFrame::IsDirty(kept->frame));
  ASSERT_EQ(fresh->atomics.size(), kept->atomics.size());
  for (size_t i = 0; i < fresh->atomics.size(); ++i) {
    SCOPED_TRACE("atomic " + std::to_string(i));
    RwMeshInstance* x = fresh->atomics[i];
    RwMeshInstance* y = kept->atomics[i];
    EXPECT_EQ(x->subType, y->subType);
    EXPECT_EQ(x->objectFlags, y->objectFlags);
    EXPECT_EQ(x->syncFlags, y->syncFlags);
    EXPECT_EQ(x->syncCallback, y->syncCallback);
    EXPECT_EQ(Index(a, x->frame), Index(b, y->frame));
    EXPECT_EQ(x->name, y->name);
    EXPECT_EQ(x->alpha, y->alpha);
    EXPECT_EQ(x->lastSubmittedFrame, y->lastSubmittedFrame);
    EXPECT_EQ(x->ownerWord, y->ownerWord);
    EXPECT_EQ(x->ownerWord2, y->ownerWord2);
    EXPECT_EQ(std::memcmp(&x->boundingSphere.centre, &y->boundingSphere.centre, sizeof(CVector)),
              0);
    EXPECT_EQ(x->boundingSphere.radius, y->boundingSphere.radius);
    EXPECT_EQ(std::memcmp(&x->sphereCentre, &y->sphereCentre, sizeof(CVector)), 0);
    EXPECT_EQ(x->sphereRadius, y->sphereRadius);
    // Both sides are checked against their own clump, as a comparison of the two pointers with
    // each other could only fail.
    EXPECT_EQ(x->clump, fresh);
    EXPECT_EQ(y->clump, kept);
    EXPECT_EQ(x->renderCallbackFn, y->renderCallbackFn);
    EXPECT_EQ(x->renderCallback, y->renderCallback);
    EXPECT_EQ(x->renderShort[0], y->renderShort[0]);
    EXPECT_EQ(x->renderShort[1], y->renderShort[1]);
    EXPECT_EQ(x->renderFloat[0], y->renderFloat[0]);
    EXPECT_EQ(x->renderFloat[1], y->renderFloat[1]);
    EXPECT_EQ(x->flags, y->flags);
    EXPECT_EQ(x->renderByte, y->renderByte);
    EXPECT_EQ(x->serial - fresh->atomics[0]->serial, y->serial - kept->atomics[0]->serial);
    EXPECT_EQ(x->ownerWord2, y->ownerWord2);
    // The skin record of the same frame of its own clone.
    int32_t skinA = -1, skinB = -1;
    for (size_t k = 0; k < a.size(); ++k) {
      // The first test keeps an atomic without a skin, such as the hat, from matching the frames
      // that have none: its index stays -1 on both sides. For the body the index should be that of
      // the pelvis, which comes second in the list and so gives 1.
      if (a[k]->skin && a[k]->skin == x->skin) skinA = static_cast<int32_t>(k);
      if (b[k]->skin && b[k]->skin == y->skin) skinB = static_cast<int32_t>(k);
    }
    EXPECT_EQ(skinA, skinB);
    EXPECT_EQ(x->txdSlot, y->txdSlot);
    EXPECT_EQ(x->ownsFrame, y->ownsFrame);
    EXPECT_EQ(x->partTable, y->partTable);
    ASSERT_EQ(!x->object, !y->object);
    if (x->object) {
      // The two graphs must be separate objects before their contents are compared; one graph seen
      // through two clones would pass every equality check in ExpectSameGraph.
      EXPECT_NE(x->object.Get(), y->object.Get());
      ExpectSameGraph(x->object, y->object);
    }
  }
}

// --- Changes a ped's life makes ---------------------------------------------------------

NiNode* Body(RwClumpModel* clump) { return static_cast<NiNode*>(clump->atomics[0]->object.Get()); }
// The casts in these helpers are unchecked and hold only for the shape BodyGraph builds: root, its
// first child a node, that node's first child the skinned shape. A change that removes a child
// must not call a deeper helper afterwards.
NiNode* Bone(RwClumpModel* clump) { return static_cast<NiNode*>(Body(clump)->GetAt(0)); }
NiTriShape* Shape(RwClumpModel* clump) { return static_cast<NiTriShape*>(Bone(clump)->GetAt(0)); }

// A named change to a clone. The Source is passed along for changes that need something from
// outside the clone, such as the second texture.
struct LifeChange {
  const char* name;
  std::function<void(RwClumpModel*, Source&)> apply;
};

// Found by gtest through the namespace of LifeChange. Without it a failing parameter would be
// printed as raw bytes instead of its name.
void PrintTo(const LifeChange& c, std::ostream* os) { *os << c.name; }

// Each entry must leave the clone in a state that can be put back, because the test using this
// table demands that the very same clone is handed out again. Changes that must prevent this
// belong in kShapeChanges.
const LifeChange kLifeChanges[] = {
    {"Transforms",
     [](RwClumpModel* c, Source&) {
       RwTransformFrame::Translate(c->frame, CVector(12, -3, 1), rwCOMBINEREPLACE);
       RwTransformFrame* arm = c->frame->children[0]->children[0];
       RwTransformFrame::Rotate(arm, CVector(0, 0, 1), 30.0f, rwCOMBINEPRECONCAT);
       RwTransformFrame::SyncDirtyFrames();
       // Written after the sync, so that the clone is let go of with this value in place and not
       // with one the sync worked out. The flag set next must be cleared again along with it.
       arm->world.translation = CVector(4, 4, 4);
       arm->worldSupplied = 1;
       NiTransform t;
       t.m_Translate = NiPoint3(3, 2, 1);
       t.m_fScale = 1.2f;
       Bone(c)->SetLocalTransform(t);
       // Carries the bone's new local transform into the world transforms and bounds below the
       // body, so those have to be put back as well as the local one.
       Body(c)->Update(0.5f);
     }},
    {"Flags",
     [](RwClumpModel* c, Source&) {
       c->frame->flags = 0x40;
       c->frame->userWord = 9;
       c->atomics[0]->objectFlags = 0;
       c->atomics[0]->flags = 0x80;
       c->atomics[1]->renderByte = 3;
       c->atomics[1]->lastSubmittedFrame = 77;
       // The | works on int, so the result is cast back to the 16 bits the flags take.
       Body(c)->SetFlags(uint16_t(Body(c)->GetFlags() | 0x2000));
       Shape(c)->m_uiRenderFlags = 0x0000000C;
       c->ownerWord = 5;
       c->objectFlags = 1;
     }},
    {"Alpha",
     [](RwClumpModel* c, Source&) {
       // Fading is held at four levels: the clump, the atomic, the graph's root and the shape's
       // alpha property. The clump alone would go from 200 to 40, and a restore that missed one
       // level would leave the next ped partly faded.
       c->alpha = 40.0f;
       c->atomics[0]->alpha = 40;
       Body(c)->m_fRenderValue = 0.15f;
       static_cast<NiAlphaProperty*>(Shape(c)->GetProperty(NiProperty::ALPHA))->SetFlags(0x0001);
     }},
    {"HiddenPart",
     [](RwClumpModel* c, Source&) {
       Shape(c)->SetAppCulled(true);
       RwMeshInstance::SetVisible(c->atomics[1], false);
       static_cast<NiNode*>(c->atomics[1]->object.Get())->SetAppCulled(true);
       // Rebuilt after the shape is culled, so the list the clone is let go of with comes from the
       // hidden state. The list has to be put back together with the flags.
       RebuildGeometryList(Body(c));
     }},
    {"ExtraDataValue",
     [](RwClumpModel* c, Source&) {
       NiTriShape* s = Shape(c);
       static_cast<NiBooleanExtraData*>(s->GetExtraData(NiFixedString("bAlphaBlending")))
           ->SetValue(false);
       static_cast<NiFloatExtraData*>(s->GetExtraData(NiFixedString("fMaterialAlpha")))
           ->SetValue(0.25f);
       static_cast<NiIntegerExtraData*>(s->GetExtraData(NiFixedString("iColorWriteEnable")))
           ->SetValue(7);
       static_cast<NiFloatsExtraData*>(s->GetExtraData(NiFixedString("afShadow")))
           ->SetValue(1, 3.0f);
       // Again three values, so the array keeps its size and only its contents change.
       const int32_t other[3] = {9, 9, 9};
       static_cast<NiIntegersExtraData*>(s->GetExtraData(NiFixedString("aiLights")))
           ->SetArray(3, other);
     }},
    {"PropertyValue",
     [](RwClumpModel* c, Source&) {
       auto* alpha = static_cast<NiAlphaProperty*>(Shape(c)->GetProperty(NiProperty::ALPHA));
       alpha->SetTestRef(128);
       auto* texturing =
           static_cast<NiTexturingProperty*>(Shape(c)->GetProperty(NiProperty::TEXTURING));
       texturing->SetApplyMode(NiTexturingProperty::APPLY_DECAL);
       texturing->GetBaseMap()->GetTextureTransform()->SetRotate(1.0f);
     }},
    {"ClothingPartSwapped",
     [](RwClumpModel* c, Source& s) {
       auto* texturing =
           static_cast<NiTexturingProperty*>(Shape(c)->GetProperty(NiProperty::TEXTURING));
       texturing->GetBaseMap()->SetTexture(s.otherTexture);
       // Adds a map at an index the source's property does not use. Putting back the maps the
       // source has is not enough; this one must be gone afterwards.
       texturing->SetMap(3, new NiTexturingProperty::Map(s.otherTexture, 0));
       Shape(c)->SetName(NiFixedString("jacket"));
     }},
    {"FirstDraw",
     [](RwClumpModel* c, Source&) {
       // The depth state a draw adds, the states pushed again, the list kept.
       auto* z = new NiZBufferProperty;
       z->SetZBufferWrite(false);
       // The source has no property of this kind, and such an addition is expected to be undone.
       // Adding a second property of a kind the source already has is treated as a change of shape
       // instead.
       Shape(c)->AddProperty(z);
       // Comes after the property is added, so the states pushed down to the shape take it in. The
       // restore has to undo the state as well as the property list.
       Body(c)->UpdateProperties();
       Body(c)->m_kGeometryBelow.clear();
       Body(c)->SetWorldBound(NiBound(NiPoint3(7, 7, 7), 2.0f));
       c->atomics[0]->sphereRadius = 9.0f;
     }},
    {"AnimationBookkeeping",
     [](RwClumpModel* c, Source&) {
       rw::AM_Hierarchy* h = c->frame->hierarchy;
       h->jointTransforms[1].m_Translate = NiPoint3(0, 1, 0);
       // Points every node into this clone. In a clone made new the nodes hold no such link, so
       // the pointers have to be cleared or replaced, not left standing.
       for (int32_t i = 0; i < h->nodeCount; ++i) h->nodes[i].frame = c->frame;
       h->interpolator->time = 2.5f;
       h->interpolator->current = 1;
       h->interpolator->keys[5] = 0x7F;
       h->builderWord = 3;
       NiSkinInstance* skin = Shape(c)->GetSkinInstance();
       auto& palette = skin->GetRendererPalette();
       palette.m_uiFrame = 12;
       palette.m_uiBones = 2;
       palette.m_uiRows = 4;
       palette.m_uiCapacity = 128;
       palette.m_kPalette.assign(32, 1.0f);
       palette.m_kSkinWorld.assign(16, 2.0f);
       // children[0] of the top frame is the pelvis, its only child. The body atomic points at
       // this same skin record, so the record has to be put back in place, or the atomic's link
       // changed with it.
       c->frame->children[0]->skin->flags = 11;
       c->frame->children[0]->nodeId = 5;
     }},
};

class CloneRecycleTest : public ::testing::TestWithParam<LifeChange> {
 protected:
  // The live counts are taken as a base line after the engine is up and pending frames are synced,
  // so the checks hold whatever earlier tests left alive.
  void SetUp() override {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    RwTransformFrame::SyncDirtyFrames();
    frames_ = RwTransformFrame::LiveCount();
    atomics_ = RwMeshInstance::LiveCount();
    clumps_ = RwClumpModel::LiveCount();
    hierarchies_ = rw::AM_Hierarchy::LiveCount();
  }
  // Runs after the test body has ended and its Source is destroyed, so every count must be back at
  // its base line. The counts are read before the engine is shut down.
  void TearDown() override {
    RwTransformFrame::SyncDirtyFrames();
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    EXPECT_EQ(RwMeshInstance::LiveCount(), atomics_);
    EXPECT_EQ(RwClumpModel::LiveCount(), clumps_);
    EXPECT_EQ(rw::AM_Hierarchy::LiveCount(), hierarchies_);
    NiShutdown();
    plat::SetLogMuted(false);
  }
  int32_t frames_ = 0, atomics_ = 0, clumps_ = 0, hierarchies_ = 0;
};

TEST_P(CloneRecycleTest, AKeptCloneComesBackAsANewCloneWouldBe) {
  Source s;
  // Checked first so that a graph the restore cannot handle fails here with a clear cause, and not
  // later as a clone that was not reused.
  ASSERT_TRUE(NiCloneRestore::CanRestore(s.clump->atomics[0]->object));
  RwClumpModel* first = RwClumpModel::Clone(s.clump);
  ASSERT_NE(first, nullptr);
  GetParam().apply(first, s);
  RwClumpModel::Destroy(first);
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 1);
  RwClumpModel* kept = RwClumpModel::Clone(s.clump);
  // After Destroy the old pointer serves only as an address to compare: the same address shows
  // that the kept clone was handed out again.
  EXPECT_EQ(kept, first);
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 0);
  // The order matters. The kept clone has to be taken first, which empties the list, so that this
  // call must build a new one to compare with.
  RwClumpModel* fresh = RwClumpModel::Clone(s.clump);
  ASSERT_NE(fresh, kept);
  ExpectSameClone(fresh, kept);
  RwClumpModel::Destroy(kept);
  RwClumpModel::Destroy(fresh);
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 2);
}

// The name becomes part of the test's name, so the entries need unique names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(LifeChanges, CloneRecycleTest, ::testing::ValuesIn(kLifeChanges),
                         [](const ::testing::TestParamInfo<LifeChange>& info) {
                           return std::string(info.param.name);
                         });

// A clone whose shape changed in its life is not put back: a new clone
// serves, and the changed one is freed.
const LifeChange kShapeChanges[] = {
    {"ChildAdded", [](RwClumpModel* c, Source&) { Bone(c)->AttachChild(new NiNode); }},
    {"ChildRemoved", [](RwClumpModel* c, Source&) { Bone(c)->DetachChildAt(0); }},
    {"ExtraDataAdded",
     [](RwClumpModel* c, Source&) {
       Shape(c)->AddExtraData(NiFixedString("prop"), new NiIntegerExtraData(1));
     }},
    {"PropertyOfSourcesKindAdded",
     [](RwClumpModel* c, Source&) { Shape(c)->AddProperty(new NiAlphaProperty); }},
    {"FrameAdded",
     [](RwClumpModel* c, Source&) {
       RwTransformFrame::AddChild(c->frame, RwTransformFrame::Create("prop"));
     }},
    {"AtomicRemoved", [](RwClumpModel* c, Source&) { RwMeshInstance::Destroy(c->atomics[1]); }},
    {"BoneArrayChanged",
     [](RwClumpModel* c, Source&) {
       NiPointer<NiSkinData> data = new NiSkinData;
       data->SetBoneCount(3);
       // The source's skin has two bones and this one three, so the bone array no longer matches
       // and there is nothing to put the extra entry back to.
       Shape(c)->SetSkinInstance(new NiSkinInstance(data, Body(c)));
     }},
};

// A suite of its own, so that this table runs only with the fallback test. With both tables on one
// suite, each test would run with the changes of both.
class CloneShapeChangeTest : public CloneRecycleTest {};

TEST_P(CloneShapeChangeTest, FallsBackToANewClone) {
  Source s;
  RwClumpModel* first = RwClumpModel::Clone(s.clump);
  GetParam().apply(first, s);
  RwClumpModel::Destroy(first);
  // Kept as let go of (its frames and atomics are still its own) or freed.
  RwClumpModel* next = RwClumpModel::Clone(s.clump);
  ASSERT_NE(next, nullptr);
  // Holds whether the changed clone was freed when let go of or only when the next clone was asked
  // for. It also ensures that the clone made next is a new one.
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 0);
  RwClumpModel* fresh = RwClumpModel::Clone(s.clump);
  ExpectSameClone(fresh, next);
  RwClumpModel::Destroy(next);
  RwClumpModel::Destroy(fresh);
}

INSTANTIATE_TEST_SUITE_P(ShapeChanges, CloneShapeChangeTest, ::testing::ValuesIn(kShapeChanges),
                         [](const ::testing::TestParamInfo<LifeChange>& info) {
                           return std::string(info.param.name);
                         });

// TEST_F on this fixture runs without a parameter, so the tests written this way must not call
// GetParam.
TEST_F(CloneRecycleTest, AFewAreKeptPerSourceAndGoWithIt) {
  // The engine objects a source alone leaves behind, for the count below.
  uint32_t before = NiRefObject::GetTotalObjectCount();
  { Source s; }
  // Some engine objects may outlive a source even when nothing was cloned. They are measured here
  // and allowed for at the end, so that only objects left by the clones would fail the count.
  const uint32_t sourceAlone = NiRefObject::GetTotalObjectCount() - before;
  before = NiRefObject::GetTotalObjectCount();
  {
    Source s;
    std::vector<RwClumpModel*> clones;
    // All six are made before any is let go of. Cloned and destroyed in turn, each would reuse the
    // one before and only one would be kept; this way six are let go of, four kept and two freed.
    for (int i = 0; i < 6; ++i) clones.push_back(RwClumpModel::Clone(s.clump));
    for (RwClumpModel* c : clones) RwClumpModel::Destroy(c);
    EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 4);
    // Kept clones are not live.
    EXPECT_EQ(RwClumpModel::LiveCount(), clumps_ + 1);
    // The two are the source's own body and hat; the eight atomics of the four kept clones are not
    // counted.
    EXPECT_EQ(RwMeshInstance::LiveCount(), atomics_ + 2);
    // Shows that the graphs of the kept clones still exist although the live counts leave them
    // out.
    EXPECT_GT(NiRefObject::GetTotalObjectCount(), before + sourceAlone);
  }
  // The source's destruction freed its kept clones and their graphs.
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + sourceAlone);
}

TEST_F(CloneRecycleTest, DroppingKeptClonesEmptiesEverySourcesList) {
  Source s;
  RwClumpModel::Destroy(RwClumpModel::Clone(s.clump));
  ASSERT_EQ(RwClumpModel::KeptCloneCount(s.clump), 1);
  // Read while one clone is kept, so the drop in the count after DropKeptClones shows that its
  // graph was freed and not merely taken off the list.
  const uint32_t before = NiRefObject::GetTotalObjectCount();
  RwClumpModel::DropKeptClones();
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 0);
  EXPECT_LT(NiRefObject::GetTotalObjectCount(), before);
  // Cloning goes on as before, the next let go of kept again.
  RwClumpModel* next = RwClumpModel::Clone(s.clump);
  RwClumpModel::Destroy(next);
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 1);
}

// Only clones of a source still alive are kept: a clone outliving its source
// is freed, and a new source at the same address does not take it.
TEST_F(CloneRecycleTest, AClonePastItsSourceIsFreed) {
  // Declared outside the inner scope so that the clone is still there when its source has been
  // destroyed.
  RwClumpModel* orphan = nullptr;
  {
    Source s;
    orphan = RwClumpModel::Clone(s.clump);
  }
  RwClumpModel::Destroy(orphan);
  Source again;
  EXPECT_EQ(RwClumpModel::KeptCloneCount(again.clump), 0);
}

// Graphs of kinds the restore does not know are never kept.
TEST_F(CloneRecycleTest, AnUnknownKindOfObjectIsNotKept) {
  Source s;
  // Added to the source before it is cloned, so the clone has it too. It sits two levels below the
  // root, so the check that follows must look through the whole graph and not just at the root's
  // class.
  Bone(s.clump)->AttachChild(new NiBillboardNode);
  EXPECT_FALSE(NiCloneRestore::CanRestore(Body(s.clump)));
  RwClumpModel::Destroy(RwClumpModel::Clone(s.clump));
  EXPECT_EQ(RwClumpModel::KeptCloneCount(s.clump), 0);
}

}  // namespace

namespace {
// A root over two shapes, each with an alpha property: one shared by both,
// or one apiece.
NiPointer<NiNode> TwoShapes(bool shared) {
  NiPointer<NiNode> root = new NiNode;
  // Made in either case but attached only when shared; otherwise this pointer holds the sole
  // reference and the property is freed on return.
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  for (int32_t i = 0; i < 2; ++i) {
    auto* shape = new NiTriShape(new NiTriShapeData);
    // Get is needed because both branches of the ?: must give a plain pointer.
    shape->AddProperty(shared ? alpha.Get() : new NiAlphaProperty);
    root->AttachChild(shape);
  }
  return root;
}

NiPointer<NiNode> ExactClone(NiNode* source) {
  NiScopedCloningContext scoped;
  NiCloningContext& context = scoped.Get();
  context.m_eCopyType = NiCloningContext::COPY_EXACT;
  // The returned pointer takes its reference before the scoped context is destroyed, as a return
  // value is built before the locals go.
  return static_cast<NiNode*>(source->Clone(context));
}

NiProperty* AlphaOf(NiNode* root, uint32_t child) {
  return static_cast<NiAVObject*>(root->GetAt(child))->GetProperty(NiProperty::ALPHA);
}

// The second shape's alpha property: its own new one, or the first shape's.
void SetSecondAlpha(NiNode* root, bool ownNew) {
  auto* second = static_cast<NiAVObject*>(root->GetAt(1));
  // Held in a counted pointer so that the first shape's property is sure to stay alive while the
  // second shape's is removed.
  NiPointer<NiProperty> first = AlphaOf(root, 0);
  // Taken off before the other is added, so that the shape ends with exactly one alpha property
  // and AlphaOf cannot find the old one.
  second->RemoveProperty(NiProperty::ALPHA);
  second->AddProperty(ownNew ? new NiAlphaProperty : first.Get());
}
}  // namespace

// A kept clone must share what its source shares, the same way: a property
// two shapes of the source share is one property in the clone, and two of
// the source are two.
TEST_F(CloneRecycleTest, AKeptGraphSharesAsItsSourceDoes) {
  struct Case {
    const char* name;
    bool sourceShares;
    bool change;  // the clone shares the other way from its source
    bool restored;
  };
  const Case cases[] = {
      {"SharedAndShared", true, false, true},
      {"ApartAndApart", false, false, true},
      {"SharedButApart", true, true, false},
      {"ApartButShared", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiPointer<NiNode> source = TwoShapes(c.sourceShares);
    NiPointer<NiNode> clone = ExactClone(source);
    ASSERT_NE(clone, nullptr);
    // Makes sure the clone starts out sharing as its source does, so a later mismatch can only
    // come from SetSecondAlpha.
    ASSERT_EQ(AlphaOf(clone, 0) == AlphaOf(clone, 1), c.sourceShares);
    // Passing sourceShares as ownNew turns the sharing round. If the source shares, the second
    // shape gets a property of its own; if it does not, the second shape takes the first one's.
    if (c.change) SetSecondAlpha(clone, c.sourceShares);
    EXPECT_EQ(NiCloneRestore::Restore(source, clone), c.restored);
    // Checked only after a successful restore, because a clone that was refused is not expected to
    // match its source.
    if (c.restored) EXPECT_EQ(AlphaOf(clone, 0) == AlphaOf(clone, 1), c.sourceShares);
  }
}
