/*
 * Builds a tree of what the graphics system can display and answers lookups from it. Construction
 * queries the system top-down: each adapter collects its modes, then a hardware and a reference
 * device kind, whose usable display formats each carry tables of render target, depth format and
 * multisample support. The find and get methods afterwards read only these stored results, so they
 * don't reflect later changes such as a new desktop format. Failed queries mostly just leave
 * entries out, and lookups then report null, 0, false or the unknown format.
 */
#include "engine/dx9/ni_dx9_system_desc.h"

#include <cstdlib>

#include "engine/dx9/ni_dx9_pixel_format.h"

using plat::gpu::DeviceKind;
using plat::gpu::ResourceKind;
using plat::gpu::Result;

// Row order matters: FindDepthStencilFormat lets a later row win a tie, so plain D16 stands last
// to beat D16_LOCKABLE on a 16-bit request. The row index is also the middle index of every Table.
// D32F_LOCKABLE and D24FS8 carry 0 bits, so their distance from a request is the whole request.
const NiDX9DisplayFormatInfo::Row NiDX9DisplayFormatInfo::ms_akDepthRows[DEPTH_ROWS] = {
    {d3dfmt::D16_LOCKABLE, 16, 0}, {d3dfmt::D32, 32, 0},   {d3dfmt::D15S1, 15, 1},
    {d3dfmt::D24S8, 24, 8},        {d3dfmt::D24X8, 24, 0}, {d3dfmt::D24X4S4, 24, 4},
    {d3dfmt::D32F_LOCKABLE, 0, 0}, {d3dfmt::D24FS8, 0, 0}, {d3dfmt::D16, 16, 0}};

NiDX9DisplayModeInfo::NiDX9DisplayModeInfo(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t refreshRate)
    : m_uiWidth(width),
      m_uiHeight(height),
      m_iBitDepth(NiDX9GetD3DFormatBitDepth(format)),
      m_uiFormat(format),
      m_kRates{refreshRate} {}

// A request of 0 passes through as 0. Otherwise the rate with the smallest difference wins, and on
// a tie the one added first stays: with 60 and 80 stored, a request of 70 gives 60.
uint32_t NiDX9DisplayModeInfo::FindClosestRefreshRate(uint32_t requested) const {
  if (requested == 0) return 0;
  uint32_t best = requested;
  // Minus one marks that no rate has been compared yet, so the first one is taken whatever its
  // distance.
  int64_t bestDiff = -1;
  for (uint32_t rate : m_kRates) {
    // Widened to signed 64 bits because an unsigned subtraction would wrap when the rate is below
    // the request.
    const int64_t diff = std::llabs(int64_t(rate) - int64_t(requested));
    if (bestDiff < 0 || diff < bestDiff) {
      best = rate;
      bestDiff = diff;
    }
  }
  return best;
}

// Fills one table per render target format. The first index is 0 for windowed and 1 for
// fullscreen, the second the depth row; column 0 flags the depth format as usable, and columns 1
// to 16 hold the quality levels of that multisample type.
NiDX9DisplayFormatInfo::NiDX9DisplayFormatInfo(const plat::gpu::System& system, uint32_t adapter,
                                               DeviceKind kind, uint32_t displayFormat,
                                               bool fullscreen, bool windowed)
    : m_uiDisplayFormat(displayFormat), m_bWindowed(windowed), m_bFullscreen(fullscreen) {
  // Starts at 1 because index 0 is no real choice here; FindFramebufferFormat returns 0 when
  // nothing matches.
  for (uint32_t index = 1; index < NI_DX9_FRAMEBUFFER_FORMAT_COUNT; ++index) {
    const uint32_t target = NiDX9FramebufferFormatToD3D(index);
    if (system.CheckFormat(adapter, kind, displayFormat, ResourceKind::kRenderTarget, target) !=
        Result::kOk)
      continue;
    Table table{};
    // Bit t - 1 stands for multisample type t, so type 4 sets the value 8. Kept per half, since
    // support can differ between windowed and fullscreen.
    uint32_t masks[2] = {0, 0};
    for (uint32_t t = 1; t <= 16; ++t) {
      if (windowed &&
          system.CheckMultiSample(adapter, kind, displayFormat, true, t, nullptr) == Result::kOk)
        masks[0] |= 1u << (t - 1);
      if (fullscreen &&
          system.CheckMultiSample(adapter, kind, displayFormat, false, t, nullptr) == Result::kOk)
        masks[1] |= 1u << (t - 1);
    }
    bool any = false;
    for (uint32_t k = 0; k < DEPTH_ROWS; ++k) {
      const uint32_t depth = ms_akDepthRows[k].format;
      if (system.CheckFormat(adapter, kind, displayFormat, ResourceKind::kDepthStencil, depth) !=
              Result::kOk ||
          system.CheckDepthStencilMatch(adapter, kind, displayFormat, target, depth) != Result::kOk)
        continue;
      any = true;
      table[0][k][0] = windowed ? 1 : 0;
      table[1][k][0] = fullscreen ? 1 : 0;
      for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t t = 1; t <= 16; ++t) {
          uint32_t levels = 0;
          // The display format and the depth format must both accept the type. Otherwise the entry
          // stays 0, which IsMultisampleSupported reads as unsupported.
          if ((masks[half] & (1u << (t - 1))) &&
              system.CheckMultiSample(adapter, kind, depth, half == 0, t, &levels) == Result::kOk)
            table[half][k][t] = uint8_t(levels);
        }
    }
    // A target without any matching depth format gets no table, so lookups treat it like a target
    // the device refused.
    if (any) m_kTables[target] = table;
  }
}

