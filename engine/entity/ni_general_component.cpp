/*
 * Stores named, typed properties as raw bytes and falls back to a master component for names it
 * lacks. A typed value is encoded into a small fixed buffer, written into the record found by
 * name, and decoded from that record's bytes on reading. Lookups try the component's own records
 * first and then those of its direct master, while a write first copies an inherited record in, so
 * the master is never changed through its followers. Records are reference counted and own their
 * element buffers. The static class name must be set up by StaticInit before masters are assigned,
 * because it decides which components are accepted as one.
 */
#include "engine/entity/ni_general_component.h"

#include <cstring>

namespace {
// Null until StaticInit runs and again after StaticShutdown. SetMasterComponent compares against
// it before its downcast.
NiFixedString g_className;

// Element encodings: the bytes a value is stored as. Matrices are stored
// transposed (entry (r, c) at c x 3 + r); pointers as their value, without
// a reference.
struct Encoded {
  // Large enough for the biggest encoding, a matrix of 9 floats x 4 bytes = 36. The local buffer
  // in the typed GetValue bodies has the same size, so a larger type needs both raised. Only the
  // first size bytes are set.
  uint8_t bytes[36];
  uint32_t size = 0;
};
// Takes the scalars and the pointers, whose memory is copied as it stands. The math and color
// types have overloads below, which win over the template and fix the order of the floats
// regardless of the class layout.
template <typename T>
Encoded Encode(const T& value) {
  static_assert(sizeof(T) <= sizeof(Encoded::bytes));
  Encoded e;
  std::memcpy(e.bytes, &value, sizeof(T));
  e.size = sizeof(T);
  return e;
}
// The count may be at most 9, or the copy runs past the 36 bytes. Nothing checks it here.
Encoded EncodeFloats(const float* f, uint32_t count) {
  Encoded e;
  std::memcpy(e.bytes, f, count * 4);
  e.size = count * 4;
  return e;
}
Encoded Encode(const NiPoint2& v) {
  const float f[2] = {v.x, v.y};
  return EncodeFloats(f, 2);
}
Encoded Encode(const NiPoint3& v) {
  const float f[3] = {v.x, v.y, v.z};
  return EncodeFloats(f, 3);
}
// W comes first, which is also the argument order Decode passes to the constructor. Both must
// change together, or stored rotations read back scrambled.
Encoded Encode(const NiQuaternion& v) {
  const float f[4] = {v.m_fW, v.m_fX, v.m_fY, v.m_fZ};
  return EncodeFloats(f, 4);
}
Encoded Encode(const NiMatrix3& v) {
  float f[9];
  // Entry (2, 1) goes to f[1 * 3 + 2] = f[5], and entry (1, 2) to f[7]. The matching Decode uses
  // the same index, so a round trip restores the matrix.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) f[c * 3 + r] = v.m[r][c];
  return EncodeFloats(f, 9);
}
Encoded Encode(const NiColor& v) {
  const float f[3] = {v.r, v.g, v.b};
  return EncodeFloats(f, 3);
}
Encoded Encode(const NiColorA& v) {
  const float f[4] = {v.r, v.g, v.b, v.a};
  return EncodeFloats(f, 4);
}

// The value from a stored element of at least its size.
template <typename T>
void Decode(const uint8_t* b, T& value) {
  // The copy avoids reading through a cast pointer, so the source bytes need no particular
  // alignment.
  std::memcpy(&value, b, sizeof(T));
}
void Floats(const uint8_t* b, float* f, uint32_t count) { std::memcpy(f, b, count * 4); }
void Decode(const uint8_t* b, NiPoint2& v) {
  float f[2];
  Floats(b, f, 2);
  v = NiPoint2{f[0], f[1]};
}
void Decode(const uint8_t* b, NiPoint3& v) {
  float f[3];
  Floats(b, f, 3);
  v = NiPoint3(f[0], f[1], f[2]);
}
void Decode(const uint8_t* b, NiQuaternion& v) {
  float f[4];
  Floats(b, f, 4);
  v = NiQuaternion(f[0], f[1], f[2], f[3]);
}
void Decode(const uint8_t* b, NiMatrix3& v) {
  float f[9];
  Floats(b, f, 9);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) v.m[r][c] = f[c * 3 + r];
}
void Decode(const uint8_t* b, NiColor& v) {
  float f[3];
  Floats(b, f, 3);
  v = NiColor{f[0], f[1], f[2]};
}
void Decode(const uint8_t* b, NiColorA& v) {
  float f[4];
  Floats(b, f, 4);
  v = NiColorA{f[0], f[1], f[2], f[3]};
}
// Measures by encoding a default value, so the size a reader demands cannot drift from the size a
// writer stores.
template <typename T>
uint32_t EncodedSize() {
  return Encode(T{}).size;
}
}  // namespace

