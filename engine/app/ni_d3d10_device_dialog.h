#pragma once
// The second renderer's device-selection dialog and the loop that shows it
// until a renderer can be made from the choice or the user cancels.
#include <cstdint>

#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_system_desc.h"
#include "platform/dialog.h"

struct NiD3D10DeviceChoice {
  // Keeps the descriptions below alive.
  NiD3D10SystemDescPtr system;
  bool fullscreen = false;
  const NiD3D10AdapterDesc* adapter = nullptr;
  const NiD3D10DeviceDesc* device = nullptr;
  const NiD3D10OutputDesc* output = nullptr;
  // Only when full screen was chosen.
  const plat::gpu::rt::ModeDesc* mode = nullptr;
  uint32_t format = 0;
  uint32_t sampleCount = 1, quality = 0;
};

// The dialog as it is built in memory.
plat::dialog::Template NiD3D10DeviceDialogTemplate();
// 0 with the choice, 2 when cancelled or when the dialog cannot open.
int RunD3D10DeviceDialog(uintptr_t owner, uint32_t width, uint32_t height, bool reference,
                         NiD3D10DeviceChoice& choice);
// Null when the user cancels, or when full screen is chosen without a mode.
NiD3D10RendererPtr CreateD3D10RendererThroughDialog(uintptr_t mainWindow, uint32_t width,
                                                    uint32_t height, bool reference,
                                                    bool singleThreaded, bool& fullscreen);
