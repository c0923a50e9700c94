/*
 * Gives an entity a translation, rotation and scale that can each be followed from a source entity
 * or held as its own value. Property calls arrive by name, are turned into a row of one table, and
 * are answered from the flags, the stored values or the source. Update looks up the named
 * attachment point in the source's scene; once a node is held, followed values come from its world
 * transform instead of from the source entity's properties. An own value cannot be written while
 * its part is inherited, and switching inheritance off first copies the followed value into it.
 */
#include "engine/entity/ni_inherited_transformation_component.h"

#include "engine/entity/ni_entity_library.h"

namespace {
// These values index kRows, so both must keep the same order. The three inherit rows also have to
// line up with the three value rows, because the code goes from one to the other by adding or
// subtracting TRANSLATION.
enum Row : int32_t {
  INHERIT_T,
  INHERIT_R,
  INHERIT_S,
  TRANSLATION,
  ROTATION,
  SCALE,
  SOURCE,
  ATTACHMENT
};
const NiFixedPropertyRow kRows[] = {
    {"Inherit Translation", NiEntityProperty::PT_BOOLEAN,
     "Whether or not to inherit the translation of the source entity."},
    {"Inherit Rotation", NiEntityProperty::PT_BOOLEAN,
     "Whether or not to inherit the rotation of the source entity."},
    {"Inherit Scale", NiEntityProperty::PT_BOOLEAN,
     "Whether or not to inherit the scale of the source entity."},
    {"Translation", NiEntityProperty::PT_POINT3, "The world-space position of the entity."},
    {"Rotation", NiEntityProperty::PT_MATRIX3, "The world-space orientation of the entity."},
    {"Scale", NiEntityProperty::PT_FLOAT, "The world-space scale of the entity."},
    {"Source Entity", NiEntityProperty::PT_ENTITYPOINTER,
     "The entity from which the translation, rotation, and scale properties are inherited."},
    {"Attachment Point Name", NiEntityProperty::PT_STRING,
     "The attachment point in the source entity whose transforms are inherited."},
};
// The count must equal the number of entries in kRows.
NiFixedProperties g_properties(kRows, 8);
NiFixedString g_className;
NiFixedString g_componentName;
NiFixedString g_attachmentNotFound;

// Every property here holds a single value, so an index other than 0 gives -1. No row has that
// number, and the accessors then return false without touching the value.
int32_t RowOf(const NiFixedString& name, uint32_t index) {
  return index == 0 ? g_properties.Find(name) : -1;
}

// Indexed by inherit row directly, or by value row less TRANSLATION: SCALE is 5, and 5 - 3 = 2
// picks the scale bit.
constexpr uint8_t kBits[3] = {NiInheritedTransformationComponent::INHERIT_TRANSLATION,
                              NiInheritedTransformationComponent::INHERIT_ROTATION,
                              NiInheritedTransformationComponent::INHERIT_SCALE};
}  // namespace

const NiUniqueID NiInheritedTransformationComponent::ms_kTemplateID{
    0x11, 0xDB, 0xC5, 0x17, 0x9B, 0xDC, 0x90, 0x44, 0xA3, 0xFA, 0x7D, 0xCD, 0x6A, 0x5D, 0x7D, 0xEE};

// The names, the property table and the error text are empty until this has run, so it has to come
// before any component is used.
void NiInheritedTransformationComponent::StaticInit() {
  g_className = "NiInheritedTransformationComponent";
  g_componentName = "Inherited Transformation";
  g_properties.Create();
  g_attachmentNotFound =
      "The specified attachment point was not found; the base scene root will be used instead.";
}

void NiInheritedTransformationComponent::StaticShutdown() {
  g_className = g_componentName = g_attachmentNotFound = NiFixedString();
  g_properties.Release();
}

const NiFixedProperties& NiInheritedTransformationComponent::Properties() const {
  return g_properties;
}
NiFixedString NiInheritedTransformationComponent::GetClassName() { return g_className; }
NiFixedString NiInheritedTransformationComponent::GetName() { return g_componentName; }

