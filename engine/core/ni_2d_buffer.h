#pragma once
// Surfaces of the renderer and the groups that bind them as one drawing
// target. The engine side keeps sizes and the renderer's data; pixels are
// the renderer's business.
#include <cstdint>

#include "engine/core/ni_object.h"
#include "engine/core/ni_pixel_format.h"

class NiRenderer;

// What a renderer keeps for one surface; it names the surface's format.
class Ni2DBufferData : public NiRefObject {
 public:
  explicit Ni2DBufferData(const NiPixelFormat* format = nullptr) : m_pkPixelFormat(format) {}
  const NiPixelFormat* GetPixelFormat() const { return m_pkPixelFormat; }
  void SetPixelFormat(const NiPixelFormat* format) { m_pkPixelFormat = format; }
  // High byte the sample count, low byte quality; one sample unless a back end knows better.
  virtual uint16_t GetMultiSample() const { return 256; }

 private:
  const NiPixelFormat* m_pkPixelFormat;
};

// A rectangle of whole pixels on a surface.
struct NiPixelRect {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class Ni2DBuffer : public NiObject {
  NiDeclareRTTI;

 public:
  Ni2DBuffer() = default;
  Ni2DBuffer(uint32_t width, uint32_t height) : m_uiWidth(width), m_uiHeight(height) {}
  static Ni2DBuffer* Create(uint32_t width, uint32_t height);
  // Null when the data is missing or names no pixel format.
  static Ni2DBuffer* CreateWithRendererData(uint32_t width, uint32_t height, Ni2DBufferData* data);

  uint32_t GetWidth() const { return m_uiWidth; }
  uint32_t GetHeight() const { return m_uiHeight; }
  // A renderer's new surface size, after a device reset.
  void Resize(uint32_t width, uint32_t height) {
    m_uiWidth = width;
    m_uiHeight = height;
  }
  Ni2DBufferData* GetRendererData() const { return m_spRendererData; }
  void SetRendererData(Ni2DBufferData* data) { m_spRendererData = data; }

  bool RegisterForSave(NiStream& stream) override;
  // Both answer false unless both buffers have renderer data and a renderer
  // exists; the renderer does the copying.
  virtual bool FastCopy(Ni2DBuffer* destination, const NiPixelRect* sourceRect, int32_t destX,
                        int32_t destY);
  virtual bool Copy(Ni2DBuffer* destination, const NiPixelRect* sourceRect,
                    const NiPixelRect* destRect, uint32_t filter);
  // A plain buffer cannot make its own surface.
  virtual bool CreateRendererData(const NiPixelFormat* format, uint32_t secondFormat);
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  // Null here; a depth/stencil buffer answers itself.
  virtual class NiDepthStencilBuffer* GetAsDepthStencilBuffer() { return nullptr; }

 private:
  uint32_t m_uiWidth = 0;
  uint32_t m_uiHeight = 0;
  NiPointer<Ni2DBufferData> m_spRendererData;
};
using Ni2DBufferPtr = NiPointer<Ni2DBuffer>;

class NiDepthStencilBuffer : public Ni2DBuffer {
  NiDeclareRTTI;

 public:
  using Ni2DBuffer::Ni2DBuffer;
  NiDepthStencilBuffer* GetAsDepthStencilBuffer() override { return this; }

  // Null for a format that is not depth/stencil or when the current renderer
  // cannot make the surface.
  static NiDepthStencilBuffer* Create(uint32_t width, uint32_t height, NiRenderer* renderer,
                                      const NiPixelFormat* format, uint16_t multiSample);
  // Sized and sampled as the colour buffer, in the renderer's default
  // depth/stencil format for it.
  static NiDepthStencilBuffer* CreateCompatible(Ni2DBuffer* buffer, NiRenderer* renderer);
  static NiDepthStencilBuffer* CreateFromRendererData(uint32_t width, uint32_t height,
                                                      Ni2DBufferData* data);
  bool CreateRendererData(const NiPixelFormat* format, uint32_t multiSample) override;
};
using NiDepthStencilBufferPtr = NiPointer<NiDepthStencilBuffer>;

// What a renderer keeps for one bound group.
class NiRenderTargetGroupData : public NiMemObject {
 public:
  virtual ~NiRenderTargetGroupData() = default;
};

class NiRenderTargetGroup : public NiObject {
  NiDeclareRTTI;

 public:
  static constexpr uint32_t MAX_BUFFERS = 8;

  ~NiRenderTargetGroup() override;
  // Null without a renderer, or when the renderer allows fewer buffers or
  // the count is past eight.
  static NiRenderTargetGroup* Create(uint32_t count, NiRenderer* renderer);
  // One buffer and its depth buffer; null when the renderer finds them
  // incompatible.
  static NiRenderTargetGroup* Create(Ni2DBuffer* buffer, NiRenderer* renderer,
                                     NiDepthStencilBuffer* depthBuffer);
  static NiRenderTargetGroup* Create(Ni2DBuffer* buffer, NiRenderer* renderer, bool useDefaultDepth,
                                     bool createDepth);

  virtual uint32_t GetWidth(uint32_t i) const;
  virtual uint32_t GetHeight(uint32_t i) const;
  virtual uint32_t GetDepthStencilWidth() const;
  virtual uint32_t GetDepthStencilHeight() const;
  virtual const NiPixelFormat* GetPixelFormat(uint32_t i) const;
  virtual const NiPixelFormat* GetDepthStencilPixelFormat() const;
  virtual uint32_t GetBufferCount() const { return m_uiNumBuffers; }
  virtual bool AttachBuffer(Ni2DBuffer* buffer, uint32_t i);
  virtual bool AttachDepthStencilBuffer(NiDepthStencilBuffer* buffer);
  virtual Ni2DBuffer* GetBuffer(uint32_t i) const;
  virtual NiDepthStencilBuffer* GetDepthStencilBuffer() const { return m_spDepthStencilBuffer; }
  virtual NiRenderTargetGroupData* GetRendererData() const { return m_pkRendererData; }
  virtual void SetRendererData(NiRenderTargetGroupData* data);
  virtual Ni2DBufferData* GetBufferRendererData(uint32_t i) const;
  virtual Ni2DBufferData* GetDepthStencilBufferRendererData() const;

 protected:
  explicit NiRenderTargetGroup(uint32_t count) : m_uiNumBuffers(count) {}

 private:
  Ni2DBufferPtr m_aspBuffers[MAX_BUFFERS];
  uint32_t m_uiNumBuffers = 0;
  NiDepthStencilBufferPtr m_spDepthStencilBuffer;
  NiRenderTargetGroupData* m_pkRendererData = nullptr;
};
using NiRenderTargetGroupPtr = NiPointer<NiRenderTargetGroup>;
