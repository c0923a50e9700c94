#pragma once
// A way of drawing dynamic shadows: the shaders that write and read shadow
// maps for each light kind, the maps' texture formats and default depth
// biases. The shadow manager owns and deletes them.
#include <cstdint>

#include "engine/core/ni_class_record.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_texture.h"

class NiShadowMap;
class NiShadowClickGenerator;

class NiShadowTechnique : public NiMemObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  // Light kinds index the shader names and the bias triples.
  enum LightKind : uint32_t { DIRECTIONAL = 0, POINT = 1, SPOT = 2, KIND_COUNT = 3 };
  static constexpr uint16_t NOT_REGISTERED = 16;

  NiShadowTechnique(const NiFixedString& name, const NiFixedString& readDirectional,
                    const NiFixedString& readPoint, const NiFixedString& readSpot,
                    const NiFixedString& writeDirectional, const NiFixedString& writePoint,
                    const NiFixedString& writeSpot, bool flagA, bool flagB);
  virtual ~NiShadowTechnique() = default;

  // Nothing here; a technique that post-processes its maps does it here.
  virtual void PrepareShadowMap(NiShadowMap* map, NiShadowClickGenerator* generator);
  // The map's filter code becomes the one this technique reads with.
  virtual void SetShadowMapFilter(NiShadowMap* map);

  const NiFixedString& GetName() const { return m_kName; }
  const NiFixedString& GetReadShaderName(uint32_t kind) const { return m_akReadNames[kind % 3]; }
  const NiFixedString& GetWriteShaderName(uint32_t kind) const { return m_akWriteNames[kind % 3]; }
  // Triple 0 applies while a generator's flag bit 4 is set, triple 1 otherwise.
  float GetDefaultDepthBias(uint32_t triple, uint32_t kind) const {
    return m_aafDefaultBias[triple & 1][kind % 3];
  }
  void SetDefaultDepthBias(uint32_t triple, uint32_t kind, float bias) {
    m_aafDefaultBias[triple & 1][kind % 3] = bias;
  }
  const NiTexture::FormatPrefs& GetTextureFormatPrefs() const { return m_kFormatPrefs; }
  void SetTextureFormatPrefs(const NiTexture::FormatPrefs& prefs) { m_kFormatPrefs = prefs; }
  uint16_t GetActiveTechniqueSlot() const { return m_usActiveSlot; }
  uint16_t GetTechniqueID() const { return m_usTechniqueID; }
  void SetActiveTechniqueSlot(uint16_t slot) { m_usActiveSlot = slot; }
  void SetTechniqueID(uint16_t id) { m_usTechniqueID = id; }
  bool GetFlagA() const { return m_bFlagA; }
  bool GetFlagB() const { return m_bFlagB; }

 protected:
  NiFixedString m_kName;
  NiFixedString m_akReadNames[3];
  NiFixedString m_akWriteNames[3];
  float m_aafDefaultBias[2][3] = {};
  NiTexture::FormatPrefs m_kFormatPrefs{9, 3, 0};
  uint16_t m_usActiveSlot = NOT_REGISTERED;
  uint16_t m_usTechniqueID = NOT_REGISTERED;
  bool m_bFlagA;
  bool m_bFlagB;
};

// Variance shadow maps: read with a bilinear filter and blurred in two
// screen-filling passes (into the blur target and back) before they are read.
class NiVSMShadowTechnique : public NiShadowTechnique {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  using NiShadowTechnique::NiShadowTechnique;
  ~NiVSMShadowTechnique() override;

  // Adds the two blur clicks behind a 2D map's own click in the frame's list.
  void PrepareShadowMap(NiShadowMap* map, NiShadowClickGenerator* generator) override;
  void SetShadowMapFilter(NiShadowMap* map) override;
  // The blur texture and its group, at least the map's size, and the blur
  // material; false when the blur is off or they cannot be made.
  bool EnsureBlurTargets(NiShadowMap* map);

  bool GetBlurDisabled() const { return m_bBlurDisabled; }
  void SetBlurDisabled(bool on) { m_bBlurDisabled = on; }
  // The blur kernel's size; 0 switches the blur off.
  uint32_t GetBlurSetting() const { return m_uiBlurSetting; }
  void SetBlurSetting(uint32_t setting) { m_uiBlurSetting = setting; }
  float GetBlurWidth() const { return m_fBlurWidth; }
  float GetBlurHeight() const { return m_fBlurHeight; }
  void SetBlurMaterialNeedsUpdate(bool on) { m_bBlurMaterialNeedsUpdate = on; }
  NiRenderedTexture* GetBlurTexture() const { return m_spBlurTexture; }
  NiRenderTargetGroup* GetBlurRenderTargetGroup() const { return m_spBlurGroup; }
  NiMaterial* GetBlurMaterial() const { return m_spBlurMaterial; }
  // Makes the blur material on first need; the material library registers it.
  using BlurMaterialFactory = NiMaterial* (*)();
  static void SetBlurMaterialFactory(BlurMaterialFactory factory) {
    ms_pfnBlurMaterialFactory = factory;
  }
  // Blur passes handed to the frames since start.
  static uint32_t GetBlurPasses() { return ms_uiBlurPasses; }

 private:
  static BlurMaterialFactory ms_pfnBlurMaterialFactory;
  static uint32_t ms_uiBlurPasses;
  bool m_bBlurDisabled = false;
  bool m_bBlurMaterialNeedsUpdate = false;
  uint32_t m_uiBlurSetting = 4;
  float m_fBlurWidth = 512.0f;
  float m_fBlurHeight = 512.0f;
  NiRenderedTexturePtr m_spBlurTexture;
  NiRenderTargetGroupPtr m_spBlurGroup;
  NiMaterialPtr m_spBlurMaterial;
};
