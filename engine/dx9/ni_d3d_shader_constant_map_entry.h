#pragma once
// One constant of a shader's constant map: its key, where its value comes
// from (the kind in the flags' top four bits), its value's attribute type
// (the low byte), the registers it fills and its own data.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiD3DShaderConstantMapEntry : public NiRefObject {
 public:
  // Attribute types: 1 bool, 3 unsigned integer, 4 float, 5 to 7 vectors,
  // 8 and 9 the 3x3 and 4x4 matrices, 10 colour, 13 three-row matrix,
  // 14 array.
  enum AttribType : uint8_t {
    ATTRIB_NONE = 0,
    ATTRIB_BOOL = 1,
    ATTRIB_STRING = 2,
    ATTRIB_UNSIGNED_INT = 3,
    ATTRIB_FLOAT = 4,
    ATTRIB_POINT2 = 5,
    ATTRIB_POINT3 = 6,
    ATTRIB_POINT4 = 7,
    ATTRIB_MATRIX3 = 8,
    ATTRIB_MATRIX4 = 9,
    ATTRIB_COLOR = 10,
    ATTRIB_ROWS3 = 13,
    ATTRIB_ARRAY = 14,
  };
  // Mapping kinds, flag bits 28-31.
  enum Kind : uint32_t {
    SCM_CONSTANT = 1,
    SCM_DEFINED = 2,
    SCM_ATTRIBUTE = 3,
    SCM_GLOBAL = 4,
    SCM_OPERATOR = 5,
    SCM_OBJECT = 6,
  };
  static constexpr uint32_t NOT_BOUND = 0xFFFFFFFFu;

  NiD3DShaderConstantMapEntry() = default;
  ~NiD3DShaderConstantMapEntry() override;

  uint32_t GetAttributeType() const { return m_uiFlags & 0xFF; }
  void SetAttributeType(uint32_t type) { m_uiFlags = (m_uiFlags & ~0xFFu) | (type & 0xFF); }
  uint32_t GetObjectType() const { return (m_uiFlags >> 8) & 0xFF; }
  uint32_t GetKind() const { return m_uiFlags >> 28; }
  bool IsKind(uint32_t kind) const { return GetKind() == kind; }

  // With the copy flag the data is copied into a block the entry owns (the
  // one it owned before is freed); without it the pointer is kept unowned.
  void SetData(uint32_t size, uint32_t stride, const void* data, bool copy);

  NiFixedString m_kKey;
  uint32_t m_uiInternal = 0;  // the predefined or object mapping id
  uint32_t m_uiFlags = 0;
  uint32_t m_uiExtra = 0;
  uint32_t m_uiRegister = 0;
  uint32_t m_uiRegisterCount = 0;
  NiFixedString m_kVariableName;
  uint32_t m_uiDataSize = 0;
  uint32_t m_uiDataStride = 0;
  const void* m_pvDefaultData = nullptr;
  bool m_bOwnData = false;
  bool m_bResolved = false;
  // The second renderer's layout: the register fields hold start and size
  // words, and matrices computed for the entry are transposed the other way.
  bool m_bPlaced = false;
  bool m_bTranspose = false;
};
using NiD3DShaderConstantMapEntryPtr = NiPointer<NiD3DShaderConstantMapEntry>;
