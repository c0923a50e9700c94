#pragma once
// An entity's place in the world: "Translation", "Rotation" and "Scale",
// read by the components that place scene content.
#include "engine/entity/ni_fixed_property_component.h"

class NiTransformationComponent : public NiFixedPropertyComponent {
 public:
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiTransformationComponent() = default;
  NiTransformationComponent(const NiPoint3& translation, const NiMatrix3& rotation, float scale)
      : m_kTranslation(translation), m_kRotation(rotation), m_fScale(scale) {}

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  // The values are copied whatever the flag: the class has no master.
  NiEntityComponentInterface* Clone(bool inherit) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, NiPoint3& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiPoint3& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiMatrix3& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiMatrix3& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, float& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const float& value, uint32_t index = 0) override;

 protected:
  const NiFixedProperties& Properties() const override;

 private:
  NiPoint3 m_kTranslation{0.0f, 0.0f, 0.0f};
  NiMatrix3 m_kRotation;
  float m_fScale = 1.0f;
};
