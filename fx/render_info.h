#pragma once
// Render infos: how particles look. Each computes its outputs (colour and
// size, the quad's corners, its rotation, its texture coordinates) at a
// local time and keeps them for the particle renderer to read per particle.
#include <cstdint>

#include "fx/effect_definition.h"
#include "fx/interpolator.h"

struct RenderInfo {
  RenderInfo* next = nullptr;
  const FxDefinition* definition = nullptr;
  uint8_t kind = kFxNoKind;  // the element kind

  // Binds the definition, instantiates its values and draws its start;
  // false (values released) when a curve could not be made.
  bool Init(const FxDefinition* def);
  void Update(float t);
  void Release();

  // Takes a record of the definition's kind and starts it; null on failure.
  static RenderInfo* Create(const FxDefinition* def);
  // Releases and returns every info of a list.
  static void FreeList(RenderInfo** list);
};

struct ColorAndSizeRenderInfo : RenderInfo {
  ValueOverTime Color = 0, Alpha = 0, Size = 0;
  uint8_t colour[4] = {};
  float size = 0.0f;
  float brightness = 1.0f;
};

struct Rectangle2dRenderInfo : RenderInfo {
  ValueOverTime TopLeft = 0, BottomRight = 0;
  float topLeft[2] = {};
  float bottomRight[2] = {};
  float scale = 1.0f;
};

struct RotationRenderInfo : RenderInfo {
  ValueOverTime RotationAngleDelta = 0;
  float angle = 0.0f;
  float spare = 0.0f;
  float sinAngle = 0.0f;
  float cosAngle = 1.0f;
};

struct UVRenderInfo : RenderInfo {
  ValueOverTime corners[4] = {};  // top-left, bottom-left, bottom-right, top-right
  float uv[4][2] = {};
  uint8_t frame = 0;
  void ShowFrame(int f);
};
