#pragma once
// The common body of components whose property set is fixed by their
// class: constant names, types and descriptions, every property unique and
// single-valued, nothing inherited, no master. A class gives its rows, its
// names and its values.
#include <cstdint>

#include "engine/entity/ni_entity_interface.h"

struct NiFixedPropertyRow {
  const char* name;
  uint32_t type;                   // NiEntityProperty::Type
  const char* description;         // null: none
  const char* semantic = nullptr;  // null: the type's own name
  bool nullDisplayName = false;    // the display name is null, not the name
};

// A class's rows as pooled names, made and released with the library.
class NiFixedProperties {
 public:
  NiFixedProperties(const NiFixedPropertyRow* rows, uint32_t count);
  void Create();
  void Release();
  // The row of a name (by handle), or -1.
  int32_t Find(const NiFixedString& name) const;
  uint32_t GetCount() const { return m_uiCount; }
  const NiFixedString& GetName(uint32_t i) const { return m_pkNames[i]; }
  const NiFixedString& GetDescription(uint32_t i) const { return m_pkDescriptions[i]; }
  const NiFixedString& GetSemantic(uint32_t i) const { return m_pkSemantics[i]; }
  bool HasNullDisplayName(uint32_t i) const { return m_pkRows[i].nullDisplayName; }
  uint32_t GetType(uint32_t i) const { return m_pkRows[i].type; }
  void AppendNames(NiFixedStringSet& names) const;

 private:
  static constexpr uint32_t kMax = 16;
  const NiFixedPropertyRow* m_pkRows;
  uint32_t m_uiCount;
  NiFixedString m_pkNames[kMax];
  NiFixedString m_pkDescriptions[kMax];
  NiFixedString m_pkSemantics[kMax];
};

class NiFixedPropertyComponent : public NiEntityObject<NiEntityComponentInterface> {
 public:
  bool SetTemplateID(const NiUniqueID&) override { return false; }
  bool SetName(const NiFixedString&) override { return false; }
  void Update(NiEntityPropertyInterface*, float, NiEntityErrorReporter*, NiAssetManager*) override {
  }
  void GatherVisible(NiEntityRenderingContext*, NiEntityErrorReporter*) override {}
  void GetPropertyNames(NiFixedStringSet& names) override { Properties().AppendNames(names); }
  bool CanResetProperty(const NiFixedString& name, bool& canReset) override;
  bool ResetProperty(const NiFixedString&) override { return false; }
  bool MakePropertyUnique(const NiFixedString& name, bool& made) override;
  bool GetDisplayName(const NiFixedString& name, NiFixedString& displayName) override;
  bool SetDisplayName(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetPrimitiveType(const NiFixedString& name, NiFixedString& type) override;
  bool SetPrimitiveType(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetSemanticType(const NiFixedString& name, NiFixedString& type) override;
  bool SetSemanticType(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetDescription(const NiFixedString& name, NiFixedString& description) override;
  bool SetDescription(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetCategory(const NiFixedString& name, NiFixedString& category) override;
  bool IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) override;
  bool IsPropertyUnique(const NiFixedString& name, bool& unique) override;
  bool IsPropertyInheritable(const NiFixedString& name, bool& inheritable) override;
  bool IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) override;
  bool GetElementCount(const NiFixedString& name, uint32_t& count) override;
  bool SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) override;
  bool IsCollection(const NiFixedString& name, bool& collection) override;
  NiEntityComponentInterface* GetMasterComponent() override { return nullptr; }
  void SetMasterComponent(NiEntityComponentInterface*) override {}
  void GetRequiredPropertyNames(NiFixedStringSet&) override {}

 protected:
  virtual const NiFixedProperties& Properties() const = 0;
  // Whether a row is read-only now; none by default.
  virtual bool IsRowReadOnly(uint32_t) const { return false; }
  // Classes with a master or collections answer these per row.
  virtual bool IsRowUnique(uint32_t) const { return true; }
  virtual bool IsRowInheritable(uint32_t) const { return false; }
  virtual bool IsRowAssetPath(uint32_t) const { return false; }
  virtual bool IsRowCollection(uint32_t) const { return false; }
  virtual uint32_t GetRowElementCount(uint32_t) const { return 1; }
  // Only collection rows are asked.
  virtual void SetRowElementCount(uint32_t, uint32_t) {}
  virtual bool CanResetRow(uint32_t) const { return false; }
  int32_t Row(const NiFixedString& name) const { return Properties().Find(name); }
  bool Known(const NiFixedString& name) const { return Properties().Find(name) >= 0; }
};
