/*
 * Forwards rectangle and texture changes to the screen-element data behind the shape, and supplies
 * its cloning and description.
 */
#include "engine/core/ni_screen_elements.h"

NiImplementRTTI(NiScreenElements, NiTriShape);

NiObject* NiScreenElements::CreateClone(NiCloningContext& context) {
  auto* clone = new NiScreenElements;
  CopyMembers(clone, context);
  return clone;
}

void NiScreenElements::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriShape::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenElements"));
}

// Looks the data up on each call, so replaced model data is picked up at once. Data of another
// type gives null, and the setters that use this then return false.
NiScreenElementsData* NiScreenElements::GetScreenData() const {
  return NiDynamicCast<NiScreenElementsData>(m_spModelData.Get());
}

bool NiScreenElements::SetRectangle(int32_t polygon, float x, float y, float width, float height) {
  NiScreenElementsData* data = GetScreenData();
  return data && data->SetRectangle(polygon, x, y, width, height);
}

bool NiScreenElements::SetTextures(int32_t polygon, uint16_t textureSet, float left, float top,
                                   float right, float bottom) {
  NiScreenElementsData* data = GetScreenData();
  return data && data->SetTextures(polygon, textureSet, left, top, right, bottom);
}
