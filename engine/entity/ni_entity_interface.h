#pragma once
// The entity layer's one property contract: entities and components list,
// describe, read, write, reset and inherit named, typed properties through
// it, so generic code needs no component's class. Implementations are
// reference-counted engine objects carrying the interface as a second base;
// holders keep interface pointers.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_quaternion.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"

class NiObject;
class NiEntityInterface;
class NiEntityComponentInterface;
class NiAssetManager;
class NiEntityRenderingContext;

// The fifteen property types in index order: (enumerator, type name, value
// type). The interfaces, the library's names and the tests all read this one
// list.
#define NI_ENTITY_PROPERTY_TYPES(X)                 \
  X(FLOAT, "Float", float)                          \
  X(BOOLEAN, "Boolean", bool)                       \
  X(INT, "Integer", int32_t)                        \
  X(UINT, "Unsigned Integer", uint32_t)             \
  X(SHORT, "Short", int16_t)                        \
  X(USHORT, "Unsigned Short", uint16_t)             \
  X(STRING, "String", NiFixedString)                \
  X(POINT2, "Point2", NiPoint2)                     \
  X(POINT3, "Point3", NiPoint3)                     \
  X(QUATERNION, "Quaternion", NiQuaternion)         \
  X(MATRIX3, "Matrix3", NiMatrix3)                  \
  X(COLOR, "Color (RGB)", NiColor)                  \
  X(COLORA, "Color (RGBA)", NiColorA)               \
  X(NIOBJECTPOINTER, "NiObject Pointer", NiObject*) \
  X(ENTITYPOINTER, "Entity Pointer", NiEntityInterface*)

namespace NiEntityProperty {
enum Type : uint32_t {
#define NI_ENTITY_TYPE_ENUM(e, text, T) PT_##e,
  NI_ENTITY_PROPERTY_TYPES(NI_ENTITY_TYPE_ENUM)
#undef NI_ENTITY_TYPE_ENUM
      TYPE_COUNT
};
// The type's text, fixed by the table.
const char* GetTypeText(uint32_t type);
// The pooled name of the type while the entity library runs (null before).
const NiFixedString& GetTypeName(uint32_t type);
// The index of a type name (by handle), TYPE_COUNT for a name outside the
// table (binary data).
uint32_t FindType(const NiFixedString& name);
// Create and release the pooled names with the library.
void CreateNames();
void ReleaseNames();
}  // namespace NiEntityProperty

// "Component Interface" and "Entity Interface" while the library runs.
const NiFixedString& NiComponentInterfaceType();
const NiFixedString& NiEntityInterfaceType();

// The 16-byte kind of a component or entity, compared over all 16 bytes.
struct NiUniqueID {
  uint8_t m_aucValue[16] = {};
  NiUniqueID() = default;
  NiUniqueID(std::initializer_list<uint8_t> bytes) {
    uint32_t i = 0;
    for (uint8_t b : bytes)
      if (i < 16) m_aucValue[i++] = b;
  }
  bool operator==(const NiUniqueID& other) const {
    return std::memcmp(m_aucValue, other.m_aucValue, 16) == 0;
  }
  bool operator!=(const NiUniqueID& other) const { return !(*this == other); }
};

// A caller's growable list of names; appending takes a reference and
// doubles the capacity from 1 when full.
class NiFixedStringSet {
 public:
  NiFixedStringSet() = default;
  NiFixedStringSet(const NiFixedStringSet&) = delete;
  NiFixedStringSet& operator=(const NiFixedStringSet&) = delete;
  bool Add(const NiFixedString& name) {
    if (m_names.size() == m_capacity && !m_names.reserve(m_capacity ? m_capacity * 2 : 1))
      return false;
    if (m_names.size() == m_capacity) m_capacity = m_capacity ? m_capacity * 2 : 1;
    return m_names.push_back(name);
  }
  uint32_t GetSize() const { return m_names.size(); }
  const NiFixedString& GetAt(uint32_t i) const { return m_names[i]; }
  bool Contains(const NiFixedString& name) const {
    for (const NiFixedString& n : m_names)
      if (n == name) return true;
    return false;
  }
  void RemoveAll() { m_names.clear(); }

