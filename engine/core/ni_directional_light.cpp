/*
 * Refreshes the light's direction and revision number at each world update, and hands clones the
 * current direction so they have it before their own first update.
 */
#include "engine/core/ni_directional_light.h"

NiImplementRTTI(NiDirectionalLight, NiLight);

void NiDirectionalLight::UpdateWorldData() {
  NiLight::UpdateWorldData();
  // Unscaled and not normalised, as the world rotation gives it.
  m_kWorldDir = m_kWorld.m_Rotate.GetColumn(0);
  // Goes up on every update, moved or not.
  IncRevisionID();
}

NiObject* NiDirectionalLight::CreateClone(NiCloningContext& context) {
  auto* clone = new NiDirectionalLight;
  CopyMembers(clone, context);
  clone->m_kWorldDir = m_kWorldDir;
  return clone;
}

void NiDirectionalLight::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiLight::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiDirectionalLight"));
}
