/*
 * Holds the records that describe a shader, all reference counted and named through a common base.
 * A description is itself a set of requirements and owns further ones for its implementations,
 * beside a list of attributes. An attribute carries one value at a time: plain types share a fixed
 * byte buffer, strings and texture names share a text, and arrays have byte vectors of their own.
 * Its value setters also set the type, which the range setters then check.
 */
#pragma once
// How shader libraries describe what they offer: a named description, the
// hardware and data a shader needs (value ranges over its implementations
// and flags), its implementations, and the attributes that can be set on it,
// each with a type, a default value and an optional range.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ni_ref_object.h"

class NiShaderDescriptionBase : public NiRefObject {
 public:
  // Null when unset or empty.
  virtual const char* GetName() const { return m_kName.empty() ? nullptr : m_kName.c_str(); }
  virtual const char* GetDescription() const {
    return m_kDescription.empty() ? nullptr : m_kDescription.c_str();
  }
  // Null is stored as empty text and empty text reads back as null, so a getter's result can be
  // passed straight to a setter, as CopyFrom does.
  virtual void SetName(const char* text) { m_kName = text ? text : ""; }
  virtual void SetDescription(const char* text) { m_kDescription = text ? text : ""; }

 private:
  std::string m_kName;
  std::string m_kDescription;
};

class NiShaderRequirements : public NiShaderDescriptionBase {
 public:
  static constexpr int kRanges = 4;
  // The range index is not checked here; it must be 0 to 3.
  uint32_t GetMinimum(int range) const { return m_auiMin[range]; }
  uint32_t GetMaximum(int range) const { return m_auiMax[range]; }
  // Widens the range to hold the value.
  void AddToRange(int range, uint32_t value) {
    if (value < m_auiMin[range]) m_auiMin[range] = value;
    if (value > m_auiMax[range]) m_auiMax[range] = value;
  }
  uint32_t GetFlags() const { return m_uiFlags; }
  // Adds to the bits already set; to replace them, clear the old ones first.
  void SetFlags(uint32_t bits) { m_uiFlags |= bits; }
  void ClearFlags(uint32_t bits) { m_uiFlags &= ~bits; }
  bool GetFlag(int bit) const { return (m_uiFlags >> bit) & 1u; }
  void SetFlag(int bit, bool on) { on ? SetFlags(1u << bit) : ClearFlags(1u << bit); }
  uint32_t GetWord(int i) const { return m_auiWords[i]; }
  void SetWord(int i, uint32_t v) { m_auiWords[i] = v; }
  uint16_t GetCount() const { return m_usCount; }
  void SetCount(uint16_t v) { m_usCount = v; }
  uint8_t GetByte(int i) const { return m_aucBytes[i]; }
  void SetByte(int i, uint8_t v) { m_aucBytes[i] = v; }
  uint32_t GetLastWord() const { return m_uiLastWord; }
  void SetLastWord(uint32_t v) { m_uiLastWord = v; }

 private:
  // The minimum starts at the top and the maximum at 0, so the first value sets both: adding 5
  // gives 5 to 5, adding 3 then gives 3 to 5. A minimum above the maximum means nothing was added
  // yet.
  uint32_t m_auiMin[kRanges] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  uint32_t m_auiMax[kRanges] = {0, 0, 0, 0};
  uint32_t m_uiFlags = 0;
  uint32_t m_auiWords[2] = {0, 0};
  uint16_t m_usCount = 0xFFFF;
  uint8_t m_aucBytes[2] = {0, 0};
  uint32_t m_uiLastWord = 0;
};

class NiShaderAttribute : public NiShaderDescriptionBase {
 public:
  // SetRangePoints recognises a point type by its bounds, so the three point types must stay next
  // to each other.
  enum Type : uint32_t {
    ATTRIB_UNDEFINED = 0,
    ATTRIB_BOOL = 1,
    ATTRIB_STRING = 2,
    ATTRIB_UNSIGNEDINT = 3,
    ATTRIB_FLOAT = 4,
    ATTRIB_POINT2 = 5,
    ATTRIB_POINT3 = 6,
    ATTRIB_POINT4 = 7,
    ATTRIB_MATRIX3 = 8,
    ATTRIB_MATRIX4 = 9,
    ATTRIB_COLOR = 10,
    ATTRIB_TEXTURE = 11,
    ATTRIB_ARRAY = 14,
  };
  static uint32_t GetValueSize(uint32_t type);

  uint32_t GetType() const { return m_eType; }
  // A change of type frees what the old type owned.
  void SetType(uint32_t type);
  uint32_t GetFlags() const { return m_uiFlags; }
  void SetFlag(int bit, bool on) {
    m_uiFlags = on ? (m_uiFlags | (1u << bit)) : (m_uiFlags & ~(1u << bit));
  }