// --- Records -------------------------------------------------------------------------------

NiGeneralPropertyRecord::NiGeneralPropertyRecord(const NiFixedString& name,
                                                 const NiFixedString& displayName,
                                                 const NiFixedString& primitiveType,
                                                 const NiFixedString& semanticType,
                                                 const NiFixedString& description)
    : m_kName(name),
      m_kDisplayName(displayName),
      m_kPrimitiveType(primitiveType),
      m_kSemanticType(semanticType),
      m_kDescription(description) {}

// The element buffers are raw allocations that the vectors do not free themselves, so they are
// released here.
NiGeneralPropertyRecord::~NiGeneralPropertyRecord() { Truncate(0); }

NiGeneralPropertyRecord* NiGeneralPropertyRecord::Copy() const {
  auto* copy = new NiGeneralPropertyRecord(m_kName, m_kDisplayName, m_kPrimitiveType,
                                           m_kSemanticType, m_kDescription);
  copy->m_bCollection = m_bCollection;
  // Elements without a value are skipped, since storing null data would add nothing. On failure
  // the copy is deleted directly, because no smart pointer holds it yet.
  for (uint32_t i = 0; i < m_kValues.size(); ++i)
    if (m_kValues[i] && !copy->Store(i, m_kValues[i], m_kSizes[i])) {
      delete copy;
      return nullptr;
    }
  // Trailing elements without a value were never stored, so the used size is brought level here.
  // With the values {A, none, B, none} the loop leaves 3 elements, and this makes them 4; a
  // collection would otherwise report a smaller count than its source.
  if (copy->m_kValues.size() < m_kValues.size()) {
    copy->m_kValues.resize(m_kValues.size());
    copy->m_kSizes.resize(m_kValues.size());
  }
  return copy;
}

// The old buffer goes first, so a failed allocation leaves the element without a value rather than
// with its former one. Null data past the used size succeeds without growing the arrays.
bool NiGeneralPropertyRecord::Store(uint32_t index, const void* data, uint32_t size) {
  if (index < m_kValues.size() && m_kValues[index]) {
    NiMemFree(m_kValues[index]);
    m_kValues[index] = nullptr;
    m_kSizes[index] = 0;
  }
  if (!data) return true;
  // Empty but non-null data still gets a one-byte buffer, because a null pointer in the array
  // means that the element has no value.
  void* buffer = NiMemAlloc(size ? size : 1);
  if (!buffer) return false;
  std::memcpy(buffer, data, size);
  if (index >= m_kValues.size()) {
    // Elements in between stay without a value.
    if (!m_kValues.resize(index + 1) || !m_kSizes.resize(index + 1)) {
      NiMemFree(buffer);
      return false;
    }
  }
  m_kValues[index] = buffer;
  m_kSizes[index] = size;
  return true;
}

// The size is written only when a buffer is returned, so callers set it beforehand.
const void* NiGeneralPropertyRecord::GetElement(uint32_t index, uint32_t& size) const {
  if (index >= m_kValues.size() || !m_kValues[index]) return nullptr;
  size = m_kSizes[index];
  return m_kValues[index];
}

