/*
 * Lets the user pick a DirectX 9 adapter, mode and multisample setting, and keeps asking until a
 * renderer can be created from them or the user cancels. The creation loop runs the dialog, whose
 * procedure keeps the current picks in one process-wide state; on OK they are copied into the
 * caller's choice and the state is cleared. The lists depend on each other in a fixed order:
 * window mode decides the adapters, the adapter its resolutions, and device and resolution the
 * multisample entries. A change therefore refills every list after it, in that order.
 */
#include "engine/app/ni_dx9_device_dialog.h"

#include <cstdio>

#include "engine/app/ni_device_dialog_lists.h"
#include "engine/dx9/ni_dx9_pixel_format.h"

namespace {

namespace dlg = plat::dialog;

// The template creates the controls with these ids and Procedure switches on them, so both must
// use the same set.
enum : int {
  kAdapterList = 1000,
  kModeList = 1001,
  kResolutionList = 1002,
  kZBufferBox = 1003,
  kMultisampleList = 1004,
};
constexpr uint32_t kComboStyle = 0x00210003;
constexpr uint32_t kButtonStyle = 0x00010000;
constexpr uint32_t kCheckBoxStyle = 0x00010003;
constexpr uint32_t kChildVisible = 0x50000000;
constexpr uint32_t kNonMaskable = 1;  // the multisample type of non-maskable levels

// The dialog procedure takes no context, so its state is process-wide.
struct DialogState {
  const NiDX9DisplaySystemInfo* system = nullptr;
  // True from the initial fill until OK or Cancel; selection messages outside that span are
  // ignored.
  bool ready = false;
  bool fullscreen = false;
  bool zbuffer32 = true;
  uint32_t width = 0, height = 0;
  const NiDX9AdapterInfo* adapter = nullptr;
  // Follows from the adapter and can be null while an adapter is selected.
  const NiDX9DeviceTypeInfo* device = nullptr;
  const NiDX9DisplayModeInfo* mode = nullptr;
  uint32_t multisample = 0;
};
// The pointers are borrowed from the system description. RunDX9DeviceDialog resets the state
// before and after each run, so no pick carries over.
DialogState g_state;

using ni_device_dialog::Data;
using ni_device_dialog::FromData;
using ni_device_dialog::ReadSelection;

// The adapter's hardware device, when it reports itself usable.
const NiDX9DeviceTypeInfo* UsableDevice(const NiDX9AdapterInfo* adapter) {
  const NiDX9DeviceTypeInfo* hal = adapter ? adapter->GetHAL() : nullptr;
  // FillAdapters lists an adapter even when this test fails, so callers must cope with a selected
  // adapter that has no device.
  return hal && hal->GetCapsDeviceType() != 0 ? hal : nullptr;
}

void FillAdapters(dlg::Open& d) {
  d.ResetList(kAdapterList);
  // Cleared before the early returns, so an empty list leaves no pointer from the previous fill.
  g_state.adapter = nullptr;
  g_state.device = nullptr;
  if (!g_state.system) return;
  for (uint32_t i = 0; i < g_state.system->GetAdapterCount(); ++i) {
    const NiDX9AdapterInfo* adapter = g_state.system->GetAdapter(i);
    const NiDX9DeviceTypeInfo* hal = adapter ? adapter->GetHAL() : nullptr;
    // A windowed choice needs a device that can draw in a window, which is why changing the mode
    // has to rebuild this list.
    if (!hal || (!g_state.fullscreen && !hal->GetWindowed())) continue;
    d.AddListItem(kAdapterList, adapter->GetIdentifier().description, Data(adapter));
  }
  if (d.GetListCount(kAdapterList) == 0) return;
  d.SelectListItem(kAdapterList, 0);
  // The state is set here directly because the resolution and multisample fills that follow read
  // it.
  g_state.adapter = FromData<NiDX9AdapterInfo>(d.GetListItemData(kAdapterList, 0));
  g_state.device = UsableDevice(g_state.adapter);
}

void FillResolutions(dlg::Open& d) {
  d.ResetList(kResolutionList);
  g_state.mode = nullptr;
  // Windowed mode has no resolution to choose: the list stays empty and the mode null.
  if (!g_state.fullscreen || !g_state.adapter) return;
  // Indexes of the first 32-bit and first 16-bit mode of the requested size. If 1024 x 768 was
  // asked for and is found at 16 bpp in item 3 and at 32 bpp in item 7, item 7 is selected.
  int deep = -1, shallow = -1;
  for (const auto& mode : g_state.adapter->GetModes()) {
    char text[64];
    std::snprintf(text, sizeof text, "%u x %u x %u bpp", mode->GetWidth(), mode->GetHeight(),
                  uint32_t(mode->GetBitDepth()));
    const int index = d.AddListItem(kResolutionList, text, Data(mode.get()));
    if (mode->GetWidth() != g_state.width || mode->GetHeight() != g_state.height) continue;
    if (mode->GetBitDepth() == 32 && deep < 0) deep = index;
    if (mode->GetBitDepth() == 16 && shallow < 0) shallow = index;
  }
  const int sel = deep >= 0 ? deep : shallow;
  // Without a mode of the requested size nothing is selected, and the mode stays null until the
  // user picks one.
  if (sel < 0) return;
  d.SelectListItem(kResolutionList, sel);
  g_state.mode = FromData<NiDX9DisplayModeInfo>(d.GetListItemData(kResolutionList, sel));
}

void FillMultisamples(dlg::Open& d) {
  d.ResetList(kMultisampleList);
  g_state.multisample = 0;
  const NiDX9DeviceTypeInfo* device = g_state.device;
  if (!device) return;
  const bool windowed = !g_state.fullscreen;
  const uint32_t depthBits = g_state.zbuffer32 ? 32 : 16;
  // In a window the device proposes a format to go with the depth; in full screen the selected
  // mode dictates it, and no mode gives 0.
  const uint32_t framebuffer = windowed
                                   ? device->FindFramebufferFormat(true, int32_t(depthBits))
                                   : (g_state.mode ? D3D9ToFormat(g_state.mode->GetFormat()) : 0);
  const uint32_t target = FormatToD3D9(framebuffer);
  const uint32_t display = NiDX9AdapterFormatOf(framebuffer);
  // Support depends on display, target and depth format together, so all three are settled before
  // the queries below.
  const uint32_t depth = device->FindDepthStencilFormat(display, target, depthBits, 0);
  const NiDX9DisplayFormatInfo* info = device->GetFormatInfo(display);
  // Added even without format information, so item 0 exists for the selection at the end, and its
  // data matches the 0 set above.
  d.AddListItem(kMultisampleList, "No Multisampling", 0);
  if (info) {
    char text[48];
    const uint32_t nonMaskable =
        info->GetMultisampleQualityLevels(kNonMaskable, windowed, target, depth);
    for (uint32_t level = 0; level < nonMaskable; ++level) {
      std::snprintf(text, sizeof text, "Nonmaskable Level %d", int(level));
      // Level 2 is stored as 0x80000002; the high bit keeps these apart from the counted entries
      // below.
      d.AddListItem(kMultisampleList, text, NiDX9Renderer::FBMODE_MULTISAMPLES_NONMASKABLE | level);
    }
    for (uint32_t count = 2; count <= 16; ++count) {
      if (!info->IsMultisampleSupported(windowed, count, target, depth)) continue;
      const uint32_t levels = info->GetMultisampleQualityLevels(count, windowed, target, depth);
      // A supported count that reports no levels still gets one entry.
      for (uint32_t level = 0; level < std::max(levels, 1u); ++level) {
        if (levels < 2)
          std::snprintf(text, sizeof text, "%d Multisamples", int(count));
        else
          std::snprintf(text, sizeof text, "%d Multisamples, Level %d", int(count), int(level));
        // Four samples at level 1 become (3 << 16) | 1, or 0x00030001. Storing the count less one
        // leaves 0 free to mean no multisampling.
        d.AddListItem(kMultisampleList, text, ((count - 1) << 16) | level);
      }
    }
  }
  d.SelectListItem(kMultisampleList, 0);
}

void EmptyLists(dlg::Open& d) {
  for (int id : {kAdapterList, kModeList, kResolutionList, kMultisampleList}) d.ResetList(id);
}

bool ReadAdapter(dlg::Open& d) {
  uintptr_t value = Data(g_state.adapter);
  // The previous pick goes in through `value`, which ReadSelection compares and then overwrites.
  const bool changed = ReadSelection(d, kAdapterList, value);
  g_state.adapter = FromData<NiDX9AdapterInfo>(value);
  g_state.device = UsableDevice(g_state.adapter);
  return changed;
}
bool ReadMode(dlg::Open& d) {
  uintptr_t value = Data(g_state.mode);
  // An empty selection counts as a change each time, so the caller may refill the multisample list
  // although the mode was null already.
  const bool changed = ReadSelection(d, kResolutionList, value);
  g_state.mode = FromData<NiDX9DisplayModeInfo>(value);
  return changed;
}
void ReadMultisample(dlg::Open& d) {
  uintptr_t value = g_state.multisample;
  // The result is ignored because no other list depends on this one. It is read only on OK, so the
  // list needs no case of its own in Procedure.
  ReadSelection(d, kMultisampleList, value);
  g_state.multisample = uint32_t(value);
}

bool Procedure(dlg::Open& d, dlg::Message message, int id, int) {
  if (message == dlg::Message::kInit) {
    d.SetTitle("Select DX9 Display Device");
    d.ResetList(kModeList);
    d.AddListItem(kModeList, "Windowed", 0);
    d.AddListItem(kModeList, "Fullscreen", 1);
    d.SelectListItem(kModeList, 0);
    g_state.fullscreen = false;
    g_state.ready = true;
    // The order matters: each fill reads what the one before it stored in the state.
    FillAdapters(d);
    FillResolutions(d);
    FillMultisamples(d);
    d.CheckButton(kZBufferBox, true);
    return true;
  }
  // OK and Cancel come before the readiness test, so they close the dialog in either state.
  switch (id) {
    case dlg::kOk:
      // The selections must be read before EmptyLists removes the items that carry the pointers.
      ReadAdapter(d);
      ReadMode(d);
      ReadMultisample(d);
      // Lowered before the lists are emptied, so a selection message that arises from emptying
      // them cannot start a refill.
      g_state.ready = false;
      g_state.zbuffer32 = d.IsButtonChecked(kZBufferBox);
      EmptyLists(d);
      // RunDX9DeviceDialog takes a positive result as OK, and the 0 from Cancel or a negative one
      // as no choice.
      d.End(1);
      return true;
    case dlg::kCancel:
      g_state.ready = false;
      EmptyLists(d);
      d.End(0);
      return true;
    default:
      break;
  }
  if (!g_state.ready) return false;
  switch (id) {
    case kModeList: {
      uintptr_t value = g_state.fullscreen;
      ReadSelection(d, kModeList, value);
      // Compares the mode itself and not ReadSelection's result, which reports a change whenever
      // nothing is selected. No selection reads as 0, windowed.
      if ((value != 0) != g_state.fullscreen) {
        g_state.fullscreen = value != 0;
        FillAdapters(d);
        FillResolutions(d);
        FillMultisamples(d);
      }
      return true;
    }
    case kAdapterList:
      // Refills only on a real change; picking the same adapter again keeps the chosen resolution.
      if (ReadAdapter(d)) {
        FillResolutions(d);
        FillMultisamples(d);
      }
      return true;
    case kResolutionList:
      // In full screen the frame-buffer format comes from the mode, so the supported sample counts
      // can differ.
      if (ReadMode(d)) FillMultisamples(d);
      return true;
    default:
      return false;
  }
}

void AddItem(dlg::Template& t, int id, const char* cls, const char* text, int x, int y, int w,
             int h, uint32_t style) {
  t.items.push_back({id, cls, text, x, y, w, h, style | kChildVisible});
}

}  // namespace