 private:
  NiVector<NiFixedString> m_names;
  uint32_t m_capacity = 0;
};

// Where entities and components report what went wrong in an update or an
// asset load: message, description (a file path, or empty), entity name and
// property name (empty when none).
class NiEntityErrorReporter {
 public:
  virtual ~NiEntityErrorReporter() = default;
  virtual void ReportError(const NiFixedString& message, const NiFixedString& description,
                           const NiFixedString& entityName, const NiFixedString& propertyName) = 0;
};

#define NI_ENTITY_VALUE_SLOTS(e, text, T)                                                        \
  virtual bool GetValue(const NiFixedString& /*name*/, T& /*value*/, uint32_t /*index*/ = 0) {   \
    return false;                                                                                \
  }                                                                                              \
  virtual bool SetValue(const NiFixedString& /*name*/, const std::type_identity_t<T>& /*value*/, \
                        uint32_t /*index*/ = 0) {                                                \
    return false;                                                                                \
  }

class NiEntityPropertyInterface {
 public:
  virtual ~NiEntityPropertyInterface() = default;

  virtual void AddReference() = 0;
  virtual void RemoveReference() = 0;
  virtual NiFixedString GetInterfaceType() = 0;
  virtual NiFixedString GetClassName() = 0;
  virtual NiUniqueID GetTemplateID() = 0;
  virtual bool SetTemplateID(const NiUniqueID& id) = 0;
  virtual NiFixedString GetName() = 0;
  virtual bool SetName(const NiFixedString& name) = 0;
  virtual bool IsAnimated() { return false; }
  virtual void Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter* errors,
                      NiAssetManager* assets) = 0;
  virtual void GatherVisible(NiEntityRenderingContext* context, NiEntityErrorReporter* errors) = 0;

  virtual void GetPropertyNames(NiFixedStringSet& names) = 0;
  virtual bool CanResetProperty(const NiFixedString& name, bool& canReset) = 0;
  virtual bool ResetProperty(const NiFixedString& name) = 0;
  virtual bool MakePropertyUnique(const NiFixedString& name, bool& made) = 0;
  virtual bool SupportsAddingProperties() { return false; }
  virtual bool AddProperty(const NiFixedString& /*name*/, const NiFixedString& /*displayName*/,
                           const NiFixedString& /*primitiveType*/,
                           const NiFixedString& /*semanticType*/,
                           const NiFixedString& /*description*/) {
    return false;
  }
  virtual bool SetCollectionFlag(const NiFixedString& /*name*/, bool /*collection*/) {
    return false;
  }
  virtual bool RemoveProperty(const NiFixedString& /*name*/) { return false; }
  virtual bool GetDisplayName(const NiFixedString& name, NiFixedString& displayName) = 0;
  virtual bool SetDisplayName(const NiFixedString& name, const NiFixedString& displayName) = 0;
  virtual bool GetPrimitiveType(const NiFixedString& name, NiFixedString& type) = 0;
  virtual bool SetPrimitiveType(const NiFixedString& name, const NiFixedString& type) = 0;
  virtual bool GetSemanticType(const NiFixedString& name, NiFixedString& type) = 0;
  virtual bool SetSemanticType(const NiFixedString& name, const NiFixedString& type) = 0;
  virtual bool GetDescription(const NiFixedString& name, NiFixedString& description) = 0;
  virtual bool SetDescription(const NiFixedString& name, const NiFixedString& description) = 0;
  virtual bool GetCategory(const NiFixedString& name, NiFixedString& category) = 0;
  virtual bool IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) = 0;
  virtual bool IsPropertyUnique(const NiFixedString& name, bool& unique) = 0;
  // Unique and not read-only.
  virtual bool IsPropertySerializable(const NiFixedString& name, bool& serializable);
  virtual bool IsPropertyInheritable(const NiFixedString& name, bool& inheritable) = 0;
  virtual bool IsAssetPath(const NiFixedString& name, uint32_t index, bool& isAssetPath) = 0;
  virtual bool GetElementCount(const NiFixedString& name, uint32_t& count) = 0;
  virtual bool SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) = 0;
  virtual bool IsCollection(const NiFixedString& name, bool& collection) = 0;

  virtual bool GetBinaryValue(const NiFixedString& /*name*/, const void*& /*data*/,
                              uint32_t& /*size*/, uint32_t /*index*/ = 0) {
    return false;
  }
  virtual bool SetBinaryValue(const NiFixedString& /*name*/, const void* /*data*/,
                              uint32_t /*size*/, uint32_t /*index*/ = 0) {
    return false;
  }
  NI_ENTITY_PROPERTY_TYPES(NI_ENTITY_VALUE_SLOTS)
};

