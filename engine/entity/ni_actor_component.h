#pragma once
// Makes an entity an animated actor: a KFM file loaded into an actor
// manager through the asset manager, its scene placed at the entity's
// transformation, its time and active sequence driven, and the file's
// sequences listed. The three settable values may be inherited from a
// master of the same class and overridden one by one.
#include "engine/animation/ni_actor_manager.h"
#include "engine/entity/ni_fixed_property_component.h"

class NiActorComponent : public NiFixedPropertyComponent {
 public:
  enum : uint8_t {
    BUILD_FAILED = 0x01,
    PATH_OVERRIDDEN = 0x02,
    SEQUENCE_OVERRIDDEN = 0x04,
    ACCUMULATE_OVERRIDDEN = 0x08,
  };
  static constexpr uint32_t NO_SEQUENCE = 0xFFFFFFFEu;
  static const NiUniqueID ms_kTemplateID;
  static void StaticInit();
  static void StaticShutdown();

  NiActorComponent() = default;
  ~NiActorComponent() override;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return ms_kTemplateID; }
  NiFixedString GetName() override;
  bool IsAnimated() override { return true; }
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  void GatherVisible(NiEntityRenderingContext* context, NiEntityErrorReporter* errors) override;
  bool ResetProperty(const NiFixedString& name) override;
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
  bool SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) override;
  // The path answers for every index.
  bool IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) override;
  NiEntityComponentInterface* Clone(bool inherit) override;
  NiEntityComponentInterface* GetMasterComponent() override { return m_pkMaster; }
  // A master of another class, or one that would close a ring, is refused.
  void SetMasterComponent(NiEntityComponentInterface* master) override;
  void GetRequiredPropertyNames(NiFixedStringSet& names) override;

  using NiEntityPropertyInterface::GetValue;
  using NiEntityPropertyInterface::SetValue;
  bool GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const NiFixedString& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, uint32_t& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const uint32_t& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, bool& value, uint32_t index = 0) override;
  bool SetValue(const NiFixedString& name, const bool& value, uint32_t index = 0) override;
  bool GetValue(const NiFixedString& name, NiObject*& value, uint32_t index = 0) override;

  uint8_t GetFlags() const { return m_ucFlags; }
  NiActorManager* GetActorManager() const { return m_spActor; }

 protected:
  const NiFixedProperties& Properties() const override;
  bool IsRowReadOnly(uint32_t row) const override;
  bool IsRowUnique(uint32_t row) const override;
  bool IsRowInheritable(uint32_t row) const override;
  bool IsRowCollection(uint32_t row) const override;
  uint32_t GetRowElementCount(uint32_t row) const override;
  bool CanResetRow(uint32_t row) const override;

 private:
  const NiActorComponent* Source(uint8_t bit) const;
  NiFixedString EffectivePath() const { return Source(PATH_OVERRIDDEN)->m_kPath; }
  uint32_t EffectiveSequence() const;
  bool EffectiveAccumulate() const { return Source(ACCUMULATE_OVERRIDDEN)->m_bAccumulate; }
  // Stores a value as the own one with what its change brings about.
  void StorePath(const NiFixedString& path);
  void StoreSequence(uint32_t id);
  void StoreAccumulate(bool accumulate);
  void SetMaster(NiActorComponent* master);
  // The id of the sequence the KFM file lists at an index, or false.
  bool SequenceAt(uint32_t index, uint32_t& id) const;

  uint8_t m_ucFlags = 0;
  NiFixedString m_kPath;
  uint32_t m_uiSequence = NO_SEQUENCE;
  bool m_bAccumulate = false;
  NiPointer<NiActorManager> m_spActor;
  NiActorComponent* m_pkMaster = nullptr;  // counted
};
