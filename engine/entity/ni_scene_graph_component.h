#pragma once
// An entity's visible geometry: the root of a NIF file, loaded through the
// asset manager, placed at the entity's transformation and handed to
// culling. The path may be inherited from a master of the same class.
#include "engine/core/ni_av_object.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiSceneGraphComponent : public NiFixedPropertyComponent {
 public:
  enum : uint8_t { LOAD_FAILED = 0x01, PATH_UNIQUE = 0x02, ANIMATED = 0x04 };
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiSceneGraphComponent() = default;
  ~NiSceneGraphComponent() override;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  bool IsAnimated() override { return (m_ucFlags & ANIMATED) != 0; }
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  void GatherVisible(NiEntityRenderingContext* context, NiEntityErrorReporter* errors) override;
  bool ResetProperty(const NiFixedString& name) override;
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
  NiEntityComponentInterface* Clone(bool inherit) override;
  NiEntityComponentInterface* GetMasterComponent() override { return m_pkMaster; }
  // A master of another class, or one that would close a ring, is refused.
  void SetMasterComponent(NiEntityComponentInterface* master) override;
  void GetRequiredPropertyNames(NiFixedStringSet& names) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiFixedString& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override;

  uint8_t GetFlags() const { return m_ucFlags; }
  NiAVObject* GetSceneRoot() const { return m_spSceneRoot; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;
  bool IsRowUnique(uint32_t row) const override;
  bool IsRowInheritable(uint32_t row) const override;
  bool IsRowAssetPath(uint32_t row) const override;
  bool CanResetRow(uint32_t row) const override;

 private:
  NiFixedString EffectivePath() const;
  void SetMaster(NiSceneGraphComponent* master);

  uint8_t m_ucFlags = 0;
  NiFixedString m_kPath;
  NiPointer<NiAVObject> m_spSceneRoot;
  NiSceneGraphComponent* m_pkMaster = nullptr;  // counted
};
