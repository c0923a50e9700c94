#pragma once
// The second renderer's GPU buffer: one run-time buffer with its size, usage,
// bind and CPU-access settings and the engine's access flags and usage mask
// made from them. Vertex, index and constant buffers are data streams. Any
// stream can be locked: dynamic and staging ones are mapped, default and
// immutable ones go through a staging copy, and an immutable stream made
// without data stays a staging buffer until its first unlock fills it.
#include <cstdint>
#include <memory>

#include "engine/core/ni_ref_object.h"
#include "platform/gpu_runtime.h"

class NiD3D10DataStream;
using NiD3D10DataStreamPtr = NiPointer<NiD3D10DataStream>;

class NiD3D10DataStream : public NiRefObject {
 public:
  // Engine access flags.
  enum : uint32_t {
    ACCESS_READ = 0x01,
    ACCESS_WRITE = 0x02,
    ACCESS_GPU = 0x04,
    ACCESS_GPU_WRITE = 0x08,
    ACCESS_DYNAMIC = 0x10,
  };
  // Engine usage mask.
  enum : uint32_t { USAGE_INDEX = 0x1, USAGE_VERTEX = 0x2, USAGE_SHADER_CONSTANT = 0x4 };
  // Lock mask.
  enum : uint32_t { LOCK_READ = 0x1, LOCK_WRITE = 0x2 };

  NiD3D10DataStream(uint32_t size, plat::gpu::rt::Usage usage, uint32_t bindFlags,
                    uint32_t cpuAccessFlags, uint32_t miscFlags,
                    const plat::gpu::rt::SubresourceData* initialData);
  ~NiD3D10DataStream() override;

  // False for size 0 or when the stream got no buffer; `out` holds the new
  // stream either way when one was made.
  static bool Create(uint32_t size, plat::gpu::rt::Usage usage, uint32_t bindFlags,
                     uint32_t cpuAccessFlags, uint32_t miscFlags,
                     const plat::gpu::rt::SubresourceData* initialData, NiD3D10DataStreamPtr& out);
  static bool CreateForAccess(uint32_t size, uint32_t accessFlags, uint32_t usageMask,
                              NiD3D10DataStreamPtr& out);

  virtual void* Lock(uint32_t lockMask);
  virtual void Unlock();
  bool Resize(uint32_t size);

  plat::gpu::rt::Buffer* GetBuffer() const { return m_spBuffer.get(); }
  const std::shared_ptr<plat::gpu::rt::Buffer>& GetSharedBuffer() const { return m_spBuffer; }
  uint32_t GetSize() const { return m_uiSize; }
  uint32_t GetAccessFlags() const { return m_uiAccessFlags; }
  // A staging stream answers the mask it will have once filled.
  uint32_t GetUsageMask() const;
  plat::gpu::rt::Usage GetUsage() const { return m_eUsage; }
  uint32_t GetMiscFlags() const { return m_uiMiscFlags; }
  bool IsLocked() const { return m_bLocked; }

  // The tables between the run-time's settings and the engine's flags.
  static uint32_t AccessFlagsOf(plat::gpu::rt::Usage usage, uint32_t cpuAccessFlags);
  static plat::gpu::rt::Usage UsageOfAccess(uint32_t accessFlags);
  static uint32_t BindFlagsOf(uint32_t usageMask);
  static uint32_t UsageMaskOf(uint32_t bindFlags);

 private:
  void AllocateBuffer(uint32_t size, plat::gpu::rt::Usage usage, uint32_t bindFlags,
                      uint32_t cpuAccessFlags, uint32_t miscFlags,
                      const plat::gpu::rt::SubresourceData* initialData);
  plat::gpu::rt::Device* Device() const;

  std::shared_ptr<plat::gpu::rt::Buffer> m_spBuffer;
  uint32_t m_uiSize = 0;
  uint32_t m_uiAccessFlags = 0;
  uint32_t m_uiUsageMask = 0;
  uint32_t m_uiMiscFlags = 0;
  plat::gpu::rt::Usage m_eUsage = plat::gpu::rt::Usage::kDefault;
  bool m_bLocked = false;
  // A staging stream's mask once filled (deferred immutable streams only);
  // for other usages the staging stream serving the current lock.
  uint32_t m_uiPendingMask = 0;
  NiD3D10DataStreamPtr m_spPending;
};
