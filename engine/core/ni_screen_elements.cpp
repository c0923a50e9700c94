#include "engine/core/ni_screen_elements.h"

NiImplementRTTI(NiScreenElements, NiTriShape);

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
