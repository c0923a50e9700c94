#pragma once
// The shader drawn in place of one that cannot be found: one untextured
// pass in a bright colour that changes on every draw (each channel 128 to
// 255, alpha 255), with the object shaken by up to a tenth of its bounding
// radius, so the fault is plain to see. Blending, alpha testing, specular and
// stencil are off while it draws and come back after.
#include <cstdint>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_transform.h"
#include "engine/dx9/ni_d3d_shader.h"

class NiD3DShaderPass;

class NiDX9ErrorShader : public NiD3DShader {
 public:
  NiDX9ErrorShader();
  ~NiDX9ErrorShader() override;

  bool Initialize() override;
  // The colour of this draw into the pass's saved states.
  uint32_t UpdatePasses(const DrawContext& context) override;
  // The world transform of this draw, shaken, onto the device.
  uint32_t SetupTransformations(const DrawContext& context) override;

  NiD3DShaderPass* GetPass() const { return m_pkPass; }
  NiShaderDeclaration* GetDeclaration() const { return m_spShaderDecl; }
  uint32_t GetLastColor() const { return m_uiLastColor; }
  const NiTransform& GetLastTransform() const { return m_kLastTransform; }

  // Three C-library random draws as 0xFFrrggbb, each channel 128 to 255.
  static uint32_t RandomColor();

 private:
  // Held through the shader's pass array.
  NiD3DShaderPass* m_pkPass = nullptr;
  uint32_t m_uiLastColor = 0;
  NiTransform m_kLastTransform;
};
