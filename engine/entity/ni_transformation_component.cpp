/*
 * Holds an entity's position, orientation and single scale factor as plain values and serves them
 * by property name. The value type picks the overload, and the name must match that overload's one
 * row, so asking for Rotation with a float fails. StaticInit has to run before names can be looked
 * up, and StaticShutdown releases the table they are looked up in.
 */
#include "engine/entity/ni_transformation_component.h"

namespace {
// Used as indices into kRows, so the two orders must agree, and the count of 3 passed to
// g_properties must follow the table.
enum Row : uint32_t { TRANSLATION, ROTATION, SCALE };
const NiFixedPropertyRow kRows[] = {
    {"Translation", NiEntityProperty::PT_POINT3, "The world-space position of the entity."},
    {"Rotation", NiEntityProperty::PT_MATRIX3, "The world-space orientation of the entity."},
    {"Scale", NiEntityProperty::PT_FLOAT, "The world-space scale of the entity."},
};
NiFixedProperties g_properties(kRows, 3);
NiFixedString g_className;
NiFixedString g_componentName;

// The shared test of the getters and setters. The rows are single values, so Scale with index 1 is
// refused just as a wrong name is.
bool Is(const NiFixedString& name, Row row, uint32_t index) {
  return index == 0 && g_properties.Find(name) == int32_t(row);
}
}  // namespace

const NiUniqueID NiTransformationComponent::ms_kTemplateID{
    0x70, 0x76, 0x3E, 0x14, 0x2B, 0x83, 0x02, 0x4D, 0xAE, 0xE1, 0x76, 0x99, 0x64, 0x93, 0x22, 0xF2};

void NiTransformationComponent::StaticInit() {
  g_className = "NiTransformationComponent";
  g_componentName = "Transformation";
  g_properties.Create();
}

void NiTransformationComponent::StaticShutdown() {
  g_className = g_componentName = NiFixedString();
  g_properties.Release();
}

const NiFixedProperties& NiTransformationComponent::Properties() const { return g_properties; }
NiFixedString NiTransformationComponent::GetClassName() { return g_className; }
NiFixedString NiTransformationComponent::GetName() { return g_componentName; }

NiEntityComponentInterface* NiTransformationComponent::Clone(bool) {
  return new NiTransformationComponent(m_kTranslation, m_kRotation, m_fScale);
}

bool NiTransformationComponent::GetValue(const NiFixedString& name, NiPoint3& value,
                                         uint32_t index) {
  if (!Is(name, TRANSLATION, index)) return false;
  value = m_kTranslation;
  return true;
}

// The value is stored with no change flag raised here, so code that depends on it has to read it
// again.
bool NiTransformationComponent::SetValue(const NiFixedString& name, const NiPoint3& value,
                                         uint32_t index) {
  if (!Is(name, TRANSLATION, index)) return false;
  m_kTranslation = value;
  return true;
}

bool NiTransformationComponent::GetValue(const NiFixedString& name, NiMatrix3& value,
                                         uint32_t index) {
  if (!Is(name, ROTATION, index)) return false;
  value = m_kRotation;
  return true;
}

bool NiTransformationComponent::SetValue(const NiFixedString& name, const NiMatrix3& value,
                                         uint32_t index) {
  if (!Is(name, ROTATION, index)) return false;
  m_kRotation = value;
  return true;
}

bool NiTransformationComponent::GetValue(const NiFixedString& name, float& value, uint32_t index) {
  if (!Is(name, SCALE, index)) return false;
  value = m_fScale;
  return true;
}

bool NiTransformationComponent::SetValue(const NiFixedString& name, const float& value,
                                         uint32_t index) {
  if (!Is(name, SCALE, index)) return false;
  m_fScale = value;
  return true;
}
