#pragma once
// The second renderer's programs: a vertex, geometry or pixel program's
// compiled code, the device object made from it, its reflection and the
// names of its constant buffers. The device object can be let go (a lost
// device) and made again from the code by the creator that made it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "platform/gpu_runtime.h"

class NiD3D10ShaderProgramCreator;

class NiD3D10ShaderProgram : public NiGPUProgram {
 public:
  static NiClassRecord ms_RTTI;
  enum ProgramType : uint32_t { PROGRAM_VERTEX = 0, PROGRAM_PIXEL = 1, PROGRAM_GEOMETRY = 2 };

  NiD3D10ShaderProgram(ProgramType type, std::shared_ptr<plat::gpu::rt::Blob> byteCode);
  ~NiD3D10ShaderProgram() override;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  uint32_t GetVariableCount() const override { return 0; }
  const char* GetVariableName(uint32_t) const override { return nullptr; }
  virtual void ReleaseShader() = 0;
  virtual bool RecreateShader() = 0;

  ProgramType GetProgramType() const { return m_eProgramType; }
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }
  const std::shared_ptr<plat::gpu::rt::Blob>& GetByteCode() const { return m_spByteCode; }
  NiD3D10ShaderProgramCreator* GetCreator() const { return m_pkCreator; }
  void SetCreator(NiD3D10ShaderProgramCreator* creator) { m_pkCreator = creator; }
  const std::shared_ptr<plat::gpu::rt::ShaderReflection>& GetShaderReflection() const {
    return m_spReflection;
  }
  void SetShaderReflection(std::shared_ptr<plat::gpu::rt::ShaderReflection> reflection,
                           bool readNames);
  uint32_t GetConstantBufferCount() const { return uint32_t(m_kConstantBufferNames.size()); }
  // A copy of the name (its own reference), or null past the last.
  NiFixedString GetConstantBufferName(uint32_t index) const;
  const std::shared_ptr<plat::gpu::rt::Shader>& GetShader() const { return m_spShader; }
  void SetShader(std::shared_ptr<plat::gpu::rt::Shader> shader);
  // The input signature's bytes (kept with the program: layouts are keyed
  // by their address).
  const std::vector<uint8_t>& GetInputSignature() const { return m_kInputSignature; }

 protected:
  void ReadConstantBufferNames();
  // Remakes the device object through the creator; true when it exists.
  bool Recreate(bool (NiD3D10ShaderProgramCreator::*remake)(NiD3D10ShaderProgram*));

  ProgramType m_eProgramType;
  NiFixedString m_kName;
  std::shared_ptr<plat::gpu::rt::Blob> m_spByteCode;
  NiD3D10ShaderProgramCreator* m_pkCreator = nullptr;
  std::shared_ptr<plat::gpu::rt::ShaderReflection> m_spReflection;
  std::vector<NiFixedString> m_kConstantBufferNames;
  std::shared_ptr<plat::gpu::rt::Shader> m_spShader;
  std::vector<uint8_t> m_kInputSignature;
};
using NiD3D10ShaderProgramPtr = NiPointer<NiD3D10ShaderProgram>;

class NiD3D10VertexShader : public NiD3D10ShaderProgram {
 public:
  static NiClassRecord ms_RTTI;
  NiD3D10VertexShader(std::shared_ptr<plat::gpu::rt::Shader> shader,
                      std::shared_ptr<plat::gpu::rt::Blob> byteCode);
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void ReleaseShader() override { SetShader(nullptr); }
  bool RecreateShader() override;
};
using NiD3D10VertexShaderPtr = NiPointer<NiD3D10VertexShader>;

class NiD3D10GeometryShader : public NiD3D10ShaderProgram {
 public:
  static NiClassRecord ms_RTTI;
  NiD3D10GeometryShader(std::shared_ptr<plat::gpu::rt::Shader> shader,
                        std::shared_ptr<plat::gpu::rt::Blob> byteCode);
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void ReleaseShader() override { SetShader(nullptr); }
  bool RecreateShader() override;
  // A count other than the stored one drops the old declaration; none is
  // kept for null entries, a zero count or a zero stride.
  void SetStreamOutputDeclaration(const plat::gpu::rt::StreamOutputEntry* entries, uint32_t count,
                                  uint32_t stride);
  const plat::gpu::rt::StreamOutputEntry* GetStreamOutputDeclaration() const {
    return m_kDeclaration.empty() ? nullptr : m_kDeclaration.data();
  }
  uint32_t GetStreamOutputEntryCount() const { return m_uiEntryCount; }
  uint32_t GetStreamOutputStride() const { return m_uiStride; }

 private:
  std::vector<plat::gpu::rt::StreamOutputEntry> m_kDeclaration;
  uint32_t m_uiEntryCount = 0;
  uint32_t m_uiStride = 0;
};
using NiD3D10GeometryShaderPtr = NiPointer<NiD3D10GeometryShader>;

class NiD3D10PixelShader : public NiD3D10ShaderProgram {
 public:
  static NiClassRecord ms_RTTI;
  NiD3D10PixelShader(std::shared_ptr<plat::gpu::rt::Shader> shader,
                     std::shared_ptr<plat::gpu::rt::Blob> byteCode);
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void ReleaseShader() override { SetShader(nullptr); }
  bool RecreateShader() override;
};
using NiD3D10PixelShaderPtr = NiPointer<NiD3D10PixelShader>;
