/*
 * Switches a skinned model between levels of detail by flipping update and cull flags on its bones
 * and shapes and swapping skin instances. A level set globally is picked up by each controller in
 * Update, brought into range and applied by SetLOD. Bones and shapes are held by bare pointers
 * that ForgetUncountedLink must blank when an object goes away. Loading happens in steps:
 * LoadFromStream reads counts and link IDs, LinkFromStream takes them back in the same order, and
 * PostLinkFromStream applies the stored level to the linked objects.
 */
#include "engine/animation/ni_bone_lod_controller.h"

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiBoneLODController, NiTimeController);

namespace {

// Shared by the controllers; -1 means no global level is requested, and Update then leaves each
// controller at its own.
int32_t g_globalLevel = -1;

void SetFlagBits(NiAVObject* object, uint16_t set, uint16_t clear) {
  // Clears before it sets, so a bit named in both masks ends up set. Flags 0x3 with clear 0x1 and
  // set 0x4 become 0x6.
  object->SetFlags(uint16_t((object->GetFlags() & ~clear) | set));
}

// Reads a count of items of `bytesEach` bytes; 0 for one the file cannot hold.
uint32_t LoadCount(NiStream& stream, uint32_t bytesEach) {
  uint32_t count = 0;
  stream.LoadValue(count);
  // A refused count becomes 0, so the loops that follow read nothing and no array is sized from
  // it.
  return stream.CheckCount(count, bytesEach) ? count : 0;
}

// Null when the link names nothing or an object of another type. Calls have to follow the order in
// which the IDs were read.
template <class T>
T* LinkedAs(NiStream& stream) {
  return NiDynamicCast<T>(stream.GetObjectFromLinkID());
}

// Both absent, or both present and equal.
bool SameObject(const NiObject* a, const NiObject* b) {
  if (!a || !b) return !a && !b;
  return a->IsEqualTo(b);
}

// Objects that were not cloned are returned as they are, so a cloned controller may still point at
// originals outside the cloned subtree.
template <class T>
T* ClonedOrSelf(NiCloningContext& context, T* object) {
  NiObject* clone = nullptr;
  if (object && context.m_cloneMap.GetAt(object, clone) && clone) return static_cast<T*>(clone);
  return object;
}

}  // namespace

int32_t NiGetBoneLODGlobalLevel() { return g_globalLevel; }
void NiSetBoneLODGlobalLevel(int32_t level) { g_globalLevel = level; }

NiBoneLODController::~NiBoneLODController() { ClearGroups(); }

NiObject* NiBoneLODController::CreateObject() { return new NiBoneLODController; }

// Empties the lists but leaves the level, the level count and the flags already set on bones and
// shapes.
void NiBoneLODController::ClearGroups() {
  m_kNodeGroups.clear();
  m_kSkinShapeGroups.clear();
  m_kShapes.clear();
}

// Groups may be added out of order: a first bone for group 3 makes four slots, with 0 to 2 left
// null. That is why the loops over groups test for null. Neither the level count nor the bone's
// flags change here.
void NiBoneLODController::AddBone(uint32_t group, NiAVObject* bone) {
  if (group >= m_kNodeGroups.size()) m_kNodeGroups.resize(group + 1);
  if (!m_kNodeGroups[group]) m_kNodeGroups[group] = std::make_unique<std::vector<NiAVObject*>>();
  m_kNodeGroups[group]->push_back(bone);
}

void NiBoneLODController::AddSkinShape(uint32_t group, NiGeometry* shape, NiSkinInstance* skin) {
  if (group >= m_kSkinShapeGroups.size()) m_kSkinShapeGroups.resize(group + 1);
  if (!m_kSkinShapeGroups[group])
    m_kSkinShapeGroups[group] = std::make_unique<std::vector<SkinShape>>();
  m_kSkinShapeGroups[group]->push_back(SkinShape{shape, skin});
}

