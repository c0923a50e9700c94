#include "engine/core/ni_property_state.h"

namespace {
NiProperty* g_defaults[NiProperty::MAX_TYPES];
}

NiPropertyState::NiPropertyState() {
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i) m_aspProps[i] = g_defaults[i];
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
  if (property) property->IncRefCount();
  if (g_defaults[type]) g_defaults[type]->DecRefCount();
  g_defaults[type] = property;
}

void NiPropertyState::ReleaseDefaults() {
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i) SetDefaultProperty(i, nullptr);
}
