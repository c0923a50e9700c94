// Device loss and reset: each frame begins by asking the device whether it
// is usable; a lost device skips frames until it can be reset, and a reset
// lets go of everything made in the default pool, resets the device with the
// back buffer's presentation settings and makes all of it again, telling the
// registered parties before and after.
#include <algorithm>

#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Result;

namespace {
// Carries the device from loss or a mode change back to a usable state. LostDeviceRestore and
// Recreate both lead into ResetDevice, which releases the device objects, calls the reset
// functions, resets the device, rebuilds the objects and calls the functions again. The
// presentation settings live in the default group's first buffer data, so Recreate changes mode by
// overwriting them there before it calls ResetDevice. m_bDeviceLost is set when a loss is first
// seen and cleared once the device accepts a reset.
NiDX9ImplicitBufferData* OnscreenDataOf(NiRenderTargetGroup* group) {
  return group ? dynamic_cast<NiDX9ImplicitBufferData*>(group->GetBufferRendererData(0)) : nullptr;
}
}  // namespace

// Entries are function and data pairs, called in the order they were added. A pair added twice is
// called twice.
void NiDX9Renderer::AddResetNotificationFunc(ResetNotifyFunction function, void* data) {
  m_kResetFuncs.emplace_back(function, data);
}

// Removes every entry equal to the pair, so one call undoes repeated additions. The size
// comparison tells the caller whether there was a match.
bool NiDX9Renderer::RemoveResetNotificationFunc(ResetNotifyFunction function, void* data) {
  const size_t before = m_kResetFuncs.size();
  std::erase(m_kResetFuncs, std::pair{function, data});
  return m_kResetFuncs.size() != before;
}

void NiDX9Renderer::AddLostDeviceNotificationFunc(LostDeviceNotifyFunction function, void* data) {
  m_kLostFuncs.emplace_back(function, data);
}

bool NiDX9Renderer::RemoveLostDeviceNotificationFunc(LostDeviceNotifyFunction function,
                                                     void* data) {
  const size_t before = m_kLostFuncs.size();
  std::erase(m_kLostFuncs, std::pair{function, data});
  return m_kLostFuncs.size() != before;
}

void NiDX9Renderer::RegisterDeviceResource(NiDX9DeviceResource* resource,
                                           NiDX9DeviceResource::Step step) {
  if (!resource || step >= NiDX9DeviceResource::STEP_COUNT) return;
  // Dropping the earlier entry first keeps one entry per resource; registering again moves it to
  // the end of the list, under the new step.
  UnregisterDeviceResource(resource);
  m_kDeviceResources.emplace_back(resource, step);
}

void NiDX9Renderer::UnregisterDeviceResource(NiDX9DeviceResource* resource) {
  std::erase_if(m_kDeviceResources,
                [resource](const auto& entry) { return entry.first == resource; });
}

// Returns whether the frame may go ahead. A device ready for reset is reset on the spot, and a
// result other than the two loss codes counts as usable.
bool NiDX9Renderer::LostDeviceRestore() {
  if (!m_spDevice) return false;
  const Result r = m_spDevice->TestCooperativeLevel();
  if (r == Result::kDeviceNotReset) return ResetDevice();
  if (r != Result::kDeviceLost) return true;
  if (m_bDeviceLost) return false;
  // Set before the functions run, so a failing one does not cause the round of calls to be
  // repeated next frame.
  m_bDeviceLost = true;
  // Once per loss, on the first frame that finds it.
  for (const auto& [function, data] : m_kLostFuncs) {
    if (function && !function(data)) {
      NiDX9Diagnostic(
          "NiDX9Renderer::LostDeviceRestore> Lost device notification function failed\n");
      break;
    }
  }
  return false;
}

// Stops at the first function that fails. With 2 functions registered and a third added during the
// first round, count stays 2 and the second round leaves the newcomer out; the size test covers a
// list that has shrunk.
bool NiDX9Renderer::NotifyReset(bool beforeReset, size_t count) {
  for (size_t i = 0; i < count && i < m_kResetFuncs.size(); ++i) {
    const auto& [function, data] = m_kResetFuncs[i];
    if (function && !function(beforeReset, data)) {
      NiDX9Diagnostic(beforeReset ? "NiDX9Renderer::Recreate> Reset notification function failed "
                                    "before device reset - FAILING\n"
                                  : "NiDX9Renderer::Recreate> Reset notification function failed "
                                    "after device reset - FAILING\n");
      return false;
    }
  }
  return true;
}

