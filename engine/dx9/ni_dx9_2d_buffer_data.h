#pragma once
// The device surfaces behind the engine's 2D buffers: the back buffer, the
// device's own depth/stencil surface, a render-target texture's level 0 or
// cube face, and depth/stencil surfaces made on request. Each gives its
// surface back before a device reset and rebuilds itself afterwards.
#include <cstdint>
#include <memory>

#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_system.h"
#include "engine/dx9/ni_dx9_present_params.h"
#include "platform/gpu.h"

class NiDX9Renderer;

class NiDX92DBufferData : public Ni2DBufferData {
 public:
  ~NiDX92DBufferData() override;
  // Each kind has a class record under this one's (which has no parent).
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  const char* GetClassName() const { return GetClassRecord()->GetName(); }

  virtual bool CanDisplayFrame() const { return false; }
  virtual bool DisplayFrame() { return false; }
  virtual bool Shutdown() {
    ReleaseReferences();
    return true;
  }
  virtual bool Recreate(plat::gpu::Device* device) {
    (void)device;
    return false;
  }
  virtual bool BindAsRenderTarget(plat::gpu::Device* device, uint32_t index);
  virtual bool BindAsDepthStencil(plat::gpu::Device* device) {
    (void)device;
    return false;
  }
  virtual void ReleaseReferences();

  // Binding through the renderer's record of what the device has bound: the
  // surface already bound at that place costs no device call.
  bool SetRenderTarget(NiDX9Renderer* renderer, uint32_t index);
  virtual bool SetDepthTarget(NiDX9Renderer* renderer) {
    (void)renderer;
    return false;
  }
  // Unbinds colour target 1-3 when the record holds one there.
  static void ClearRenderTarget(NiDX9Renderer* renderer, uint32_t index);
  // Unbinds the depth/stencil surface; false when the device refuses.
  static bool ClearDepthStencil(NiDX9Renderer* renderer);

  Ni2DBuffer* GetOwner() const { return m_pkOwner; }
  plat::gpu::Handle GetSurface() const { return m_uiSurface; }
  // High byte the sample count (1 none, 255 non-maskable), low byte quality.
  uint16_t GetMultiSample() const override { return m_usMultiSample; }
  void SetMultiSample(uint16_t code) { m_usMultiSample = code; }

  static uint16_t ConvertMultisampleFromD3D(uint32_t type, uint32_t quality);
  static void ConvertMultisampleToD3D(uint16_t code, uint32_t& type, uint32_t& quality);
  // A sample count below 1 is one sample; one past 255 is non-maskable.
  static uint16_t PackMultisample(uint32_t samples, uint32_t quality);

 protected:
  NiDX92DBufferData() = default;
  // The record for the surface's format, replacing the one held.
  void SetFormatFromD3D(uint32_t d3dFormat);
  // Makes this the buffer's data, making a buffer (of `depth` kind) of the
  // given size when there is none.
  void AttachTo(Ni2DBuffer*& buffer, uint32_t width, uint32_t height, bool depth);

  Ni2DBuffer* m_pkOwner = nullptr;
  std::unique_ptr<NiPixelFormat> m_spFormat;
  uint16_t m_usMultiSample = 256;
  plat::gpu::Handle m_uiSurface = 0;
  // Set for surfaces this object made itself (it releases them).
  plat::gpu::Device* m_pkSurfaceDevice = nullptr;
};

class NiDX9TextureBufferData : public NiDX92DBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  // Level 0 of a texture; the texture stays its owner's.
  static NiDX9TextureBufferData* Create(plat::gpu::Device* device, plat::gpu::Handle texture,
                                        Ni2DBuffer*& buffer);
  // Level 0 of one face (0-5) of a cube texture.
  static NiDX9TextureBufferData* CreateCubeFace(plat::gpu::Device* device, plat::gpu::Handle cube,
                                                uint32_t face, Ni2DBuffer*& buffer);
  plat::gpu::Handle GetTexture() const { return m_uiTexture; }
  void ReleaseReferences() override;

 private:
  // A texture's level 0 when `face` is negative, else that cube face's.
  static NiDX9TextureBufferData* Make(plat::gpu::Device* device, plat::gpu::Handle texture,
                                      int32_t face, Ni2DBuffer*& buffer);
  plat::gpu::Handle m_uiTexture = 0;
};

class NiDX9DepthStencilBufferData : public NiDX92DBufferData {
 public:
  ~NiDX9DepthStencilBufferData() override;
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  bool BindAsDepthStencil(plat::gpu::Device* device) override;
  bool SetDepthTarget(NiDX9Renderer* renderer) override;
  // A surface whose format has depth (stencil) bits.
  bool HasDepth() const;
  bool HasStencil() const;

 protected:
  plat::gpu::Device* m_pkDevice = nullptr;
};

class NiDX9ImplicitDepthStencilBufferData : public NiDX9DepthStencilBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiDX9ImplicitDepthStencilBufferData* Create(plat::gpu::Device* device,
                                                     Ni2DBuffer*& buffer);
  bool Recreate(plat::gpu::Device* device) override;
};

class NiDX9AdditionalDepthStencilBufferData : public NiDX9DepthStencilBufferData {
 public:
  ~NiDX9AdditionalDepthStencilBufferData() override;
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  // Null without a usable format or when the device refuses the surface.
  static NiDX9AdditionalDepthStencilBufferData* Create(NiDX9Renderer* renderer, Ni2DBuffer*& buffer,
                                                       const NiPixelFormat* format,
                                                       uint16_t multiSample);
  bool Recreate(plat::gpu::Device* device) override;
  void ReleaseReferences() override;
  uint32_t GetD3DFormat() const { return m_uiD3DFormat; }

  // Every live object, for the renderer's reset; walk under the lock.
  static uint32_t GetLiveCount();
  static void ShutdownAll();
  static void RecreateAll(plat::gpu::Device* device);

 private:
  NiDX9AdditionalDepthStencilBufferData();
  bool MakeSurface(plat::gpu::Device* device, const char* label);

  NiDX9Renderer* m_pkRenderer = nullptr;
  uint32_t m_uiD3DFormat = 0;
};

class NiDX9OnscreenBufferData : public NiDX92DBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
};

class NiDX9ImplicitBufferData : public NiDX9OnscreenBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiDX9ImplicitBufferData* Create(plat::gpu::Device* device,
                                         const NiDX9PresentParams& params, Ni2DBuffer*& buffer);
  bool CanDisplayFrame() const override { return true; }
  bool DisplayFrame() override;
  bool Recreate(plat::gpu::Device* device) override;
  void ReleaseReferences() override;
  const NiDX9PresentParams& GetPresentParams() const { return m_kParams; }
  NiDX9PresentParams& GetPresentParams() { return m_kParams; }

 private:
  NiDX9PresentParams m_kParams;
  plat::gpu::Device* m_pkDevice = nullptr;
};
