/*
 * Implements small objects that each carry one value or one owned array and can be cloned, loaded,
 * saved, compared and listed for a viewer. Apart from the vertex weights kind at the end, loading
 * and saving run the base class first and then the value, and the two must stay in the same order
 * for files to read back. The array kinds share CopyArray and LoadArray, which replace the old
 * array and keep pointer and size in step. Clones are built from the value through the
 * constructor, after which CopyMembers handles the rest.
 */
#include "engine/core/ni_value_extra_data.h"

#include <cstring>

#include "engine/core/ni_stream.h"

NiImplementRTTI(NiFloatExtraData, NiExtraData);
NiImplementRTTI(NiIntegerExtraData, NiExtraData);
NiImplementRTTI(NiStringExtraData, NiExtraData);
NiImplementRTTI(NiColorExtraData, NiExtraData);
NiImplementRTTI(NiFloatsExtraData, NiExtraData);
NiImplementRTTI(NiIntegersExtraData, NiExtraData);
NiImplementRTTI(NiBinaryExtraData, NiExtraData);
NiImplementRTTI(NiVertWeightsExtraData, NiExtraData);

namespace {
// Compares class records by address, so only the exact class matches and an object of a derived
// class does not. Null or a mismatch gives null, which the IsEqualTo methods below turn into "not
// equal" before they touch a value.
template <typename T>
const T* SameClass(const NiObject* other, const NiClassRecord* record) {
  return other && other->GetClassRecord() == record ? static_cast<const T*>(other) : nullptr;
}

// The object owns its copy; an empty or null source gives none.
template <typename T>
void CopyArray(uint32_t count, const T* values, uint32_t& size, T*& array) {
  // The old array goes first, so values must not point into it. Pointer and size are cleared at
  // once and the size is set only after the copy, so a failed allocation leaves a valid empty
  // array.
  NiMemFree(array);
  array = nullptr;
  size = 0;
  if (!count || !values) return;
  array = static_cast<T*>(NiMemAlloc(sizeof(T) * size_t(count)));
  if (!array) return;
  std::memcpy(array, values, sizeof(T) * size_t(count));
  size = count;
}

// Reads a 32-bit count and then that many elements. The old contents are dropped before anything
// is read, so a zero or rejected count leaves the object empty rather than with stale values.
template <typename T>
void LoadArray(NiStream& stream, uint32_t& size, T*& array) {
  NiMemFree(array);
  array = nullptr;
  size = 0;
  uint32_t count = 0;
  stream.LoadValue(count);
  // The count comes from the file, so it is checked against the element size before any memory is
  // asked for.
  if (!count || !stream.CheckCount(count, sizeof(T))) return;
  array = static_cast<T*>(NiMemAlloc(sizeof(T) * size_t(count)));
  if (!array) {
    // The elements are still unread at this point, so whatever the stream holds next would be
    // taken from the wrong place; the load is marked bad instead of going on with an empty array.
    stream.MarkCorrupt("no memory for an array");
    return;
  }
  size = count;
  stream.LoadValues(array, count);
}
}  // namespace

// --- Float ------------------------------------------------------------------------

NiObject* NiFloatExtraData::CreateObject() { return new NiFloatExtraData; }
NiObject* NiFloatExtraData::CreateClone(NiCloningContext& context) {
  // The constructor brings the value across, and CopyMembers is left with what the clone shares
  // with the other kinds. A field added to this class must be passed on here too.
  auto* clone = new NiFloatExtraData(m_fValue);
  CopyMembers(clone, context);
  return clone;
}
void NiFloatExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  stream.LoadValue(m_fValue);
}
void NiFloatExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValue(m_fValue);
}
bool NiFloatExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiFloatExtraData>(other, &ms_RTTI);
  // Plain float comparison: 0.0f equals -0.0f, and a NaN value makes the object unequal even to
  // itself.
  return o && o->m_fValue == m_fValue;
}
void NiFloatExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatExtraData"));
  strings->Add(NiMakeViewerFloat("m_fValue", m_fValue));
}

// --- Integer ----------------------------------------------------------------------

NiObject* NiIntegerExtraData::CreateObject() { return new NiIntegerExtraData; }
NiObject* NiIntegerExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiIntegerExtraData(m_iValue);
  CopyMembers(clone, context);
  return clone;
}
void NiIntegerExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  // Read as the 32-bit integer that SaveToStream writes, straight after the base data.
  stream.LoadValue(m_iValue);
}
void NiIntegerExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValue(m_iValue);
}
bool NiIntegerExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiIntegerExtraData>(other, &ms_RTTI);
  return o && o->m_iValue == m_iValue;
}
void NiIntegerExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiIntegerExtraData"));
  strings->Add(NiMakeViewerInt("m_iValue", m_iValue));
}

