/*
 * Loads the device library on demand, checks that it offers every needed entry point and creates
 * devices through it. One shared handle holds the library; without it the profile getters answer
 * null and device creation fails. Loading, release and probe creation take the same recursive
 * lock, while the plain getters and NiD3D10CallCreateDevice take none, so their callers must keep
 * the library from being released meanwhile.
 */
#include "engine/d3d10/ni_d3d10_library.h"

#include "engine/d3d10/ni_d3d10_error.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"

namespace rt = plat::gpu::rt;

namespace {

// The order is the one NiD3D10GetEntryPointName exposes. The array size is fixed by the count in
// the header, so removing a name without lowering the count would leave a null pointer for the
// check in NiD3D10LoadLibrary.
const char* const kEntryPoints[NID3D10_ENTRY_POINT_COUNT] = {
    "D3D10CreateBlob",
    "D3D10CreateDevice",
    "D3D10CreateDeviceAndSwapChain",
    "D3D10CreateStateBlock",
    "D3D10GetInputAndOutputSignatureBlob",
    "D3D10GetInputSignatureBlob",
    "D3D10GetOutputSignatureBlob",
    "D3D10StateBlockMaskDifference",
    "D3D10StateBlockMaskDisableAll",
    "D3D10StateBlockMaskDisableCapture",
    "D3D10StateBlockMaskEnableAll",
    "D3D10StateBlockMaskEnableCapture",
    "D3D10StateBlockMaskGetSetting",
    "D3D10StateBlockMaskIntersect",
    "D3D10StateBlockMaskUnion",
    "D3D10CompileShader",
    "D3D10DisassembleShader",
    "D3D10GetGeometryShaderProfile",
    "D3D10GetPixelShaderProfile",
    "D3D10GetVertexShaderProfile",
    "D3D10PreprocessShader",
    "D3D10ReflectShader",
    "D3D10CompileEffectFromMemory",
    "D3D10CreateEffectFromMemory",
    "D3D10CreateEffectPoolFromMemory",
    "D3D10DisassembleEffect",
};

// Kept alive from loading to release; the entry points found are the
// library's own, so the handle stands for all of them.
std::shared_ptr<rt::Library> g_library;

}  // namespace

// Being local to the function, the lock is built on the first call and can be used even while
// other files' globals are being constructed.
std::recursive_mutex& NiD3D10GetDXGILock() {
  static std::recursive_mutex lock;
  return lock;
}

std::recursive_mutex& NiD3D10GetD3D10Lock() {
  static std::recursive_mutex lock;
  return lock;
}

const char* NiD3D10GetEntryPointName(uint32_t index) {
  return index < NID3D10_ENTRY_POINT_COUNT ? kEntryPoints[index] : nullptr;
}

bool NiD3D10LoadLibrary() {
  // The lock must be recursive: NiD3D10EnsureLibrary already holds it when calling here, and
  // NiD3D10ReleaseLibrary takes it again on the failure path below.
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetD3D10Lock());
  if (g_library) return true;
  std::shared_ptr<rt::Library> library = rt::LoadLibrary("D3D10.dll");
  if (!library) {
    NiD3D10ReportError(NID3D10ERROR_D3D10_LIB_MISSING, nullptr);
    return false;
  }
  g_library = library;
  // Every back end compiles with the OpenGL back end's compiler, loaded at
  // the first compilation.
  if (!rt::GetProgramCompiler()) rt::SetProgramCompiler(&rt::CompileGlProgram);
  // The first missing name ends the loading. The global handle is emptied again, so a later call
  // starts afresh, but the program compiler set above stays installed.
  for (const char* name : kEntryPoints) {
    if (library->HasEntry(name)) continue;
    NiD3D10ReportError(NID3D10ERROR_D3D10_LIB_MISSING,
                       "Library loaded but some procedure addresses not found; releasing library.");
    NiD3D10ReleaseLibrary();
    return false;
  }
  return true;
}

bool NiD3D10EnsureLibrary() {
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetD3D10Lock());
  return g_library ? true : NiD3D10LoadLibrary();
}

bool NiD3D10ReleaseLibrary() {
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetD3D10Lock());
  // Drops only this handle. A pointer from NiD3D10GetLibrary holds no reference and must not be
  // used after this.
  g_library.reset();
  return true;
}

rt::Library* NiD3D10GetLibrary() { return g_library.get(); }

// The device is not looked at in these three getters: the profile is fixed and depends only on
// whether the library is loaded.
const char* NiD3D10GetVertexShaderProfile(const rt::Device*) {
  return g_library ? "vs_4_0" : nullptr;
}
const char* NiD3D10GetGeometryShaderProfile(const rt::Device*) {
  return g_library ? "gs_4_0" : nullptr;
}
const char* NiD3D10GetPixelShaderProfile(const rt::Device*) {
  return g_library ? "ps_4_0" : nullptr;
}

rt::Status NiD3D10CallCreateDevice(const rt::Adapter* adapter, rt::DriverType type, uint32_t flags,
                                   std::shared_ptr<rt::Device>* out) {
  // Cleared first, so that the early return below cannot leave the caller with an older device.
  out->reset();
  if (!g_library) return rt::Status::kInvalidArg;
  return g_library->CreateDevice(type == rt::DriverType::kReference ? nullptr : adapter, type,
                                 flags, out);
}

std::shared_ptr<rt::Device> NiD3D10CreateProbeDevice(const rt::Adapter* adapter,
                                                     rt::DriverType type, uint32_t flags) {
  // Held across both loading and creation, so that no other thread can release the library between
  // the two.
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetD3D10Lock());
  if (!NiD3D10EnsureLibrary()) {
    NiD3D10Warning("D3D10 library failed to be loaded; device cannot be created.");
    return nullptr;
  }
  if (!g_library) {
    NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(rt::Status::kInvalidArg));
    return nullptr;
  }
  std::shared_ptr<rt::Device> device;
  const rt::Status s = NiD3D10CallCreateDevice(adapter, type, flags, &device);
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return nullptr;
  }
  // A success status without a device counts as a failure too, with its own message because there
  // is no error code to show.
  if (!device) {
    NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED,
                       "No error message from D3D10, but device is NULL.");
    return nullptr;
  }
  return device;
}
