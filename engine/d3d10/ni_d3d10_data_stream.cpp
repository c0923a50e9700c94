/*
 * Manages a GPU buffer and translates between engine access and usage flags and D3D10 settings.
 * The creation paths and Resize end in AllocateBuffer, which sets the buffer and its descriptive
 * fields together. Lock and Unlock must be paired: Lock picks a direct map or a temporary staging
 * stream by usage, and Unlock reverses that choice. An immutable stream made without data starts
 * as staging, and its first Unlock replaces the buffer with the real immutable one, so callers
 * should not keep an old buffer pointer across Unlock.
 */
#include "engine/d3d10/ni_d3d10_data_stream.h"

#include <cstring>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"

namespace rt = plat::gpu::rt;

namespace {
// A deferred immutable stream needs both directions: the caller writes the staging buffer, then
// Unlock reads it back.
constexpr uint32_t kReadWrite = rt::cpu::kRead | rt::cpu::kWrite;
}

uint32_t NiD3D10DataStream::AccessFlagsOf(rt::Usage usage, uint32_t cpuAccessFlags) {
  switch (usage) {
    case rt::Usage::kDynamic:
      // 0x16 is write, GPU and dynamic; 0x04 below is GPU alone; 0x0E is write, GPU and GPU write.
      // None of them includes ACCESS_READ, so only staging streams can be locked for reading.
      return 0x16;
    case rt::Usage::kImmutable:
      return 0x04;
    case rt::Usage::kDefault:
      return 0x0E;
    case rt::Usage::kStaging:
      return ((cpuAccessFlags & rt::cpu::kWrite) ? ACCESS_WRITE : 0u) |
             ((cpuAccessFlags & rt::cpu::kRead) ? ACCESS_READ : 0u);
  }
  return 0;
}

rt::Usage NiD3D10DataStream::UsageOfAccess(uint32_t accessFlags) {
  // The order matters: 0x16 also contains ACCESS_GPU, so dynamic is tested first, and immutable
  // needs exactly 0x04 before the wider GPU test turns 0x0E into default. Flags with neither bit,
  // such as 0x03, mean staging.
  if (accessFlags & ACCESS_DYNAMIC) return rt::Usage::kDynamic;
  if (accessFlags == ACCESS_GPU) return rt::Usage::kImmutable;
  if (accessFlags & ACCESS_GPU) return rt::Usage::kDefault;
  return rt::Usage::kStaging;
}

uint32_t NiD3D10DataStream::BindFlagsOf(uint32_t usageMask) {
  return ((usageMask & USAGE_INDEX) ? rt::bind::kIndexBuffer : 0u) |
         ((usageMask & USAGE_VERTEX) ? rt::bind::kVertexBuffer : 0u) |
         ((usageMask & USAGE_SHADER_CONSTANT) ? rt::bind::kConstantBuffer : 0u);
}

uint32_t NiD3D10DataStream::UsageMaskOf(uint32_t bindFlags) {
  return ((bindFlags & rt::bind::kIndexBuffer) ? USAGE_INDEX : 0u) |
         ((bindFlags & rt::bind::kVertexBuffer) ? USAGE_VERTEX : 0u) |
         ((bindFlags & rt::bind::kConstantBuffer) ? USAGE_SHADER_CONSTANT : 0u);
}

NiD3D10DataStream::NiD3D10DataStream(uint32_t size, rt::Usage usage, uint32_t bindFlags,
                                     uint32_t cpuAccessFlags, uint32_t miscFlags,
                                     const rt::SubresourceData* initialData) {
  AllocateBuffer(size, usage, bindFlags, cpuAccessFlags, miscFlags, initialData);
}

NiD3D10DataStream::~NiD3D10DataStream() {
  if (m_bLocked) {
    // Not turned into an immutable buffer on the way out.
    m_uiPendingMask = 0;
    Unlock();
  }
  m_spBuffer.reset();
  m_uiSize = 0;
  m_uiAccessFlags = 0;
}

