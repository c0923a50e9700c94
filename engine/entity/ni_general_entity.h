/*
 * Declares an entity that owns counted references to its components and to an optional master
 * entity. Accessors hand out plain pointers without adding a reference, so a caller that keeps one
 * must count it itself. The typed value accessors are generated from a shared type list, here as
 * declarations and in the source file as bodies. Slots below the count hold components, and the
 * public add and remove calls check their input before reaching the private helpers.
 */
#pragma once
// The entity: a named, ordered list of components. It holds no property of
// its own: every property question is answered by the first component that
// answers it, and updates and visible-set gathering pass on to them.
#include "engine/entity/ni_entity_interface.h"

// Declares one typed pair. The signatures have to match the bodies macro in the source file, and
// the override keyword makes the compiler reject a pair the base interface lacks.
#define NI_GENERAL_ENTITY_VALUE_SLOTS(e, text, T)                                  \
  bool GetValue(const NiFixedString& name, T& value, uint32_t index = 0) override; \
  bool SetValue(const NiFixedString& name, const std::type_identity_t<T>& value,   \
                uint32_t index = 0) override;

class NiGeneralEntity : public NiEntityObject<NiEntityInterface> {
 public:
  // Call before the first GetClassName, and pair it with StaticShutdown.
  static void StaticInit();
  static void StaticShutdown();

  // Gives an unnamed, visible entity with no master and no array; the first component added
  // allocates the array.
  NiGeneralEntity() = default;
  NiGeneralEntity(const NiFixedString& name, const NiUniqueID& templateID, uint32_t capacity);
  ~NiGeneralEntity() override;

  NiFixedString GetClassName() override;
  NiUniqueID GetTemplateID() override { return m_kTemplateID; }
  // Returning true also matters when saving: NiGSAStreaming::WriteTemplateID writes the ID only
  // for objects whose SetTemplateID accepts it.
  bool SetTemplateID(const NiUniqueID& id) override {
    m_kTemplateID = id;
    return true;
  }
  NiFixedString GetName() override { return m_kName; }
  bool SetName(const NiFixedString& name) override {
    m_kName = name;
    return true;
  }
  bool IsAnimated() override;
  void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
              NiAssetManager* assets) override;
  // Does nothing while the entity is hidden.
  void GatherVisible(NiEntityRenderingContext* context, NiEntityErrorReporter* errors) override;

  // Adds to the set; a name that several components share is asked of the earliest one in the
  // property calls below.
  void GetPropertyNames(NiFixedStringSet& names) override;
  bool CanResetProperty(const NiFixedString& name, bool& canReset) override;
  bool ResetProperty(const NiFixedString& name) override;
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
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
  bool IsPropertySerializable(const NiFixedString& name, bool& serializable) override;
  bool IsPropertyInheritable(const NiFixedString& name, bool& inheritable) override;
  bool IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) override;
  bool GetElementCount(const NiFixedString& name, uint32_t& count) override;
  bool SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) override;
  bool IsCollection(const NiFixedString& name, bool& collection) override;
  bool GetBinaryValue(const NiFixedString& name, const void*& data, uint32_t& size,
                      uint32_t index = 0) override;
  bool SetBinaryValue(const NiFixedString& name, const void* data, uint32_t size,
                      uint32_t index = 0) override;
  // The index defaults to 0, so a property with a single value can be read and written without
  // naming an element.
  NI_ENTITY_PROPERTY_TYPES(NI_GENERAL_ENTITY_VALUE_SLOTS)

  NiEntityInterface* Clone(const NiFixedString& name, bool inherit) override;
  // A borrowed pointer, valid while this entity or another holder keeps the master.
  NiEntityInterface* GetMasterEntity() override { return m_pkMaster; }
  // Also changes the component list to fit the new master, unlike SetMasterEntity, which swaps
  // only the pointer and its reference.
  void ReplaceMasterEntity(NiEntityInterface* master) override;
  bool GetHidden() override { return m_bHidden; }
  void SetHidden(bool hidden) override { m_bHidden = hidden; }
  bool AcceptsComponents() override { return true; }
  bool AddComponent(NiEntityComponentInterface* component, bool performChecks = true) override;
  uint32_t GetComponentCount() override { return m_uiCount; }
  // Null past the end rather than a read beyond the list.
  NiEntityComponentInterface* GetComponentAt(uint32_t index) override {
    return index < m_uiCount ? m_ppkComponents[index] : nullptr;
  }
  NiEntityComponentInterface* FindComponentByTemplateID(const NiUniqueID& id) override;
  // Returns false for null, for a component not in the list, and for one that refuses to be
  // detached while checks are on.
  bool RemoveComponent(NiEntityComponentInterface* component, bool performChecks = true) override;
  bool RemoveComponentAt(uint32_t index, bool performChecks = true) override;
  // Detaches without asking the components, and keeps the array for reuse.
  void RemoveAllComponents() override;
  bool IsComponentProperty(const NiFixedString& name, bool& isComponentProperty) override;
  void SetMasterEntity(NiEntityInterface* master) override;

 private:
  // Takes a component that is not null, which AddComponent checks. False means the array could not
  // grow.
  bool Append(NiEntityComponentInterface* component);
  // The index must be below m_uiCount; it is not tested here.
  void RemoveSlot(uint32_t index);

  // Counted components; the capacity doubles from 0 to 1 when full.
  NiEntityComponentInterface** m_ppkComponents = nullptr;
  // Slots allocated, and 0 whenever the array is null.
  uint32_t m_uiCapacity = 0;
  // Slots in use, never above the capacity. Loops stop here, because slots beyond it can be
  // uninitialised memory.
  uint32_t m_uiCount = 0;
  NiFixedString m_kName;
  NiEntityInterface* m_pkMaster = nullptr;  // counted
  bool m_bHidden = false;
  // Stays the same across Clone, so a clone can be matched with its source by this ID.
  NiUniqueID m_kTemplateID;
};
#undef NI_GENERAL_ENTITY_VALUE_SLOTS