// A transform value is read-only just while its own part is inherited. Row 4, the rotation, tests
// kBits[1]; the other rows stay writable.
bool NiInheritedTransformationComponent::IsRowReadOnly(uint32_t row) const {
  if (row >= TRANSLATION && row <= SCALE) return (m_ucFlags & kBits[row - TRANSLATION]) != 0;
  return false;
}

// The clone refers to the same source entity, not to a copy of it. The resolved node and the
// failed-lookup flag are left out, so the clone does its own attachment search in Update.
NiEntityComponentInterface* NiInheritedTransformationComponent::Clone(bool) {
  auto* clone = new NiInheritedTransformationComponent;
  clone->m_ucFlags = uint8_t(m_ucFlags & (INHERIT_TRANSLATION | INHERIT_ROTATION | INHERIT_SCALE));
  clone->m_pkSourceEntity = m_pkSourceEntity;
  clone->m_kAttachmentPointName = m_kAttachmentPointName;
  clone->m_kTranslation = m_kTranslation;
  clone->m_kRotation = m_kRotation;
  clone->m_fScale = m_fScale;
  return clone;
}

void NiInheritedTransformationComponent::Update(NiEntityPropertyInterface* owner, float,
                                                NiEntityErrorReporter* errors, NiAssetManager*) {
  // The search ends once a node is held or has been ruled out, so the tree is not walked on every
  // update. Without an attachment name there is nothing to find, and values come from the source
  // entity itself.
  if (!m_pkSourceEntity || m_spAttachmentNode || !m_kAttachmentPointName.Exists() ||
      (m_ucFlags & ATTACHMENT_LOOKUP_FAILED))
    return;
  NiObject* object = nullptr;
  // The source may not have a scene root yet. No flag is set, so the next update tries again.
  if (!m_pkSourceEntity->GetValue(NiSceneRootPointerName(), object, 0) || !object) return;
  auto* root = NiDynamicCast<NiAVObject>(object);
  if (!root) {
    // A root that is not a scene graph object cannot be searched, and the flag stops later updates
    // from repeating the attempt.
    m_ucFlags |= ATTACHMENT_LOOKUP_FAILED;
    return;
  }
  if (NiAVObject* node = root->GetObjectByName(m_kAttachmentPointName)) {
    m_spAttachmentNode = node;
    return;
  }
  if (errors)
    errors->ReportError(g_attachmentNotFound, m_kAttachmentPointName,
                        owner ? owner->GetName() : NiFixedString(),
                        g_properties.GetName(ATTACHMENT));
  // Holding the root as the fallback also keeps the error from being reported again, since the
  // next update returns early.
  m_spAttachmentNode = root;
}

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name, bool& value,
                                                  uint32_t index) {
  const int32_t row = RowOf(name, index);
  if (row < INHERIT_T || row > INHERIT_S) return false;
  value = (m_ucFlags & kBits[row]) != 0;
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name, const bool& value,
                                                  uint32_t index) {
  const int32_t row = RowOf(name, index);
  if (row < INHERIT_T || row > INHERIT_S) return false;
  // Turning inheritance on leaves the own value stored, and it still serves when the source cannot
  // answer.
  if (value) {
    m_ucFlags |= kBits[row];
    return true;
  }
  // The entity stays where it was: the followed value becomes the own one.
  const NiFixedString& followed = g_properties.GetName(uint32_t(row) + TRANSLATION);
  // The copy must come before the bit is cleared, since afterwards GetValue would return the old
  // own value. For row 1 the followed name is that of row 1 + 3 = 4, the rotation. If the part was
  // not inherited, the value is just copied onto itself.
  if (row == INHERIT_T) GetValue(followed, m_kTranslation);
  if (row == INHERIT_R) GetValue(followed, m_kRotation);
  if (row == INHERIT_S) GetValue(followed, m_fScale);
  m_ucFlags &= uint8_t(~kBits[row]);
  return true;
}

