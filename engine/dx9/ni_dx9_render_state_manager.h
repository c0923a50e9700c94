#pragma once
// The renderer's one cache of device state: every render, texture-stage and
// sampler state goes through it and reaches the device only when it differs
// from the value last sent. It also keeps the current programs, vertex
// declaration and textures, turns the engine's rendering properties into
// device states and owns the renderer's shader constant manager.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/ni_object.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/dx9/ni_d3d_material_cache.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "platform/gpu.h"

class NiDX9Renderer;
class NiGeometry;
class NiPropertyState;

// Device state numbers the manager's tables name.
namespace d3drs {
constexpr uint32_t ZENABLE = 7, FILLMODE = 8, SHADEMODE = 9, ZWRITEENABLE = 14,
                   ALPHATESTENABLE = 15, LASTPIXEL = 16, SRCBLEND = 19, DESTBLEND = 20,
                   CULLMODE = 22, ZFUNC = 23, ALPHAREF = 24, ALPHAFUNC = 25, DITHERENABLE = 26,
                   ALPHABLENDENABLE = 27, FOGENABLE = 28, SPECULARENABLE = 29, FOGCOLOR = 34,
                   FOGTABLEMODE = 35, FOGSTART = 36, FOGEND = 37, FOGDENSITY = 38,
                   RANGEFOGENABLE = 48, STENCILENABLE = 52, STENCILFAIL = 53, STENCILZFAIL = 54,
                   STENCILPASS = 55, STENCILFUNC = 56, STENCILREF = 57, STENCILMASK = 58,
                   STENCILWRITEMASK = 59, TEXTUREFACTOR = 60, WRAP0 = 128, CLIPPING = 136,
                   LIGHTING = 137, AMBIENT = 139, FOGVERTEXMODE = 140, COLORVERTEX = 141,
                   LOCALVIEWER = 142, NORMALIZENORMALS = 143, DIFFUSEMATERIALSOURCE = 145,
                   SPECULARMATERIALSOURCE = 146, AMBIENTMATERIALSOURCE = 147,
                   EMISSIVEMATERIALSOURCE = 148, VERTEXBLEND = 151, CLIPPLANEENABLE = 152,
                   POINTSIZE = 154, POINTSIZE_MIN = 155, POINTSPRITEENABLE = 156,
                   POINTSCALEENABLE = 157, POINTSCALE_A = 158, POINTSCALE_B = 159,
                   POINTSCALE_C = 160, MULTISAMPLEANTIALIAS = 161, MULTISAMPLEMASK = 162,
                   PATCHEDGESTYLE = 163, DEBUGMONITORTOKEN = 165, POINTSIZE_MAX = 166,
                   INDEXEDVERTEXBLENDENABLE = 167, COLORWRITEENABLE = 168, TWEENFACTOR = 170,
                   BLENDOP = 171, POSITIONDEGREE = 172, NORMALDEGREE = 173, SCISSORTESTENABLE = 174,
                   SLOPESCALEDEPTHBIAS = 175, ANTIALIASEDLINEENABLE = 176,
                   MINTESSELLATIONLEVEL = 178, MAXTESSELLATIONLEVEL = 179, ADAPTIVETESS_X = 180,
                   ADAPTIVETESS_Y = 181, ADAPTIVETESS_Z = 182, ADAPTIVETESS_W = 183,
                   ENABLEADAPTIVETESSELLATION = 184, TWOSIDEDSTENCILMODE = 185,
                   CCW_STENCILFAIL = 186, CCW_STENCILZFAIL = 187, CCW_STENCILPASS = 188,
                   CCW_STENCILFUNC = 189, COLORWRITEENABLE1 = 190, COLORWRITEENABLE2 = 191,
                   COLORWRITEENABLE3 = 192, BLENDFACTOR = 193, SRGBWRITEENABLE = 194,
                   DEPTHBIAS = 195, WRAP8 = 198, SEPARATEALPHABLENDENABLE = 206,
                   SRCBLENDALPHA = 207, DESTBLENDALPHA = 208, BLENDOPALPHA = 209;
constexpr uint32_t COUNT = 256;
}  // namespace d3drs
namespace d3dtss {
constexpr uint32_t COLOROP = 1, COLORARG1 = 2, COLORARG2 = 3, ALPHAOP = 4, ALPHAARG1 = 5,
                   ALPHAARG2 = 6, BUMPENVMAT00 = 7, BUMPENVMAT11 = 10, TEXCOORDINDEX = 11,
                   BUMPENVLSCALE = 22, BUMPENVLOFFSET = 23, TEXTURETRANSFORMFLAGS = 24,
                   COLORARG0 = 26, ALPHAARG0 = 27, RESULTARG = 28;
constexpr uint32_t COUNT = 33;
}  // namespace d3dtss
namespace d3dsamp {
constexpr uint32_t ADDRESSU = 1, ADDRESSV = 2, ADDRESSW = 3, BORDERCOLOR = 4, MAGFILTER = 5,
                   MINFILTER = 6, MIPFILTER = 7, MIPMAPLODBIAS = 8, MAXMIPLEVEL = 9,
                   MAXANISOTROPY = 10, SRGBTEXTURE = 11, ELEMENTINDEX = 12, DMAPOFFSET = 13;
constexpr uint32_t COUNT = 14;
}  // namespace d3dsamp

