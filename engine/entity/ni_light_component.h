#pragma once
// Turns an entity into a light of the scene graph: the light's settings as
// properties, an engine light of the chosen type built on the first update,
// placed at the entity's transformation and lighting the scenes of a list
// of other entities.
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiLightComponent : public NiFixedPropertyComponent {
 public:
  enum : uint8_t { TYPE_ERROR = 0x01, SETTINGS_CHANGED = 0x02, AFFECTED_CHANGED = 0x04 };
  // An index beyond this is refused: the list is held whole.
  static constexpr uint32_t MAX_AFFECTED = 65536;
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiLightComponent();

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  NiEntityComponentInterface* Clone(bool inherit) override;
  void GetRequiredPropertyNames(NiFixedStringSet& names) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiFixedString& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, float& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const float& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiColor& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiColor& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiPoint3& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiEntityInterface*& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, NiEntityInterface* const& value,
                uint32_t index = 0) override;

  uint8_t GetFlags() const { return m_ucFlags; }
  NiLight* GetLight() const { return m_spLight; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;
  bool IsRowCollection(uint32_t row) const override;
  uint32_t GetRowElementCount(uint32_t row) const override;
  void SetRowElementCount(uint32_t row, uint32_t count) override;

 private:
  void DropLight();
  // Detaches the node scenes of an entity from the light.
  void DetachScenesOf(NiEntityInterface* entity);

  uint8_t m_ucFlags = 0;
  NiFixedString m_kType;
  float m_afFloats[7] = {1.0f, 1.0f, 0.0f, 0.0f, 22.5f, 21.5f, 1.0f};
  NiColor m_akColors[3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  // Plain pointers, as every "Entity Pointer" value.
  std::vector<NiEntityInterface*> m_kAffected;
  NiPointer<NiLight> m_spLight;
};
