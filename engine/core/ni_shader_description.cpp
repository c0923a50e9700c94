/*
 * Stores typed values and ranges in shader attributes and keeps the reference counts of a
 * description's implementations. Value setters switch the type first and then write, while range
 * setters never switch it and refuse a mismatch instead. A value or type must therefore be set
 * before its range.
 */
#include "engine/core/ni_shader_description.h"

#include <cstring>

uint32_t NiShaderAttribute::GetValueSize(uint32_t type) {
  switch (type) {
    case ATTRIB_BOOL:
      return 1;
    case ATTRIB_UNSIGNEDINT:
    case ATTRIB_FLOAT:
      return 4;
    case ATTRIB_POINT2:
      return 8;
    case ATTRIB_POINT3:
      return 12;
    case ATTRIB_POINT4:
    case ATTRIB_COLOR:
      return 16;
    case ATTRIB_MATRIX3:
      return 36;
    case ATTRIB_MATRIX4:
      return 64;
    default:
      return 0;  // strings vary; textures and arrays keep their own
  }
}

void NiShaderAttribute::SetType(uint32_t type) {
  if (type == m_eType) return;
  if (m_eType == ATTRIB_STRING) m_kText.clear();
  if (m_eType == ATTRIB_ARRAY) {
    m_kArray.clear();
    m_kArrayLow.clear();
    m_kArrayHigh.clear();
    m_uiSize = 0;
  }
  m_eType = type;
  // Textures keep their name in the same text member, and it must not show up as the new string's
  // value.
  if (type == ATTRIB_STRING) m_kText.clear();
}

void NiShaderAttribute::SetPlain(uint32_t type, const void* value, uint32_t bytes) {
  SetType(type);
  std::memcpy(m_aucValue, value, bytes);
}

void NiShaderAttribute::SetValueColor(const float* rgba, bool withAlpha) {
  // Without alpha the fourth float is not read, so three are enough: 0.2, 0.4, 0.6 is stored as
  // 0.2, 0.4, 0.6, 1.0.
  float c[4] = {rgba[0], rgba[1], rgba[2], withAlpha ? rgba[3] : 1.0f};
  SetPlain(ATTRIB_COLOR, c, 16);
}

void NiShaderAttribute::SetValueString(const char* text) {
  SetType(ATTRIB_STRING);
  m_kText = text ? text : "";
  // Counts the terminator, except for empty text: "abc" gives 4, an empty string 0.
  m_uiSize = uint32_t(m_kText.size() + (m_kText.empty() ? 0 : 1));
}

void NiShaderAttribute::SetValueTexture(uint32_t slot, const char* name) {
  SetPlain(ATTRIB_TEXTURE, &slot, 4);
  // Set after the type change, which clears the text when the attribute was a string.
  m_kText = name ? name : "";
}

void NiShaderAttribute::SetValueArray(const void* data, uint32_t elementType, uint32_t elementSize,
                                      uint32_t count) {
  SetType(ATTRIB_ARRAY);
  const size_t bytes = size_t(elementSize) * count;
  const auto* p = static_cast<const uint8_t*>(data);
  m_kArray.assign(p, p + (data ? bytes : 0));
  // With null data the array is still empty here and this fills it with zeros: 3 elements of 12
  // bytes give 36 zero bytes.
  m_kArray.resize(bytes);
  m_uiElementType = elementType;
  m_uiElementSize = elementSize;
  m_uiSize = count;
}

bool NiShaderAttribute::SetRangeUnsignedInt(uint32_t low, uint32_t high) {
  if (m_eType != ATTRIB_UNSIGNEDINT && m_eType != ATTRIB_STRING) return false;
  std::memcpy(m_aucLow, &low, 4);
  std::memcpy(m_aucHigh, &high, 4);
  return true;
}

bool NiShaderAttribute::SetRangeFloat(float low, float high) {
  if (m_eType != ATTRIB_FLOAT) return false;
  std::memcpy(m_aucLow, &low, 4);
  std::memcpy(m_aucHigh, &high, 4);
  return true;
}

