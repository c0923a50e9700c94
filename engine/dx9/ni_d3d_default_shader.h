#pragma once
// The shader of geometry whose material names none: the engine's classic
// texturing model on the fixed-function pipeline. For every object it reads
// the texturing, alpha and fog properties and the texture effects that reach
// it and builds its passes: lighting layers (projected lights, the dark map)
// and the surface (base and detail maps, vertex colour), then decals,
// projected shadows, the environment, gloss and bump maps, the glow map and
// fog maps. What does not fit the device's texture stages spills into
// further passes blended onto the frame, and fog across several passes
// takes one more pass of its own. Lights come from the light manager.
#include <cstdint>
#include <vector>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_d3d_shader.h"

class NiD3DTextureUnit;
class NiTextureEffect;

class NiD3DDefaultShader : public NiD3DShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  enum EffectList : uint32_t {
    LIGHTS_CLIPPED,
    LIGHTS,
    SHADOWS_CLIPPED,
    SHADOWS,
    ENVIRONMENT_MAPS,
    FOG_MAPS,
    EFFECT_LISTS,
  };
  // Texture-operation capability bits the shader reads.
  static constexpr uint32_t TEXOPCAPS_BLENDTEXTUREALPHA = 0x1000, TEXOPCAPS_BUMPENVMAP = 0x200000,
                            TEXOPCAPS_BUMPENVMAPLUMINANCE = 0x400000;
  static constexpr uint32_t NO_BUMP_OP = 1;

  NiD3DDefaultShader();
  ~NiD3DDefaultShader() override;

  bool Initialize() override;
  // Properties, material sources and lights, then the lighting switch as
  // it stands is kept for EndObject.
  uint32_t PreProcessPipeline(const DrawContext& context) override;
  // The object's passes; -1 (0xFFFFFFFF) without buffer data, or without a
  // geometry when the buffer data is incomplete or no properties are given.
  uint32_t UpdatePasses(const DrawContext& context) override;
  uint32_t EndObject(const DrawContext& context) override;
  // The frame starts: the gathered effects are forgotten.
  void ClearEffects();

  // What the device offers of fixed-function texture operations. Every back
  // end of the device contract blends by texture alpha; none bump-maps.
  static void SetTextureOpCaps(uint32_t caps) { ms_uiTextureOpCaps = caps; }
  static uint32_t GetTextureOpCaps() { return ms_uiTextureOpCaps; }

  uint32_t GetEffectCount(EffectList list) const {
    return list < EFFECT_LISTS ? uint32_t(m_akEffects[list].size()) : 0;
  }
  bool GetTextureBlendSupport() const { return m_uiTextureBlend != 0; }
  uint32_t GetBumpOp() const { return m_uiBumpOp; }
  uint32_t GetSavedLighting() const { return m_uiSavedLighting; }
  // Whether pass i is fogged (only set when fog spans several passes).
  bool GetPassFogFlag(uint32_t pass) const {
    return pass < m_kPassFog.size() && m_kPassFog[pass] != 0;
  }

 private:
  using Map = NiTexturingProperty::Map;

  void GatherEffects(const NiDynamicEffectState* effects);
  // Pass building.
  bool Building() const { return m_kPasses.size() > m_uiPassCount; }
  NiD3DShaderPass* BuildingPass() const { return Building() ? m_kPasses.back() : nullptr; }
  void NewPass(uint32_t source, uint32_t destination, bool reserveBaseAlpha, bool firstDiffuse);
  void ClosePass(const Map* base);
  bool CurrentPassBlends(uint32_t source, uint32_t destination) const;
  bool Room(uint32_t stages, uint32_t textures) const {
    return m_uiRemainingStages >= stages && m_uiRemainingTextures >= textures;
  }
  // Stages appended to the pass being built (null when none is).
  NiD3DTextureUnit* NewStage(bool& first);
  NiD3DTextureUnit* MapStage(const Map* map);
  NiD3DTextureUnit* BumpStage(const NiTexturingProperty::BumpMap* map);
  NiD3DTextureUnit* EffectStage(const NiTextureEffect* effect);
  NiD3DTextureUnit* ClipStage(const NiTextureEffect* effect);
  bool HasStageBefore() const;
  // The per-pass fog flags and the pass that adds the fog colour.
  void FogAcrossPasses(const Map* base, bool blendOrTest, uint32_t applyMode, uint32_t source);

  std::vector<NiTextureEffect*> m_akEffects[EFFECT_LISTS];
  bool m_bReserveBaseAlpha = false;
  bool m_bFirstStageDiffuseAlpha = false;
  uint32_t m_uiMaxTexCoordSet = 0;
  uint32_t m_uiRemainingStages = 0;
  uint32_t m_uiRemainingTextures = 0;
  uint32_t m_uiSavedLighting = 0;
  std::vector<uint32_t> m_kPassFog;
  uint32_t m_uiTextureBlend = 0;
  uint32_t m_uiBumpOp = NO_BUMP_OP;
  // Held, so a state made later at the same address cannot pass for it.
  NiPointer<NiDynamicEffectState> m_spCachedEffects;
  bool m_bHaveCachedEffects = false;

  static uint32_t ms_uiTextureOpCaps;
};
using NiD3DDefaultShaderPtr = NiPointer<NiD3DDefaultShader>;