// Returns true when a new level was applied. It refuses when there are no levels, when the level
// is already current, or when it is out of range. Level -1 is accepted: it stops selective update
// on the bones and culls the listed shapes without showing any.
bool NiBoneLODController::SetLOD(int32_t level) {
  if (m_uiNumLODs == 0 || level == m_iLOD) return false;
  if (level != -1 && (level < 0 || uint32_t(level) >= m_uiNumLODs)) return false;
  // The group at the level and every later one stay animated.
  bool on = false;
  for (size_t k = 0; k < m_kNodeGroups.size(); ++k) {
    if (!m_kNodeGroups[k]) continue;
    // With four filled groups and level 1, group 0 is switched off and groups 1 to 3 stay on, so a
    // higher level animates fewer bones.
    if (level != -1 && k == size_t(level)) on = true;
    for (NiAVObject* bone : *m_kNodeGroups[k])
      if (bone)
        SetFlagBits(bone, on ? NiAVObject::SELECTIVE_UPDATE : 0,
                    on ? 0 : NiAVObject::SELECTIVE_UPDATE);
  }
  // The listed shapes are hidden first and the level's own shown afterwards. In the other order, a
  // shape in both lists would end up hidden.
  for (NiGeometry* shape : m_kShapes)
    if (shape) SetFlagBits(shape, NiAVObject::APP_CULLED, NiAVObject::SELECTIVE_UPDATE);
  // The level was checked against m_uiNumLODs and not against this list, which may be shorter or
  // have a null slot.
  if (level != -1 && size_t(level) < m_kSkinShapeGroups.size() && m_kSkinShapeGroups[level]) {
    for (const SkinShape& pair : *m_kSkinShapeGroups[level]) {
      if (!pair.m_pkShape) continue;
      SetFlagBits(pair.m_pkShape, NiAVObject::SELECTIVE_UPDATE, NiAVObject::APP_CULLED);
      // A shape can appear at several levels with a different skin instance at each, so the skin
      // is swapped along with the flags.
      pair.m_pkShape->SetSkinInstance(pair.m_spSkinInstance);
    }
  }
  m_iLOD = level;
  return true;
}

void NiBoneLODController::Update(float) {
  int32_t level = g_globalLevel;
  if (level == -1 || level == m_iLOD) return;
  // With three levels, a global level of 7 becomes 2, and so does a negative one other than -1.
  // With no levels the value passes through and SetLOD refuses it.
  if (m_uiNumLODs && (level < 0 || uint32_t(level) >= m_uiNumLODs))
    level = int32_t(m_uiNumLODs - 1);
  // Tested again because the clamped level may be the current one: global 7 on a controller
  // already at 2 needs no work.
  if (level != m_iLOD) SetLOD(level);
}

bool NiBoneLODController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiNode::ms_RTTI);
}

// SetLOD ignores the current level, so the stored one is reset to -1 to make it run. A stored -1
// therefore does nothing, and a stored level SetLOD refuses, such as 5 with two levels, leaves the
// controller at -1.
void NiBoneLODController::ReapplyLOD() {
  const int32_t level = m_iLOD;
  m_iLOD = -1;
  SetLOD(level);
}

void NiBoneLODController::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  stream.LoadValue(m_iLOD);
  stream.LoadValue(m_uiNumLODs);
  // The counts go on the stream's list for the link step.
  const uint32_t groups = LoadCount(stream, 4);
  stream.PushLinkIDCount(groups);
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t bones = LoadCount(stream, 4);
    stream.PushLinkIDCount(bones);
    for (uint32_t i = 0; i < bones; ++i) stream.ReadLinkID();
  }
  const uint32_t shapeGroups = LoadCount(stream, 4);
  stream.PushLinkIDCount(shapeGroups);
  for (uint32_t g = 0; g < shapeGroups; ++g) {
    // A pair is two link IDs, shape then skin instance, hence 8 bytes here and twice the count in
    // the loop below.
    const uint32_t pairs = LoadCount(stream, 8);
    stream.PushLinkIDCount(pairs);
    for (uint32_t i = 0; i < 2 * pairs; ++i) stream.ReadLinkID();
  }
  stream.ReadLinkIDList();
}