void NiGeneralPropertyRecord::Truncate(uint32_t count) {
  for (uint32_t i = count; i < m_kValues.size(); ++i) NiMemFree(m_kValues[i]);
  if (count < m_kValues.size()) {
    m_kValues.resize(count);
    m_kSizes.resize(count);
  }
}

// --- The component -------------------------------------------------------------------------

void NiGeneralComponent::StaticInit() { g_className = "NiGeneralComponent"; }
// Drops the string here instead of leaving it to the destructor of the static, which would run
// only at process exit.
void NiGeneralComponent::StaticShutdown() { g_className = NiFixedString(); }
NiFixedString NiGeneralComponent::GetClassName() { return g_className; }

NiGeneralComponent::NiGeneralComponent(const NiFixedString& name, const NiUniqueID& templateID,
                                       uint32_t capacity, NiGeneralComponent* master)
    : m_kName(name), m_spMaster(master), m_kTemplateID(templateID) {
  // The capacity is recorded only if the reserve worked. Otherwise it stays 0 and Append grows the
  // list from there.
  if (capacity && m_kRecords.reserve(capacity)) m_uiCapacity = capacity;
}

NiGeneralComponent::~NiGeneralComponent() = default;

NiGeneralPropertyRecord* NiGeneralComponent::FindOwn(const NiFixedString& name) const {
  if (!name.Exists()) return nullptr;
  for (const NiPointer<NiGeneralPropertyRecord>& r : m_kRecords)
    if (r->m_kName == name) return r;
  return nullptr;
}

// Looks one level up only: the master's own records count, not those it would in turn find in its
// master.
NiGeneralPropertyRecord* NiGeneralComponent::FindInMaster(const NiFixedString& name) const {
  return m_spMaster ? m_spMaster->FindOwn(name) : nullptr;
}

NiGeneralPropertyRecord* NiGeneralComponent::Find(const NiFixedString& name) const {
  if (NiGeneralPropertyRecord* r = FindOwn(name)) return r;
  return FindInMaster(name);
}

bool NiGeneralComponent::Append(NiGeneralPropertyRecord* record) {
  if (!record) return false;
  // The capacity doubles when full, 0 to 1, 2, 4 and so on, and is recorded only after the reserve
  // has succeeded. On failure the record is not added, and the caller's reference decides whether
  // it lives on.
  if (m_kRecords.size() == m_uiCapacity) {
    const uint32_t grown = m_uiCapacity ? m_uiCapacity * 2 : 1;
    if (!m_kRecords.reserve(grown)) return false;
    m_uiCapacity = grown;
  }
  return m_kRecords.push_back(NiPointer<NiGeneralPropertyRecord>(record));
}

bool NiGeneralComponent::RemoveOwn(const NiFixedString& name) {
  for (uint32_t i = 0; i < m_kRecords.size(); ++i) {
    if (m_kRecords[i]->m_kName != name) continue;
    // The records keep their order.
    for (uint32_t j = i + 1; j < m_kRecords.size(); ++j) m_kRecords[j - 1] = m_kRecords[j];
    m_kRecords.resize(m_kRecords.size() - 1);
    return true;
  }
  return false;
}

NiGeneralPropertyRecord* NiGeneralComponent::FindForWrite(const NiFixedString& name) {
  if (NiGeneralPropertyRecord* own = FindOwn(name)) return own;
  NiGeneralPropertyRecord* inherited = FindInMaster(name);
  if (!inherited) return nullptr;
  NiGeneralPropertyRecord* copy = inherited->Copy();
  if (!copy) return nullptr;
  // Holds the fresh copy during Append: if that fails, the copy is freed on return. If it
  // succeeds, the list keeps its own reference, so the returned raw pointer stays valid.
  NiPointer<NiGeneralPropertyRecord> hold(copy);
  return Append(copy) ? copy : nullptr;
}

// With a master the names come from it alone, following the chain to the component that has none.
// Own records are listed only there.
void NiGeneralComponent::GetPropertyNames(NiFixedStringSet& names) {
  if (m_spMaster) {
    m_spMaster->GetPropertyNames(names);
    return;
  }
  for (const NiPointer<NiGeneralPropertyRecord>& r : m_kRecords) names.Add(r->m_kName);
}