class NiEntityComponentInterface : public NiEntityPropertyInterface {
 public:
  NiFixedString GetInterfaceType() override { return NiComponentInterfaceType(); }
  // A new component of the same class; like every new object its count is
  // 0 and its first holder takes the first reference.
  virtual NiEntityComponentInterface* Clone(bool inherit) = 0;
  virtual NiEntityComponentInterface* GetMasterComponent() = 0;
  virtual void SetMasterComponent(NiEntityComponentInterface* master) = 0;
  virtual void GetRequiredPropertyNames(NiFixedStringSet& names) = 0;
  // No name of this component among the entity's, and every name it needs
  // among them.
  virtual bool CanAttachToEntity(NiEntityInterface* entity);
  // A member of the entity whose names no member needs.
  virtual bool CanDetachFromEntity(NiEntityInterface* entity);
};

class NiEntityInterface : public NiEntityPropertyInterface {
 public:
  NiFixedString GetInterfaceType() override { return NiEntityInterfaceType(); }
  // A new entity, its count 0 like the component's clone.
  virtual NiEntityInterface* Clone(const NiFixedString& name, bool inherit) = 0;
  virtual NiEntityInterface* GetMasterEntity() = 0;
  virtual void ReplaceMasterEntity(NiEntityInterface* master) = 0;
  virtual bool GetHidden() = 0;
  virtual void SetHidden(bool hidden) = 0;
  virtual bool AcceptsComponents() = 0;
  virtual bool AddComponent(NiEntityComponentInterface* component, bool performChecks = true) = 0;
  virtual uint32_t GetComponentCount() = 0;
  // The index must be below the count.
  virtual NiEntityComponentInterface* GetComponentAt(uint32_t index) = 0;
  virtual NiEntityComponentInterface* FindComponentByTemplateID(const NiUniqueID& id) = 0;
  virtual bool RemoveComponent(NiEntityComponentInterface* component,
                               bool performChecks = true) = 0;
  virtual bool RemoveComponentAt(uint32_t index, bool performChecks = true) = 0;
  virtual void RemoveAllComponents() = 0;
  virtual bool IsComponentProperty(const NiFixedString& name, bool& isComponentProperty) = 0;
  virtual void SetMasterEntity(NiEntityInterface* master) = 0;
};

// A counted hold on an interface through its own add and remove.
template <typename T>
class NiInterfacePtr {
 public:
  NiInterfacePtr(T* p = nullptr) : m_p(p) {  // NOLINT
    if (m_p) m_p->AddReference();
  }
  NiInterfacePtr(const NiInterfacePtr& o) : NiInterfacePtr(o.m_p) {}
  ~NiInterfacePtr() {
    if (m_p) m_p->RemoveReference();
  }
  NiInterfacePtr& operator=(T* p) {
    if (p != m_p) {
      if (p) p->AddReference();
      T* old = m_p;
      m_p = p;
      if (old) old->RemoveReference();
    }
    return *this;
  }
  NiInterfacePtr& operator=(const NiInterfacePtr& o) { return *this = o.m_p; }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  operator T*() const { return m_p; }  // NOLINT

 private:
  T* m_p = nullptr;
};

// The engine object behind an interface: the interface's reference counting
// is the object's own.
template <typename Interface>
class NiEntityObject : public NiRefObject, public Interface {
 public:
  void AddReference() override { IncRefCount(); }
  void RemoveReference() override { DecRefCount(); }
};