// Takes counts and links in exactly the order LoadFromStream queued them; one call too many or too
// few shifts everything after it. A group saved as null comes back as an empty one.
void NiBoneLODController::LinkFromStream(NiStream& stream) {
  NiTimeController::LinkFromStream(stream);
  ClearGroups();
  const uint32_t groups = stream.GetLinkIDCount();
  m_kNodeGroups.resize(groups);
  for (uint32_t g = 0; g < groups; ++g) {
    m_kNodeGroups[g] = std::make_unique<std::vector<NiAVObject*>>(stream.GetLinkIDCount());
    for (NiAVObject*& bone : *m_kNodeGroups[g]) {
      // A link of the wrong type becomes a null entry and keeps its place; SetLOD skips such
      // entries.
      bone = LinkedAs<NiAVObject>(stream);
      stream.NoteUncountedLink(this, bone);
    }
  }
  const uint32_t shapeGroups = stream.GetLinkIDCount();
  m_kSkinShapeGroups.resize(shapeGroups);
  for (uint32_t g = 0; g < shapeGroups; ++g) {
    m_kSkinShapeGroups[g] = std::make_unique<std::vector<SkinShape>>(stream.GetLinkIDCount());
    for (SkinShape& pair : *m_kSkinShapeGroups[g]) {
      pair.m_pkShape = LinkedAs<NiGeometry>(stream);
      stream.NoteUncountedLink(this, pair.m_pkShape);
      // Not noted as uncounted, unlike the shape beside it, and ForgetUncountedLink does not look
      // at it.
      pair.m_spSkinInstance = LinkedAs<NiSkinInstance>(stream);
    }
  }
  m_kShapes.resize(stream.GetLinkIDCount());
  for (NiGeometry*& shape : m_kShapes) {
    shape = LinkedAs<NiGeometry>(stream);
    stream.NoteUncountedLink(this, shape);
  }
}

// Compares addresses without reading through the pointer. Entries are blanked and not erased, so
// group numbers and sizes stay the same.
void NiBoneLODController::ForgetUncountedLink(const NiObject* gone) {
  NiTimeController::ForgetUncountedLink(gone);
  for (const NodeGroup& group : m_kNodeGroups)
    if (group)
      for (NiAVObject*& bone : *group)
        if (bone == gone) bone = nullptr;
  for (const ShapeGroup& group : m_kSkinShapeGroups)
    if (group)
      for (SkinShape& pair : *group)
        if (pair.m_pkShape == gone) pair.m_pkShape = nullptr;
  for (NiGeometry*& shape : m_kShapes)
    if (shape == gone) shape = nullptr;
}

void NiBoneLODController::PostLinkFromStream(NiStream& stream) {
  NiTimeController::PostLinkFromStream(stream);
  // Has to wait until the links are resolved, since it sets flags on the bones and shapes
  // themselves.
  ReapplyLOD();
}

bool NiBoneLODController::RegisterForSave(NiStream& stream) {
  if (!NiTimeController::RegisterForSave(stream)) return false;
  // Skin instances are registered from here, while bones and shapes are just named by link ID in
  // SaveToStream.
  for (const ShapeGroup& group : m_kSkinShapeGroups)
    if (group)
      for (const SkinShape& pair : *group)
        if (pair.m_spSkinInstance) pair.m_spSkinInstance->RegisterForSave(stream);
  return true;
}

// The layout must match LoadFromStream field by field. A null group is written as a count of 0, so
// the group numbers after it hold.
void NiBoneLODController::SaveToStream(NiStream& stream) {
  NiTimeController::SaveToStream(stream);
  stream.SaveValue(m_iLOD);
  stream.SaveValue(m_uiNumLODs);
  stream.SaveValue(uint32_t(m_kNodeGroups.size()));
  for (const NodeGroup& group : m_kNodeGroups) {
    stream.SaveValue(uint32_t(group ? group->size() : 0));
    if (group)
      for (NiAVObject* bone : *group) stream.SaveLinkID(bone);
  }
  stream.SaveValue(uint32_t(m_kSkinShapeGroups.size()));
  for (const ShapeGroup& group : m_kSkinShapeGroups) {
    stream.SaveValue(uint32_t(group ? group->size() : 0));
    if (!group) continue;
    for (const SkinShape& pair : *group) {
      stream.SaveLinkID(pair.m_pkShape);
      stream.SaveLinkID(pair.m_spSkinInstance);
    }
  }
  stream.SaveValue(uint32_t(m_kShapes.size()));
  for (NiGeometry* shape : m_kShapes) stream.SaveLinkID(shape);
}

