/*
 * Rewrites a used clone of a scene graph with its source's values, walking both graphs side by
 * side and giving up at the first difference in shape. AnyAVObject recurses through nodes and
 * shapes, and each step checks sizes and classes, writes values and notes the pairs it meets.
 * SharesAlike then sorts those pairs, which Find depends on, and only after that can Skin turn
 * source bones into clone bones. PushStates comes last, because it reads the restored property
 * lists. CanRestore applies matching limits to the source alone, so a change to what the walk
 * accepts belongs in both.
 */
#include "engine/core/ni_clone_restore.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"

namespace {
enum class ValueKind { None, Boolean, Float, Integer, String, Floats, Integers };

// Records are compared for the exact class, not with IsKindOf: a derived class could hold members
// that Extra would not copy, so it counts as None.
ValueKind ValueKindOf(const NiClassRecord* c) {
  if (c == &NiBooleanExtraData::ms_RTTI) return ValueKind::Boolean;
  if (c == &NiFloatExtraData::ms_RTTI) return ValueKind::Float;
  if (c == &NiIntegerExtraData::ms_RTTI) return ValueKind::Integer;
  if (c == &NiStringExtraData::ms_RTTI) return ValueKind::String;
  if (c == &NiFloatsExtraData::ms_RTTI) return ValueKind::Floats;
  if (c == &NiIntegersExtraData::ms_RTTI) return ValueKind::Integers;
  return ValueKind::None;
}

bool IsValueExtra(const NiExtraData* extra) {
  return ValueKindOf(extra->GetClassRecord()) != ValueKind::None;
}

// These are the two classes Property can write. It treats whatever is not an alpha property as a
// texturing property, so a class added here needs its own branch there.
bool IsKeptProperty(const NiProperty* property) {
  const NiClassRecord* c = property->GetClassRecord();
  return c == &NiAlphaProperty::ms_RTTI || c == &NiTexturingProperty::ms_RTTI;
}

// The extra-data slots a clone takes at once (NiObjectNET::CopyMembers).
uint32_t ExtraSlots(uint32_t copies) {
  // Reproduces the growth from 0 to 1, 3, 7 and so on, capped at 0xFFFF. Two copies give 3 slots:
  // i = 0 makes it 1, and i = 1 equals the slots, so 1 * 2 + 1 = 3. Three copies still fit in 3,
  // and a fourth makes it 7.
  uint32_t slots = 0;
  for (uint32_t i = 0; i < copies; ++i)
    slots = slots == 0 ? 1 : (i == slots ? std::min<uint32_t>(slots * 2 + 1, 0xFFFF) : slots);
  return slots;
}
}  // namespace

// --- Which graphs -------------------------------------------------------------------

bool NiCloneRestore::CanRestoreObject(const NiAVObject* object) {
  const NiClassRecord* c = object->GetClassRecord();
  if (c != &NiNode::ms_RTTI && c != &NiTriShape::ms_RTTI) return false;
  // The extra-data list ends at its first null or at m_usMaxSize. Entries that are not cloneable
  // are passed over, as ObjectNET does not expect them in the clone. The others need a known value
  // kind and a name, the same terms Extra sets.
  auto plain = [](const NiObjectNET* o) {
    if (o->m_spControllers) return false;
    for (uint32_t i = 0; i < o->m_usMaxSize && o->m_ppkExtra[i]; ++i) {
      const NiExtraData* e = o->m_ppkExtra[i];
      if (e->IsCloneable() && (!IsValueExtra(e) || !e->GetName().Exists())) return false;
    }
    return true;
  };
  if (!plain(object) || object->m_spCollisionObject) return false;
  for (const auto& p : object->m_kProperties)
    if (p && (!IsKeptProperty(p) || !plain(p))) return false;
  if (c == &NiNode::ms_RTTI) {
    const auto* node = static_cast<const NiNode*>(object);
    if (!node->m_kEffectList.empty()) return false;
    for (uint32_t i = 0; i < node->m_usSize; ++i)
      if (const NiAVObject* child = node->m_pspChildren[i])
        if (!CanRestoreObject(child)) return false;
    return true;
  }
  // Only a triangle shape gets this far. Its skin must be exactly an NiSkinInstance, since Skin
  // writes no members of a derived class.
  const auto* geometry = static_cast<const NiGeometry*>(object);
  const NiSkinInstance* skin = geometry->m_spSkinInstance;
  return !skin || skin->GetClassRecord() == &NiSkinInstance::ms_RTTI;
}

