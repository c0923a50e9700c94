#pragma once
// Gives an entity an engine camera: field of view, aspect ratio,
// orthographic width, clipping planes and projection kind as properties,
// the view frustum derived from them, and the camera placed at the entity's
// transformation on each update.
#include "engine/core/ni_camera.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiCameraComponent : public NiFixedPropertyComponent {
 public:
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiCameraComponent();
  NiCameraComponent(NiCamera* camera, float fieldOfView, float aspectRatio, float width);

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  // The clone has its own copy of the camera.
  NiEntityComponentInterface* Clone(bool inherit) override;
  void GetRequiredPropertyNames(NiFixedStringSet& names) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, float& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const float& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, bool& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const bool& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override;

  NiCamera* GetCamera() const { return m_spCamera; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;

 private:
  void RecomputeFrustum();

  NiPointer<NiCamera> m_spCamera;
  float m_fFieldOfView = 90.0f;
  float m_fAspectRatio = 1.33333f;
  float m_fWidth = 100.0f;
};
