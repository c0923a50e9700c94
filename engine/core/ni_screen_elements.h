#pragma once
// Screen-space polygons (most often rectangles) kept as one triangle list,
// and the shape that draws them; the framework's 2D drawing sets them up.
#include <cstdint>

#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_tri_shape.h"

class NiScreenElements : public NiTriShape {
  NiDeclareRTTI;

 public:
  NiScreenElements() = default;
  explicit NiScreenElements(NiScreenElementsData* data) : NiTriShape(data) {}
  static NiObject* CreateObject() { return new NiScreenElements; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  // The framework's and the renderers' one way of drawing screen elements.
  void Draw(NiRenderer* renderer) { RenderImmediate(renderer); }

  NiScreenElementsData* GetScreenData() const;
  bool SetRectangle(int32_t polygon, float x, float y, float width, float height);
  bool SetTextures(int32_t polygon, uint16_t textureSet, float left, float top, float right,
                   float bottom);
};
using NiScreenElementsPtr = NiPointer<NiScreenElements>;