bool NiCloneRestore::CanRestore(const NiAVObject* source) {
  return source && CanRestoreObject(source);
}

// --- The walk -----------------------------------------------------------------------

bool NiCloneRestore::Restore(const NiAVObject* source, NiAVObject* clone) {
  // The clone has to be a detached root. The parents of the objects below it are checked in Node.
  if (!source || !clone || clone->m_pkParent) return false;
  // Kept between calls, so a restore allocates nothing once they have grown.
  thread_local Pairs pairs;
  thread_local Skins skins;
  // Cleared on entry rather than on exit, because a call that failed half way leaves its pairs
  // behind.
  pairs.clear();
  skins.clear();
  NiCloneRestore restore(pairs, skins);
  if (!restore.AnyAVObject(source, clone) || !restore.SharesAlike()) return false;
  // Bones are found once every object has its counterpart, as in a clone.
  for (const auto& [from, to] : skins)
    if (!restore.Skin(from, to)) return false;
  // What the game's update of the properties from the top leaves.
  if (!clone->GetAppCulled()) {
    // Indexed by property kind: the set the top object inherits, which PushStates overrides on the
    // way down.
    NiProperty* defaults[NiProperty::MAX_TYPES];
    for (int32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
      defaults[t] = NiPropertyState::GetDefaultProperty(t);
    PushStates(clone, defaults);
  }
  return true;
}

void NiCloneRestore::Pair(const NiObject* source, NiObject* clone) {
  m_pairs.emplace_back(source, clone);
}

bool NiCloneRestore::SharesAlike() {
  // Sorted once, not searched at each pairing: a graph's objects are many.
  std::sort(m_pairs.begin(), m_pairs.end(), [](const auto& a, const auto& b) {
    return std::less<const NiObject*>()(a.first, b.first) ||
           (a.first == b.first && std::less<NiObject*>()(a.second, b.second));
  });
  // An object the source shares (met twice) must have one counterpart.
  for (size_t i = 1; i < m_pairs.size(); ++i)
    if (m_pairs[i].first == m_pairs[i - 1].first && m_pairs[i].second != m_pairs[i - 1].second)
      return false;
  // A property shared by two shapes is noted twice as the same pair. Without this step its
  // counterpart would appear twice in the list below and pass for one object standing in for two.
  // With it, A-X, A-X is accepted, while A-X, B-X still fails.
  m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end()), m_pairs.end());
  // And a counterpart only one object of the source.
  thread_local std::vector<NiObject*> clones;
  clones.clear();
  for (const auto& pair : m_pairs) clones.push_back(pair.second);
  std::sort(clones.begin(), clones.end(), std::less<NiObject*>());
  return std::adjacent_find(clones.begin(), clones.end()) == clones.end();
}

// A binary search over the pairs, right only after SharesAlike has sorted them by source. Null
// means the object was not met in the walk, as with a bone outside the graph.
NiObject* NiCloneRestore::Find(const NiObject* source) const {
  const auto at = std::lower_bound(m_pairs.begin(), m_pairs.end(), source,
                                   [](const auto& pair, const NiObject* key) {
                                     return std::less<const NiObject*>()(pair.first, key);
                                   });
  return at != m_pairs.end() && at->first == source ? at->second : nullptr;
}

bool NiCloneRestore::ObjectNET(const NiObjectNET* source, NiObjectNET* clone) {
  if (source->m_spControllers || clone->m_spControllers) return false;
  clone->m_kName = source->m_kName;
  // The count must equal the clone's own before anything is copied. That keeps k, which advances
  // only for cloneable entries, within the clone's list.
  uint32_t copies = 0;
  for (uint32_t i = 0; i < source->m_usMaxSize && source->m_ppkExtra[i]; ++i)
    if (source->m_ppkExtra[i]->IsCloneable()) ++copies;
  if (clone->m_usExtraDataSize != copies || clone->m_usMaxSize != ExtraSlots(copies)) return false;
  // Both lists are kept in name order, so the copies line up one to one.
  uint32_t k = 0;
  for (uint32_t i = 0; i < source->m_usMaxSize && source->m_ppkExtra[i]; ++i) {
    const NiExtraData* from = source->m_ppkExtra[i];
    if (!from->IsCloneable()) continue;
    NiExtraData* to = clone->m_ppkExtra[k++];
    if (!to || !Extra(from, to)) return false;
  }
  return true;
}

