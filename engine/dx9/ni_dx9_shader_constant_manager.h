#pragma once
// A copy of every shader constant register of one device. Programs and
// effects write into the copy; each of the six register files remembers the
// smallest range written since the last upload, and the draw uploads those
// ranges once, just before it draws.
#include <cstdint>

#include "engine/core/ni_object.h"
#include "platform/gpu.h"

class NiDX9Renderer;

class NiDX9ShaderConstantManager : public NiRefObject {
 public:
  // Register counts follow the device's shader models.
  NiDX9ShaderConstantManager(NiDX9Renderer* renderer, const plat::gpu::Caps& caps);
  ~NiDX9ShaderConstantManager() override;

  // False, with nothing copied, when the registers run past the file.
  bool SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  bool SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  bool SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  bool SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  bool SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  bool SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);

  // Uploads every written range, once, and empties them all.
  virtual void CommitChanges();

  // Registers of a file, and what it holds now (null for an empty file).
  uint32_t GetRegisterCount(plat::gpu::ConstFile file) const;
  const void* GetShadow(plat::gpu::ConstFile file) const;
  // The range written since the last upload; empty when low >= high.
  void GetDirtyRange(plat::gpu::ConstFile file, uint32_t& low, uint32_t& high) const;
  bool GetSoftwareVertexConstants() const { return m_bSoftwareVertexConstants; }
  // The renderer and its device are going: later commits upload nothing.
  void ForgetDevice();

 private:
  // One register file: its shadow, its count and its written range.
  struct File {
    void* shadow = nullptr;
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t count = 0;
    uint32_t bytesPerRegister = 0;
    uint32_t bit = 0;  // this file's in m_uiWritten
  };
  bool Write(File& file, uint32_t start, const void* data, uint32_t count);
  static void Empty(File& file) {
    file.low = file.count;
    file.high = 0;
  }
  const File* Find(plat::gpu::ConstFile file) const;
  static void Upload(plat::gpu::Device* device, const File& file, plat::gpu::ConstFile target) {
    if (file.low < file.high)
      device->SetConstants(
          target, file.low,
          static_cast<const uint8_t*>(file.shadow) + size_t(file.low) * file.bytesPerRegister,
          file.high - file.low);
  }

  File m_kVertexFloat, m_kPixelFloat, m_kVertexInt, m_kPixelInt, m_kVertexBool, m_kPixelBool;
  plat::gpu::Device* m_pkDevice = nullptr;
  NiDX9Renderer* m_pkRenderer = nullptr;
  bool m_bSoftwareVertexConstants = false;
  // The files written since the last commit, one bit each.
  uint32_t m_uiWritten = 0;
};
using NiDX9ShaderConstantManagerPtr = NiPointer<NiDX9ShaderConstantManager>;

// Makes the constant manager of each renderer. One is installed for the
// process; an application may install its own before it makes its renderer.
class NiDX9ShaderConstantManagerFactory {
 public:
  virtual ~NiDX9ShaderConstantManagerFactory() = default;
  virtual NiDX9ShaderConstantManager* CreateShaderConstantManager(NiDX9Renderer* renderer,
                                                                  const plat::gpu::Caps& caps);

  static NiDX9ShaderConstantManagerFactory* GetFactory();
  // Deletes the one installed before; null leaves none.
  static void SetFactory(NiDX9ShaderConstantManagerFactory* factory);
};