// The pointer leads into this object's own map and must not outlive it.
const NiDX9DisplayFormatInfo::Table* NiDX9DisplayFormatInfo::GetTable(uint32_t target) const {
  auto it = m_kTables.find(target);
  return it == m_kTables.end() ? nullptr : &it->second;
}

// A row replaces the best so far only if neither its depth nor its stencil distance is larger. For
// 24 and 8 bits with all rows usable, D16_LOCKABLE is taken first, D32 ties at 8 and 8 and
// replaces it, then D24S8 matches exactly and no later row displaces it.
uint32_t NiDX9DisplayFormatInfo::FindDepthStencilFormat(uint32_t target, uint32_t depthBits,
                                                        uint32_t stencilBits) const {
  const Table* table = GetTable(target);
  if (!table) return d3dfmt::UNKNOWN;
  uint32_t result = d3dfmt::UNKNOWN;
  // Huge starting values let the first usable row be accepted for ordinary requests.
  int64_t bestDepth = 2147483647, bestStencil = 2147483647;
  for (uint32_t k = 0; k < DEPTH_ROWS; ++k) {
    if (!(*table)[1][k][0]) continue;
    const int64_t d = ms_akDepthRows[k].depthBits, s = ms_akDepthRows[k].stencilBits;
    if (std::llabs(bestDepth - depthBits) >= std::llabs(d - depthBits) &&
        std::llabs(bestStencil - stencilBits) >= std::llabs(s - stencilBits)) {
      result = ms_akDepthRows[k].format;
      bestDepth = d;
      bestStencil = s;
    }
  }
  return result;
}

namespace {
int DepthRow(uint32_t format) {
  for (uint32_t k = 0; k < NiDX9DisplayFormatInfo::DEPTH_ROWS; ++k)
    if (NiDX9DisplayFormatInfo::ms_akDepthRows[k].format == format) return int(k);
  return -1;
}
}  // namespace

uint32_t NiDX9DisplayFormatInfo::GetMultisampleQualityLevels(uint32_t type, bool windowed,
                                                             uint32_t target,
                                                             uint32_t depthFormat) const {
  const Table* table = GetTable(target);
  const int row = DepthRow(depthFormat);
  // Type 0 must be rejected before indexing, because column 0 holds the usable flag and not a
  // level count.
  if (type == 0 || type > 16 || !table || row < 0) return 0;
  return (*table)[windowed ? 0 : 1][row][type];
}

bool NiDX9DisplayFormatInfo::IsMultisampleSupported(bool windowed, uint32_t type, uint32_t target,
                                                    uint32_t depthFormat) const {
  const Table* table = GetTable(target);
  if (!table) return false;
  // No multisampling needs only a table for the target; the depth format isn't checked in this
  // case.
  if (type == 0) return true;
  const int row = DepthRow(depthFormat);
  if (row < 0 || type > 16) return false;
  return (*table)[windowed ? 0 : 1][row][type] != 0;
}

NiDX9DeviceTypeInfo::NiDX9DeviceTypeInfo(const plat::gpu::System& system, uint32_t adapter,
                                         DeviceKind kind, uint32_t desktopFormat,
                                         const std::vector<uint32_t>& displayFormats)
    : m_eKind(kind) {
  // Without caps the format list stays empty, so the lookups on this device kind find nothing.
  if (system.GetDeviceCaps(adapter, kind, &m_kCaps) != Result::kOk) return;
  m_uiCapsDeviceType = uint32_t(kind);
  for (uint32_t format : displayFormats) {
    if (format == 0) continue;
    const uint32_t modes = system.ModeCount(adapter, format);
    for (uint32_t i = 0; i < modes; ++i) {
      plat::gpu::DisplayMode mode;
      if (system.GetMode(adapter, format, i, &mode) != Result::kOk) continue;
      // Fullscreen support is tested against the enumerated format, windowed support against the
      // desktop's, since a window shares the desktop's display mode.
      const bool full = system.CheckFormat(adapter, kind, format, ResourceKind::kRenderTarget,
                                           mode.format) == Result::kOk;
      const bool windowed =
          system.CheckFormat(adapter, kind, desktopFormat, ResourceKind::kRenderTarget,
                             mode.format) == Result::kOk;
      // Many modes differ only in size or rate, so a format already recorded is skipped and its
      // costly table isn't built twice.
      if ((!full && !windowed) || GetFormatInfo(mode.format)) continue;
      m_kFormats.push_back(std::make_unique<NiDX9DisplayFormatInfo>(system, adapter, kind,
                                                                    mode.format, full, windowed));
    }
  }
  const NiDX9DisplayFormatInfo* desktop = GetFormatInfo(desktopFormat);
  m_bWindowed = desktop && desktop->GetWindowed();
}