namespace {
// The followed value of one part, or the own one when not following, inside
// a guard, or when the source cannot answer.
template <typename T, typename FromNode>
T Followed(bool inherit, bool& guard, NiAVObject* node, NiEntityInterface* source,
           const NiFixedString& name, const T& own, FromNode fromNode) {
  // The guard ends rings of followers. If A follows B and B follows A, reading A raises A's guard
  // and asks B, B asks A again, and A now answers with its own value instead of recursing forever.
  if (!inherit || guard) return own;
  guard = true;
  T value = own;
  // A resolved node takes precedence over the source entity's own property.
  if (node) {
    value = fromNode(node);
  } else if (source) {
    // Read into a separate variable so that a failed call cannot leave a partly written result in
    // place of the own value.
    T fromSource = own;
    if (source->GetValue(name, fromSource, 0)) value = fromSource;
  }
  // Each path after raising the guard must reach this line; a return before it would leave the
  // part stuck on its own value.
  guard = false;
  return value;
}
}  // namespace

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name, NiPoint3& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != TRANSLATION) return false;
  // Each part has its own guard, so reading the rotation or scale during a translation read is not
  // cut short. The call succeeds even when the result is only the own value.
  value =
      Followed(m_ucFlags & INHERIT_TRANSLATION, m_abGuard[0], m_spAttachmentNode, m_pkSourceEntity,
               name, m_kTranslation, [](NiAVObject* n) { return n->GetWorldTranslate(); });
  return true;
}

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name, NiMatrix3& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != ROTATION) return false;
  value = Followed(m_ucFlags & INHERIT_ROTATION, m_abGuard[1], m_spAttachmentNode, m_pkSourceEntity,
                   name, m_kRotation, [](NiAVObject* n) { return n->GetWorldRotate(); });
  return true;
}

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name, float& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != SCALE) return false;
  value = Followed(m_ucFlags & INHERIT_SCALE, m_abGuard[2], m_spAttachmentNode, m_pkSourceEntity,
                   name, m_fScale, [](NiAVObject* n) { return n->GetWorldScale(); });
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name, const NiPoint3& value,
                                                  uint32_t index) {
  // Refused while inherited, because the new value would not show. The inherit flag has to be
  // cleared first, and the same goes for rotation and scale below.
  if (RowOf(name, index) != TRANSLATION || (m_ucFlags & INHERIT_TRANSLATION)) return false;
  m_kTranslation = value;
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name, const NiMatrix3& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != ROTATION || (m_ucFlags & INHERIT_ROTATION)) return false;
  m_kRotation = value;
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name, const float& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != SCALE || (m_ucFlags & INHERIT_SCALE)) return false;
  m_fScale = value;
  return true;
}

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name,
                                                  NiEntityInterface*& value, uint32_t index) {
  if (RowOf(name, index) != SOURCE) return false;
  value = m_pkSourceEntity;
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name,
                                                  NiEntityInterface* const& value, uint32_t index) {
  if (RowOf(name, index) != SOURCE) return false;
  m_pkSourceEntity = value;
  // The held node belongs to the previous source's scene, so it cannot be kept for the new one. A
  // null source is accepted, and leaves the parts with their own values once no node is held.
  ForgetAttachment();
  return true;
}

bool NiInheritedTransformationComponent::GetValue(const NiFixedString& name, NiFixedString& value,
                                                  uint32_t index) {
  if (RowOf(name, index) != ATTACHMENT) return false;
  value = m_kAttachmentPointName;
  return true;
}

bool NiInheritedTransformationComponent::SetValue(const NiFixedString& name,
                                                  const NiFixedString& value, uint32_t index) {
  if (RowOf(name, index) != ATTACHMENT) return false;
  m_kAttachmentPointName = value;
  // A node found under the old name no longer applies, so the next update has to search for the
  // new one.
  ForgetAttachment();
  return true;
}
