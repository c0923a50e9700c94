/*
 * Wraps the device's two creation calls, turning plain arguments into a descriptor and handing
 * back shared ownership of the result. The device is held by a shared pointer, so it lives at
 * least as long as this object. Callers see one outcome for trouble, a null pointer, while the log
 * tells the cases apart: no device gives a warning, a failed status or a missing object gives an
 * error.
 */
#include "engine/d3d10/ni_d3d10_resource_creator.h"

#include "engine/d3d10/ni_d3d10_error.h"

namespace rt = plat::gpu::rt;

NiD3D10ResourceCreator::NiD3D10ResourceCreator(std::shared_ptr<rt::Device> device)
    : m_spDevice(std::move(device)) {}

std::shared_ptr<rt::Buffer> NiD3D10ResourceCreator::CreateBuffer(
    uint32_t byteWidth, rt::Usage usage, uint32_t bindFlags, uint32_t cpuAccessFlags,
    uint32_t miscFlags, const rt::SubresourceData* initialData) const {
  if (!m_spDevice) {
    // A missing device is only warned about, and the arguments are never looked at.
    NiD3D10Warning("Can't call CreateBuffer without a valid device.");
    return nullptr;
  }
  const rt::BufferDesc desc{byteWidth, usage, bindFlags, cpuAccessFlags, miscFlags};
  std::shared_ptr<rt::Buffer> buffer;
  const rt::Status s = m_spDevice->CreateBuffer(desc, initialData, &buffer);
  // A failed status returns null whatever the device put in the out pointer.
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_BUFFER_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return nullptr;
  }
  // A success status with no object is reported too, and the null then falls through to the
  // return.
  if (!buffer)
    NiD3D10ReportError(NID3D10ERROR_BUFFER_CREATION_FAILED,
                       "No error message from D3D10, but buffer is NULL.");
  return buffer;
}

std::shared_ptr<rt::Texture2D> NiD3D10ResourceCreator::CreateTexture2D(
    uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t arraySize, rt::Format format,
    uint32_t sampleCount, uint32_t sampleQuality, rt::Usage usage, uint32_t bindFlags,
    uint32_t cpuAccessFlags, uint32_t miscFlags,
    std::span<const rt::SubresourceData> initialData) const {
  // The same order of checks as in CreateBuffer, so both calls fail alike.
  if (!m_spDevice) {
    NiD3D10Warning("Can't call CreateTexture2D without a valid device.");
    return nullptr;
  }
  rt::Texture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.mipLevels = mipLevels;
  desc.arraySize = arraySize;
  desc.format = format;
  desc.sample = {sampleCount, sampleQuality};
  desc.usage = usage;
  desc.bindFlags = bindFlags;
  desc.cpuAccessFlags = cpuAccessFlags;
  desc.miscFlags = miscFlags;
  std::shared_ptr<rt::Texture2D> texture;
  const rt::Status s = m_spDevice->CreateTexture2D(desc, initialData, &texture);
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_TEXTURE2D_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return nullptr;
  }
  if (!texture)
    NiD3D10ReportError(NID3D10ERROR_TEXTURE2D_CREATION_FAILED,
                       "No error message from D3D10, but texture is NULL.");
  return texture;
}
