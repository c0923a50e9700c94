#pragma once
// The shader drawn in place of one that cannot be found: one untextured
// pass in a bright colour that changes on every draw (each channel 128 to
// 255, alpha 255), with the object shaken by up to a tenth of its bounding
// radius, so the fault is plain to see. Blending, alpha testing, specular and
// stencil are off while it draws and come back after.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_transform.h"
#include "engine/dx9/ni_d3d_shader_interface.h"

class NiD3DTextureUnit;

// One pass as the error shader needs it: its texture unit and the render
// states it sets for the pass only (the previous values come back after).
class NiD3DShaderPass {
 public:
  NiD3DShaderPass();
  ~NiD3DShaderPass();
  NiD3DShaderPass(const NiD3DShaderPass&) = delete;
  NiD3DShaderPass& operator=(const NiD3DShaderPass&) = delete;

  NiD3DTextureUnit* GetStage(uint32_t i) const {
    return i < m_kStages.size() ? m_kStages[i] : nullptr;
  }
  uint32_t GetStageCount() const { return uint32_t(m_kStages.size()); }
  NiD3DTextureUnit* AddStage();
  // A saved render state: set for the pass, restored after it.
  void SetSavedRenderState(uint32_t state, uint32_t value);
  bool GetSavedRenderState(uint32_t state, uint32_t& value) const;
  // States and stages onto the device (the stages after the pass's own off),
  // then the saved states back.
  void Apply(NiDX9RenderStateManager* cache);
  void Restore(NiDX9RenderStateManager* cache);

 private:
  std::vector<NiD3DTextureUnit*> m_kStages;
  std::vector<std::pair<uint32_t, uint32_t>> m_kSaved;
  std::vector<std::pair<uint32_t, uint32_t>> m_kPrevious;
};

class NiDX9ErrorShader : public NiD3DShaderInterface {
 public:
  NiDX9ErrorShader();
  ~NiDX9ErrorShader() override;

  bool Initialize() override;
  uint32_t FirstPass() override { return 1; }
  // The colour of this draw into the pass's states.
  virtual uint32_t UpdatePasses(const DrawContext& context);
  // The world transform of this draw, shaken, onto the device.
  uint32_t SetupTransformations(const DrawContext& context) override;
  uint32_t SetupRenderingPass(const DrawContext& context) override;
  uint32_t PostRender(const DrawContext& context) override;

  NiD3DShaderPass* GetPass() const { return m_pkPass; }
  NiShaderDeclaration* GetDeclaration() const { return m_spDeclaration; }
  uint32_t GetLastColor() const { return m_uiLastColor; }
  const NiTransform& GetLastTransform() const { return m_kLastTransform; }

  // Three C-library random draws as 0xFFrrggbb, each channel 128 to 255.
  static uint32_t RandomColor();

 private:
  NiD3DShaderPass* m_pkPass;
  NiPointer<NiShaderDeclaration> m_spDeclaration;
  uint32_t m_uiLastColor = 0;
  NiTransform m_kLastTransform;
};