class NiDX9RenderStateManager : public NiRefObject {
 public:
  static constexpr uint32_t MAX_STAGES = 16;
  // Capability flags.
  static constexpr uint32_t CAPS_TABLE_FOG = 1, CAPS_ZBUFFER = 2, CAPS_INDEPENDENT_UV = 4;

  // Takes its constant manager from the process's factory.
  static NiDX9RenderStateManager* Create(NiDX9Renderer* renderer, const plat::gpu::Caps& caps,
                                         bool zBuffer);
  ~NiDX9RenderStateManager() override;

  // Cached setters: the device is called only for a new value. The check
  // is inline, as most calls find the value already set.
  void SetRenderState(uint32_t state, uint32_t value) {
    if (state >= d3drs::COUNT || m_auiRenderStates[state] == value) return;
    SendRenderState(state, value);
  }
  uint32_t GetRenderState(uint32_t state) const {
    return state < d3drs::COUNT ? m_auiRenderStates[state] : 0;
  }
  // One level of undo for a pass's saved states: what the state held before.
  uint32_t GetPreviousRenderState(uint32_t state) const {
    return state < d3drs::COUNT ? m_auiPrevRenderStates[state] : 0;
  }
  void SetPreviousRenderState(uint32_t state, uint32_t value) {
    if (state < d3drs::COUNT) m_auiPrevRenderStates[state] = value;
  }
  // The fixed-function material the device has.
  NiD3DMaterialCache& GetMaterialCache() { return m_kMaterialCache; }
  void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= MAX_STAGES || state >= d3dtss::COUNT || m_auiStageStates[stage][state] == value)
      return;
    SendTextureStageState(stage, state, value);
  }
  // Whether every stage from `first` on is known to be off as the texture
  // unit turns stages off (no texture, both operations off, no transform),
  // so turning them off again can be skipped.
  bool StagesOffFrom(uint32_t first) const {
    return first >= m_uiStagesOffFrom && m_uiOffStages == ms_uiStages &&
           m_uiOffSamplers == ms_uiSamplers;
  }
  void NoteStagesOffFrom(uint32_t first) {
    m_uiStagesOffFrom = first;
    m_uiOffStages = ms_uiStages;
    m_uiOffSamplers = ms_uiSamplers;
  }
  uint32_t GetTextureStageState(uint32_t stage, uint32_t state) const {
    return stage < MAX_STAGES && state < d3dtss::COUNT ? m_auiStageStates[stage][state] : 0;
  }
  void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    if (sampler >= MAX_STAGES || state >= d3dsamp::COUNT ||
        m_auiSamplerStates[sampler][state] == value)
      return;
    SendSamplerState(sampler, state, value);
  }
  uint32_t GetSamplerState(uint32_t sampler, uint32_t state) const {
    return sampler < MAX_STAGES && state < d3dsamp::COUNT ? m_auiSamplerStates[sampler][state] : 0;
  }
  void SetTexture(uint32_t stage, plat::gpu::Handle texture) {
    if (stage >= MAX_STAGES || m_auiTextures[stage] == texture) return;
    SendTexture(stage, texture);
  }
  plat::gpu::Handle GetTexture(uint32_t stage) const {
    return stage < MAX_STAGES ? m_auiTextures[stage] : 0;
  }
  void SetVertexShader(plat::gpu::Handle program);
  void SetPixelShader(plat::gpu::Handle program);
  plat::gpu::Handle GetVertexShader() const { return m_uiVertexShader; }
  plat::gpu::Handle GetPixelShader() const { return m_uiPixelShader; }
  void SetDeclaration(plat::gpu::Handle declaration);
  plat::gpu::Handle GetDeclaration() const { return m_uiDeclaration; }
  // A fixed-function layout code. The device takes declarations only, so the
  // code goes as the declaration made for it (one per code, kept while the
  // device lives).
  void SetFVF(uint32_t fvf);
  uint32_t GetFVF() const { return m_uiFVF; }
  bool IsDeclarationCurrent() const { return m_bDeclarationCurrent; }

  // Every default state to the device, caches refilled.
  void ResetRenderState();

  // The engine's rendering properties as device states.
  void ApplyPropertyState(const NiPropertyState* state);
  void ApplyAlpha(const NiAlphaProperty* alpha);
  void ApplyFog(const NiFogProperty* fog);
  // The same from a fog's values, for a caller that keeps them without a property.
  void ApplyFog(bool on, uint32_t function, float depth, const NiColor& colour);
  void ApplyStencil(const NiStencilProperty* stencil);
  void ApplyZBuffer(const NiZBufferProperty* zbuffer);
  // Normals renormalised unless the geometry's scale is within 1% of 1 and
  // no scaled bones are being drawn.
  void UpdateNormalization(const NiGeometry* geometry);

  // Only a mixed-processing device switches.
  void SetSoftwareVertexProcessing(bool on);
  bool IsSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }
  void SetNonUnitBoneScale(bool on) { m_bNonUnitBoneScale = on; }
  bool GetNonUnitBoneScale() const { return m_bNonUnitBoneScale; }

  // Camera clip distances and the fog's far value, as the renderer sets them.
  void SetCameraNearAndFar(float nearDistance, float farDistance);
  float GetCameraNear() const { return m_fNear; }
  float GetCameraFar() const { return m_fFar; }
  void SetMaxFogValue(float value);
  float GetMaxFogValue() const { return m_fMaxFogValue; }
  float GetMaxFogFactor() const { return m_fMaxFogFactor; }
  // Mirrored views exchange clockwise and counter-clockwise culling.
  void SetLeftRightSwap(bool swap) { m_uiMirror = swap ? 1 : 0; }
  bool GetLeftRightSwap() const { return m_uiMirror != 0; }
  uint32_t GetCapsFlags() const { return m_uiCapsFlags; }
  uint32_t GetVertexBlend(uint32_t bones) const { return bones < 5 ? m_auiVertexBlend[bones] : 0; }
  // An alpha property's blend function as the device's blend value.
  uint32_t GetD3DBlend(uint32_t function) const { return m_auiBlend[function % 11]; }

  NiDX9ShaderConstantManager* GetShaderConstantManager() const { return m_spConstantManager; }
  // The renderer and its device are going.
  void ForgetDevice();

  // The texture units the caps step counts (2 each until a device is read).
  static uint32_t GetTextureStageCount() { return ms_uiStages; }
  static uint32_t GetSimultaneousTextureCount() { return ms_uiTextures; }
  static uint32_t GetSamplerCount() { return ms_uiSamplers; }
  static void SetTextureUnitCounts(uint32_t stages, uint32_t textures, uint32_t samplers);

 private:
  void SendTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
  void SendTexture(uint32_t stage, plat::gpu::Handle texture);
  void SendSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
  NiDX9RenderStateManager(NiDX9Renderer* renderer, const plat::gpu::Caps& caps, bool zBuffer);
  void SetFogColor(const NiColor& color);
  void SendRenderState(uint32_t state, uint32_t value);

  uint32_t m_uiCapsFlags = 0;
  uint32_t m_auiVertexBlend[5] = {0, 1, 1, 2, 3};
  uint32_t m_auiBlend[11] = {};
  uint32_t m_auiAlphaTest[8] = {};
  NiAlphaPropertyPtr m_spDefaultAlpha;
  float m_fNear = 0, m_fFar = 0, m_fFarMinusNear = 0;
  float m_fMaxFogFactor = 0;
  float m_fMaxFogValue = 1.0f;
  NiColor m_kFogColor;
  uint32_t m_uiFogColor = 0;
  uint32_t m_auiStencilFunc[8] = {};
  uint32_t m_auiStencilAction[6] = {};
  uint32_t m_auiCull[4][2] = {};
  uint32_t m_uiMirror = 0;
  uint32_t m_auiDepthTest[8] = {};
  bool m_bZBuffer = true;
  uint32_t m_auiRenderStates[d3drs::COUNT] = {};
  uint32_t m_auiPrevRenderStates[d3drs::COUNT] = {};
  NiD3DMaterialCache m_kMaterialCache;
  uint32_t m_auiStageStates[MAX_STAGES][d3dtss::COUNT] = {};
  uint32_t m_auiSamplerStates[MAX_STAGES][d3dsamp::COUNT] = {};
  plat::gpu::Handle m_auiTextures[MAX_STAGES] = {};
  // Stages from here on are off (see StagesOffFrom), for these unit counts.
  uint32_t m_uiStagesOffFrom = ~0u;
  uint32_t m_uiOffStages = 0, m_uiOffSamplers = 0;
  plat::gpu::Handle m_uiVertexShader = 0, m_uiPixelShader = 0;
  NiDX9ShaderConstantManagerPtr m_spConstantManager;
  bool m_bNonUnitBoneScale = false;
  bool m_bSoftwareVertexProcessing = false;
  bool m_bDeclarationCurrent = false;
  plat::gpu::Handle m_uiDeclaration = 0;
  uint32_t m_uiFVF = 0;
  std::vector<std::pair<uint32_t, plat::gpu::Handle>> m_kFVFDeclarations;
  bool m_bMixed = false;
  plat::gpu::Device* m_pkDevice = nullptr;
  NiDX9Renderer* m_pkRenderer = nullptr;

  static uint32_t ms_uiStages, ms_uiTextures, ms_uiSamplers;
};
using NiDX9RenderStateManagerPtr = NiPointer<NiDX9RenderStateManager>;