bool NiD3D10DataStream::Create(uint32_t size, rt::Usage usage, uint32_t bindFlags,
                               uint32_t cpuAccessFlags, uint32_t miscFlags,
                               const rt::SubresourceData* initialData, NiD3D10DataStreamPtr& out) {
  if (size == 0) return false;
  out = new NiD3D10DataStream(size, usage, bindFlags, cpuAccessFlags, miscFlags, initialData);
  return out->GetBuffer() != nullptr;
}

bool NiD3D10DataStream::CreateForAccess(uint32_t size, uint32_t accessFlags, uint32_t usageMask,
                                        NiD3D10DataStreamPtr& out) {
  if (size == 0) return false;
  const rt::Usage usage = UsageOfAccess(accessFlags);
  uint32_t bindFlags = BindFlagsOf(usageMask);
  uint32_t cpuAccess = 0;
  if (usage == rt::Usage::kStaging) {
    // D3D10 does not let staging resources be bound to the pipeline, so the usage mask is dropped
    // here.
    bindFlags = 0;
    cpuAccess = kReadWrite;
  } else if (usage == rt::Usage::kDynamic) {
    cpuAccess = rt::cpu::kWrite;
  }
  return Create(size, usage, bindFlags, cpuAccess, 0, nullptr, out);
}

rt::Device* NiD3D10DataStream::Device() const {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  return renderer ? renderer->GetD3D10Device() : nullptr;
}

void NiD3D10DataStream::AllocateBuffer(uint32_t size, rt::Usage usage, uint32_t bindFlags,
                                       uint32_t cpuAccessFlags, uint32_t miscFlags,
                                       const rt::SubresourceData* initialData) {
  uint32_t pending = 0;
  // An immutable buffer cannot be filled after creation, so without data a staging buffer stands
  // in and the intended use is remembered. A vertex stream gets a pending mask of 0x2, while its
  // own usage mask stays 0 until the first unlock.
  if (usage == rt::Usage::kImmutable && !initialData) {
    pending = UsageMaskOf(bindFlags);
    usage = rt::Usage::kStaging;
    bindFlags = 0;
    cpuAccessFlags = kReadWrite;
  }
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10ResourceCreator* creator = renderer ? renderer->GetResourceCreator() : nullptr;
  std::shared_ptr<rt::Buffer> buffer =
      creator
          ? creator->CreateBuffer(size, usage, bindFlags, cpuAccessFlags, miscFlags, initialData)
          : nullptr;
  if (!buffer) {
    NiD3D10Warning("NiD3D10DataStream::AllocateBuffer failed because buffer could not be created.");
    // A failed allocation leaves an empty stream: size and flags are 0, and Lock returns null
    // because there is no buffer.
    m_spBuffer.reset();
    m_uiSize = m_uiAccessFlags = m_uiUsageMask = m_uiMiscFlags = 0;
    m_eUsage = rt::Usage::kDefault;
    return;
  }
  m_spBuffer = std::move(buffer);
  m_uiSize = size;
  m_uiPendingMask = pending;
  m_uiAccessFlags = AccessFlagsOf(usage, cpuAccessFlags);
  m_uiUsageMask = UsageMaskOf(bindFlags);
  m_eUsage = usage;
  m_uiMiscFlags = miscFlags;
}

uint32_t NiD3D10DataStream::GetUsageMask() const {
  return m_eUsage == rt::Usage::kStaging ? m_uiPendingMask : m_uiUsageMask;
}

