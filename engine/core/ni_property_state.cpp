/*
 * Keeps one property per kind in a state's slots, and a process-wide table of defaults that fills
 * them. CreateDefaults has to run before states are built, or their slots start out null. A state
 * holds its own references, so changing or releasing a default does not alter states already
 * filled until they are Reset.
 */
#include "engine/core/ni_property_state.h"

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_texturing_property.h"

namespace {
// Plain pointers whose references are counted by hand in SetDefaultProperty.
NiProperty* g_defaults[NiProperty::MAX_TYPES];
}

NiPropertyState::NiPropertyState() { Reset(); }

void NiPropertyState::Reset() {
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i)
    if (m_aspProps[i] != g_defaults[i]) m_aspProps[i] = g_defaults[i];
}

void NiPropertyState::Clear() {
  for (NiPointer<NiProperty>& p : m_aspProps) p = nullptr;
}

NiPropertyState::NiPropertyState(const NiPropertyState& other) : NiRefObject() {
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i) m_aspProps[i] = other.m_aspProps[i];
}

int32_t NiPropertyState::SetProperty(NiProperty* property) {
  if (!property) return 0;
  const int32_t type = property->Type();
  if (type < 0 || type >= NiProperty::MAX_TYPES) return 0;  // a kind no state holds
  m_aspProps[type] = property;
  return type;
}

void NiPropertyState::SetDefaultProperty(int32_t type, NiProperty* property) {
  if (type < 0 || type >= NiProperty::MAX_TYPES) return;
  // The new property is counted before the old one is released, so setting the same property again
  // cannot delete it.
  if (property) property->IncRefCount();
  if (g_defaults[type]) g_defaults[type]->DecRefCount();
  g_defaults[type] = property;
}

NiProperty* NiPropertyState::GetDefaultProperty(int32_t type) {
  return type >= 0 && type < NiProperty::MAX_TYPES ? g_defaults[type] : nullptr;
}

void NiPropertyState::CreateDefaults() {
  NiProperty* const made[] = {
      new NiAlphaProperty,       new NiDitherProperty,           new NiFogProperty,
      new NiMaterialProperty,    new NiRendererSpecificProperty, new NiShadeProperty,
      new NiSpecularProperty,    new NiStencilProperty,          new NiTexturingProperty,
      new NiVertexColorProperty, new NiWireframeProperty,        new NiZBufferProperty};
  // Each object starts with a count of 0 and the table takes its first reference; the slot comes
  // from Type(), not from the position in the list.
  for (NiProperty* p : made) SetDefaultProperty(p->Type(), p);
}

void NiPropertyState::ReleaseDefaults() {
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i) SetDefaultProperty(i, nullptr);
}
