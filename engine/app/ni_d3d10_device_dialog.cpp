/*
 * Lets the user choose a Direct3D 10 adapter, output, display mode and multisampling in a modal
 * dialog, then creates a renderer from the choice. The lists form a chain from mode and adapter
 * down to quality: a change in one refills those that depend on it, and each refill resets its own
 * pick. Procedure keeps the picks in g_state, and RunD3D10DeviceDialog copies them out after OK
 * and clears the state. Because that state is shared, only one such dialog can be open at a time.
 * CreateD3D10RendererThroughDialog shows the dialog again when the renderer cannot be created.
 */
#include "engine/app/ni_d3d10_device_dialog.h"

#include <cstdio>

#include "engine/app/ni_device_dialog_lists.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"

namespace {

namespace dlg = plat::dialog;
using plat::gpu::rt::ModeDesc;

// The list ids must stay consecutive from kModeList to kQualityList, because EmptyLists walks the
// range.
enum : int {
  kModeList = 1000,
  kAdapterList = 1001,
  kOutputList = 1002,
  kResolutionList = 1003,
  kFormatList = 1004,
  kCountList = 1005,
  kQualityList = 1006,
};
constexpr uint32_t kComboStyle = 0x00210003;
constexpr uint32_t kButtonStyle = 0x00010000;
constexpr uint32_t kChildVisible = 0x50000000;
constexpr uint32_t kFormatR8G8B8A8 = 28;

// The dialog procedure takes no context, so its state is process-wide.
struct DialogState {
  // Held while the dialog is open: the lists point into it.
  NiD3D10SystemDescPtr system;
  // While false, Procedure ignores list messages and handles only init, OK and Cancel.
  bool ready = false;
  bool fullscreen = false;
  // Set by the caller, not in the dialog; it decides which device DeviceOf takes from an adapter.
  bool reference = false;
  // The size the caller asked for; it only decides which resolution is preselected.
  uint32_t width = 0, height = 0;
  // These pointers lead into the system description and are null while nothing is chosen.
  const NiD3D10AdapterDesc* adapter = nullptr;
  const NiD3D10DeviceDesc* device = nullptr;
  const NiD3D10OutputDesc* output = nullptr;
  const ModeDesc* mode = nullptr;
  uint32_t format = 0;
  uint32_t sampleCount = 1, quality = 0;
};
DialogState g_state;

using ni_device_dialog::Data;
using ni_device_dialog::FromData;
using ni_device_dialog::ReadSelection;

const NiD3D10DeviceDesc* DeviceOf(const NiD3D10AdapterDesc* adapter) {
  if (!adapter) return nullptr;
  return g_state.reference ? adapter->GetReferenceDeviceDesc() : adapter->GetHardwareDeviceDesc();
}

// A zero denominator yields 0.0, so such a mode counts as the slowest of its size. 60000 over 1001
// gives about 59.94.
double Refresh(const ModeDesc& m) {
  return m.refreshDenominator ? double(m.refreshNumerator) / m.refreshDenominator : 0.0;
}

// Of the modes of one size (and format, when given), the first met unless a
// later one refreshes more slowly.
const ModeDesc* SlowestMode(uint32_t width, uint32_t height, const uint32_t* format) {
  if (!g_state.output) return nullptr;
  const ModeDesc* best = nullptr;
  const ModeDesc* modes = g_state.output->GetDisplayModes();
  for (uint32_t i = 0; i < g_state.output->GetDisplayModeCount(); ++i) {
    const ModeDesc& m = modes[i];
    // A null format accepts modes of every format. Given one size at 75, 60 and 60 Hz, the second
    // entry is kept, since an equal rate does not replace it.
    if (m.width != width || m.height != height || (format && m.format != *format)) continue;
    if (!best || Refresh(m) < Refresh(*best)) best = &m;
  }
  return best;
}

void FillAdapters(dlg::Open& d) {
  d.ResetList(kAdapterList);
  // Cleared before any early return, so an empty list leaves no pick from an earlier fill.
  g_state.adapter = nullptr;
  g_state.device = nullptr;
  const NiD3D10SystemDesc* system = g_state.system;
  if (!system) return;
  for (uint32_t i = 0; i < system->GetAdapterCount(); ++i) {
    const NiD3D10AdapterDesc* adapter = system->GetAdapter(i);
    // An adapter without the wanted kind of device is not offered, so a listed adapter has a
    // device.
    if (!adapter || !DeviceOf(adapter)) continue;
    char text[160];
    // The precision caps the description at 127 characters, which leaves room in the buffer for
    // the index.
    std::snprintf(text, sizeof text, "%.127s   [%1d]", adapter->GetDesc().description.c_str(),
                  adapter->GetIndex());
    d.AddListItem(kAdapterList, text, Data(adapter));
  }
  if (d.GetListCount(kAdapterList) == 0) return;
  d.SelectListItem(kAdapterList, 0);
  // The pick is read back from the selected item, so state and list agree.
  g_state.adapter = FromData<NiD3D10AdapterDesc>(d.GetListItemData(kAdapterList, 0));
  g_state.device = DeviceOf(g_state.adapter);
}

void FillOutputs(dlg::Open& d) {
  d.ResetList(kOutputList);
  g_state.output = nullptr;
  if (!g_state.adapter) return;
  for (uint32_t i = 0; i < g_state.adapter->GetOutputCount(); ++i) {
    const NiD3D10OutputDesc* output = g_state.adapter->GetOutput(i);
    if (!output) continue;
    // The text is only a shortened label; the item's data carries the pointer that identifies the
    // output.
    d.AddListItem(kOutputList, output->GetDesc().deviceName.substr(0, 31), Data(output));
  }
  if (d.GetListCount(kOutputList) == 0) return;
  d.SelectListItem(kOutputList, 0);
  g_state.output = FromData<NiD3D10OutputDesc>(d.GetListItemData(kOutputList, 0));
}

void FillResolutions(dlg::Open& d) {
  d.ResetList(kResolutionList);
  g_state.mode = nullptr;
  // Windowed mode leaves this list empty and the mode null, which in turn leaves the format list
  // empty.
  if (!g_state.fullscreen || !g_state.output) return;
  const ModeDesc* modes = g_state.output->GetDisplayModes();
  int requested = -1;
  for (uint32_t i = 0; i < g_state.output->GetDisplayModeCount(); ++i) {
    const ModeDesc& m = modes[i];
    if (m.width < 640 || m.height < 480) continue;
    // Several modes can share a size and differ in format or refresh rate. Only the one
    // SlowestMode returns is listed, so each size appears once.
    const ModeDesc* kept = SlowestMode(m.width, m.height, nullptr);
    if (kept != &m) continue;  // the size is listed through its kept mode
    char text[48];
    std::snprintf(text, sizeof text, "%u x %u", m.width, m.height);
    const int index = d.AddListItem(kResolutionList, text, Data(kept));
    if (requested < 0 && m.width == g_state.width && m.height == g_state.height) requested = index;
  }
  if (d.GetListCount(kResolutionList) == 0) return;
  // Without an entry of the requested size, the first one is selected.
  const int sel = requested >= 0 ? requested : 0;
  d.SelectListItem(kResolutionList, sel);
  g_state.mode = FromData<ModeDesc>(d.GetListItemData(kResolutionList, sel));
}

// The current mode becomes that of its size in the current format, and the
// selected resolution keeps it.
void FollowFormat(dlg::Open& d) {
  if (!g_state.mode) return;
  g_state.mode = SlowestMode(g_state.mode->width, g_state.mode->height, &g_state.format);
  // OK reads the mode back from the selected resolution's data, so changing g_state.mode alone
  // would be undone there.
  const int res = d.GetListSelection(kResolutionList);
  if (res >= 0) d.SetListItemData(kResolutionList, res, Data(g_state.mode));
}

void FillFormats(dlg::Open& d) {
  d.ResetList(kFormatList);
  g_state.format = 0;
  if (!g_state.fullscreen || !g_state.output || !g_state.mode) return;
  const uint32_t width = g_state.mode->width, height = g_state.mode->height;
  const ModeDesc* modes = g_state.output->GetDisplayModes();
  int preferred = -1;
  for (uint32_t i = 0; i < g_state.output->GetDisplayModeCount(); ++i) {
    const ModeDesc& m = modes[i];
    if (m.width != width || m.height != height) continue;
    bool listed = false;
    // Modes that differ only in refresh rate repeat their format, so the items already added are
    // searched first. The item's data is the format number itself.
    for (int k = 0; k < d.GetListCount(kFormatList) && !listed; ++k)
      listed = d.GetListItemData(kFormatList, k) == m.format;
    if (listed) continue;
    const int index = d.AddListItem(kFormatList, NiD3D10GetFormatName(m.format, false), m.format);
    if (m.format == kFormatR8G8B8A8) preferred = index;
  }
  if (d.GetListCount(kFormatList) == 0) return;
  const int sel = preferred >= 0 ? preferred : 0;
  d.SelectListItem(kFormatList, sel);
  g_state.format = uint32_t(d.GetListItemData(kFormatList, sel));
  // The resolution's mode was the slowest in any format, which may not be the format selected
  // here. If 800 x 600 was kept at 56 Hz in another format and this one starts at 60 Hz, the mode
  // moves to the 60 Hz entry.
  FollowFormat(d);
}

void FillCounts(dlg::Open& d) {
  d.ResetList(kCountList);
  g_state.sampleCount = 1;
  if (!g_state.device) return;
  d.AddListItem(kCountList, "1", 1);
  // The largest count the device supports is offered too.
  for (uint32_t count = 2; count <= g_state.device->GetMaxSampleCount(); ++count) {
    uint32_t levels = 0;
    // Counts the device rejects are left out, so the list can have gaps such as 1, 2, 4, 8. The
    // count therefore travels as item data and not as the item's position.
    if (!g_state.device->GetQualityLevels(count, levels)) continue;
    d.AddListItem(kCountList, std::to_string(count), count);
  }
  d.SelectListItem(kCountList, 0);
}

void FillQualities(dlg::Open& d) {
  d.ResetList(kQualityList);
  g_state.quality = 0;
  if (!g_state.device) return;
  // Quality 0 is offered whatever the device reports. Four levels give 0 to 3; zero or one level
  // gives 0 alone.
  d.AddListItem(kQualityList, "0", 0);
  uint32_t levels = 0;
  g_state.device->GetQualityLevels(g_state.sampleCount, levels);
  for (uint32_t level = 1; level < levels; ++level)
    d.AddListItem(kQualityList, std::to_string(level), level);
  d.SelectListItem(kQualityList, 0);
}

// The order matters: formats are taken from the selected mode, and qualities depend on the sample
// count that FillCounts resets to 1.
void FillFromResolutions(dlg::Open& d) {
  FillResolutions(d);
  FillFormats(d);
  FillCounts(d);
  FillQualities(d);
}

void EmptyLists(dlg::Open& d) {
  for (int id = kModeList; id <= kQualityList; ++id) d.ResetList(id);
}

bool ReadAdapter(dlg::Open& d) {
  uintptr_t value = Data(g_state.adapter);
  const bool changed = ReadSelection(d, kAdapterList, value);
  g_state.adapter = FromData<NiD3D10AdapterDesc>(value);
  // The device has no list of its own, so it is derived again from the adapter on each read.
  g_state.device = DeviceOf(g_state.adapter);
  return changed;
}
// Item data is an integer, so the pointer goes through uintptr_t and back. The result tells the
// caller whether dependent lists need refilling.
template <typename T>
bool ReadPointer(dlg::Open& d, int id, const T*& slot) {
  uintptr_t value = Data(slot);
  const bool changed = ReadSelection(d, id, value);
  slot = FromData<T>(value);
  return changed;
}
// An empty or unselected list puts none in the slot: 1 for the sample count, 0 for format and
// quality.
bool ReadNumber(dlg::Open& d, int id, uint32_t& slot, uint32_t none) {
  uintptr_t value = slot;
  const bool changed = ReadSelection(d, id, value);
  slot = d.GetListSelection(id) < 0 ? none : uint32_t(value);
  return changed;
}

bool Procedure(dlg::Open& d, dlg::Message message, int id, int) {
  if (message == dlg::Message::kInit) {
    d.SetTitle("Select Direct3D 10 Display Device");
    d.ResetList(kModeList);
    d.AddListItem(kModeList, "Windowed", 0);
    d.AddListItem(kModeList, "Fullscreen", 1);
    d.SelectListItem(kModeList, 0);
    // The dialog opens in windowed mode, so the resolution and format lists stay empty until the
    // user switches to fullscreen.
    g_state.fullscreen = false;
    g_state.ready = true;
    FillAdapters(d);
    FillOutputs(d);
    FillFromResolutions(d);
    return true;
  }
  switch (id) {
    case dlg::kOk:
      // OK reads the lists from adapter to quality once more, so the result matches what is
      // selected at that moment.
      ReadAdapter(d);
      ReadPointer(d, kOutputList, g_state.output);
      ReadPointer(d, kResolutionList, g_state.mode);
      ReadNumber(d, kFormatList, g_state.format, 0);
      ReadNumber(d, kCountList, g_state.sampleCount, 1);
      ReadNumber(d, kQualityList, g_state.quality, 0);
      // Cleared before the lists are emptied, so a list message raised by the emptying cannot
      // overwrite the picks just read.
      g_state.ready = false;
      EmptyLists(d);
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
      uint32_t fullscreen = g_state.fullscreen;
      // The refill starts from the adapters and resets those picks too, so it runs only when the
      // mode really differs.
      if (ReadNumber(d, kModeList, fullscreen, 0) && (fullscreen != 0) != g_state.fullscreen) {
        g_state.fullscreen = fullscreen != 0;
        FillAdapters(d);
        FillOutputs(d);
        FillFromResolutions(d);
      }
      return true;
    }
    case kAdapterList:
      if (ReadAdapter(d)) {
        FillOutputs(d);
        FillFromResolutions(d);
      }
      return true;
    case kOutputList:
      if (ReadPointer(d, kOutputList, g_state.output)) FillFromResolutions(d);
      return true;
    case kResolutionList:
      if (ReadPointer(d, kResolutionList, g_state.mode)) {
        FillFormats(d);
        FillCounts(d);
        FillQualities(d);
      }
      return true;
    case kFormatList:
      if (ReadNumber(d, kFormatList, g_state.format, 0)) {
        // The mode follows the format, or the swap chain would get the
        // resolution's first format whatever was chosen.
        FollowFormat(d);
        // A new format puts the sample count back to 1 and the quality to 0.
        FillCounts(d);
        FillQualities(d);
      }
      return true;
    case kCountList:
      // The quality levels are those of one sample count, so a new count makes the old list stale.
      if (ReadNumber(d, kCountList, g_state.sampleCount, 1)) FillQualities(d);
      return true;
    case kQualityList:
      ReadNumber(d, kQualityList, g_state.quality, 0);
      return true;
    default:
      return false;
  }
}