const NiDX9DisplayFormatInfo* NiDX9DeviceTypeInfo::GetFormatInfo(uint32_t displayFormat) const {
  for (const auto& f : m_kFormats)
    if (f->GetDisplayFormat() == displayFormat) return f.get();
  return nullptr;
}

// The first match in enumeration order wins, so the order of the display format list given at
// construction sets the preference.
uint32_t NiDX9DeviceTypeInfo::FindFramebufferFormat(bool windowed, int32_t bitDepth) const {
  for (const auto& f : m_kFormats) {
    if (!(windowed ? f->GetWindowed() : f->GetFullscreen())) continue;
    if (NiDX9GetD3DFormatBitDepth(f->GetDisplayFormat()) == bitDepth)
      return NiDX9D3DToFramebufferFormat(f->GetDisplayFormat());
  }
  return 0;
}

uint32_t NiDX9DeviceTypeInfo::FindDepthStencilFormat(uint32_t displayFormat, uint32_t target,
                                                     uint32_t bitDepth,
                                                     uint32_t stencilRequest) const {
  const NiDX9DisplayFormatInfo* info = GetFormatInfo(displayFormat);
  if (!info) return d3dfmt::UNKNOWN;
  // Turns the stencil request into bit counts: 0 keeps the depth as asked, 1 asks for one stencil
  // bit, and any other value asks for 24 and 8 whatever the depth. A 16-bit depth with request 1
  // becomes 15 and 1, the split of D15S1.
  uint32_t depth = bitDepth, stencil = 0;
  if (stencilRequest == 1) {
    depth = bitDepth <= 16 ? 15 : 24;
    stencil = 1;
  } else if (stencilRequest != 0) {
    depth = 24;
    stencil = 8;
  }
  return info->FindDepthStencilFormat(target, depth, stencil);
}

NiDX9AdapterInfo::NiDX9AdapterInfo(const plat::gpu::System& system, uint32_t adapter,
                                   const std::vector<uint32_t>& displayFormats)
    : m_uiAdapter(adapter) {
  system.GetAdapterInfo(adapter, &m_kIdentifier);
  m_kModes.reserve(32);
  for (uint32_t format : displayFormats) {
    if (format == 0) continue;
    const uint32_t modes = system.ModeCount(adapter, format);
    for (uint32_t i = 0; i < modes; ++i) {
      plat::gpu::DisplayMode mode;
      if (system.GetMode(adapter, format, i, &mode) != Result::kOk) continue;
      // Modes equal in format, width and height share one entry that gathers their refresh rates,
      // so FindMode meets at most one match.
      NiDX9DisplayModeInfo* same = nullptr;
      for (const auto& m : m_kModes)
        if (m->GetFormat() == mode.format && m->GetWidth() == mode.width &&
            m->GetHeight() == mode.height)
          same = m.get();
      if (same)
        same->AddRefreshRate(mode.refreshRate);
      else
        m_kModes.push_back(std::make_unique<NiDX9DisplayModeInfo>(mode.width, mode.height,
                                                                  mode.format, mode.refreshRate));
    }
  }
  // The desktop format has to be known before the device kinds are built, as they test windowed
  // support against it.
  plat::gpu::DisplayMode desktop;
  if (system.CurrentMode(adapter, &desktop) == Result::kOk) m_uiDesktopFormat = desktop.format;
  m_spHAL = std::make_unique<NiDX9DeviceTypeInfo>(system, adapter, DeviceKind::kHardware,
                                                  m_uiDesktopFormat, displayFormats);
  m_spREF = std::make_unique<NiDX9DeviceTypeInfo>(system, adapter, DeviceKind::kReference,
                                                  m_uiDesktopFormat, displayFormats);
}

// The refresh rate goes both ways: the wanted rate comes in, and a match replaces it with the
// closest one the mode offers, or leaves 0 as 0. Without a match it is untouched and the result is
// null. The adapter keeps ownership of the mode.
const NiDX9DisplayModeInfo* NiDX9AdapterInfo::FindMode(uint32_t format, uint32_t width,
                                                       uint32_t height,
                                                       uint32_t& refreshRate) const {
  const NiDX9DisplayModeInfo* found = nullptr;
  for (const auto& m : m_kModes) {
    if (m->GetFormat() != format || m->GetWidth() != width || m->GetHeight() != height) continue;
    refreshRate = m->FindClosestRefreshRate(refreshRate);
    found = m.get();
  }
  return found;
}

// Adapters are added in ordinal order without gaps, so a position in the list equals the system's
// adapter number.
NiDX9DisplaySystemInfo::NiDX9DisplaySystemInfo(const plat::gpu::System& system,
                                               const std::vector<uint32_t>& displayFormats) {
  const uint32_t count = system.AdapterCount();
  for (uint32_t a = 0; a < count; ++a)
    m_kAdapters.push_back(std::make_unique<NiDX9AdapterInfo>(system, a, displayFormats));
}
