#pragma once
// Effects: one text holds parameters (with semantics, registers and
// annotations), sampler states, functions and techniques of passes, each
// pass naming the vertex and pixel programs it compiles and the states it
// sets. Create reads the text (after its preprocessor, with the caller's
// macros and include handler) and answers what it declares: parameters and
// their values, annotations, techniques, passes with their program versions
// and vertex inputs, and which parameters a technique uses.
// Main thread only. Handles are plain numbers (0 = none), stable for the
// effect's life.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu.h"

namespace plat::fx {

using Handle = uint32_t;

enum class Class : uint8_t { kScalar, kVector, kMatrixRows, kMatrixColumns, kObject, kStruct };
enum class Type : uint8_t {
  kVoid,
  kBool,
  kInt,
  kFloat,
  kString,
  kTexture,
  kTexture1D,
  kTexture2D,
  kTexture3D,
  kTextureCube,
  kSampler,
  kSampler1D,
  kSampler2D,
  kSampler3D,
  kSamplerCube,
  kPixelShader,
  kVertexShader,
};

class StateManager;

struct Macro {
  const char* name;
  const char* definition;
};

// Answers an #include: the file's bytes, or false when it cannot be read.
class IncludeHandler {
 public:
  virtual ~IncludeHandler() = default;
  virtual bool Open(const std::string& name, std::string* bytes) = 0;
};

struct EffectDesc {
  uint32_t parameters = 0;
  uint32_t techniques = 0;
};

struct ParameterDesc {
  std::string name;
  std::string semantic;
  Class parameterClass = Class::kScalar;
  Type type = Type::kFloat;
  uint32_t rows = 1;
  uint32_t columns = 1;
  uint32_t elements = 0;  // 0: not an array
  uint32_t annotations = 0;
  int32_t reg = -1;  // an explicit register(cN / sN), else -1
};

struct TechniqueDesc {
  std::string name;
  uint32_t passes = 0;
  uint32_t annotations = 0;
};

// A vertex input the pass's vertex program reads: usage name (POSITION,
// NORMAL, TEXCOORD ...) and index.
struct Semantic {
  std::string usage;
  uint32_t index = 0;
  bool operator==(const Semantic&) const = default;
};

struct PassDesc {
  std::string name;
  uint32_t annotations = 0;
  std::string vertexFunction, vertexProfile;  // empty: no vertex program
  std::string pixelFunction, pixelProfile;
  std::vector<Semantic> vertexInputs;
};

// The device's version number of a profile ("vs_2_0" 0xFFFE0200, "ps_3_0"
// 0xFFFF0300); 0 for none.
uint32_t ProfileVersion(const std::string& profile);

class Effect {
 public:
  virtual ~Effect() = default;
  virtual EffectDesc GetDesc() const = 0;
  virtual Handle GetParameter(uint32_t index) const = 0;
  virtual Handle GetParameterByName(std::string_view name) const = 0;
  virtual bool GetParameterDesc(Handle parameter, ParameterDesc* out) const = 0;
  // Annotations of a parameter, technique or pass; they are parameters too.
  virtual Handle GetAnnotation(Handle owner, uint32_t index) const = 0;
  virtual Handle GetAnnotationByName(Handle owner, std::string_view name) const = 0;
  virtual Handle GetTechnique(uint32_t index) const = 0;
  virtual Handle GetTechniqueByName(std::string_view name) const = 0;
  virtual bool GetTechniqueDesc(Handle technique, TechniqueDesc* out) const = 0;
  virtual Handle GetPass(Handle technique, uint32_t index) const = 0;
  virtual bool GetPassDesc(Handle pass, PassDesc* out) const = 0;
  virtual bool IsParameterUsed(Handle parameter, Handle technique) const = 0;

  // Values; false for a handle of another kind or a value that does not fit.
  virtual bool GetBool(Handle h, bool* out) const = 0;
  virtual bool GetInt(Handle h, int32_t* out) const = 0;
  virtual bool GetFloat(Handle h, float* out) const = 0;
  virtual bool GetString(Handle h, std::string* out) const = 0;
  virtual bool GetFloatArray(Handle h, float* out, uint32_t count) const = 0;
  // Four floats each, missing components 0.
  virtual bool GetVector(Handle h, float out[4]) const = 0;
  virtual bool GetVectorArray(Handle h, float* out, uint32_t count) const = 0;
  // Row-major 4x4, missing elements those of the identity.
  virtual bool GetMatrix(Handle h, float out[16]) const = 0;
  virtual bool GetMatrixTranspose(Handle h, float out[16]) const = 0;
  virtual bool GetTexture(Handle h, uint32_t* texture) const = 0;
  virtual bool SetBool(Handle h, bool value) = 0;
  virtual bool SetInt(Handle h, int32_t value) = 0;
  virtual bool SetFloat(Handle h, float value) = 0;
  virtual bool SetFloatArray(Handle h, const float* values, uint32_t count) = 0;
  virtual bool SetVector(Handle h, const float value[4]) = 0;
  virtual bool SetVectorArray(Handle h, const float* values, uint32_t count) = 0;
  virtual bool SetMatrix(Handle h, const float value[16]) = 0;
  virtual bool SetMatrixTranspose(Handle h, const float value[16]) = 0;
  // The first `count` elements of a matrix array, 16 floats each; false when
  // the array is shorter.
  virtual bool SetMatrixArray(Handle h, const float* values, uint32_t count) = 0;
  virtual bool SetMatrixTransposeArray(Handle h, const float* values, uint32_t count) = 0;
  virtual bool SetTexture(Handle h, uint32_t texture) = 0;

