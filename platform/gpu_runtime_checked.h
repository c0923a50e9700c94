#pragma once
// What every run-time back end shares with the recording one: its checks and
// its kept bytes. A back end that draws (platform/gpu_gl) holds one of these
// checked objects inside each of its own, so a call it accepts is a call the
// recording run-time accepts, and maps, copies and updates read and write
// the same kept bytes before they reach the back end's own objects.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gpu_runtime.h"

namespace plat::gpu::rt::checked {

// A checking device, whatever machine the recording run-time pretends to be.
std::shared_ptr<Device> CreateDevice(DriverType type);
// A swap chain of such a device, checked as the recording factory checks it.
Status CreateSwapChain(Device& device, const SwapChainDesc& desc, std::shared_ptr<SwapChain>* out);
// The bytes a checked resource keeps for one subresource, rows `*rowPitch`
// apart, `*size` in all; null for another back end's resource or a number
// past its subresources.
uint8_t* Bytes(Resource& resource, uint32_t subresource, uint32_t* rowPitch, size_t* size);
uint32_t SubresourceCount(const Resource& resource);
// Whether a checked swap chain has presented nothing because its window is
// hidden (the back end that owns the window says so).
void SetOccluded(SwapChain& chain, bool occluded);

}  // namespace plat::gpu::rt::checked