bool NiCloneRestore::Extra(const NiExtraData* source, NiExtraData* clone) {
  const NiClassRecord* c = source->GetClassRecord();
  // The class is told once: the value is copied by the same kind.
  const ValueKind kind = ValueKindOf(c);
  // A failure here comes before this object is written, but ones visited earlier already have
  // been. The caller can't go on using the clone.
  if (c != clone->GetClassRecord() || kind == ValueKind::None || !source->m_kName.Exists())
    return false;
  clone->m_kName = source->m_kName;
  if (kind == ValueKind::Boolean) {
    static_cast<NiBooleanExtraData*>(clone)->SetValue(
        static_cast<const NiBooleanExtraData*>(source)->GetValue());
  } else if (kind == ValueKind::Float) {
    static_cast<NiFloatExtraData*>(clone)->SetValue(
        static_cast<const NiFloatExtraData*>(source)->GetValue());
  } else if (kind == ValueKind::Integer) {
    static_cast<NiIntegerExtraData*>(clone)->SetValue(
        static_cast<const NiIntegerExtraData*>(source)->GetValue());
  } else if (kind == ValueKind::String) {
    static_cast<NiStringExtraData*>(clone)->SetValue(
        static_cast<const NiStringExtraData*>(source)->GetValue());
  } else if (kind == ValueKind::Floats) {
    const auto* from = static_cast<const NiFloatsExtraData*>(source);
    auto* to = static_cast<NiFloatsExtraData*>(clone);
    // The values are copied into the array the clone already owns, so the lengths must agree, and
    // either both pointers are null or neither is. With a size of 0 nothing is copied.
    if (from->m_uiSize != to->m_uiSize || !from->m_pfValue != !to->m_pfValue) return false;
    if (from->m_uiSize) std::memcpy(to->m_pfValue, from->m_pfValue, from->m_uiSize * sizeof(float));
  } else {
    const auto* from = static_cast<const NiIntegersExtraData*>(source);
    auto* to = static_cast<NiIntegersExtraData*>(clone);
    if (from->m_uiSize != to->m_uiSize || !from->m_piValue != !to->m_piValue) return false;
    if (from->m_uiSize)
      std::memcpy(to->m_piValue, from->m_piValue, from->m_uiSize * sizeof(int32_t));
  }
  return true;
}

