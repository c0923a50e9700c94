#pragma once
// The names shader constant maps use for engine values: predefined mappings
// (transforms, material colours, time, fog, texture transforms) and object
// mappings (the values of one light, projected texture, environment or fog
// map, picked by object type and index). The tables live from library start
// to shutdown; before that every look-up finds nothing.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiDynamicEffect;
class NiDynamicEffectState;

class NiShaderConstantMap : public NiRefObject {
 public:
  // Result codes of the entry operations.
  enum Result : uint32_t {
    SUCCESS = 0,
    FAILED = 1,
    ENTRY_NOT_FOUND = 16,
    DUPLICATE_ENTRY = 32,
    ENTRY_REFUSED = 48,
    INVALID_MAPPING = 64,
    PROGRAM_REFUSED = 80,
    EFFECT_MISSING = 96,
  };

  // The program kind selects the attribute cache's row: 0 vertex, 1 pixel.
  explicit NiShaderConstantMap(uint32_t programKind = 0) : m_uiProgramKind(programKind) {}
  uint32_t GetProgramKind() const { return m_uiProgramKind; }

  // Entries are the renderers' business: the base keeps none and refuses
  // every one with ENTRY_REFUSED.
  virtual uint32_t AddEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                            uint32_t registerCount, const char* variable, uint32_t dataSize,
                            uint32_t dataStride, const void* data, bool copyData);
  virtual uint32_t AddPredefinedEntry(const char* key, uint32_t extra, uint32_t reg,
                                      const char* variable);
  virtual uint32_t AddAttributeEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                                     uint32_t registerCount, const char* variable,
                                     uint32_t dataSize, uint32_t dataStride, const void* data,
                                     bool copyData);
  virtual uint32_t AddConstantEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                                    uint32_t registerCount, const char* variable, uint32_t dataSize,
                                    uint32_t dataStride, const void* data, bool copyData);
  virtual uint32_t AddGlobalEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                                  uint32_t registerCount, const char* variable, uint32_t dataSize,
                                  uint32_t dataStride, const void* data, bool copyData);
  virtual uint32_t AddOperatorEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                                    uint32_t registerCount, const char* variable);
  virtual uint32_t AddObjectEntry(const char* key, uint32_t reg, const char* variable,
                                  uint32_t extra, uint32_t objectType);
  // The attribute type of a predefined mapping's value (0 for ids outside 1-117).
  static uint32_t GetPredefinedMappingType(uint32_t id, uint32_t registerCount);

 private:
  uint32_t m_uiProgramKind;
};

namespace NiShaderConstantNames {
constexpr uint32_t kPredefinedCount = 138;
constexpr uint32_t kObjectMappingCount = 30;
constexpr uint32_t kParseBufferMinimum = 259;

void CreateTables();
void ReleaseTables();
uint32_t GetPredefinedRecordCount();

// Copies the name; a name whose first underscore is followed by exactly one
// final digit is cut there and the digit becomes the register count (left
// unchanged otherwise). False when the buffer is shorter than the minimum.
bool ParseMappingName(const char* name, char* buffer, uint32_t bufferSize, uint32_t& registerCount);
bool LookUpPredefinedMapping(const char* name, uint32_t& id, uint32_t& registerCount);
uint32_t GetPredefinedMappingTypeByName(const char* name);
bool LookUpObjectMapping(const char* name, uint32_t& id);
bool GetPredefinedMappingName(uint32_t id, NiFixedString& name);
bool GetObjectMappingName(uint32_t id, NiFixedString& name);
const char* GetObjectTypeName(uint32_t objectType);
bool IsObjectMappingValidForType(uint32_t mappingId, uint32_t objectType);

struct ObjectMappingSize {
  uint32_t floats, registers, valueType;
};
ObjectMappingSize GetObjectMappingSize(uint32_t mappingId);

// The effect of that object type (1-11) and index in the state; null for
// none, a null state or another type.
NiDynamicEffect* GetDynamicEffect(const NiDynamicEffectState* state, uint32_t objectType,
                                  uint32_t index);
}  // namespace NiShaderConstantNames