  // Drawing. The programs are one text: the effect's functions, structs and
  // constants with every parameter declared at its register (numbers as
  // floats in float registers, samplers at units); explicit registers are
  // kept, the rest follow in declaration order. A pass's programs are
  // compiled by the device on its first use.
  virtual const std::string& GetProgramSource() const = 0;
  // The first register and count; false for one without (texture, string).
  virtual bool GetParameterRegisters(Handle parameter, int32_t* first, uint32_t* count) const = 0;
  virtual void SetDevice(gpu::Device* device) = 0;
  // Holds one reference while set.
  virtual void SetStateManager(StateManager* manager) = 0;
  virtual StateManager* GetStateManager() const = 0;
  // Every pass's programs compiled on the device; false when one fails.
  virtual bool ValidateTechnique(Handle technique) = 0;
  virtual bool SetTechnique(Handle technique) = 0;
  virtual Handle GetCurrentTechnique() const = 0;
  // The technique's pass count. Nothing is saved or restored: the flags are
  // taken and ignored.
  virtual bool Begin(uint32_t* passes, uint32_t flags) = 0;
  // Sets the pass's programs and states and every parameter's registers
  // (and sampler textures and states) through the state manager; false
  // without one, outside Begin..End, in a pass, or when a program fails.
  virtual bool BeginPass(uint32_t pass) = 0;
  // The parameters again, after changes within the pass.
  virtual bool CommitChanges() = 0;
  virtual bool EndPass() = 0;
  virtual bool End() = 0;
};

// Where an effect's passes send what they set: states, textures, programs
// and constants, so that a renderer's own caches see every change. Counted:
// each effect that holds it keeps one reference.
class StateManager {
 public:
  virtual ~StateManager() = default;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual gpu::Result SetTransform(gpu::Transform which, const float matrix[16]) = 0;
  virtual gpu::Result SetMaterial(const gpu::Material& material) = 0;
  virtual gpu::Result SetLight(uint32_t index, const gpu::Light& light) = 0;
  virtual gpu::Result LightEnable(uint32_t index, bool enable) = 0;
  virtual gpu::Result SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual gpu::Result SetTexture(uint32_t stage, gpu::Handle texture) = 0;
  virtual gpu::Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
  virtual gpu::Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
  virtual gpu::Result SetFVF(uint32_t fvf) = 0;
  virtual gpu::Result SetVertexShader(gpu::Handle program) = 0;
  virtual gpu::Result SetPixelShader(gpu::Handle program) = 0;
  // Constants: kInvalidCall for a range past the register file.
  virtual gpu::Result SetVertexShaderConstantF(uint32_t start, const float* v, uint32_t count) = 0;
  virtual gpu::Result SetVertexShaderConstantI(uint32_t start, const int32_t* v,
                                               uint32_t count) = 0;
  virtual gpu::Result SetVertexShaderConstantB(uint32_t start, const int32_t* v,
                                               uint32_t count) = 0;
  virtual gpu::Result SetPixelShaderConstantF(uint32_t start, const float* v, uint32_t count) = 0;
  virtual gpu::Result SetPixelShaderConstantI(uint32_t start, const int32_t* v, uint32_t count) = 0;
  virtual gpu::Result SetPixelShaderConstantB(uint32_t start, const int32_t* v, uint32_t count) = 0;
};

// The text after the preprocessor (macros, conditionals, includes); false
// with a message for text it cannot read.
bool Preprocess(const std::string& text, const Macro* macros, IncludeHandler* include,
                std::string* out, std::string* errors);

// A compiled effect, the project's own format (little-endian):
//   "ZFXB", u32 version 1, u32 parameter count, u32 technique count,
//   per parameter: u16 name length, name, u8 class, u8 type, u8 rows,
//     u8 columns, u32 elements;
//   per technique: u16 name length, name, u32 passes;
//   u32 source length, the preprocessed source.
// Nothing may follow. CreateEffect takes these bytes as well as text: the
// source is read again and must declare exactly what the description says.
inline constexpr char kCompiledMagic[4] = {'Z', 'F', 'X', 'B'};
inline constexpr uint32_t kCompiledVersion = 1;
struct CompiledDesc {
  std::vector<ParameterDesc> parameters;  // name, class, type, rows, columns, elements
  std::vector<TechniqueDesc> techniques;  // name, passes
  std::string source;
};
// False (with a message) for bytes that are not a whole compiled effect.
bool ReadCompiled(const std::string& bytes, CompiledDesc* out, std::string* errors);

// Null (and the reader's message in `errors`) for text it cannot read.
// Nesting of includes stops at 16; a macro table ends at a null name.
std::unique_ptr<Effect> CreateEffect(const std::string& text, const Macro* macros,
                                     IncludeHandler* include, std::string* errors);

}  // namespace plat::fx
