#pragma once
// Screen-space polygons (most often rectangles) kept as one triangle list,
// and the shape that draws them; the framework's 2D drawing sets them up.
#include <cstdint>

#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_tri_shape.h"

class NiScreenElements : public NiTriShape {
  NiDeclareRTTI;

 public:
  explicit NiScreenElements(NiScreenElementsData* data) : NiTriShape(data) {}
  NiScreenElementsData* GetScreenData() const;
  bool SetRectangle(int32_t polygon, float x, float y, float width, float height);
  bool SetTextures(int32_t polygon, uint16_t textureSet, float left, float top, float right,
                   float bottom);
};
using NiScreenElementsPtr = NiPointer<NiScreenElements>;