// The return value tells whether the name is known, canReset whether an own record covers an
// inherited one. Without an inherited record there is nothing to fall back to.
bool NiGeneralComponent::CanResetProperty(const NiFixedString& name, bool& canReset) {
  NiGeneralPropertyRecord* own = FindOwn(name);
  NiGeneralPropertyRecord* inherited = FindInMaster(name);
  if (!own && !inherited) return false;
  canReset = own && inherited;
  return true;
}

bool NiGeneralComponent::ResetProperty(const NiFixedString& name) {
  bool canReset = false;
  if (!CanResetProperty(name, canReset) || !canReset) return false;
  // With the own record gone, lookups reach the master's record again.
  return RemoveOwn(name);
}

// Succeeds for each known name; made is true only when a record was copied in by this call.
// CanResetProperty serves here just as the test for an unknown name.
bool NiGeneralComponent::MakePropertyUnique(const NiFixedString& name, bool& made) {
  bool canReset = false;
  if (!CanResetProperty(name, canReset)) return false;
  if (FindOwn(name) || !m_spMaster) {
    made = false;
    return true;
  }
  if (!FindForWrite(name)) return false;
  made = true;
  return true;
}

bool NiGeneralComponent::AddProperty(const NiFixedString& name, const NiFixedString& displayName,
                                     const NiFixedString& primitiveType,
                                     const NiFixedString& semanticType,
                                     const NiFixedString& description) {
  // A name the master holds is refused too, since a new record would hide the inherited one.
  if (!name.Exists() || Find(name)) return false;
  NiPointer<NiGeneralPropertyRecord> record =
      new NiGeneralPropertyRecord(name, displayName, primitiveType, semanticType, description);
  // The record must be in the list before its first value is set, because SetValue finds it by
  // name.
  if (!Append(record)) return false;
  using namespace NiEntityProperty;
  // The typed arguments select the SetValue overload and with it the stored size: int16_t(0)
  // stores 2 bytes, int32_t(0) stores 4. A later read fails if the element has fewer bytes than
  // its type needs.
  switch (FindType(primitiveType)) {
    case PT_FLOAT:
      return SetValue(name, 0.0f);
    case PT_BOOLEAN:
      return SetValue(name, false);
    case PT_INT:
      return SetValue(name, int32_t(0));
    case PT_UINT:
      return SetValue(name, uint32_t(0));
    case PT_SHORT:
      return SetValue(name, int16_t(0));
    case PT_USHORT:
      return SetValue(name, uint16_t(0));
    case PT_STRING:
      return SetValue(name, NiFixedString(""));
    case PT_POINT2:
      return SetValue(name, NiPoint2{});
    case PT_POINT3:
      return SetValue(name, NiPoint3(0.0f, 0.0f, 0.0f));
    case PT_QUATERNION:
      // The identity rotation, with W as the first argument.
      return SetValue(name, NiQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
    case PT_MATRIX3:
      return SetValue(name, NiMatrix3());
    case PT_COLOR:
      return SetValue(name, NiColor{});
    case PT_COLORA:
      return SetValue(name, NiColorA{0.0f, 0.0f, 0.0f, 1.0f});
    // A null pointer is stored as a value of pointer size, so reading it back succeeds and gives
    // null. That differs from an element without a buffer, for which a typed read fails.
    case PT_NIOBJECTPOINTER:
      return SetValue(name, static_cast<NiObject*>(nullptr));
    case PT_ENTITYPOINTER:
      return SetValue(name, static_cast<NiEntityInterface*>(nullptr));
    default:
      // Types without a case above start with no value, and the element stays without a buffer.
      return SetBinaryValue(name, nullptr, 0);
  }
}

// Only for properties the master does not hold. Clearing the flag frees nothing: elements past the
// first become unreachable and appear again if the flag is set back.
bool NiGeneralComponent::SetCollectionFlag(const NiFixedString& name, bool collection) {
  if (FindInMaster(name)) return false;
  NiGeneralPropertyRecord* own = FindOwn(name);
  if (!own) return false;
  own->m_bCollection = collection;
  return true;
}

bool NiGeneralComponent::RemoveProperty(const NiFixedString& name) {
  // An inherited property cannot be removed here, even if an own record covers it; ResetProperty
  // drops that record.
  if (FindInMaster(name)) return false;
  return RemoveOwn(name);
}

// Getters read through to the master. Setters first copy the whole inherited record in, values
// included, and then change one field, so the property is unique from then on.
#define NI_GENERAL_FIELD_ACCESS(Getter, Setter, field)                                     \
  bool NiGeneralComponent::Getter(const NiFixedString& name, NiFixedString& out) {         \
    NiGeneralPropertyRecord* r = Find(name);                                               \
    if (!r) return false;                                                                  \
    out = r->field;                                                                        \
    return true;                                                                           \
  }                                                                                        \
  bool NiGeneralComponent::Setter(const NiFixedString& name, const NiFixedString& value) { \
    NiGeneralPropertyRecord* r = FindForWrite(name);                                       \
    if (!r) return false;                                                                  \
    r->field = value;                                                                      \
    return true;                                                                           \
  }
// A new primitive type does not convert the stored bytes; they stay as they were written.
NI_GENERAL_FIELD_ACCESS(GetDisplayName, SetDisplayName, m_kDisplayName)
NI_GENERAL_FIELD_ACCESS(GetPrimitiveType, SetPrimitiveType, m_kPrimitiveType)
NI_GENERAL_FIELD_ACCESS(GetSemanticType, SetSemanticType, m_kSemanticType)
NI_GENERAL_FIELD_ACCESS(GetDescription, SetDescription, m_kDescription)
#undef NI_GENERAL_FIELD_ACCESS

bool NiGeneralComponent::GetCategory(const NiFixedString& name, NiFixedString& category) {
  if (!Find(name)) return false;
  // Properties are grouped under this component's current name, inherited ones as well.
  category = m_kName;
  return true;
}

bool NiGeneralComponent::IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) {
  if (!Find(name)) return false;
  readOnly = false;
  return true;
}