void NiDX9Renderer::ReleaseDeviceObjects() {
  auto lose = [this](NiDX9DeviceResource::Step step) {
    // A copy: a party may unregister itself while it lets go.
    const auto list = m_kDeviceResources;
    for (const auto& [resource, at] : list)
      if (at == step) resource->OnDeviceLost(*this);
  };
  lose(NiDX9DeviceResource::STEP_LIGHTS);
  if (m_spIndexBufferManager) m_spIndexBufferManager->ReleaseAll();
  // The dynamic group's rings live in the default pool.
  if (m_pkDynamicGroup) m_pkDynamicGroup->Purge();
  if (m_spVertexBufferManager) m_spVertexBufferManager->ReleaseFirstMap();
  // Slot 0 is left out because Direct3D 9 does not accept a null render target there.
  for (uint32_t index = 1; index <= 3; ++index) NiDX92DBufferData::ClearRenderTarget(this, index);
  for (auto& [window, group] : m_kWindowGroups) {
    if (!group) continue;
    if (auto* onscreen = dynamic_cast<NiDX9OnscreenBufferData*>(group->GetBufferRendererData(0)))
      onscreen->Shutdown();
    if (auto* depth =
            dynamic_cast<NiDX9DepthStencilBufferData*>(group->GetDepthStencilBufferRendererData()))
      depth->Shutdown();
  }
  lose(NiDX9DeviceResource::STEP_TEXTURES);
  NiDX9AdditionalDepthStencilBufferData::ShutdownAll();
  lose(NiDX9DeviceResource::STEP_SHADERS);
}

// Only failing texture defaults make this return false; a resource that cannot be remade is
// reported and the rest still get their turn. Lights come last here, though they are released
// first.
bool NiDX9Renderer::RecreateDeviceObjects() {
  auto remake = [this](NiDX9DeviceResource::Step step) {
    const auto list = m_kDeviceResources;
    for (const auto& [resource, at] : list)
      if (at == step && !resource->OnDeviceReset(*this))
        NiDX9Diagnostic("NiDX9Renderer::ResetDevice> A device object could not be made again\n");
  };
  plat::gpu::Device* device = m_spDevice.get();
  for (auto& [window, group] : m_kWindowGroups) {
    if (!group) continue;
    if (auto* onscreen = dynamic_cast<NiDX9OnscreenBufferData*>(group->GetBufferRendererData(0)))
      onscreen->Recreate(device);
    if (auto* depth =
            dynamic_cast<NiDX9DepthStencilBufferData*>(group->GetDepthStencilBufferRendererData()))
      depth->Recreate(device);
  }
  if (!InitializeTextureDefaults()) {
    NiDX9Diagnostic("NiDX9Renderer::Recreate> Could not initialize texture defaults - FAILING\n");
    return false;
  }
  remake(NiDX9DeviceResource::STEP_TEXTURES);
  NiDX9AdditionalDepthStencilBufferData::RecreateAll(device);
  remake(NiDX9DeviceResource::STEP_SHADERS);
  if (m_spRenderState) m_spRenderState->ResetRenderState();
  remake(NiDX9DeviceResource::STEP_LIGHTS);
  return true;
}

// The early return for a missing device or buffer comes before anything is released. Later
// failures leave the objects released, and a further call starts the whole sequence again.
bool NiDX9Renderer::ResetDevice() {
  NiDX9ImplicitBufferData* onscreen = OnscreenDataOf(m_spDefaultGroup);
  if (!m_spDevice || !onscreen) return false;
  ReleaseDeviceObjects();
  // The count is taken once, for both calls.
  const size_t notifications = m_kResetFuncs.size();
  if (!NotifyReset(true, notifications)) return false;
  if (m_spDevice->Reset(onscreen->GetPresentParams().ToDevice()) != Result::kOk) return false;
  // Counts resets the device accepted, even when rebuilding the objects then fails.
  ++m_uiResetCounter;
  m_bDeviceLost = false;
  if (!RecreateDeviceObjects()) return false;
  return NotifyReset(false, notifications);
}

// Returns 2 when the device runs with the requested settings, 1 when they failed but the former
// ones were restored, and 0 when neither worked or the request was turned down before a reset.
uint32_t NiDX9Renderer::Recreate(uint32_t width, uint32_t height, uint32_t useFlags,
                                 uintptr_t deviceWindow, uint32_t framebufferFormat,
                                 uint32_t depthStencilFormat, uint32_t presentationInterval,
                                 uint32_t swapEffect, uint32_t framebufferMode,
                                 uint32_t backBufferCount, uint32_t refreshRate) {
  NiDX9ImplicitBufferData* onscreen = OnscreenDataOf(m_spDefaultGroup);
  if (!m_spDevice || !onscreen) return 0;
  const NiDX9PresentParams kept = onscreen->GetPresentParams();
  // Filled in apart from the live settings, so a rejected request leaves those untouched.
  NiDX9PresentParams wanted;
  if (!InitializePresentationParameters(deviceWindow, width, height, useFlags, framebufferMode,
                                        framebufferFormat, depthStencilFormat, backBufferCount,
                                        swapEffect, refreshRate, presentationInterval, wanted))
    return 0;
  onscreen->GetPresentParams() = wanted;
  if (ResetDevice()) return 2;
  NiDX9Diagnostic(
      "NiDX9Renderer::Recreate> Could not reset device to desired parameters - trying to recover "
      "original values\n");
  // ResetDevice reads its settings from the buffer data, so the old ones must be back there before
  // the second attempt.
  onscreen->GetPresentParams() = kept;
  if (ResetDevice()) return 1;
  NiDX9Diagnostic("NiDX9Renderer::Recreate> Could not recover original presentation parameters\n");
  return 0;
}
