#pragma once
// The engine's own run-time class information: one static record per class
// with its name, parent, index and the set of classes it is a kind of.
#include <cstdint>

class NiObject;

class NiClassRecord {
 public:
  static constexpr uint32_t kMaxClasses = 320;

  NiClassRecord(const char* name, const NiClassRecord* parent);
  NiClassRecord(const NiClassRecord&) = delete;
  NiClassRecord& operator=(const NiClassRecord&) = delete;

  const char* GetName() const { return m_name; }
  const NiClassRecord* GetParent() const { return m_parent; }
  uint32_t GetIndex() const { return m_index; }
  bool HasAncestorBit(uint32_t index) const {
    return index < kMaxClasses && (m_ancestors[index >> 5] >> (index & 31)) & 1u;
  }
  // Whether this class is the other class or derives from it. Inline: the
  // renderer asks it for every property of every draw.
  bool IsKindOf(const NiClassRecord* other) const {
    if (other && ms_built && other->m_index < kMaxClasses && m_index < kMaxClasses)
      return HasAncestorBit(other->m_index);
    return IsKindOfByParents(other);
  }

  // Fills every record's ancestor set; kind-of tests before it answer false.
  static void BuildAncestorSets();
  static bool AreAncestorSetsBuilt() { return ms_built; }
  static const NiClassRecord* GetFirst() { return ms_first; }
  const NiClassRecord* GetNext() const { return m_next; }
  static uint32_t GetRecordCount() { return ms_count; }
  // The record of that class name, null when none.
  static const NiClassRecord* FindByName(const char* name);

 private:
  // Before the sets are built, and for classes past the set's size.
  bool IsKindOfByParents(const NiClassRecord* other) const;
  friend class NiClassTree;
  // Only for records of the class tree whose parent is registered later.
  void SetParent(const NiClassRecord* parent) { m_parent = parent; }

 private:
  const char* m_name;
  const NiClassRecord* m_parent;
  uint32_t m_index;
  uint32_t m_ancestors[kMaxClasses / 32];
  NiClassRecord* m_next;
  // Zero-initialised before any static constructor runs.
  static NiClassRecord* ms_first;
  static uint32_t ms_count;
  static bool ms_built;
};

// The object when its class is the target class or derives from it, else null.
NiObject* NiClassCast(NiObject* object, const NiClassRecord* target);
// The same, inline where the object's class is complete (any class deriving
// from it is, where it is cast to).
template <typename O>
O* NiClassCastInline(O* object, const NiClassRecord* target) {
  return object && object->GetClassRecord()->IsKindOf(target) ? object : nullptr;
}
template <typename T>
T* NiDynamicCast(NiObject* object) {
  return static_cast<T*>(NiClassCastInline(object, &T::ms_RTTI));
}
bool NiIsExactKindOf(const NiClassRecord* record, const NiObject* object);

#define NiDeclareRTTI           \
 public:                        \
  static NiClassRecord ms_RTTI; \
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

#define NiImplementRTTI(classname, parentname) \
  NiClassRecord classname::ms_RTTI(#classname, &parentname::ms_RTTI)