bool NiCloneRestore::Property(const NiProperty* source, NiProperty* clone) {
  // Noted at every meeting, so a property that several objects share in the source must be shared
  // in the clone too. It is then written once per meeting, with the same values each time.
  Pair(source, clone);
  const NiClassRecord* c = source->GetClassRecord();
  if (c != clone->GetClassRecord() || !IsKeptProperty(source)) return false;
  if (!ObjectNET(source, clone)) return false;
  if (c == &NiAlphaProperty::ms_RTTI) {
    const auto* from = static_cast<const NiAlphaProperty*>(source);
    auto* to = static_cast<NiAlphaProperty*>(clone);
    to->m_usFlags = from->m_usFlags;
    to->m_ucTestRef = from->m_ucTestRef;
    return true;
  }
  const auto* from = static_cast<const NiTexturingProperty*>(source);
  auto* to = static_cast<NiTexturingProperty*>(clone);
  // The map lists are not resized here. Equal lengths, and a shader list in both or in neither,
  // are what let the loops below index the two sides together.
  if (from->m_kMaps.size() != to->m_kMaps.size()) return false;
  if (!from->m_pkShaderMaps != !to->m_pkShaderMaps) return false;
  if (from->m_pkShaderMaps && from->m_pkShaderMaps->size() != to->m_pkShaderMaps->size())
    return false;
  using P = NiTexturingProperty;
  // A map record; one given in the clone's life where the source has none
  // (a shadow's directions) goes.
  auto restoreMap = [](const P::Map* source, P::Map*& clone) {
    if (!source && clone) {
      delete clone;
      clone = nullptr;
    }
    // A surplus map is gone by now, so two nulls succeed and the one failure left is a source map
    // with no counterpart.
    if (!source || !clone) return !source == !clone;
    const uint32_t type = source->GetMapType();
    if (type != clone->GetMapType()) return false;
    // A transform is overwritten in place and not created: the clone fails if it lacks one that
    // the source has. In the opposite case the clone's transform is cleared below by passing null.
    if (source->m_pkTransform && !clone->m_pkTransform) return false;
    clone->m_spTexture = source->m_spTexture;
    clone->m_usFlags = source->m_usFlags;
    if (source->m_pkTransform)
      *clone->m_pkTransform = *source->m_pkTransform;
    else
      clone->SetTextureTransform(nullptr);
    // The type was compared above, so one test covers the casts on both sides. A type other than
    // these three has only the common members copied.
    if (type == 1) {
      const auto* from = static_cast<const P::BumpMap*>(source);
      auto* to = static_cast<P::BumpMap*>(clone);
      to->m_fLumaScale = from->m_fLumaScale;
      to->m_fLumaOffset = from->m_fLumaOffset;
      std::memcpy(to->m_fBumpMat, from->m_fBumpMat, sizeof(to->m_fBumpMat));
    } else if (type == 2) {
      static_cast<P::ParallaxMap*>(clone)->m_fOffset =
          static_cast<const P::ParallaxMap*>(source)->m_fOffset;
    } else if (type == 3) {
      static_cast<P::ShaderMap*>(clone)->m_uiID = static_cast<const P::ShaderMap*>(source)->m_uiID;
    }
    return true;
  };
  to->m_usFlags = from->m_usFlags;
  for (size_t i = 0; i < from->m_kMaps.size(); ++i)
    if (!restoreMap(from->m_kMaps[i], to->m_kMaps[i])) return false;
  if (from->m_pkShaderMaps)
    for (size_t i = 0; i < from->m_pkShaderMaps->size(); ++i) {
      // restoreMap needs a reference to a P::Map pointer, which a ShaderMap slot can't supply, so
      // it works on a local. The local is stored back before the result is tested; otherwise the
      // list would keep a pointer to a map that was just deleted.
      P::Map* map = (*to->m_pkShaderMaps)[i];
      const bool restored = restoreMap((*from->m_pkShaderMaps)[i], map);
      (*to->m_pkShaderMaps)[i] = static_cast<P::ShaderMap*>(map);
      if (!restored) return false;
    }
  return true;
}

bool NiCloneRestore::AVObject(const NiAVObject* source, NiAVObject* clone) {
  if (!ObjectNET(source, clone)) return false;
  if (source->m_spCollisionObject || clone->m_spCollisionObject) return false;
  // A property of a kind the source lacks was given in the clone's life (the
  // depth state its first draw adds): a new clone has none.
  while (clone->m_kProperties.size() > source->m_kProperties.size()) {
    // Each pass finds one surplus kind and removes it after the search, since removal changes the
    // list being searched. With one alpha property in the source, and that kind plus one other in
    // the clone, a single pass brings 2 down to 1. Two alpha properties against one leave nothing
    // to pick, and the restore fails.
    const NiProperty* added = nullptr;
    for (const auto& p : clone->m_kProperties)
      if (p && !source->GetProperty(p->Type())) {
        added = p;
        break;
      }
    if (!added) return false;
    clone->RemoveProperty(added->Type());
  }
  if (source->m_kProperties.size() != clone->m_kProperties.size()) return false;
  clone->m_uFlags = source->m_uFlags;
  clone->m_kLocal = source->m_kLocal;
  // World placement goes back to default values instead of the source's, so nothing computed
  // during the clone's last use remains.
  clone->m_kWorld = NiTransform();
  clone->m_kWorldBound = NiBound();
  // Properties are matched by position, so the same kinds in another order fail on the class test
  // in Property.
  for (uint32_t i = 0; i < source->m_kProperties.size(); ++i) {
    const NiProperty* from = source->m_kProperties[i];
    NiProperty* to = clone->m_kProperties[i];
    if (!from || !to) {
      if (from != to) return false;
    } else if (!Property(from, to)) {
      return false;
    }
  }
  clone->m_fRenderValue = 1.0f;
  clone->m_uiRenderFlags = 0;
  clone->m_kGeometryBelow.clear();
  return true;
}

