#pragma once
// A program's constant map: for each constant, where its value comes from
// (its own data, an engine-defined value, the geometry's extra data, a
// global constant, another pair of entries, or a light or texture effect of
// the draw). Built once with the shader; per draw SetShaderConstants works
// every value out again and hands it to the program in register layout.
// Values are built in process-wide buffers, so maps are evaluated on one
// thread only (the first one that evaluates; others are refused).
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/dx9/ni_d3d_constant_entry_map.h"
#include "engine/dx9/ni_d3d_shader_constant_map_entry.h"

class NiBound;
class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiD3DShaderProgram;
class NiDynamicEffect;
class NiDynamicEffectState;
class NiExtraData;
class NiGeometry;
class NiPropertyState;
class NiSCMExtraData;
class NiSkinInstance;
class NiTransform;
namespace plat::gpu {
class Device;
}
#include "engine/core/ni_skin_partition.h"

class NiD3DShaderConstantMap : public NiD3DConstantEntryMap {
 public:
  using Partition = NiSkinPartition::Partition;
  // What one draw hands the evaluations.
  struct DrawArgs {
    NiGeometry* geometry = nullptr;
    const NiSkinInstance* skin = nullptr;
    const Partition* partition = nullptr;
    const void* bufferData = nullptr;
    const NiPropertyState* properties = nullptr;
    const NiDynamicEffectState* effects = nullptr;
    const NiTransform* world = nullptr;
    const NiBound* bound = nullptr;
    uint32_t pass = 0;
  };