bool NiGeneralComponent::IsPropertyUnique(const NiFixedString& name, bool& unique) {
  if (!Find(name)) return false;
  // Unique means held in an own record, whether or not the master has one of that name.
  unique = FindOwn(name) != nullptr;
  return true;
}

bool NiGeneralComponent::IsPropertyInheritable(const NiFixedString& name, bool& inheritable) {
  if (!Find(name)) return false;
  inheritable = true;
  return true;
}

bool NiGeneralComponent::IsAssetPath(const NiFixedString& name, uint32_t, bool& isAssetPath) {
  if (!Find(name)) return false;
  isAssetPath = false;
  return true;
}

bool NiGeneralComponent::IsCollection(const NiFixedString& name, bool& collection) {
  NiGeneralPropertyRecord* r = Find(name);
  if (!r) return false;
  collection = r->m_bCollection;
  return true;
}

bool NiGeneralComponent::GetElementCount(const NiFixedString& name, uint32_t& count) {
  NiGeneralPropertyRecord* r = Find(name);
  if (!r) return false;
  count = r->GetElementCount();
  return true;
}

bool NiGeneralComponent::SetElementCount(const NiFixedString& name, uint32_t count, bool& changed) {
  // An inherited property is copied in even when it turns out not to be a collection.
  NiGeneralPropertyRecord* r = FindForWrite(name);
  if (!r) return false;
  if (r->m_bCollection) {
    // A larger count only reserves room: the element count stays.
    r->Truncate(count);
    // Reported for a collection whatever the count, also when no element was dropped.
    changed = true;
  } else {
    changed = false;
  }
  return true;
}

// Index 0 passes even for an unknown name; the lookup that follows in each caller rejects that.
bool NiGeneralComponent::IndexFits(const NiFixedString& name, uint32_t index) {
  if (index == 0) return true;
  bool collection = false;
  return IsCollection(name, collection) && collection;
}

