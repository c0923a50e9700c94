#pragma once
// What the second renderer draws a shape with when no usable shader is
// found: one pass of programs compiled from text held here, positions by the
// world-view-projection matrix and a solid colour drawn at random on every
// draw while the object shakes by a tenth of its bound radius, so that broken
// objects stand out.
#include "engine/d3d10/ni_d3d10_shader.h"

class NiD3D10ErrorShader : public NiD3D10Shader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiD3D10ErrorShader();
  bool Initialize() override;
  uint32_t SetupTransformations(const DrawContext& context) override;
  bool SetupPrograms();
  const float* GetMaterialColor() const { return m_afMaterialColor; }

  static const char ms_acVertexSource[];
  static const char ms_acPixelSource[];

 private:
  NiD3D10ShaderPass* m_pkPass = nullptr;
  float m_afMaterialColor[4] = {1, 1, 1, 1};
};
using NiD3D10ErrorShaderPtr = NiPointer<NiD3D10ErrorShader>;