  NiD3DShaderConstantMap(NiDX9Renderer* renderer, uint32_t programKind);
  ~NiD3DShaderConstantMap() override;
  void SetRenderer(NiDX9Renderer* renderer);
  NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }

  uint32_t AddConstantEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                            uint32_t registerCount, const char* variable, uint32_t dataSize,
                            uint32_t dataStride, const void* data, bool copyData) override;
  virtual NiD3DShaderConstantMapEntry* GetEntryAtIndex(uint32_t index) const {
    return SlotAt(index);
  }
  uint32_t SetupPredefinedEntry(NiD3DShaderConstantMapEntry* entry) override;
  uint32_t SetupObjectEntry(NiD3DShaderConstantMapEntry* entry) override;
  uint32_t GetEntryCount() const { return uint32_t(m_kEntries.size()); }
  NiD3DShaderProgram* GetLastProgram() const { return m_pkLastProgram; }

  // 0 when every entry was set, 1 when any failed (each failure is one
  // debug line; the others are still set).
  virtual uint32_t SetShaderConstants(NiD3DShaderProgram* program, const DrawArgs& args,
                                      bool global);

  virtual uint32_t EvaluatePredefinedEntry(NiD3DShaderProgram* program,
                                           NiD3DShaderConstantMapEntry* entry,
                                           const DrawArgs& args);
  virtual uint32_t EvaluateConstantEntry(NiD3DShaderProgram* program,
                                         NiD3DShaderConstantMapEntry* entry);
  virtual uint32_t EvaluateAttributeEntry(NiD3DShaderProgram* program,
                                          NiD3DShaderConstantMapEntry* entry, const DrawArgs& args,
                                          bool global, NiSCMExtraData* cache);
  virtual uint32_t EvaluateGlobalEntry(NiD3DShaderProgram* program,
                                       NiD3DShaderConstantMapEntry* entry);
  virtual uint32_t OperatorConstant(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                                    const DrawArgs& args);
  virtual uint32_t EvaluateObjectEntry(NiD3DShaderProgram* program,
                                       NiD3DShaderConstantMapEntry* entry, const DrawArgs& args);

  // Register images of an entry's own data or of an extra data; null when
  // the value has none. Process-wide buffers, valid until the next call.
  static const void* GetDefaultRegisterImage(const NiD3DShaderConstantMapEntry* entry);
  static const void* GetAttributeRegisterImage(const NiD3DShaderConstantMapEntry* entry,
                                               const NiExtraData* extra);
  // Floats per register row and rows per element of an array entry; false
  // (with 1 and 1) for an element size the layout table does not list.
  static bool GetArrayLayout(const NiD3DShaderConstantMapEntry* entry, uint32_t& floatsPerRow,
                             uint32_t& rowsPerElement);
  const void* PackArrayRows(const NiD3DShaderConstantMapEntry* entry, const void* source,
                            uint32_t sourceBytes);
  const void* GetArrayData(const NiD3DShaderConstantMapEntry* entry, const NiExtraData* extra);
  uint32_t SetArrayConstant(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                            const void* data);

  // The texture-coordinate matrix of a map's 3x3 transform (null: the
  // identity); the translation row is row 2 for kind 2, row 3 otherwise.
  static void BuildTextureTransformMatrix(float out[16], const float* transform3x3, bool inverse,
                                          bool transpose, uint32_t kind);
  // The value of an object mapping for the effect (null: the mapping's
  // default, and false).
  static bool EvaluateObjectMapping(float* out, uint32_t outBytes, uint32_t mapping,
                                    const NiDynamicEffect* effect, const DrawArgs& args);
  // The value of an engine-defined id (1-117) as floats, from the
  // renderer's matrices and state cache (identities and zeros without one);
  // false when nothing is to be sent (`result` then holds the code). The
  // texture transforms are built with the given translation-row kind.
  static bool PredefinedValue(const NiDX9Renderer* renderer, uint32_t id, uint32_t extra,
                              const DrawArgs& args, float out[16], uint32_t& result,
                              uint32_t textureKind = 4);
  // What the engine-defined values read of a renderer: its row-vector
  // matrices (identities when null), the camera's near and far distances,
  // the factor of the fog's end, and whether texture transforms of the
  // inverse ids are inverted.
  struct CameraValues {
    const float* world = nullptr;
    const float* view = nullptr;
    const float* projection = nullptr;
    const float* inverseView = nullptr;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float fogEndFactor = 0.0f;
    bool invertTextureTransforms = true;
  };
  static bool PredefinedValue(const CameraValues& camera, uint32_t id, uint32_t extra,
                              const DrawArgs& args, float out[16], uint32_t& result,
                              uint32_t textureKind = 4);

  // Operands of an operator entry into slot 0 or 1; the type written
  // (0 for none), or 1 or 16 when the source is missing.
  uint32_t EvaluatePredefinedOperand(uint32_t slot, const NiD3DShaderConstantMapEntry* operand,
                                     const DrawArgs& args);
  uint32_t EvaluateValueOperand(uint32_t slot, const NiD3DShaderConstantMapEntry* operand,
                                const DrawArgs& args);
  uint32_t EvaluateGlobalOperand(uint32_t slot, const NiD3DShaderConstantMapEntry* operand);
  uint32_t MultiplyOperands(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                            uint32_t type0, uint32_t type1, bool invert, bool transpose);
  uint32_t DivideOperands(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                          uint32_t type0, uint32_t type1, bool invert, bool transpose);
  uint32_t AddOperands(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                       uint32_t type0, uint32_t type1, bool invert, bool transpose);
  uint32_t SubtractOperands(NiD3DShaderProgram* program, NiD3DShaderConstantMapEntry* entry,
                            uint32_t type0, uint32_t type1, bool invert, bool transpose);

  // The geometry's extra data of that name, found without making a pooled
  // name (a draw allocates nothing); null for none.
  static NiExtraData* FindExtraData(const NiGeometry* geometry, const char* name);

  // The Taylor tables of the sine and cosine entries.
  static const float ms_afTaylorSin[4];
  static const float ms_afTaylorCos[4];

 protected:
  static bool OnEvaluationThread();

  std::vector<float> m_kScratch;
  NiD3DShaderProgram* m_pkLastProgram = nullptr;
  plat::gpu::Device* m_pkDevice = nullptr;
  NiDX9Renderer* m_pkRenderer = nullptr;
  NiDX9RenderStateManager* m_pkRenderState = nullptr;
};
using NiD3DShaderConstantMapPtr = NiPointer<NiD3DShaderConstantMap>;

// Row-vector 4x4 matrix arithmetic as the device's helper library does it.
namespace NiD3DXMath {
void Multiply(float out[16], const float a[16], const float b[16]);
// False (out unchanged) for a singular matrix.
bool Inverse(float out[16], const float in[16]);
void Transpose(float out[16], const float in[16]);
void Vec4Transform(float out[4], const float v[4], const float m[16]);
}  // namespace NiD3DXMath