// Adds the child style bits to every control, so callers pass only what is particular to theirs.
void AddItem(plat::dialog::Template& t, int id, const char* cls, const char* text, int x, int y,
             int w, int h, uint32_t style) {
  t.items.push_back({id, cls, text, x, y, w, h, style | kChildVisible});
}

}  // namespace

// Labels carry the id -1, which Procedure does not handle. Each label sits two units below the top
// of its list, so both must move together. The title set here is replaced by Procedure on init.
plat::dialog::Template NiD3D10DeviceDialogTemplate() {
  plat::dialog::Template t;
  t.style = 0x90C80BC4;
  t.width = 224;
  t.height = 160;
  t.title = "Select Desired Direct3D 10 Device";
  t.font = "Arial";
  t.pointSize = 8;
  AddItem(t, kModeList, "COMBOBOX", "", 54, 9, 160, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Mode:", 11, 11, 38, 13, 0);
  AddItem(t, kAdapterList, "COMBOBOX", "", 54, 31, 160, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Adapter:", 11, 33, 38, 13, 0);
  AddItem(t, kOutputList, "COMBOBOX", "", 54, 52, 160, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Display:", 11, 54, 38, 13, 0);
  AddItem(t, kResolutionList, "COMBOBOX", "", 54, 73, 160, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Resolution:", 11, 75, 38, 13, 0);
  AddItem(t, kFormatList, "COMBOBOX", "", 54, 95, 160, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Format:", 11, 97, 38, 13, 0);
  AddItem(t, kCountList, "COMBOBOX", "", 85, 116, 37, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "MultiSample    Count:", 11, 118, 74, 13, 0);
  AddItem(t, kQualityList, "COMBOBOX", "", 165, 116, 37, 45, kComboStyle);
  AddItem(t, -1, "STATIC", "Quality:", 134, 118, 30, 13, 0);
  AddItem(t, plat::dialog::kCancel, "BUTTON", "CANCEL", 130, 137, 51, 14, kButtonStyle);
  AddItem(t, plat::dialog::kOk, "BUTTON", "OK", 42, 137, 51, 14, kButtonStyle);
  return t;
}

// Returns 0 with choice filled in after OK, or 2 with choice untouched when the dialog is
// cancelled or fails.
int RunD3D10DeviceDialog(uintptr_t owner, uint32_t width, uint32_t height, bool reference,
                         NiD3D10DeviceChoice& choice) {
  g_state = DialogState();
  g_state.width = width;
  g_state.height = height;
  g_state.reference = reference;
  NiD3D10SystemDesc::GetSystemDesc(g_state.system);
  const intptr_t result = plat::dialog::Run(owner, NiD3D10DeviceDialogTemplate(), Procedure);
  if (result <= 0) {
    g_state = DialogState();
    return 2;
  }
  choice = NiD3D10DeviceChoice();
  // The system is handed over along with the pointers, which lead into it, before g_state gives up
  // its own reference.
  choice.system = g_state.system;
  choice.fullscreen = g_state.fullscreen;
  choice.adapter = g_state.adapter;
  choice.device = g_state.device;
  choice.output = g_state.output;
  // A windowed choice carries no mode and format 0, so the caller must test fullscreen before
  // using the mode.
  choice.mode = g_state.fullscreen ? g_state.mode : nullptr;
  choice.format = g_state.fullscreen ? g_state.format : 0;
  choice.sampleCount = g_state.sampleCount;
  choice.quality = g_state.quality;
  g_state = DialogState();
  return 0;
}

NiD3D10RendererPtr CreateD3D10RendererThroughDialog(uintptr_t mainWindow, uint32_t width,
                                                    uint32_t height, bool reference,
                                                    bool singleThreaded, bool& fullscreen) {
  // Taken before the first attempt, so that after a failed creation the window can be put back
  // where it started.
  const ni_device_dialog::WindowPlace place = ni_device_dialog::RememberPlace(mainWindow);
  for (;;) {
    NiD3D10DeviceChoice choice;
    if (RunD3D10DeviceDialog(mainWindow, width, height, reference, choice) != 0) return nullptr;
    // OK can be pressed with empty lists, so a choice may lack an adapter, an output or, in
    // fullscreen, a mode. That ends the call with null and does not show the dialog again.
    if (!choice.adapter || !choice.output) return nullptr;
    if (choice.fullscreen && !choice.mode) return nullptr;
    NiD3D10RendererSettings settings(mainWindow, width, height);
    settings.m_iAdapterIndex = choice.adapter->GetIndex();
    settings.m_uiOutputIndex = choice.output->GetIndex();
    settings.m_eDriverType =
        reference ? plat::gpu::rt::DriverType::kReference : plat::gpu::rt::DriverType::kHardware;
    settings.m_uiCreateFlags = singleThreaded ? 1 : 0;
    // A windowed choice leaves the mode as the settings' constructor made it from the window and
    // size.
    if (choice.fullscreen) {
      settings.m_kSwapChain.mode = *choice.mode;
      settings.m_kSwapChain.windowed = false;
    }
    settings.m_kSwapChain.sample = {choice.sampleCount, choice.quality};
    // Written before the attempt, so after a failed creation the caller's flag still holds the
    // last choice.
    fullscreen = choice.fullscreen;
    NiD3D10RendererPtr renderer;
    if (NiD3D10Renderer::Create(settings, renderer)) return renderer;
    ni_device_dialog::MoveBack(mainWindow, place);
    // Showing a dialog that answers itself again would loop for ever.
    if (plat::dialog::TakesFirstChoices()) return nullptr;
  }
}
