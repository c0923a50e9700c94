#pragma once
// The free-form component: it starts empty and gets its properties through
// AddProperty. Properties it does not hold are read from its master general
// component; the first write to one copies the master's record in.
#include "engine/entity/ni_entity_interface.h"

// One property: its names, its collection flag and one buffer per element
// (none for an element without a value).
class NiGeneralPropertyRecord : public NiRefObject {
 public:
  NiGeneralPropertyRecord(const NiFixedString& name, const NiFixedString& displayName,
                          const NiFixedString& primitiveType, const NiFixedString& semanticType,
                          const NiFixedString& description);
  ~NiGeneralPropertyRecord() override;
  // Names shared, every element buffer duplicated; null without memory.
  NiGeneralPropertyRecord* Copy() const;

  // Frees the element, then stores a copy of the bytes (nothing for no
  // data), growing the arrays to reach the index.
  bool Store(uint32_t index, const void* data, uint32_t size);
  const void* GetElement(uint32_t index, uint32_t& size) const;
  uint32_t GetElementCount() const { return m_bCollection ? m_kValues.size() : 1; }
  uint32_t GetUsedSize() const { return m_kValues.size(); }
  // Frees the elements from the count on (only ever shrinks the used size).
  void Truncate(uint32_t count);

  NiFixedString m_kName, m_kDisplayName, m_kPrimitiveType, m_kSemanticType, m_kDescription;
  bool m_bCollection = false;

 private:
  NiVector<void*> m_kValues;
  NiVector<uint32_t> m_kSizes;
};

#define NI_GENERAL_COMPONENT_VALUE_SLOTS(e, text, T)                               \
  bool GetValue(const NiFixedString& name, T& value, uint32_t index = 0) override; \
  bool SetValue(const NiFixedString& name, const std::type_identity_t<T>& value,   \
                uint32_t index = 0) override;

class NiGeneralComponent : public NiEntityObject<NiEntityComponentInterface> {
 public:
  static void StaticInit();
  static void StaticShutdown();

  NiGeneralComponent() = default;
  NiGeneralComponent(const NiFixedString& name, const NiUniqueID& templateID, uint32_t capacity,
                     NiGeneralComponent* master);
  ~NiGeneralComponent() override;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return m_kTemplateID; }
  bool SetTemplateID(const NiUniqueID& id) override {
    m_kTemplateID = id;
    return true;
  }
  NiFixedString GetName() override { return m_kName; }
  bool SetName(const NiFixedString& name) override {
    m_kName = name;
    return true;
  }
  void Update(NiEntityPropertyInterface*, float, NiEntityErrorReporter*, NiAssetManager*) override {
  }
  void GatherVisible(NiEntityRenderingContext*, NiEntityErrorReporter*) override {}

  void GetPropertyNames(NiFixedStringSet& names) override;
  bool CanResetProperty(const NiFixedString& name, bool& canReset) override;
  bool ResetProperty(const NiFixedString& name) override;
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
  bool SupportsAddingProperties() override { return true; }
  bool AddProperty(const NiFixedString& name, const NiFixedString& displayName,
                   const NiFixedString& primitiveType, const NiFixedString& semanticType,
                   const NiFixedString& description) override;
  bool SetCollectionFlag(const NiFixedString& name, bool collection) override;
  bool RemoveProperty(const NiFixedString& name) override;
  bool GetDisplayName(const NiFixedString& name, NiFixedString& displayName) override;
  bool SetDisplayName(const NiFixedString& name, const NiFixedString& displayName) override;
  bool GetPrimitiveType(const NiFixedString& name, NiFixedString& type) override;
  bool SetPrimitiveType(const NiFixedString& name, const NiFixedString& type) override;
  bool GetSemanticType(const NiFixedString& name, NiFixedString& type) override;
  bool SetSemanticType(const NiFixedString& name, const NiFixedString& type) override;
  bool GetDescription(const NiFixedString& name, NiFixedString& description) override;
  bool SetDescription(const NiFixedString& name, const NiFixedString& description) override;
  bool GetCategory(const NiFixedString& name, NiFixedString& category) override;
  bool IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) override;
  bool IsPropertyUnique(const NiFixedString& name, bool& unique) override;
  bool IsPropertyInheritable(const NiFixedString& name, bool& inheritable) override;
  bool IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) override;
  bool GetElementCount(const NiFixedString& name, uint32_t& count) override;
  bool SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) override;
  bool IsCollection(const NiFixedString& name, bool& collection) override;
  bool GetBinaryValue(const NiFixedString& name, const void*& data, uint32_t& size,
                      uint32_t index = 0) override;
  bool SetBinaryValue(const NiFixedString& name, const void* data, uint32_t size,
                      uint32_t index = 0) override;
  NI_ENTITY_PROPERTY_TYPES(NI_GENERAL_COMPONENT_VALUE_SLOTS)

  NiEntityComponentInterface* Clone(bool inherit) override;
  NiEntityComponentInterface* GetMasterComponent() override { return m_spMaster.Get(); }
  // Only another general component that does not already follow this one.
  void SetMasterComponent(NiEntityComponentInterface* master) override;
  void GetRequiredPropertyNames(NiFixedStringSet&) override {}

  uint32_t GetOwnPropertyCount() const { return m_kRecords.size(); }

 private:
  NiGeneralPropertyRecord* FindOwn(const NiFixedString& name) const;
  NiGeneralPropertyRecord* FindInMaster(const NiFixedString& name) const;
  NiGeneralPropertyRecord* Find(const NiFixedString& name) const;
  // The own record, copied from the master on first write; null when
  // neither holds the name.
  NiGeneralPropertyRecord* FindForWrite(const NiFixedString& name);
  bool Append(NiGeneralPropertyRecord* record);
  bool RemoveOwn(const NiFixedString& name);
  // Index 0, or an index of a collection.
  bool IndexFits(const NiFixedString& name, uint32_t index);
  bool Read(const NiFixedString& name, uint32_t index, void* out, uint32_t size);
  bool Write(const NiFixedString& name, uint32_t index, const void* data, uint32_t size);

  NiFixedString m_kName;
  NiVector<NiPointer<NiGeneralPropertyRecord>> m_kRecords;
  uint32_t m_uiCapacity = 0;
  NiPointer<NiGeneralComponent> m_spMaster;
  NiUniqueID m_kTemplateID;
};
#undef NI_GENERAL_COMPONENT_VALUE_SLOTS