// --- String -----------------------------------------------------------------------

NiObject* NiStringExtraData::CreateObject() { return new NiStringExtraData; }
NiObject* NiStringExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiStringExtraData(m_kString);
  CopyMembers(clone, context);
  return clone;
}
void NiStringExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  stream.LoadFixedString(m_kString);
}
// The string is saved through the stream's fixed-string calls, so it has to be registered before
// SaveToStream runs. When the base class returns false the string is not registered and the false
// is passed on.
bool NiStringExtraData::RegisterForSave(NiStream& stream) {
  if (!NiExtraData::RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kString);
  return true;
}
void NiStringExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveFixedString(m_kString);
}
bool NiStringExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiStringExtraData>(other, &ms_RTTI);
  return o && o->m_kString == m_kString;
}
void NiStringExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiStringExtraData"));
  strings->Add(NiMakeViewerText("m_kString", m_kString));
}

// --- Colour -----------------------------------------------------------------------

NiObject* NiColorExtraData::CreateObject() { return new NiColorExtraData; }
// The array order is red, green, blue, alpha; loading, saving and cloning all rely on it.
void NiColorExtraData::SetValue(float r, float g, float b, float a) {
  m_afColor[0] = r;
  m_afColor[1] = g;
  m_afColor[2] = b;
  m_afColor[3] = a;
}
NiObject* NiColorExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiColorExtraData(m_afColor[0], m_afColor[1], m_afColor[2], m_afColor[3]);
  CopyMembers(clone, context);
  return clone;
}
void NiColorExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  // Four floats with no count before them, since the size is fixed.
  for (float& c : m_afColor) stream.LoadValue(c);
}
void NiColorExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  for (float c : m_afColor) stream.SaveValue(c);
}
bool NiColorExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiColorExtraData>(other, &ms_RTTI);
  if (!o) return false;
  // All four components must match exactly, alpha included; there is no tolerance for rounding.
  for (int i = 0; i < 4; ++i)
    if (o->m_afColor[i] != m_afColor[i]) return false;
  return true;
}
void NiColorExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiColorExtraData"));
  strings->Add(NiMakeViewerFormatted("%s = (%5.3f,%5.3f,%5.3f,%5.3f)", "Color",
                                     double(m_afColor[0]), double(m_afColor[1]),
                                     double(m_afColor[2]), double(m_afColor[3])));
}

// --- Floats -----------------------------------------------------------------------

NiFloatsExtraData::~NiFloatsExtraData() { NiMemFree(m_pfValue); }
NiObject* NiFloatsExtraData::CreateObject() { return new NiFloatsExtraData; }
void NiFloatsExtraData::SetArray(uint32_t count, const float* values) {
  CopyArray(count, values, m_uiSize, m_pfValue);
}
// Changes an existing element and never grows the array: with a size of 3, indices 0 to 2 work and
// 3 returns false. An empty array refuses every index, so the null pointer is not touched.
bool NiFloatsExtraData::SetValue(uint32_t index, float value) {
  if (index >= m_uiSize) return false;
  m_pfValue[index] = value;
  return true;
}
float NiFloatsExtraData::GetValue(uint32_t index) const {
  // Out of range reads as 0.0f, which a caller cannot tell from a stored zero without checking
  // GetSize.
  return index < m_uiSize ? m_pfValue[index] : 0.0f;
}
NiObject* NiFloatsExtraData::CreateClone(NiCloningContext& context) {
  // The constructor goes through SetArray, so the clone gets its own memory and either object can
  // be changed or destroyed without the other. An empty source gives an empty clone.
  auto* clone = new NiFloatsExtraData(m_uiSize, m_pfValue);
  CopyMembers(clone, context);
  return clone;
}
void NiFloatsExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  LoadArray(stream, m_uiSize, m_pfValue);
}
void NiFloatsExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  // The count is written even when it is 0, because LoadArray always reads one.
  stream.SaveValue(m_uiSize);
  stream.SaveValues(m_pfValue, m_uiSize);
}
bool NiFloatsExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiFloatsExtraData>(other, &ms_RTTI);
  // Equal sizes alone would not protect the loop if one side had no array, so both must have one
  // or both must lack it.
  if (!o || o->m_uiSize != m_uiSize || (o->m_pfValue == nullptr) != (m_pfValue == nullptr))
    return false;
  for (uint32_t i = 0; i < m_uiSize; ++i)
    if (o->m_pfValue[i] != m_pfValue[i]) return false;
  return true;
}
void NiFloatsExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatsExtraData"));
  strings->Add(NiMakeViewerUInt("m_uiSize", m_uiSize));
  // One entry per element, all with the same literal label, so only their order tells which index
  // a value belongs to.
  for (uint32_t i = 0; i < m_uiSize; ++i)
    strings->Add(NiMakeViewerFloat("m_pfValue[i]", m_pfValue[i]));
}

