#pragma once
// The second renderer's one place where buffers and 2D textures are made
// from plain arguments, each failure reported the same way.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/ni_memory.h"
#include "platform/gpu_runtime.h"

class NiD3D10ResourceCreator : public NiMemObject {
 public:
  explicit NiD3D10ResourceCreator(std::shared_ptr<plat::gpu::rt::Device> device);

  std::shared_ptr<plat::gpu::rt::Buffer> CreateBuffer(
      uint32_t byteWidth, plat::gpu::rt::Usage usage, uint32_t bindFlags, uint32_t cpuAccessFlags,
      uint32_t miscFlags, const plat::gpu::rt::SubresourceData* initialData) const;
  // `initialData` holds one entry per subresource (level + slice * levels),
  // or none.
  std::shared_ptr<plat::gpu::rt::Texture2D> CreateTexture2D(
      uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t arraySize,
      plat::gpu::rt::Format format, uint32_t sampleCount, uint32_t sampleQuality,
      plat::gpu::rt::Usage usage, uint32_t bindFlags, uint32_t cpuAccessFlags, uint32_t miscFlags,
      std::span<const plat::gpu::rt::SubresourceData> initialData) const;

  plat::gpu::rt::Device* GetDevice() const { return m_spDevice.get(); }

 private:
  std::shared_ptr<plat::gpu::rt::Device> m_spDevice;
};
