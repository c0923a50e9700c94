#pragma once
// The second renderer's data behind an engine 2D buffer: a 2D texture and
// the view through which drawing writes to it. Three kinds: a render-target
// view over a texture, one over a swap chain's back buffer (which can be
// presented), and a depth-stencil view.
#include <cstdint>
#include <memory>

#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_class_record.h"
#include "platform/gpu_runtime.h"

class NiD3D102DBufferData : public Ni2DBufferData {
 public:
  ~NiD3D102DBufferData() override;
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  virtual bool IsSwapChain() const { return false; }
  // The swap chain's answer for swap-chain data; kNotImplemented otherwise.
  virtual plat::gpu::rt::Status Present(uint32_t syncInterval, bool test) {
    (void)syncInterval, (void)test;
    return plat::gpu::rt::Status::kNotImplemented;
  }

  Ni2DBuffer* GetBuffer() const { return m_pkBuffer; }
  // High byte the sample count (at least 1), low byte the quality level.
  uint16_t GetMultiSample() const override { return m_usMultiSample; }
  plat::gpu::rt::View* GetView() const { return m_spView.get(); }
  plat::gpu::rt::Texture2D* GetTexture() const { return m_spTexture.get(); }

 protected:
  NiD3D102DBufferData() = default;
  // Format and samples from the texture; then the engine buffer in
  // `bufferRef` gets this data, or a new one is made there (false when
  // none could be).
  bool Attach(Ni2DBuffer*& bufferRef, bool depth);

  Ni2DBuffer* m_pkBuffer = nullptr;  // not counted: the buffer holds this data
  uint16_t m_usMultiSample = 0x0100;
  std::shared_ptr<plat::gpu::rt::View> m_spView;
  std::shared_ptr<plat::gpu::rt::Texture2D> m_spTexture;
};

class NiD3D10RenderTargetBufferData : public NiD3D102DBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  // A null view description takes the texture's whole view.
  static NiD3D10RenderTargetBufferData* Create(std::shared_ptr<plat::gpu::rt::Texture2D> texture,
                                               Ni2DBuffer*& bufferRef,
                                               const plat::gpu::rt::ViewDesc* viewDesc);

 protected:
  NiD3D10RenderTargetBufferData() = default;
};

class NiD3D10SwapChainBufferData : public NiD3D10RenderTargetBufferData {
 public:
  ~NiD3D10SwapChainBufferData() override;
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  bool IsSwapChain() const override { return true; }
  plat::gpu::rt::Status Present(uint32_t syncInterval, bool test) override;
  plat::gpu::rt::SwapChain* GetSwapChain() const { return m_spSwapChain.get(); }
  // Takes over the caller's reference to the swap chain.
  static NiD3D10SwapChainBufferData* Create(std::shared_ptr<plat::gpu::rt::SwapChain> swapChain,
                                            Ni2DBuffer*& bufferRef);

 private:
  NiD3D10SwapChainBufferData() = default;
  std::shared_ptr<plat::gpu::rt::SwapChain> m_spSwapChain;
};

class NiD3D10DepthStencilBufferData : public NiD3D102DBufferData {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiD3D10DepthStencilBufferData* Create(std::shared_ptr<plat::gpu::rt::Texture2D> texture,
                                               Ni2DBuffer*& bufferRef);

 private:
  NiD3D10DepthStencilBufferData() = default;
};