  void SetValueBool(bool v) { SetPlain(ATTRIB_BOOL, &v, 1); }
  void SetValueUnsignedInt(uint32_t v) { SetPlain(ATTRIB_UNSIGNEDINT, &v, 4); }
  void SetValueFloat(float v) { SetPlain(ATTRIB_FLOAT, &v, 4); }
  void SetValuePoint2(const float* v) { SetPlain(ATTRIB_POINT2, v, 8); }
  void SetValuePoint3(const float* v) { SetPlain(ATTRIB_POINT3, v, 12); }
  void SetValuePoint4(const float* v) { SetPlain(ATTRIB_POINT4, v, 16); }
  void SetValueMatrix3(const float* v) { SetPlain(ATTRIB_MATRIX3, v, 36); }
  void SetValueMatrix4(const float* v) { SetPlain(ATTRIB_MATRIX4, v, 64); }
  void SetValueColor(const float* rgba, bool withAlpha);
  void SetValueString(const char* text);
  void SetValueTexture(uint32_t slot, const char* name);
  void SetValueArray(const void* data, uint32_t elementType, uint32_t elementSize, uint32_t count);

  // Each is refused (false, nothing changed) unless the attribute is of the
  // matching type; unsigned-integer ranges go with strings too.
  bool SetRangeUnsignedInt(uint32_t low, uint32_t high);
  bool SetRangeFloat(float low, float high);
  bool SetRangePoints(uint32_t type, const float* low, const float* high);
  bool SetRangeColor(const float* low, const float* high, bool withAlpha);
  bool SetRangeArray(const void* low, const void* high, uint32_t elementSize, uint32_t count);

  // For a texture the first four bytes hold the slot; strings and arrays are read through
  // GetString and GetArray instead.
  const uint8_t* GetValueBytes() const { return m_aucValue; }
  const char* GetString() const { return m_kText.empty() ? nullptr : m_kText.c_str(); }
  // An array without a range has no bytes behind this pointer, so ask HasArrayRange first.
  const uint8_t* GetLow() const { return m_eType == ATTRIB_ARRAY ? m_kArrayLow.data() : m_aucLow; }
  const uint8_t* GetHigh() const {
    return m_eType == ATTRIB_ARRAY ? m_kArrayHigh.data() : m_aucHigh;
  }
  bool HasArrayRange() const { return !m_kArrayLow.empty(); }
  const std::vector<uint8_t>& GetArray() const { return m_kArray; }
  uint32_t GetArrayCount() const { return m_uiSize; }
  uint32_t GetArrayElementSize() const { return m_uiElementSize; }
  uint32_t GetArrayElementType() const { return m_uiElementType; }

  void CopyFrom(const NiShaderAttribute& other);

 private:
  void SetPlain(uint32_t type, const void* value, uint32_t bytes);

  uint32_t m_eType = ATTRIB_UNDEFINED;
  uint32_t m_uiFlags = 0;
  // 64 bytes hold the largest plain value, a 4x4 matrix of 16 floats; a larger plain type would
  // need all three buffers enlarged.
  uint8_t m_aucValue[64] = {};
  // The element count of an array, but the byte length with terminator of a string, so
  // GetArrayCount makes sense for arrays only.
  uint32_t m_uiSize = 0;
  uint8_t m_aucLow[64] = {};
  uint8_t m_aucHigh[64] = {};
  std::string m_kText;  // the string value, or the texture's name
  std::vector<uint8_t> m_kArray, m_kArrayLow, m_kArrayHigh;
  uint32_t m_uiElementType = 0, m_uiElementSize = 0;
};

class NiShaderDescription : public NiShaderRequirements {
 public:
  ~NiShaderDescription() override;
  // A number set by the caller, independent of the slots filled through SetImplementation.
  uint32_t GetImplementationCount() const { return m_uiImplementations; }
  void SetImplementationCount(uint32_t n) { m_uiImplementations = n; }
  // Owned from here on; the array grows to hold the index.
  void SetImplementation(uint32_t index, NiShaderRequirements* requirements);
  // Null both past the end and for an empty slot. No count is added for the caller.
  NiShaderRequirements* GetImplementation(uint32_t index) const {
    return index < m_kImplementations.size() ? m_kImplementations[index] : nullptr;
  }
  void AddAttribute(NiShaderAttribute* attribute) { m_kAttributes.push_back(attribute); }
  uint32_t GetAttributeCount() const { return uint32_t(m_kAttributes.size()); }
  // Unlike GetImplementation, this needs an index below GetAttributeCount.
  NiShaderAttribute* GetAttribute(uint32_t i) const { return m_kAttributes[i]; }

 private:
  static constexpr uint32_t kGrowBy = 4;
  uint32_t m_uiImplementations = 0;
  // Raw pointers, each non-null one with a count taken in SetImplementation and given back on
  // replacement or in the destructor; the attributes need no such care because NiPointer holds
  // them.
  std::vector<NiShaderRequirements*> m_kImplementations;
  std::vector<NiPointer<NiShaderAttribute>> m_kAttributes;
};