// The primitive type is not consulted, only the byte count. A stored RGBA color (16 bytes) can be
// read as RGB (12 bytes) and gives its first three floats, while a one-byte boolean cannot be read
// as a float.
bool NiGeneralComponent::Read(const NiFixedString& name, uint32_t index, void* out, uint32_t size) {
  if (!IndexFits(name, index)) return false;
  NiGeneralPropertyRecord* r = Find(name);
  if (!r || index >= r->GetElementCount()) return false;
  uint32_t stored = 0;
  const void* element = r->GetElement(index, stored);
  // No value, or too few bytes for the type asked: false, out untouched.
  if (!element || stored < size) return false;
  std::memcpy(out, element, size);
  return true;
}

bool NiGeneralComponent::Write(const NiFixedString& name, uint32_t index, const void* data,
                               uint32_t size) {
  // Checked before FindForWrite, so that a refused index does not copy an inherited record in. In
  // a collection an index past the end is allowed: writing index 5 to 2 elements makes 6, with 2
  // to 4 left empty.
  if (!IndexFits(name, index)) return false;
  NiGeneralPropertyRecord* r = FindForWrite(name);
  return r && r->Store(index, data, size);
}

// Hands out the record's own buffer, not a copy, so the pointer is good only until that element is
// stored again, truncated or its record freed. Unlike the typed reads, an element without a value
// succeeds with null and size 0.
bool NiGeneralComponent::GetBinaryValue(const NiFixedString& name, const void*& data,
                                        uint32_t& size, uint32_t index) {
  if (!IndexFits(name, index)) return false;
  NiGeneralPropertyRecord* r = Find(name);
  if (!r || index >= r->GetElementCount()) return false;
  uint32_t stored = 0;
  const void* element = r->GetElement(index, stored);
  data = element;
  size = element ? stored : 0;
  return true;
}

bool NiGeneralComponent::SetBinaryValue(const NiFixedString& name, const void* data, uint32_t size,
                                        uint32_t index) {
  return Write(name, index, data, size);
}

// The value is decoded only after Read has succeeded, so a failed call leaves it untouched. Only T
// is used in these bodies; the other two parameters match the shape of the shared type list.
#define NI_GENERAL_COMPONENT_VALUE_BODIES(e, text, T)                                       \
  bool NiGeneralComponent::GetValue(const NiFixedString& name, T& value, uint32_t index) {  \
    uint8_t bytes[36];                                                                      \
    if (!Read(name, index, bytes, EncodedSize<T>())) return false;                          \
    Decode(bytes, value);                                                                   \
    return true;                                                                            \
  }                                                                                         \
  bool NiGeneralComponent::SetValue(const NiFixedString& name,                              \
                                    const std::type_identity_t<T>& value, uint32_t index) { \
    const Encoded encoded = Encode(value);                                                  \
    return Write(name, index, encoded.bytes, encoded.size);                                 \
  }
// Strings are missing from this list because their length varies, so they have their own bodies
// below.
NI_GENERAL_COMPONENT_VALUE_BODIES(FLOAT, "Float", float)
NI_GENERAL_COMPONENT_VALUE_BODIES(BOOLEAN, "Boolean", bool)
NI_GENERAL_COMPONENT_VALUE_BODIES(INT, "Integer", int32_t)
NI_GENERAL_COMPONENT_VALUE_BODIES(UINT, "Unsigned Integer", uint32_t)
NI_GENERAL_COMPONENT_VALUE_BODIES(SHORT, "Short", int16_t)
NI_GENERAL_COMPONENT_VALUE_BODIES(USHORT, "Unsigned Short", uint16_t)
NI_GENERAL_COMPONENT_VALUE_BODIES(POINT2, "Point2", NiPoint2)
NI_GENERAL_COMPONENT_VALUE_BODIES(POINT3, "Point3", NiPoint3)
NI_GENERAL_COMPONENT_VALUE_BODIES(QUATERNION, "Quaternion", NiQuaternion)
NI_GENERAL_COMPONENT_VALUE_BODIES(MATRIX3, "Matrix3", NiMatrix3)
NI_GENERAL_COMPONENT_VALUE_BODIES(COLOR, "Color (RGB)", NiColor)
NI_GENERAL_COMPONENT_VALUE_BODIES(COLORA, "Color (RGBA)", NiColorA)
NI_GENERAL_COMPONENT_VALUE_BODIES(NIOBJECTPOINTER, "NiObject Pointer", NiObject*)
NI_GENERAL_COMPONENT_VALUE_BODIES(ENTITYPOINTER, "Entity Pointer", NiEntityInterface*)
#undef NI_GENERAL_COMPONENT_VALUE_BODIES