bool NiBoneLODController::IsEqualTo(const NiObject* other) const {
  // Comparing a bone can lead back to this controller through the bone's own controllers. The
  // inner call answers true and leaves the verdict to the outer one, which ends the recursion.
  if (m_bComparing) return true;
  if (!NiTimeController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBoneLODController*>(other);
  if (m_iLOD != o->m_iLOD || m_uiNumLODs != o->m_uiNumLODs ||
      m_kNodeGroups.size() != o->m_kNodeGroups.size() ||
      m_kSkinShapeGroups.size() != o->m_kSkinShapeGroups.size() ||
      m_kShapes.size() != o->m_kShapes.size())
    return false;
  // From here to the reset below there must be no return, or later comparisons would wrongly
  // answer true. The loops stop through `same` for that reason.
  m_bComparing = true;
  bool same = true;
  for (size_t g = 0; same && g < m_kNodeGroups.size(); ++g) {
    const NodeGroup& a = m_kNodeGroups[g];
    const NodeGroup& b = o->m_kNodeGroups[g];
    // A null group matches another null group but not an empty one.
    if (!a || !b) {
      same = !a && !b;
      continue;
    }
    same = a->size() == b->size();
    for (size_t i = 0; same && i < a->size(); ++i) same = SameObject((*a)[i], (*b)[i]);
  }
  for (size_t g = 0; same && g < m_kSkinShapeGroups.size(); ++g) {
    const ShapeGroup& a = m_kSkinShapeGroups[g];
    const ShapeGroup& b = o->m_kSkinShapeGroups[g];
    if (!a || !b) {
      same = !a && !b;
      continue;
    }
    same = a->size() == b->size();
    for (size_t i = 0; same && i < a->size(); ++i)
      same = SameObject((*a)[i].m_pkShape, (*b)[i].m_pkShape) &&
             SameObject((*a)[i].m_spSkinInstance, (*b)[i].m_spSkinInstance);
  }
  for (size_t i = 0; same && i < m_kShapes.size(); ++i)
    same = SameObject(m_kShapes[i], o->m_kShapes[i]);
  m_bComparing = false;
  return same;
}

// Copies the levels but not the groups, which ProcessClone fills once the clones of bones and
// shapes can be found in the map.
NiObject* NiBoneLODController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBoneLODController;
  CopyMembers(clone, context);
  clone->m_iLOD = m_iLOD;
  clone->m_uiNumLODs = m_uiNumLODs;
  return clone;
}

void NiBoneLODController::ProcessClone(NiCloningContext& context) {
  NiTimeController::ProcessClone(context);
  NiObject* found = nullptr;
  if (!context.m_cloneMap.GetAt(this, found) || !found) return;
  auto* clone = static_cast<NiBoneLODController*>(found);
  if (clone == this) return;
  // The lists are rebuilt from nothing, so a second pass does not append the shapes twice.
  clone->ClearGroups();
  clone->m_kNodeGroups.resize(m_kNodeGroups.size());
  for (size_t g = 0; g < m_kNodeGroups.size(); ++g) {
    // The slot stays null in the clone, which keeps the group numbers equal.
    if (!m_kNodeGroups[g]) continue;
    auto group = std::make_unique<std::vector<NiAVObject*>>();
    for (NiAVObject* bone : *m_kNodeGroups[g]) group->push_back(ClonedOrSelf(context, bone));
    clone->m_kNodeGroups[g] = std::move(group);
  }
  clone->m_kSkinShapeGroups.resize(m_kSkinShapeGroups.size());
  for (size_t g = 0; g < m_kSkinShapeGroups.size(); ++g) {
    if (!m_kSkinShapeGroups[g]) continue;
    auto group = std::make_unique<std::vector<SkinShape>>();
    for (const SkinShape& pair : *m_kSkinShapeGroups[g]) {
      SkinShape copy{ClonedOrSelf(context, pair.m_pkShape), nullptr};
      if (pair.m_spSkinInstance) {
        // The skin instance is cloned for the pair right here, without a look in the map, and its
        // second cloning step follows at once.
        copy.m_spSkinInstance =
            static_cast<NiSkinInstance*>(pair.m_spSkinInstance->CreateClone(context));
        pair.m_spSkinInstance->ProcessClone(context);
      }
      group->push_back(std::move(copy));
    }
    clone->m_kSkinShapeGroups[g] = std::move(group);
  }
  // Null entries are copied too, so the clone's list keeps the same length and order.
  for (NiGeometry* shape : m_kShapes) clone->m_kShapes.push_back(ClonedOrSelf(context, shape));
  // The cloned bones and shapes carry their flags over, so the level already
  // holds; the groups may also name objects outside the cloned subtree that
  // nothing keeps alive, so they are not touched here.
}

void NiBoneLODController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiBoneLODController"));
  strings->Add(NiMakeViewerInt("m_iLOD", m_iLOD));
  strings->Add(NiMakeViewerUInt("m_uiNumLODs", m_uiNumLODs));
}

void NiRegisterBoneLODControllerLoader() {
  // The factory returns a controller without groups, which the load and link steps then fill.
  NiStream::RegisterLoader("NiBoneLODController", &NiBoneLODController::CreateObject);
}