void* NiD3D10DataStream::Lock(uint32_t lockMask) {
  // A lock may ask only for access the flags grant, and locks do not nest. A filled immutable
  // stream has flags 0x04, so read and write locks on it return null.
  if (!m_spBuffer || lockMask == 0 ||
      ((lockMask & LOCK_WRITE) && !(m_uiAccessFlags & ACCESS_WRITE)) ||
      ((lockMask & LOCK_READ) && !(m_uiAccessFlags & ACCESS_READ)) || m_bLocked)
    return nullptr;
  rt::Device* device = Device();
  if (!device) return nullptr;
  m_bLocked = true;
  rt::Mapped mapped;
  switch (m_eUsage) {
    case rt::Usage::kDynamic:
      // Write-discard gives up the old contents, so the caller must rewrite all the bytes it still
      // needs.
      device->Map(*m_spBuffer, 0, rt::MapKind::kWriteDiscard, &mapped);
      return mapped.bytes;
    case rt::Usage::kStaging: {
      const rt::MapKind kind = (lockMask & LOCK_READ) && (lockMask & LOCK_WRITE)
                                   ? rt::MapKind::kReadWrite
                               : (lockMask & LOCK_READ) ? rt::MapKind::kRead
                                                        : rt::MapKind::kWrite;
      device->Map(*m_spBuffer, 0, kind, &mapped);
      return mapped.bytes;
    }
    case rt::Usage::kDefault:
    case rt::Usage::kImmutable:
      break;
  }
  // The staging copy starts with the buffer's bytes, so a lock that writes
  // part of it keeps the rest.
  m_spPending = new NiD3D10DataStream(m_uiSize, rt::Usage::kStaging, 0, kReadWrite, 0, nullptr);
  if (!m_spPending->GetBuffer()) {
    m_spPending = nullptr;
    // Clearing the flag lets a later Lock try again.
    m_bLocked = false;
    return nullptr;
  }
  device->CopyResource(*m_spPending->GetBuffer(), *m_spBuffer);
  // The inner stream has no pending mask, so its own Unlock only unmaps it.
  return m_spPending->Lock(lockMask);
}

void NiD3D10DataStream::Unlock() {
  if (!m_bLocked) return;
  rt::Device* device = Device();
  switch (m_eUsage) {
    case rt::Usage::kStaging:
      if (!device) break;
      device->Unmap(*m_spBuffer, 0);
      if (m_uiPendingMask) {
        rt::Mapped mapped;
        device->Map(*m_spBuffer, 0, rt::MapKind::kRead, &mapped);
        // AllocateBuffer replaces m_spBuffer, so this reference keeps the staging buffer alive and
        // mapped while the immutable one is created from its bytes. If the map gave no bytes, the
        // null data sends AllocateBuffer back to a deferred staging buffer with the same pending
        // mask.
        const std::shared_ptr<rt::Buffer> staging = m_spBuffer;
        const rt::SubresourceData data{mapped.bytes, m_uiSize, m_uiSize};
        AllocateBuffer(m_uiSize, rt::Usage::kImmutable, BindFlagsOf(m_uiPendingMask), 0,
                       m_uiMiscFlags, mapped.bytes ? &data : nullptr);
        device->Unmap(*staging, 0);
      }
      break;
    case rt::Usage::kDynamic:
      if (device) device->Unmap(*m_spBuffer, 0);
      break;
    case rt::Usage::kDefault:
    case rt::Usage::kImmutable:
      if (m_spPending) {
        // Unmapped before the copy, since D3D10 does not copy from a mapped resource. The copy
        // then writes the whole buffer back, including the bytes the caller left alone.
        m_spPending->Unlock();
        if (device) device->CopyResource(*m_spBuffer, *m_spPending->GetBuffer());
        m_spPending = nullptr;
      }
      break;
  }
  m_bLocked = false;
}

bool NiD3D10DataStream::Resize(uint32_t size) {
  // The settings are worked out from the old flags before those are cleared below. Contents are
  // not carried over, and the old buffer is released first, so a failure leaves the stream without
  // one. An immutable stream passes no data here and so returns to deferred staging until its next
  // unlock.
  const rt::Usage derived = UsageOfAccess(m_uiAccessFlags);
  uint32_t cpuAccess = 0;
  uint32_t bindFlags = BindFlagsOf(m_uiUsageMask);
  if (derived == rt::Usage::kStaging) {
    cpuAccess = kReadWrite;
    bindFlags = 0;
  } else if (derived == rt::Usage::kDynamic) {
    cpuAccess = rt::cpu::kWrite;
  }
  m_spBuffer.reset();
  m_uiSize = 0;
  m_uiAccessFlags = 0;
  AllocateBuffer(size, m_eUsage, bindFlags, cpuAccess, m_uiMiscFlags, nullptr);
  return m_spBuffer != nullptr;
}
