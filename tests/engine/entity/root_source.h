#pragma once
// A component that supplies the entity's "Scene Root Pointer" with a given
// object (null: not loaded yet), as a light or a scene graph would.
#include "engine/core/ni_object.h"
#include "engine/entity/ni_fixed_property_component.h"

class RootSource : public NiFixedPropertyComponent {
 public:
  explicit RootSource(NiObject* root = nullptr) : m_spRoot(root) { m_kProperties.Create(); }
  NiFixedString GetClassName() override { return NiFixedString("RootSource"); }
  NiUniqueID GetTemplateID() override { return NiUniqueID{9}; }
  NiFixedString GetName() override { return NiFixedString("Root Source"); }
  NiEntityComponentInterface* Clone(bool) override { return new RootSource(m_spRoot); }
  using NiEntityPropertyInterface::GetValue;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override {
    if (index != 0 || !Known(name)) return false;
    value = m_spRoot;
    return true;
  }
  void SetRoot(NiObject* root) { m_spRoot = root; }

 protected:
  const NiFixedProperties& Properties() const override { return m_kProperties; }

 private:
  static constexpr NiFixedPropertyRow kRows[] = {
      {"Scene Root Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr}};
  NiFixedProperties m_kProperties{kRows, 1};
  NiPointer<NiObject> m_spRoot;
};