// Strings are their text with its NUL; a null string is an element
// without a buffer, and reads back null.
bool NiGeneralComponent::GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index) {
  if (!IndexFits(name, index)) return false;
  NiGeneralPropertyRecord* r = Find(name);
  if (!r || index >= r->GetElementCount()) return false;
  uint32_t stored = 0;
  const auto* text = static_cast<const char*>(r->GetElement(index, stored));
  if (!text) {
    value = NiFixedString();
    return true;
  }
  // Only a terminated text is read.
  if (stored == 0 || text[stored - 1] != 0) return false;
  value = NiFixedString(text);
  return true;
}

bool NiGeneralComponent::SetValue(const NiFixedString& name, const NiFixedString& value,
                                  uint32_t index) {
  const char* text = value.c_str();
  // The text "abc" is stored as 4 bytes. A null string passes null data, which frees the element
  // and leaves it without a buffer.
  return Write(name, index, text, text ? uint32_t(std::strlen(text) + 1) : 0);
}

// An inheriting clone starts without records and reads from this component. Otherwise the clone
// shares this component's master and gets deep copies of the own records only, so inherited
// properties stay inherited.
NiEntityComponentInterface* NiGeneralComponent::Clone(bool inherit) {
  if (inherit) return new NiGeneralComponent(m_kName, m_kTemplateID, m_kRecords.size(), this);
  auto* clone = new NiGeneralComponent(m_kName, m_kTemplateID, m_kRecords.size(), m_spMaster);
  for (const NiPointer<NiGeneralPropertyRecord>& r : m_kRecords) {
    NiGeneralPropertyRecord* copy = r->Copy();
    // Frees the copy if Append fails; after a success the clone's list holds it as well.
    NiPointer<NiGeneralPropertyRecord> hold(copy);
    if (!copy || !clone->Append(copy)) {
      delete clone;
      return nullptr;
    }
  }
  return clone;
}

void NiGeneralComponent::SetMasterComponent(NiEntityComponentInterface* master) {
  if (!master) {
    if (!m_spMaster) return;
    NiFixedStringSet names;
    GetPropertyNames(names);
    // Inherited records are copied in while the master is still set, because MakePropertyUnique
    // finds them through it. Clearing the pointer first would lose those properties.
    for (uint32_t i = 0; i < names.GetSize(); ++i) {
      bool made = false;
      MakePropertyUnique(names.GetAt(i), made);
    }
    m_spMaster = nullptr;
    return;
  }
  // The class name must match before the cast below, which does no check of its own.
  if (master->GetClassName() != g_className) return;
  auto* general = static_cast<NiGeneralComponent*>(master);
  // A ring of masters would make the name listing recurse without end.
  for (NiGeneralComponent* m = general; m; m = m->m_spMaster)
    if (m == this) return;
  if (general != m_spMaster) m_spMaster = general;
  // Own records the new master does not hold are dropped, also when the same master is set again.
  // The names are gathered first, since RemoveOwn shifts the list that the loop is walking.
  NiVector<NiFixedString> orphans;
  for (const NiPointer<NiGeneralPropertyRecord>& r : m_kRecords)
    if (!general->FindOwn(r->m_kName)) orphans.push_back(r->m_kName);
  for (const NiFixedString& name : orphans) RemoveOwn(name);
}
