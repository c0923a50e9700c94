#pragma once
// The renderer's presentation record: what a device is created and reset
// with, in the renderer's own terms, and its translation to the graphics
// device's.
#include <cstdint>

#include "platform/gpu.h"

namespace d3dpresent {
constexpr uint32_t INTERVAL_DEFAULT = 0, INTERVAL_ONE = 1, INTERVAL_TWO = 2, INTERVAL_THREE = 4,
                   INTERVAL_FOUR = 8, INTERVAL_IMMEDIATE = 0x80000000u;
// The intervals the graphics device can keep.
constexpr uint32_t DEVICE_INTERVALS = INTERVAL_ONE | INTERVAL_IMMEDIATE;
constexpr uint32_t SWAP_DISCARD = 1, SWAP_FLIP = 2, SWAP_COPY = 3;
constexpr uint32_t FLAG_LOCKABLE_BACKBUFFER = 1;
constexpr uint32_t MULTISAMPLE_NONE = 0, MULTISAMPLE_NONMASKABLE = 1;
}  // namespace d3dpresent

struct NiDX9PresentParams {
  uint32_t BackBufferWidth = 0;
  uint32_t BackBufferHeight = 0;
  uint32_t BackBufferFormat = 0;
  uint32_t BackBufferCount = 0;
  uint32_t MultiSampleType = 0;
  uint32_t MultiSampleQuality = 0;
  uint32_t SwapEffect = 0;
  uintptr_t hDeviceWindow = 0;
  bool Windowed = false;
  bool EnableAutoDepthStencil = false;
  uint32_t AutoDepthStencilFormat = 0;
  uint32_t Flags = 0;
  uint32_t FullScreen_RefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;

  plat::gpu::PresentParams ToDevice() const {
    plat::gpu::PresentParams p;
    p.width = BackBufferWidth;
    p.height = BackBufferHeight;
    p.backBufferFormat = BackBufferFormat;
    p.backBufferCount = BackBufferCount;
    p.multiSample = MultiSampleType;
    p.windowed = Windowed;
    p.depthStencil = EnableAutoDepthStencil;
    p.depthFormat = AutoDepthStencilFormat;
    p.presentInterval = PresentationInterval == d3dpresent::INTERVAL_IMMEDIATE ? 0 : 1;
    p.window = hDeviceWindow;
    return p;
  }
};
