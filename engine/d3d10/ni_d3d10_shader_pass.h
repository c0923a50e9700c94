/*
 * Declares the pass as a set of reference-counted parts plus two lazily built mappings. A caller
 * creates it, sets programs, constant maps, textures and names in any order, then calls the
 * virtual Apply methods for each draw. Two private flags record whether the constant maps and the
 * register maps still match those parts. Texture names and textures are kept apart: SetTexture
 * describes a slot, while the per-stage setters supply the texture itself.
 */
#pragma once
// One pass of a second-renderer shader: its vertex, geometry and pixel
// programs, each stage's constant maps, sixteen textures per stage, an
// optional render-state group, and the names of its textures and samplers,
// matched against the pixel program's reflected bindings to decide which
// texture and which sampler description each register takes.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_texture.h"
#include "engine/d3d10/ni_d3d10_render_state_group.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/d3d10/ni_d3d10_shader_program.h"

class NiD3D10ShaderPass;
using NiD3D10ShaderPassPtr = NiPointer<NiD3D10ShaderPass>;

class NiD3D10ShaderPass : public NiRefObject {
 public:
  static constexpr uint32_t SLOTS = 16;
  // Lies outside 0 to 15, so it cannot be mistaken for a slot in the register maps.
  static constexpr uint8_t UNBOUND = 255;
  using DrawArgs = NiD3DShaderConstantMap::DrawArgs;

  NiD3D10ShaderPass();
  ~NiD3D10ShaderPass() override;
  static bool Create(NiD3D10ShaderPassPtr& out);

  virtual uint32_t ApplyShaders(const DrawArgs& args);
  virtual uint32_t ApplyConstantBuffers(const DrawArgs& args);
  virtual uint32_t ApplyTextures(const DrawArgs& args);
  // Also applies the textures, after bringing the register maps up to date.
  virtual uint32_t ApplyRenderState(const DrawArgs& args);
  virtual uint32_t PostRender(uint32_t) { return 0; }

  void SetVertexShader(NiD3D10VertexShader* program);
  void SetGeometryShader(NiD3D10GeometryShader* program);
  void SetPixelShader(NiD3D10PixelShader* program);
  NiD3D10VertexShader* GetVertexShader() const { return m_spVertexShader; }
  NiD3D10GeometryShader* GetGeometryShader() const { return m_spGeometryShader; }
  NiD3D10PixelShader* GetPixelShader() const { return m_spPixelShader; }

  void SetVertexConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map);
  void SetGeometryConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map);
  void SetPixelConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map);
  NiD3D10ShaderConstantMap* GetVertexConstantMap(uint32_t index) const;
  NiD3D10ShaderConstantMap* GetGeometryConstantMap(uint32_t index) const;
  NiD3D10ShaderConstantMap* GetPixelConstantMap(uint32_t index) const;

  void SetRenderStateGroup(NiD3D10RenderStateGroup* group) { m_spRenderStateGroup = group; }
  NiD3D10RenderStateGroup* GetRenderStateGroup() const { return m_spRenderStateGroup; }

  // Slots of 16 or more are ignored.
  void SetVertexTexture(uint32_t slot, NiTexture* texture);
  void SetGeometryTexture(uint32_t slot, NiTexture* texture);
  void SetPixelTexture(uint32_t slot, NiTexture* texture);
  NiTexture* GetPixelTexture(uint32_t slot) const;

  bool SetTexture(uint32_t slot, const char* name, uint32_t flags, uint32_t mapIndex,
                  uint16_t value);
  bool SetSamplerName(uint32_t slot, const char* name);
  // The next free slot, or all ones when all sixteen are taken.
  uint32_t AllocateTextureSlot();
  uint32_t GetTextureCount() const { return m_uiTextureCount; }
  uint32_t GetSamplerCount() const { return m_uiSamplerCount; }
  uint32_t GetTextureFlags(uint32_t slot) const;
  uint16_t GetTextureValue(uint32_t slot) const;
  // The mask wraps the slot instead of rejecting it: 17 reads slot 1.
  const NiFixedString& GetTextureName(uint32_t slot) const { return m_akTextureNames[slot & 15]; }
  void ResetTextures();

  // Rebuilds both register maps at once whether or not they are stale; the result is true in every
  // case.
  bool BuildBindingMaps();
  void ResolveConstantBuffers();
  const uint8_t* GetTextureMap() const { return m_aucTextureMap; }
  const uint8_t* GetSamplerMap() const { return m_aucSamplerMap; }
  bool AreConstantMapsResolved() const { return m_bConstantMapsResolved; }

 private:
  using MapArray = std::vector<NiD3D10ShaderConstantMapPtr>;
  static void SetMap(MapArray& maps, uint32_t index, NiD3D10ShaderConstantMap* map);

  NiD3D10RenderStateGroupPtr m_spRenderStateGroup;
  // Indexed by the caller's own numbering and may hold null gaps.
  MapArray m_kVertexMaps, m_kGeometryMaps, m_kPixelMaps;
  NiD3D10VertexShaderPtr m_spVertexShader;
  NiD3D10GeometryShaderPtr m_spGeometryShader;
  NiD3D10PixelShaderPtr m_spPixelShader;
  NiTexturePtr m_aspVertexTextures[SLOTS];
  NiTexturePtr m_aspGeometryTextures[SLOTS];
  NiTexturePtr m_aspPixelTextures[SLOTS];
  // One past the highest slot described or allocated, not the number of named slots. Lookups by
  // name stop here.
  uint32_t m_uiTextureCount = 0;
  uint32_t m_uiSamplerCount = 0;
  NiFixedString m_akTextureNames[SLOTS];
  NiFixedString m_akSamplerNames[SLOTS];
  // Indexed by pixel register; the value is the texture slot to read, or UNBOUND.
  uint8_t m_aucTextureMap[SLOTS] = {};
  // Indexed by pixel sampler register, with the sampler name's slot as value. Registers the
  // reflection does not mention map to themselves.
  uint8_t m_aucSamplerMap[SLOTS] = {};
  uint32_t m_auiTextureFlags[SLOTS] = {};
  uint16_t m_ausTextureValues[SLOTS] = {};
  bool m_bConstantMapsResolved = false;
  // Cleared by whatever changes a name or the pixel program, and set only by BuildBindingMaps.
  bool m_bBindingMapsValid = false;
};
