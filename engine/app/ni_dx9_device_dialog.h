#pragma once
// The first renderer's device-selection dialog, the loop that shows it until
// a renderer can be made from the choice or the user cancels, and the two
// conversions between the engine's frame-buffer format codes and the
// device's format numbers.
#include <cstdint>

#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_system_desc.h"
#include "platform/dialog.h"

struct NiDX9DeviceChoice {
  bool fullscreen = false;
  // The "Use 24/32-bit ZBuffer if available" box.
  bool zbuffer32 = true;
  const NiDX9AdapterInfo* adapter = nullptr;
  const NiDX9DeviceTypeInfo* device = nullptr;
  // Only when full screen was chosen.
  const NiDX9DisplayModeInfo* mode = nullptr;
  // 0 none, 0x80000000 | level non-maskable, ((count - 1) << 16) | level.
  uint32_t multisample = 0;
};

// The engine code 1 to 17 of a device format, and back; 0 for any other.
uint32_t FormatToD3D9(uint32_t code);
uint32_t D3D9ToFormat(uint32_t d3dFormat);

// The dialog as it is built in memory.
plat::dialog::Template NiDX9DeviceDialogTemplate();
// 0 with the choice, 2 when cancelled or when the dialog cannot open.
int RunDX9DeviceDialog(uintptr_t owner, uint32_t width, uint32_t height, NiDX9DeviceChoice& choice);
// Null when the user cancels. `perfHud` is set when a full-screen choice
// lands on the performance tool's adapter; `fullscreen` tells what was chosen.
NiDX9Renderer* CreateDX9RendererThroughDialog(uintptr_t mainWindow, uintptr_t renderWindow,
                                              uint32_t width, uint32_t height, bool stencil,
                                              bool multithreaded, bool refRast, bool swVertex,
                                              bool& perfHud, bool& fullscreen);