bool NiShaderAttribute::SetRangePoints(uint32_t type, const float* low, const float* high) {
  // The given type must be the attribute's own and also a point type; a colour takes 16 bytes too,
  // but has SetRangeColor.
  if (m_eType != type || type < ATTRIB_POINT2 || type > ATTRIB_POINT4) return false;
  const uint32_t bytes = GetValueSize(type);
  std::memcpy(m_aucLow, low, bytes);
  std::memcpy(m_aucHigh, high, bytes);
  return true;
}

bool NiShaderAttribute::SetRangeColor(const float* low, const float* high, bool withAlpha) {
  if (m_eType != ATTRIB_COLOR) return false;
  const float l[4] = {low[0], low[1], low[2], withAlpha ? low[3] : 1.0f};
  const float h[4] = {high[0], high[1], high[2], withAlpha ? high[3] : 1.0f};
  std::memcpy(m_aucLow, l, 16);
  std::memcpy(m_aucHigh, h, 16);
  return true;
}

bool NiShaderAttribute::SetRangeArray(const void* low, const void* high, uint32_t elementSize,
                                      uint32_t count) {
  if (m_eType != ATTRIB_ARRAY || elementSize != m_uiElementSize || count != m_uiSize) return false;
  m_kArrayLow.clear();
  m_kArrayHigh.clear();
  // With either bound null the call just removes the range and still succeeds.
  if (low && high) {
    const size_t bytes = size_t(elementSize) * count;
    m_kArrayLow.assign(static_cast<const uint8_t*>(low), static_cast<const uint8_t*>(low) + bytes);
    m_kArrayHigh.assign(static_cast<const uint8_t*>(high),
                        static_cast<const uint8_t*>(high) + bytes);
  }
  return true;
}

void NiShaderAttribute::CopyFrom(const NiShaderAttribute& o) {
  SetName(o.GetName());
  SetDescription(o.GetDescription());
  SetType(o.m_eType);
  m_uiFlags = o.m_uiFlags;
  m_kText.clear();
  switch (o.m_eType) {
    case ATTRIB_STRING:
      SetValueString(o.GetString());
      break;
    case ATTRIB_TEXTURE: {
      uint32_t slot = 0;
      std::memcpy(&slot, o.m_aucValue, 4);
      SetValueTexture(slot, o.GetString());
      break;
    }
    case ATTRIB_ARRAY:
      // The value goes first because SetRangeArray checks its sizes against the stored ones; null
      // bounds clear a range this attribute had before.
      SetValueArray(o.m_kArray.data(), o.m_uiElementType, o.m_uiElementSize, o.m_uiSize);
      SetRangeArray(o.HasArrayRange() ? o.m_kArrayLow.data() : nullptr,
                    o.HasArrayRange() ? o.m_kArrayHigh.data() : nullptr, o.m_uiElementSize,
                    o.m_uiSize);
      break;
    default:
      std::memcpy(m_aucValue, o.m_aucValue, sizeof m_aucValue);
      std::memcpy(m_aucLow, o.m_aucLow, sizeof m_aucLow);
      std::memcpy(m_aucHigh, o.m_aucHigh, sizeof m_aucHigh);
      break;
  }
}

NiShaderDescription::~NiShaderDescription() {
  for (NiShaderRequirements* r : m_kImplementations)
    if (r) r->DecRefCount();
}

void NiShaderDescription::SetImplementation(uint32_t index, NiShaderRequirements* requirements) {
  // Leaves spare null slots behind the index: on an empty array index 0 gives 4 slots, and index 4
  // then gives 8.
  if (index >= m_kImplementations.size()) m_kImplementations.resize(index + kGrowBy, nullptr);
  // Taken before the old count is given up, so that setting the same object again cannot destroy
  // it in between.
  if (requirements) requirements->IncRefCount();
  if (m_kImplementations[index]) m_kImplementations[index]->DecRefCount();
  m_kImplementations[index] = requirements;
}
