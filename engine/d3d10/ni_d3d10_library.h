#pragma once
// The second renderer's run-time libraries, loaded on first use so that the
// program starts without them: the device library with the entry points the
// renderer needs (all of them, or the library is let go again), its lock,
// the shader-profile call-throughs and the short-lived probe devices of the
// adapter enumeration. The display library is bound by the system
// description (ni_d3d10_system_desc.h) under its own lock.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/gpu_runtime.h"

// The two locks; each may be taken again by the thread that holds it.
std::recursive_mutex& NiD3D10GetDXGILock();
std::recursive_mutex& NiD3D10GetD3D10Lock();

bool NiD3D10LoadLibrary();
bool NiD3D10EnsureLibrary();
bool NiD3D10ReleaseLibrary();
// The loaded device library (null until loaded) and the number of entry
// points it must offer, with their names in lookup order.
plat::gpu::rt::Library* NiD3D10GetLibrary();
inline constexpr uint32_t NID3D10_ENTRY_POINT_COUNT = 26;
const char* NiD3D10GetEntryPointName(uint32_t index);

// The program profiles of the device's stages; null without the library.
const char* NiD3D10GetVertexShaderProfile(const plat::gpu::rt::Device* device);
const char* NiD3D10GetGeometryShaderProfile(const plat::gpu::rt::Device* device);
const char* NiD3D10GetPixelShaderProfile(const plat::gpu::rt::Device* device);

// A device made only to ask what an adapter can do; the caller lets it go.
std::shared_ptr<plat::gpu::rt::Device> NiD3D10CreateProbeDevice(
    const plat::gpu::rt::Adapter* adapter, plat::gpu::rt::DriverType type, uint32_t flags);
// The device library's device creation ("D3D10CreateDevice"): a null
// adapter or the reference type takes the reference rasteriser; the invalid
// argument result without a library. The caller holds the lock.
plat::gpu::rt::Status NiD3D10CallCreateDevice(const plat::gpu::rt::Adapter* adapter,
                                              plat::gpu::rt::DriverType type, uint32_t flags,
                                              std::shared_ptr<plat::gpu::rt::Device>* out);

// The renderer as one of the engine's libraries: its start makes the
// process-wide objects (error record, vertex converter table, the
// constant-map extra-data name, the program factory with the HLSL creator
// under "hlsl", "vsh", "gsh" and "psh") and its end lets them go with the
// run-time library. Registered once however often asked.
inline constexpr const char* NID3D10_LIBRARY_VERSION = "NiD3D10 Zuridoze Version 2.3.0.0";
void NiD3D10LibraryRegister();
uint32_t NiD3D10LibraryRegistrationCount();
void NiD3D10LibraryInit();
void NiD3D10LibraryShutdown();
bool NiD3D10LibraryIsInitialised();
