#pragma once
// Makes the light of its entity cast shadow maps: an engine shadow
// generator for the entity's "Scene Root Pointer" effect, kept in step with
// the component's settings and its lists of entities that neither cast nor
// receive. Eight settings may be inherited from a master of the same class.
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiShadowGeneratorComponent : public NiFixedPropertyComponent {
 public:
  enum : uint32_t {
    SETTINGS_CHANGED = 0x1,
    CASTERS_CHANGED = 0x2,
    RECEIVERS_CHANGED = 0x4,
  };
  // A list index beyond this is refused: the lists are held whole.
  static constexpr uint32_t MAX_LIST_SIZE = 65536;
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiShadowGeneratorComponent();
  ~NiShadowGeneratorComponent() override;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  void GetRequiredPropertyNames(NiFixedStringSet& names) override;
  bool ResetProperty(const NiFixedString& name) override;
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
  NiEntityComponentInterface* Clone(bool inherit) override;
  NiEntityComponentInterface* GetMasterComponent() override { return m_pkMaster; }
  // A master of another class, or one that would close a ring, is refused.
  void SetMasterComponent(NiEntityComponentInterface* master) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, bool& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const bool& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, uint16_t& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const uint16_t& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, float& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const float& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiFixedString& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiEntityInterface*& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, NiEntityInterface* const& value,
                uint32_t index = 0) override;

  uint32_t GetFlags() const { return m_uiFlags; }
  NiShadowGenerator* GetShadowGenerator() const { return m_spGenerator; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;
  bool IsRowUnique(uint32_t row) const override;
  bool IsRowInheritable(uint32_t row) const override;
  bool IsRowCollection(uint32_t row) const override;
  uint32_t GetRowElementCount(uint32_t row) const override;
  void SetRowElementCount(uint32_t row, uint32_t count) override;
  bool CanResetRow(uint32_t row) const override;

 private:
  struct Settings {
    bool cast = true;
    bool isStatic = false;
    uint16_t sizeHint = 1024;
    bool strict = false;
    NiFixedString technique;
    bool backfaces = true;
    float depthBias = 0.0f;
    bool useDefaultBias = true;
  };
  // The component that answers for an inheritable row.
  const NiShadowGeneratorComponent* Source(uint32_t row) const;
  Settings Effective() const;
  // Stores a row's value of `from` as this component's own, with what a
  // change of that setting brings about.
  void StoreOwn(uint32_t row, Settings from);
  bool SettingsChanged() const;
  void DestroyGenerator();
  void SetMaster(NiShadowGeneratorComponent* master);
  // Rebuilds one of the generator's exclusion lists; true when every entity
  // had its scene.
  bool Exclude(const std::vector<NiEntityInterface*>& entities, bool casters);

  uint32_t m_uiFlags = 0;
  NiPointer<NiShadowGenerator> m_spGenerator;
  NiPointer<NiDynamicEffect> m_spEffect;
  NiShadowGeneratorComponent* m_pkMaster = nullptr;  // counted
  // Plain pointers, as every "Entity Pointer" value.
  std::vector<NiEntityInterface*> m_kCasters;
  std::vector<NiEntityInterface*> m_kReceivers;
  Settings m_kOwn;
};
