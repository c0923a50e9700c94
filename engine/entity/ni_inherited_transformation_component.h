#pragma once
// "Translation", "Rotation" and "Scale" that may each follow a source
// entity: a named node in the source's scene in world space, or the source's
// own three properties. Components that place scene content read them and so
// follow the source.
#include "engine/core/ni_av_object.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiInheritedTransformationComponent : public NiFixedPropertyComponent {
 public:
  enum : uint8_t {
    INHERIT_TRANSLATION = 0x01,
    INHERIT_ROTATION = 0x02,
    INHERIT_SCALE = 0x04,
    ATTACHMENT_LOOKUP_FAILED = 0x08,
  };
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiInheritedTransformationComponent() = default;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  bool IsAnimated() override { return true; }
  // Finds the attachment node in the source's scene once the source
  // supplies one.
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  // The inherit flag is ignored: the class has no master.
  NiEntityComponentInterface* Clone(bool inherit) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, bool& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const bool& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiPoint3& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiPoint3& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiMatrix3& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiMatrix3& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, float& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const float& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiEntityInterface*& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, NiEntityInterface* const& value,
                uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiFixedString& value, uint32_t index = 0) override;

  uint8_t GetFlags() const { return m_ucFlags; }
  NiAVObject* GetAttachmentNode() const { return m_spAttachmentNode; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;

 private:
  void ForgetAttachment() {
    m_spAttachmentNode = nullptr;
    m_ucFlags &= uint8_t(~ATTACHMENT_LOOKUP_FAILED);
  }

  uint8_t m_ucFlags = INHERIT_TRANSLATION | INHERIT_ROTATION | INHERIT_SCALE;
  // Not counted: the source must outlive its use here, and two entities
  // may follow each other.
  NiEntityInterface* m_pkSourceEntity = nullptr;
  NiFixedString m_kAttachmentPointName;
  NiPoint3 m_kTranslation{0.0f, 0.0f, 0.0f};
  NiMatrix3 m_kRotation;
  float m_fScale = 1.0f;
  // Counted, so a scene the source lets go of never leaves it dangling.
  NiPointer<NiAVObject> m_spAttachmentNode;
  // Re-entry guards: a ring of entities following each other ends at an
  // own value instead of recursing.
  bool m_abGuard[3] = {false, false, false};
};
