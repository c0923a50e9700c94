#pragma once
// Drawable leaves: shared vertex data, the render state pushed into them by
// the property and effect passes, and the list of materials they can be
// drawn with, one of them active.
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_skin_instance.h"

class NiGeometryData;

class NiGeometry;

struct NiMaterialInstance {
  NiShaderPtr m_spCachedShader;
  NiMaterialPtr m_spMaterial;
  uint32_t m_uiMaterialExtraData = 0xFFFFFFFFu;
  // 0 current, 1 the cached shader must not be used, 2 chosen by the material.
  uint32_t m_eNeedsUpdate = 1;

  // The cached shader while it still serves: null in state 1, in state 2
  // while the geometry's material-update flag is set, or when the material
  // no longer accepts it.
  NiShader* GetCachedShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                            const NiPropertyState* props,
                            const NiDynamicEffectState* effects) const;
  // Asks the material; a new answer is cached and set up for the geometry.
  // Null leaves the instance as it was.
  NiShader* UpdateShaderFromMaterial(NiGeometry* geometry, const NiSkinInstance* skin,
                                     const NiPropertyState* props,
                                     const NiDynamicEffectState* effects);
};

class NiGeometry : public NiAVObject {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  NiGeometry();
  explicit NiGeometry(NiGeometryData* data);
  ~NiGeometry() override;

  NiGeometryData* GetModelData() const { return m_spModelData; }
  virtual void SetModelData(NiGeometryData* data);
  NiSkinInstance* GetSkinInstance() const { return m_spSkinInstance; }
  void SetSkinInstance(NiSkinInstance* skin);
  NiPropertyState* GetPropertyState() const { return m_spPropertyState; }
  NiDynamicEffectState* GetEffectState() const { return m_spEffectState; }

  uint32_t GetMaterialCount() const { return m_uiMaterialCount; }
  const NiMaterialInstance* GetMaterialInstance(uint32_t i) const {
    return i < m_uiMaterialCount ? &m_pkMaterials[i] : nullptr;
  }
  int32_t GetActiveMaterialIndex() const { return m_iActiveMaterial; }
  const NiMaterial* GetActiveMaterial() const {
    return m_iActiveMaterial >= 0 && uint32_t(m_iActiveMaterial) < m_uiMaterialCount
               ? m_pkMaterials[m_iActiveMaterial].m_spMaterial.Get()
               : nullptr;
  }
  bool AddMaterial(NiMaterial* material, uint32_t extraData = 0xFFFFFFFFu);
  bool ApplyAndSetActiveMaterial(NiMaterial* material, uint32_t extraData = 0xFFFFFFFFu);
  bool ApplyAndSetActiveMaterialByName(const NiFixedString& name, uint32_t extraData = 0xFFFFFFFFu);
  NiShader* GetCurrentShader() const;
  NiShader* GetShaderFromMaterial();
  bool GetDefaultMaterialNeedsUpdateFlag() const { return m_bDefaultMaterialDirty; }
  // The vertex declaration built for the geometry's materials (held).
  NiShaderDeclaration* GetShaderDecl() const { return m_spShaderDecl; }
  void SetShaderDecl(NiShaderDeclaration* declaration) { m_spShaderDecl = declaration; }

  virtual void RenderImmediate(NiRenderer* renderer);
  virtual void CalculateNormals();
  // How the data may change (NiGeometryData's STATIC, MUTABLE, VOLATILE).
  virtual void SetDataConsistency(uint16_t consistency);

  void SetMaterialNeedsUpdate(bool flag) override;
  void SetDefaultMaterialNeedsUpdateFlag(bool flag) override { m_bDefaultMaterialDirty = flag; }
  void UpdatePropertiesDown(NiPropertyState* state) override;
  void UpdateEffectsDown(NiDynamicEffectState* state) override;
  void UpdateWorldBound() override;
  void OnVisible(NiCullingProcess& process) override;
  void PurgeRendererData(NiRenderer* renderer) override;
  void ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  void CopyMembers(NiGeometry* clone, NiCloningContext& context);
  void FreeMaterials();

  NiPropertyStatePtr m_spPropertyState;
  NiDynamicEffectStatePtr m_spEffectState;
  NiPointer<NiGeometryData> m_spModelData;
  NiPointer<NiSkinInstance> m_spSkinInstance;
  NiMaterialInstance* m_pkMaterials = nullptr;
  uint32_t m_uiMaterialCapacity = 0;
  uint32_t m_uiMaterialCount = 0;
  int32_t m_iActiveMaterial = -1;
  bool m_bDefaultMaterialDirty = true;
  NiPointer<NiShaderDeclaration> m_spShaderDecl;
};
using NiGeometryPtr = NiPointer<NiGeometry>;
