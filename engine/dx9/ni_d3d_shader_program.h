#pragma once
// Vertex and pixel programs on the device: each keeps its name, the file it
// came from, its code and the creator that made it, so that it can be made
// again after a reset. Programs write their constants into the renderer's
// constant manager: assembly and compiled programs at the registers a map
// entry names, HLSL programs at the register of a named variable, found once
// in the code's constant table and then kept in the entry.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/dx9/ni_d3d_shader_constant_map_entry.h"
#include "platform/gpu.h"

class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiD3DProgramCreator;

// What the compiler learnt of a program's global variables: each one's
// register file, first register, register count and class. It travels in
// the program's code, so it can be had again from code alone.
class NiD3DXConstantTable : public NiRefObject {
 public:
  enum RegisterSet : uint8_t { RS_BOOL = 0, RS_INT4 = 1, RS_FLOAT4 = 2, RS_SAMPLER = 3 };
  enum Class : uint8_t {
    PC_SCALAR = 0,
    PC_VECTOR = 1,
    PC_MATRIX_ROWS = 2,
    PC_MATRIX_COLUMNS = 3,
    PC_OBJECT = 4,
  };
  struct Constant {
    std::string name;
    RegisterSet registerSet = RS_FLOAT4;
    Class parameterClass = PC_VECTOR;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
  };

  // The global variables of HLSL text, in declaration order; a variable with
  // an explicit register keeps it, the others take the next free ones.
  static NiD3DXConstantTable* FromSource(const std::string& text);
  uint32_t GetConstantCount() const { return uint32_t(m_kConstants.size()); }
  const Constant* GetConstant(uint32_t index) const {
    return index < m_kConstants.size() ? &m_kConstants[index] : nullptr;
  }
  const Constant* GetConstantByName(const char* name) const;
  // How often a description was asked for (the constant path's tests count).
  uint32_t GetLookups() const { return m_uiLookups; }

 private:
  std::vector<Constant> m_kConstants;
  mutable uint32_t m_uiLookups = 0;
};
using NiD3DXConstantTablePtr = NiPointer<NiD3DXConstantTable>;

// The code an HLSL compile leaves: the text it was compiled from (for its
// constant table) and the device's blob. Assembly and compiled programs keep
// the device's blob alone.
namespace NiD3DHLSLCode {
std::vector<uint8_t> Wrap(const std::string& text, const std::vector<uint8_t>& blob);
// False for bytes that are not such code.
bool Unwrap(const uint8_t* code, uint32_t size, std::string* text, const uint8_t** blob,
            uint32_t* blobSize);
// The constant table the code carries; null when it has none.
NiD3DXConstantTable* GetShaderConstantTable(const uint8_t* code, uint32_t size);
}  // namespace NiD3DHLSLCode

class NiD3DShaderProgram : public NiGPUProgram {
 public:
  enum ProgramType : uint32_t { PROGRAM_VERTEX = 0, PROGRAM_PIXEL = 1 };

  NiD3DShaderProgram(NiDX9Renderer* renderer, ProgramType type);
  ~NiD3DShaderProgram() override;

  ProgramType GetProgramType() const { return m_eProgramType; }
  uint32_t GetVariableCount() const override { return 0; }
  const char* GetVariableName(uint32_t) const override { return nullptr; }
  const char* GetName() const { return m_pcName; }
  void SetName(const char* name);
  const char* GetProgramFileName() const { return m_pcProgramFileName; }
  void SetProgramFileName(const char* name);
  uint32_t GetCodeSize() const { return m_uiCodeSize; }
  const uint8_t* GetCode() const { return m_pucCode; }
  // Takes the buffer (from NiAlloc); the one held before is freed.
  void SetCode(uint32_t size, uint8_t* code);
  NiD3DProgramCreator* GetCreator() const { return m_pkCreator; }
  void SetCreator(NiD3DProgramCreator* creator) { m_pkCreator = creator; }
  void SetRenderer(NiDX9Renderer* renderer);
  NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
  plat::gpu::Device* GetDevice() const { return m_pkDevice; }