// --- Integers ---------------------------------------------------------------------

NiIntegersExtraData::~NiIntegersExtraData() { NiMemFree(m_piValue); }
NiObject* NiIntegersExtraData::CreateObject() { return new NiIntegersExtraData; }
void NiIntegersExtraData::SetArray(uint32_t count, const int32_t* values) {
  CopyArray(count, values, m_uiSize, m_piValue);
}
NiObject* NiIntegersExtraData::CreateClone(NiCloningContext& context) {
  // A deep copy, as for the floats: the clone owns a separate array.
  auto* clone = new NiIntegersExtraData(m_uiSize, m_piValue);
  CopyMembers(clone, context);
  return clone;
}
void NiIntegersExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  // Frees the previous array before reading, so loading into a used object does not leak.
  LoadArray(stream, m_uiSize, m_piValue);
}
void NiIntegersExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValue(m_uiSize);
  stream.SaveValues(m_piValue, m_uiSize);
}
bool NiIntegersExtraData::IsEqualTo(const NiObject* other) const {
  const auto* o = SameClass<NiIntegersExtraData>(other, &ms_RTTI);
  // Size and presence are settled first; the loop can then index both arrays without further
  // checks.
  if (!o || o->m_uiSize != m_uiSize || (o->m_piValue == nullptr) != (m_piValue == nullptr))
    return false;
  for (uint32_t i = 0; i < m_uiSize; ++i)
    if (o->m_piValue[i] != m_piValue[i]) return false;
  return true;
}
void NiIntegersExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiIntegersExtraData"));
  strings->Add(NiMakeViewerUInt("m_uiSize", m_uiSize));
  for (uint32_t i = 0; i < m_uiSize; ++i)
    strings->Add(NiMakeViewerInt("m_piValue[i]", m_piValue[i]));
}

// --- Binary -----------------------------------------------------------------------

NiBinaryExtraData::~NiBinaryExtraData() { NiMemFree(m_pcBinaryData); }
NiObject* NiBinaryExtraData::CreateObject() { return new NiBinaryExtraData; }
void NiBinaryExtraData::SetValue(uint32_t size, const uint8_t* bytes) {
  // The bytes are copied, so the caller keeps its own buffer and may release it after the call.
  CopyArray(size, bytes, m_uiSize, m_pcBinaryData);
}
NiObject* NiBinaryExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBinaryExtraData(m_uiSize, m_pcBinaryData);
  CopyMembers(clone, context);
  return clone;
}
void NiBinaryExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  LoadArray(stream, m_uiSize, m_pcBinaryData);
}
void NiBinaryExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValue(m_uiSize);
  stream.SaveValues(m_pcBinaryData, m_uiSize);
}
bool NiBinaryExtraData::IsEqualTo(const NiObject* other) const {
  // Like the other value kinds, the name is not compared.
  const auto* o = SameClass<NiBinaryExtraData>(other, &ms_RTTI);
  // An empty block has a null pointer, which memcmp must not be given even for zero bytes, so size
  // 0 is settled before the call.
  return o && o->m_uiSize == m_uiSize &&
         (!m_uiSize || std::memcmp(o->m_pcBinaryData, m_pcBinaryData, m_uiSize) == 0);
}
void NiBinaryExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBinaryExtraData"));
  // Only the size is listed; the bytes themselves are left out.
  strings->Add(NiMakeViewerUInt("m_uiSize", m_uiSize));
}

// --- Vertex weights (dropped after linking) ---------------------------------------

NiObject* NiVertWeightsExtraData::CreateObject() { return new NiVertWeightsExtraData; }
NiObject* NiVertWeightsExtraData::CreateClone(NiCloningContext& context) {
  // With no value of its own, the clone needs nothing beyond CopyMembers.
  auto* clone = new NiVertWeightsExtraData;
  CopyMembers(clone, context);
  return clone;
}
// Not even the name is in the file.
void NiVertWeightsExtraData::LoadFromStream(NiStream&) {}
// Stays empty to match loading: a single byte written here would shift everything read after this
// object.
void NiVertWeightsExtraData::SaveToStream(NiStream&) {}