uint32_t FormatToD3D9(uint32_t code) {
  // FillMultisamples passes 0 when no mode is selected, and gets 0 back without a lookup.
  return code >= 1 && code < NI_DX9_FRAMEBUFFER_FORMAT_COUNT ? NiDX9FramebufferFormatToD3D(code)
                                                             : 0;
}
uint32_t D3D9ToFormat(uint32_t d3dFormat) { return NiDX9D3DToFramebufferFormat(d3dFormat); }

dlg::Template NiDX9DeviceDialogTemplate() {
  dlg::Template t;
  t.style = 0x90C80BC4;
  t.width = 200;
  t.height = 140;
  // Stands only until Procedure sets its own title during initialization.
  t.title = "Select Desired DirectX9 Device";
  t.font = "Arial";
  t.pointSize = 8;
  AddItem(t, kModeList, "COMBOBOX", "", 55, 5, 133, 45, kComboStyle);
  // Labels carry the id -1, which matches no case in Procedure.
  AddItem(t, -1, "STATIC", "Mode:", 5, 5, 41, 13, 0);
  AddItem(t, kAdapterList, "COMBOBOX", "", 55, 27, 133, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Adapter:", 5, 27, 41, 13, 0);
  AddItem(t, kResolutionList, "COMBOBOX", "", 55, 49, 133, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Resolution:", 5, 49, 41, 13, 0);
  AddItem(t, kZBufferBox, "BUTTON", "Use 24/32-bit ZBuffer if available", 40, 66, 120, 14,
          kCheckBoxStyle);
  AddItem(t, kMultisampleList, "COMBOBOX", "", 55, 88, 133, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "MultiSample:", 5, 88, 41, 13, 0);
  AddItem(t, dlg::kCancel, "BUTTON", "CANCEL", 123, 110, 51, 14, kButtonStyle);
  AddItem(t, dlg::kOk, "BUTTON", "OK", 40, 110, 51, 14, kButtonStyle);
  return t;
}

int RunDX9DeviceDialog(uintptr_t owner, uint32_t width, uint32_t height,
                       NiDX9DeviceChoice& choice) {
  g_state = DialogState();
  g_state.system = NiDX9Renderer::GetSystemDesc();
  g_state.width = width;
  g_state.height = height;
  const intptr_t result = dlg::Run(owner, NiDX9DeviceDialogTemplate(), Procedure);
  // The caller's choice is left untouched on this path.
  if (result <= 0) {
    g_state = DialogState();
    return 2;
  }
  choice = NiDX9DeviceChoice();
  choice.fullscreen = g_state.fullscreen;
  choice.zbuffer32 = g_state.zbuffer32;
  choice.adapter = g_state.adapter;
  choice.device = g_state.device;
  // A mode counts only for full screen.
  choice.mode = g_state.fullscreen ? g_state.mode : nullptr;
  choice.multisample = g_state.multisample;
  g_state = DialogState();
  return 0;
}

NiDX9Renderer* CreateDX9RendererThroughDialog(uintptr_t mainWindow, uintptr_t renderWindow,
                                              uint32_t width, uint32_t height, bool stencil,
                                              bool multithreaded, bool refRast, bool swVertex,
                                              bool& perfHud, bool& fullscreen) {
  // Taken once before the loop, so each failed attempt returns the window to its original place
  // and not to where an earlier attempt left it.
  const ni_device_dialog::WindowPlace place = ni_device_dialog::RememberPlace(mainWindow);
  for (;;) {
    // Rebuilt on each pass; otherwise the full-screen or 16-bit flag of a failed attempt would
    // stick to the next choice.
    uint32_t flags = (stencil ? uint32_t(NiDX9Renderer::USE_STENCIL) : 0u) |
                     (multithreaded ? uint32_t(NiDX9Renderer::USE_MULTITHREADED) : 0u);
    NiDX9DeviceChoice choice;
    if (RunDX9DeviceDialog(mainWindow, width, height, choice) != 0) return nullptr;
    if (!choice.zbuffer32) flags |= NiDX9Renderer::USE_16BITBUFFERS;
    fullscreen = choice.fullscreen;
    const bool perfAdapter = choice.adapter && choice.adapter->GetIdentifier().description.find(
                                                   "NVPerfHUD") != std::string::npos;
    const bool referenceDevice = choice.device && choice.device->GetCapsDeviceType() ==
                                                      uint32_t(plat::gpu::DeviceKind::kReference);
    // The reference type wins over software vertex processing when both apply.
    uint32_t type = refRast || referenceDevice ? 4u : swVertex ? 3u : 0u;
    const uint32_t adapter = choice.adapter ? choice.adapter->GetAdapter() : 0;
    NiDX9Renderer* renderer = nullptr;
    if (choice.fullscreen) {
      flags |= NiDX9Renderer::USE_FULLSCREEN;
      // Full screen without a usable device or a selected mode takes the 640 x 480 branch below.
      if (choice.adapter && choice.device && choice.mode) {
        if (perfAdapter) {
          perfHud = true;
          // On this adapter the type is chosen anew: software vertex processing gives 4 in full
          // screen but 6 in a window.
          type = refRast || swVertex ? 4u : 5u;
        }
        // Full screen uses the main window for both handles, while the windowed call below draws
        // into the render window.
        renderer = NiDX9Renderer::Create(choice.mode->GetWidth(), choice.mode->GetHeight(), flags,
                                         mainWindow, mainWindow, adapter, type,
                                         D3D9ToFormat(choice.mode->GetFormat()), 0, 0, 0,
                                         choice.multisample, 1, 0);
      } else {
        // Drops the picked adapter, type and multisample value and asks for adapter 0 with type 0;
        // only the flags carry over.
        renderer = NiDX9Renderer::Create(640, 480, flags, mainWindow, mainWindow, 0, 0, 0, 0, 1, 0,
                                         0, 1, 0);
      }
    } else {
      if (perfAdapter) type = refRast ? 4u : swVertex ? 6u : 5u;
      renderer = NiDX9Renderer::Create(0, 0, flags, renderWindow, mainWindow, adapter, type, 0, 0,
                                       0, 0, choice.multisample, 1, 0);
    }
    if (renderer) return renderer;
    ni_device_dialog::MoveBack(mainWindow, place);
    // Showing a dialog that answers itself again would loop for ever.
    if (dlg::TakesFirstChoices()) return nullptr;
  }
}