bool NiCloneRestore::AnyAVObject(const NiAVObject* source, NiAVObject* clone) {
  const NiClassRecord* c = source->GetClassRecord();
  if (c != clone->GetClassRecord()) return false;
  // Noted before the descent, and for nodes and shapes alike, because either may be named as a
  // bone or root parent by a skin.
  Pair(source, clone);
  if (c == &NiNode::ms_RTTI)
    return Node(static_cast<const NiNode*>(source), static_cast<NiNode*>(clone));
  if (c == &NiTriShape::ms_RTTI)
    return Geometry(static_cast<const NiGeometry*>(source), static_cast<NiGeometry*>(clone));
  return false;
}

bool NiCloneRestore::Node(const NiNode* source, NiNode* clone) {
  if (!source->m_kEffectList.empty() || !clone->m_kEffectList.empty()) return false;
  // The slots a clone takes (NiNode::CopyMembers, from a node made empty).
  uint32_t capacity = 0, size = 0, effective = 0;
  // Empty slots at the end are not counted, but gaps are. Children A, null, B, null give capacity
  // 3, size 3 and effective 2, and the clone must show exactly these numbers before any of its
  // values are written.
  for (uint32_t i = 0; i < source->m_usSize; ++i)
    if (source->m_pspChildren[i]) {
      if (i >= capacity) capacity = i + 1;
      size = i + 1;
      ++effective;
    }
  if (clone->m_usCapacity != capacity || clone->m_usSize != size ||
      clone->m_usEffective != effective || clone->m_usGrowBy != 1)
    return false;
  if (!AVObject(source, clone)) return false;
  clone->m_kModelBound = NiBound();
  clone->m_spOwnEffects = nullptr;
  clone->m_kOwnEffectsMadeFrom.clear();
  for (uint32_t i = 0; i < size; ++i) {
    const NiAVObject* from = source->m_pspChildren[i];
    NiAVObject* to = clone->m_pspChildren[i];
    // A gap has to be a gap on both sides, since children are matched by slot.
    if (!from || !to) {
      if (from != to) return false;
      continue;
    }
    // The parent test catches a child that still sits in this slot but has been attached to
    // another node.
    if (to->m_pkParent != clone || !AnyAVObject(from, to)) return false;
  }
  return true;
}

bool NiCloneRestore::Geometry(const NiGeometry* source, NiGeometry* clone) {
  if (!source->m_spSkinInstance != !clone->m_spSkinInstance) return false;
  // A clone's material list grows one material at a time, doubling.
  uint32_t capacity = 0;
  while (capacity < source->m_uiMaterialCount) capacity = capacity ? capacity * 2 : 1;
  // The capacity is the first power of two that holds the count: 3 materials need 4 slots, 5 need
  // 8, and none need 0.
  if (clone->m_uiMaterialCount != source->m_uiMaterialCount ||
      clone->m_uiMaterialCapacity != capacity)
    return false;
  if (!AVObject(source, clone)) return false;
  clone->m_spEffectState = nullptr;
  clone->m_spModelData = source->m_spModelData;
  clone->m_spShaderDecl = source->m_spShaderDecl;
  clone->m_bDefaultMaterialDirty = source->m_bDefaultMaterialDirty;
  // Runs to the capacity, not the count, so spare slots are also reset and let go of what they
  // held.
  for (uint32_t i = 0; i < capacity; ++i) {
    NiMaterialInstance& to = clone->m_pkMaterials[i];
    to = NiMaterialInstance();
    if (i < source->m_uiMaterialCount) {
      to.m_spMaterial = source->m_pkMaterials[i].m_spMaterial;
      to.m_uiMaterialExtraData = source->m_pkMaterials[i].m_uiMaterialExtraData;
    }
  }
  // The active index is found again by material pointer. If several entries hold that material the
  // last one wins, and -1 stays when none does.
  const NiMaterial* active = source->GetActiveMaterial();
  clone->m_iActiveMaterial = -1;
  for (uint32_t i = 0; i < clone->m_uiMaterialCount; ++i)
    if (clone->m_pkMaterials[i].m_spMaterial == active) clone->m_iActiveMaterial = int32_t(i);
  if (source->m_spSkinInstance) {
    // Pairing the skin makes shapes that share one in the source share one in the clone. Its bones
    // wait in m_skins, as some may belong to parts of the graph not visited yet.
    Pair(source->m_spSkinInstance, clone->m_spSkinInstance);
    m_skins.emplace_back(source->m_spSkinInstance, clone->m_spSkinInstance);
  }
  return true;
}

