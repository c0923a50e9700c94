#pragma once
// The multi-pass shader every drawing shader of this renderer derives from:
// its passes in drawing order, an optional shader-level render-state list
// applied around each draw, the vertex layout it reads and the switches
// that let the renderer apply an object's properties and fixed-function
// lights first. The renderer walks the pipeline steps below per geometry.
#include <cstdint>
#include <vector>

#include "engine/dx9/ni_d3d_shader_interface.h"

class NiD3DRenderStateSet;
class NiD3DShaderPass;

class NiD3DShader : public NiD3DShaderInterface {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiD3DShader();
  // Leaves its renderer's shader list.
  ~NiD3DShader() override;

  // The shader joins the new renderer's list (newest first) and leaves the
  // old one's, so the renderer's end reaches every live shader and no freed one.
  void SetD3DRenderer(NiDX9Renderer* renderer) override;

  // The per-geometry extra data of attribute constants is remade.
  bool SetupGeometry(NiGeometry* geometry) override;
  // 0xFFFFFFFF (skip the geometry) while not initialised.
  uint32_t PreProcessPipeline(const DrawContext& context) override;
  // Shaders that build their passes per object do it here.
  uint32_t UpdatePipeline(const DrawContext& context) override;
  uint32_t SetupRenderingPass(const DrawContext& context) override;
  uint32_t SetupTransformations(const DrawContext& context) override;
  uint32_t SetupShaderPrograms(const DrawContext& context) override;
  // Packs the geometry (pass 0, or later passes of volatile partitions),
  // binds its streams and indices and answers its buffer data.
  void* PrepareGeometryForRendering(const DrawContext& context) override;
  uint32_t PostProcessPipeline(const DrawContext& context) override;
  bool GetVertexInputSemantics(NiShaderElementList& list) override;
  uint32_t FirstPass() override;
  uint32_t NextPass() override;
  bool SetUsesPropertyStates(bool on) override {
    m_bUsesPropertyStates = on;
    return true;
  }
  bool GetUsesPropertyStates() const { return m_bUsesPropertyStates; }
  void SetUsesLights(bool on) { m_bUsesLights = on; }
  bool GetUsesLights() const { return m_bUsesLights; }

  NiShaderDeclaration* GetShaderDecl() const override { return m_spShaderDecl; }
  void SetShaderDecl(NiShaderDeclaration* declaration) override { m_spShaderDecl = declaration; }
  void HandleLostDevice() override;
  void HandleResetDevice() override;
  void ReleaseDeviceObjects() override { HandleLostDevice(); }
  bool RecreateDeviceObjects() override;
  bool GetVertexShaderPresentAll() const override;
  bool GetVertexShaderPresentAny() const override;
  bool GetPixelShaderPresentAll() const override;
  bool GetPixelShaderPresentAny() const override;

  // Per object, before the passes are walked; 0 here.
  virtual uint32_t UpdatePasses(const DrawContext& context);
  // Per object, after its last pass; 0 here.
  virtual uint32_t EndObject(const DrawContext& context);

  // Every pass let go; count and index 0.
  void ReleasePasses();
  // Appends a counted reference to the pass; `counted` also raises the
  // pass count (a builder still filling it raises the count when done).
  void AppendPass(NiD3DShaderPass* pass, bool counted = true);
  NiD3DShaderPass* GetPass(uint32_t index) const {
    return index < m_kPasses.size() ? m_kPasses[index] : nullptr;
  }
  uint32_t GetPassCount() const { return m_uiPassCount; }
  uint32_t GetPassArraySize() const { return uint32_t(m_kPasses.size()); }
  uint32_t GetCurrentPassIndex() const { return m_uiCurrentPass; }
  NiD3DShaderPass* GetCurrentPass() const { return m_pkCurrentPass; }
  // The shader owns its list; a new one replaces (and frees) the old.
  NiD3DRenderStateSet* GetRenderStateList() const { return m_pkRenderStateList; }
  void SetRenderStateList(NiD3DRenderStateSet* list);

  // The world transform as the device's row-vector matrix.
  static void WorldMatrix(const NiTransform& world, float out[16]);
  // The name of the per-geometry attribute-constant extra data.
  static const char* SCMExtraDataName() { return "__ZOV_SCMData"; }

 protected:
  void SetCurrentPass(NiD3DShaderPass* pass);

  bool m_bUsesPropertyStates = false;
  bool m_bUsesLights = false;
  NiPointer<NiShaderDeclaration> m_spShaderDecl;
  NiD3DRenderStateSet* m_pkRenderStateList = nullptr;
  uint32_t m_uiCurrentPass = 0;
  uint32_t m_uiPassCount = 0;
  NiD3DShaderPass* m_pkCurrentPass = nullptr;
  std::vector<NiD3DShaderPass*> m_kPasses;
};
using NiD3DShaderPtr = NiPointer<NiD3DShader>;
