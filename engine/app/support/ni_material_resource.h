#pragma once
// One typed variable of a generated program: a fragment's parameter, a
// program input or output, or a uniform the material maps to a shader
// constant. The program cache keeps a program's uniforms with it in its
// file, as the five texts and four numbers in the order below.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiMaterialResource : public NiRefObject {
 public:
  // Text slots: type, semantic, label, variable, default value.
  enum Text : int { TEXT_TYPE, TEXT_SEMANTIC, TEXT_LABEL, TEXT_VARIABLE, TEXT_DEFAULT };
  // Number slots: count, source, extra data, object data.
  enum Number : int { NUMBER_COUNT, NUMBER_SOURCE, NUMBER_EXTRA, NUMBER_OBJECT };
  static constexpr int kTextCount = 5;
  static constexpr int kNumberCount = 4;
  // Source codes: a literal folded into the text; the others are uniforms.
  static constexpr uint32_t SOURCE_STATIC = 3;

  NiMaterialResource() = default;
  NiMaterialResource* Clone() const;

  const NiFixedString& GetType() const { return m_akText[TEXT_TYPE]; }
  const NiFixedString& GetSemantic() const { return m_akText[TEXT_SEMANTIC]; }
  const NiFixedString& GetLabel() const { return m_akText[TEXT_LABEL]; }
  const NiFixedString& GetVariable() const { return m_akText[TEXT_VARIABLE]; }
  const NiFixedString& GetDefaultValue() const { return m_akText[TEXT_DEFAULT]; }
  uint32_t GetCount() const { return m_auiNumber[NUMBER_COUNT]; }
  uint32_t GetSource() const { return m_auiNumber[NUMBER_SOURCE]; }
  uint32_t GetExtraData() const { return m_auiNumber[NUMBER_EXTRA]; }
  uint32_t GetObjectData() const { return m_auiNumber[NUMBER_OBJECT]; }

  void SetType(const NiFixedString& v) { m_akText[TEXT_TYPE] = v; }
  void SetSemantic(const NiFixedString& v) { m_akText[TEXT_SEMANTIC] = v; }
  void SetLabel(const NiFixedString& v) { m_akText[TEXT_LABEL] = v; }
  void SetVariable(const NiFixedString& v) { m_akText[TEXT_VARIABLE] = v; }
  void SetDefaultValue(const NiFixedString& v) { m_akText[TEXT_DEFAULT] = v; }
  void SetCount(uint32_t v) { m_auiNumber[NUMBER_COUNT] = v; }
  void SetSource(uint32_t v) { m_auiNumber[NUMBER_SOURCE] = v; }
  void SetExtraData(uint32_t v) { m_auiNumber[NUMBER_EXTRA] = v; }
  void SetObjectData(uint32_t v) { m_auiNumber[NUMBER_OBJECT] = v; }

  NiFixedString m_akText[kTextCount];
  uint32_t m_auiNumber[kNumberCount] = {1, 0, 0, 0};
};
using NiMaterialResourcePtr = NiPointer<NiMaterialResource>;
// Empty slots are null.
using NiMaterialResourceSet = std::vector<NiMaterialResourcePtr>;