bool NiCloneRestore::Skin(const NiSkinInstance* source, NiSkinInstance* clone) {
  if (source->GetClassRecord() != clone->GetClassRecord() ||
      source->m_kBones.size() != clone->m_kBones.size())
    return false;
  // Maps a source object to its counterpart. One outside the source graph has none and is kept as
  // it is, so clone and source then refer to the same object; null stays null.
  auto cloned = [this](NiAVObject* o) -> NiAVObject* {
    NiObject* found = o ? Find(o) : nullptr;
    return found ? static_cast<NiAVObject*>(found) : o;
  };
  clone->m_spSkinData = source->m_spSkinData;
  clone->m_spSkinPartition = source->m_spSkinPartition;
  clone->m_pkRootParent = cloned(source->m_pkRootParent);
  for (size_t i = 0; i < source->m_kBones.size(); ++i)
    clone->m_kBones[i] = cloned(source->m_kBones[i]);
  clone->m_iSkinningFrame = -1;
  // As new, the palette's storage kept: the renderer writes every bone it
  // reads before reading it.
  NiSkinInstance::RendererPalette& palette = clone->m_kRendererPalette;
  palette.m_uiPackFrame = 0xFFFFFFFFu;
  palette.m_uiFrame = 0;
  palette.m_uiBones = 0;
  palette.m_uiRows = 0;
  palette.m_bTransposed = false;
  palette.m_bWorldApart = false;
  palette.m_uiCapacity = 0;
  palette.m_kPalette.clear();
  palette.m_kSkinWorld.clear();
  return true;
}

// --- Property states ----------------------------------------------------------------

void NiCloneRestore::PushStates(NiAVObject* object, NiProperty* const* inherited) {
  // Each level works on its own copy of the inherited set, so a property on one child reaches that
  // child's descendants but not its siblings.
  NiProperty* slots[NiProperty::MAX_TYPES];
  std::copy(inherited, inherited + NiProperty::MAX_TYPES, slots);
  // In list order: of two properties of one kind the later one wins.
  for (const auto& p : object->m_kProperties)
    if (p && p->Type() >= 0 && p->Type() < NiProperty::MAX_TYPES) slots[p->Type()] = p;
  if (object->IsKindOf(&NiNode::ms_RTTI)) {
    auto* node = static_cast<NiNode*>(object);
    for (uint32_t i = 0; i < node->m_usSize; ++i)
      if (NiAVObject* child = node->m_pspChildren[i]) PushStates(child, slots);
    return;
  }
  // The walk accepted only exact nodes and triangle shapes, so an object that is not a node can be
  // cast to geometry.
  auto* geometry = static_cast<NiGeometry*>(object);
  NiPropertyStatePtr& state = geometry->m_spPropertyState;
  // The geometry's own state is written in place; a shared one is replaced.
  if (!state || state->GetRefCount() != 1) state = new NiPropertyState;
  // Kinds that are skipped below would otherwise keep the property set during the clone's last
  // use. A kind is skipped when its slot is null or holds the default.
  state->Reset();
  for (int32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
    if (slots[t] && slots[t] != NiPropertyState::GetDefaultProperty(t))
      state->SetProperty(slots[t]);
  geometry->SetMaterialNeedsUpdate(true);
}
