/*
 * Answers property queries for components whose properties are a fixed table of rows.
 * NiFixedProperties turns the table's text into fixed strings and finds a row's index by name;
 * NiFixedPropertyComponent uses that index to ask for the row's traits. Each query returns false
 * for a name it does not know and leaves its output untouched, so a caller can tell "no such
 * property" from a negative answer. Create has to run before names can match, and Release empties
 * them again.
 */
#include "engine/entity/ni_fixed_property_component.h"

// Keeps a pointer to the rows, not a copy, so the table must outlive this object. Rows past kMax
// are ignored, which bounds the loops below.
NiFixedProperties::NiFixedProperties(const NiFixedPropertyRow* rows, uint32_t count)
    : m_pkRows(rows), m_uiCount(count < kMax ? count : kMax) {}

void NiFixedProperties::Create() {
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    m_pkNames[i] = m_pkRows[i].name;
    // The description and semantic type may be null in a row and then become empty strings;
    // GetSemanticType relies on that to fall back to the type's name.
    m_pkDescriptions[i] =
        m_pkRows[i].description ? NiFixedString(m_pkRows[i].description) : NiFixedString();
    m_pkSemantics[i] = m_pkRows[i].semantic ? NiFixedString(m_pkRows[i].semantic) : NiFixedString();
  }
}

void NiFixedProperties::Release() {
  for (uint32_t i = 0; i < m_uiCount; ++i)
    m_pkNames[i] = m_pkDescriptions[i] = m_pkSemantics[i] = NiFixedString();
}

int32_t NiFixedProperties::Find(const NiFixedString& name) const {
  // Released rows hold empty names, so without this check an empty name would match row 0.
  if (!name.Exists()) return -1;
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_pkNames[i] == name) return int32_t(i);
  return -1;
}

void NiFixedProperties::AppendNames(NiFixedStringSet& names) const {
  for (uint32_t i = 0; i < m_uiCount; ++i) names.Add(m_pkNames[i]);
}

bool NiFixedPropertyComponent::CanResetProperty(const NiFixedString& name, bool& canReset) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  canReset = CanResetRow(uint32_t(i));
  return true;
}

// Makes nothing unique: a known name succeeds with made set to false. CanResetProperty is called
// only to learn whether the name is known, and its canReset answer is dropped.
bool NiFixedPropertyComponent::MakePropertyUnique(const NiFixedString& name, bool& made) {
  bool canReset = false;
  if (!CanResetProperty(name, canReset)) return false;
  made = false;
  return true;
}

bool NiFixedPropertyComponent::GetDisplayName(const NiFixedString& name,
                                              NiFixedString& displayName) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  // A row marked as having no display name still succeeds, with an empty string; other rows show
  // the property name itself.
  displayName = Properties().HasNullDisplayName(uint32_t(i)) ? NiFixedString() : name;
  return true;
}

bool NiFixedPropertyComponent::GetPrimitiveType(const NiFixedString& name, NiFixedString& type) {
  // Asks the table directly and not through Row, so the answer depends only on the name being in
  // the table.
  const int32_t i = Properties().Find(name);
  if (i < 0) return false;
  type = NiEntityProperty::GetTypeName(Properties().GetType(uint32_t(i)));
  return true;
}

bool NiFixedPropertyComponent::GetSemanticType(const NiFixedString& name, NiFixedString& type) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  // The type names are made after the classes' own, so a row without a
  // semantic type of its own asks for the type's name now.
  type = Properties().GetSemantic(uint32_t(i));
  if (!type.Exists()) type = NiEntityProperty::GetTypeName(Properties().GetType(uint32_t(i)));
  return true;
}

bool NiFixedPropertyComponent::GetDescription(const NiFixedString& name,
                                              NiFixedString& description) {
  const int32_t i = Properties().Find(name);
  if (i < 0) return false;
  description = Properties().GetDescription(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::GetCategory(const NiFixedString& name, NiFixedString& category) {
  if (!Known(name)) return false;
  // Properties are grouped under the component's own name, whichever row they come from.
  category = GetName();
  return true;
}

bool NiFixedPropertyComponent::IsPropertyReadOnly(const NiFixedString& name, bool& readOnly) {
  const int32_t i = Properties().Find(name);
  if (i < 0) return false;
  readOnly = IsRowReadOnly(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::IsPropertyUnique(const NiFixedString& name, bool& unique) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  unique = IsRowUnique(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::IsPropertyInheritable(const NiFixedString& name, bool& inheritable) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  inheritable = IsRowInheritable(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::IsAssetPath(const NiFixedString& name, uint32_t index,
                                           bool& isAssetPath) {
  const int32_t i = Row(name);
  // Index 0 fits any row, a higher one only a collection: index 2 on a single-value row returns
  // false.
  if (i < 0 || (index != 0 && !IsRowCollection(uint32_t(i)))) return false;
  isAssetPath = IsRowAssetPath(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::GetElementCount(const NiFixedString& name, uint32_t& count) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  count = GetRowElementCount(uint32_t(i));
  return true;
}

bool NiFixedPropertyComponent::SetElementCount(const NiFixedString& name, uint32_t count,
                                               bool& changed) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  // The return value says the name is known; changed says whether the row takes a count. A
  // single-value row gives true with changed false and ignores the count, while a collection
  // reports changed even if the count is the same as before.
  changed = IsRowCollection(uint32_t(i));
  if (changed) SetRowElementCount(uint32_t(i), count);
  return true;
}

// Reports the same trait that decides whether SetElementCount takes a count and IsAssetPath
// accepts an index above 0.
bool NiFixedPropertyComponent::IsCollection(const NiFixedString& name, bool& collection) {
  const int32_t i = Row(name);
  if (i < 0) return false;
  collection = IsRowCollection(uint32_t(i));
  return true;
}