  virtual bool SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                                 uint32_t count);
  virtual bool SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data,
                                      uint32_t count, uint32_t registersPerElement,
                                      const uint16_t* remap);
  // The device program, released before a reset and made again after.
  plat::gpu::Handle GetShaderHandle() const { return m_uiShader; }
  void SetShaderHandle(plat::gpu::Handle shader) { m_uiShader = shader; }
  virtual void DestroyRendererData();
  virtual bool RecreateRendererData() = 0;

 protected:
  // Unsets the device's current program of this kind when it is this one,
  // then releases it.
  void ReleaseShader();
  bool SetAsmConstant(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count);
  bool SetAsmConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count,
                           uint32_t registersPerElement, const uint16_t* remap);
  // Writes bools into the register copy, refusing a range past its end.
  bool SetBools(uint32_t reg, const void* data, uint32_t count);
  bool SetFloats(uint32_t reg, const float* data, uint32_t count);
  bool SetInts(uint32_t reg, const void* data, uint32_t count);

  ProgramType m_eProgramType;
  char* m_pcName = nullptr;
  char* m_pcProgramFileName = nullptr;
  uint32_t m_uiCodeSize = 0;
  uint8_t* m_pucCode = nullptr;
  NiD3DProgramCreator* m_pkCreator = nullptr;
  plat::gpu::Device* m_pkDevice = nullptr;
  NiDX9Renderer* m_pkRenderer = nullptr;
  NiDX9RenderStateManager* m_pkRenderState = nullptr;
  plat::gpu::Handle m_uiShader = 0;
};
using NiD3DShaderProgramPtr = NiPointer<NiD3DShaderProgram>;

class NiD3DPixelShader : public NiD3DShaderProgram {
 public:
  explicit NiD3DPixelShader(NiDX9Renderer* renderer);
  ~NiD3DPixelShader() override;
  plat::gpu::Handle GetPixelShader() const { return m_uiShader; }
  void SetPixelShader(plat::gpu::Handle shader) { m_uiShader = shader; }
  bool SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                         uint32_t count) override;
  bool SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count,
                              uint32_t registersPerElement, const uint16_t* remap) override;
  bool RecreateRendererData() override;
};
using NiD3DPixelShaderPtr = NiPointer<NiD3DPixelShader>;

class NiD3DVertexShader : public NiD3DShaderProgram {
 public:
  explicit NiD3DVertexShader(NiDX9Renderer* renderer);
  ~NiD3DVertexShader() override;
  uint32_t GetUsage() const { return m_uiUsage; }
  void SetUsage(uint32_t usage) { m_uiUsage = usage; }
  plat::gpu::Handle GetVertexShader() const { return m_uiShader; }
  void SetVertexShader(plat::gpu::Handle shader) { m_uiShader = shader; }
  plat::gpu::Handle GetVertexDeclaration() const { return m_uiDeclaration; }
  void SetVertexDeclaration(plat::gpu::Handle declaration) { m_uiDeclaration = declaration; }
  bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }
  bool SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                         uint32_t count) override;
  bool SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count,
                              uint32_t registersPerElement, const uint16_t* remap) override;
  bool RecreateRendererData() override;

 private:
  bool m_bSoftwareVP = false;
  uint32_t m_uiUsage = 0;
  plat::gpu::Handle m_uiDeclaration = 0;
};
using NiD3DVertexShaderPtr = NiPointer<NiD3DVertexShader>;

// What the two HLSL classes share: entry point, target and constant table,
// and the constant path through the table.
class NiD3DHLSLProgramParts {
 public:
  ~NiD3DHLSLProgramParts();
  const char* GetEntryPoint() const { return m_pcEntryPoint; }
  void SetEntryPoint(const char* entry);
  const char* GetTarget() const { return m_pcTarget; }
  void SetTarget(const char* target);
  NiD3DXConstantTable* GetConstantTable() const { return m_spConstantTable; }
  void SetConstantTable(NiD3DXConstantTable* table) { m_spConstantTable = table; }

 protected:
  static void SetText(char*& slot, const char* text);
  // The table's constant for the entry, resolving it on first use; null
  // (after the debug text) when the table has no such variable.
  const NiD3DXConstantTable::Constant* Resolve(NiD3DShaderConstantMapEntry* entry,
                                               const char* programName, const char* what,
                                               bool always);
  char* m_pcEntryPoint = nullptr;
  char* m_pcTarget = nullptr;
  NiD3DXConstantTablePtr m_spConstantTable;
};

class NiD3DHLSLPixelShader : public NiD3DPixelShader, public NiD3DHLSLProgramParts {
 public:
  explicit NiD3DHLSLPixelShader(NiDX9Renderer* renderer) : NiD3DPixelShader(renderer) {}
  uint32_t GetVariableCount() const override;
  const char* GetVariableName(uint32_t index) const override;
  bool SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                         uint32_t count) override;
  bool SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count,
                              uint32_t registersPerElement, const uint16_t* remap) override;
  void DestroyRendererData() override;
};

class NiD3DHLSLVertexShader : public NiD3DVertexShader, public NiD3DHLSLProgramParts {
 public:
  explicit NiD3DHLSLVertexShader(NiDX9Renderer* renderer) : NiD3DVertexShader(renderer) {}
  uint32_t GetVariableCount() const override;
  const char* GetVariableName(uint32_t index) const override;
  bool SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                         uint32_t count) override;
  bool SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t count,
                              uint32_t registersPerElement, const uint16_t* remap) override;
  void DestroyRendererData() override;
};
