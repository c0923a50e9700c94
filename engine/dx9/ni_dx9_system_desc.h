#pragma once
// A snapshot of the display system, built once from the graphics system's
// queries: adapters, their display modes and refresh rates, per device type
// the back-buffer formats usable windowed or full screen, the depth/stencil
// formats that match each render-target format and the multisample quality
// levels. Creation asks it instead of the device system.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/gpu.h"

class NiDX9DisplayModeInfo {
 public:
  NiDX9DisplayModeInfo(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshRate);
  uint32_t GetWidth() const { return m_uiWidth; }
  uint32_t GetHeight() const { return m_uiHeight; }
  int32_t GetBitDepth() const { return m_iBitDepth; }
  uint32_t GetFormat() const { return m_uiFormat; }
  const std::vector<uint32_t>& GetRefreshRates() const { return m_kRates; }
  void AddRefreshRate(uint32_t rate) { m_kRates.push_back(rate); }
  // 0 for a request of 0; else the nearest listed rate, the earlier on a tie.
  uint32_t FindClosestRefreshRate(uint32_t requested) const;

 private:
  uint32_t m_uiWidth, m_uiHeight;
  int32_t m_iBitDepth;
  uint32_t m_uiFormat;
  std::vector<uint32_t> m_kRates;
};

class NiDX9DisplayFormatInfo {
 public:
  static constexpr uint32_t DEPTH_ROWS = 9;
  static constexpr uint32_t ROW_BYTES = 17;  // usable flag, then levels of types 1 to 16
  struct Row {
    uint32_t format, depthBits, stencilBits;
  };
  static const Row ms_akDepthRows[DEPTH_ROWS];
  // Two halves, windowed then full screen.
  using Table = std::array<std::array<std::array<uint8_t, ROW_BYTES>, DEPTH_ROWS>, 2>;

  NiDX9DisplayFormatInfo(const plat::gpu::System& system, uint32_t adapter,
                         plat::gpu::DeviceKind kind, uint32_t displayFormat, bool fullscreen,
                         bool windowed);

  uint32_t GetDisplayFormat() const { return m_uiDisplayFormat; }
  bool GetWindowed() const { return m_bWindowed; }
  bool GetFullscreen() const { return m_bFullscreen; }
  const Table* GetTable(uint32_t renderTargetFormat) const;

  uint32_t FindDepthStencilFormat(uint32_t renderTargetFormat, uint32_t depthBits,
                                  uint32_t stencilBits) const;
  uint32_t FindDepthStencilFormatForDisplay(uint32_t depthBits, uint32_t stencilBits) const {
    return FindDepthStencilFormat(m_uiDisplayFormat, depthBits, stencilBits);
  }
  uint32_t GetMultisampleQualityLevels(uint32_t type, bool windowed, uint32_t renderTargetFormat,
                                       uint32_t depthFormat) const;
  bool IsMultisampleSupported(bool windowed, uint32_t type, uint32_t renderTargetFormat,
                              uint32_t depthFormat) const;

 private:
  uint32_t m_uiDisplayFormat;
  bool m_bWindowed, m_bFullscreen;
  std::map<uint32_t, Table> m_kTables;
};

class NiDX9DeviceTypeInfo {
 public:
  NiDX9DeviceTypeInfo(const plat::gpu::System& system, uint32_t adapter, plat::gpu::DeviceKind kind,
                      uint32_t desktopFormat, const std::vector<uint32_t>& displayFormats);

  plat::gpu::DeviceKind GetDeviceType() const { return m_eKind; }
  // 0 when the caps could not be read: the device type is absent.
  uint32_t GetCapsDeviceType() const { return m_uiCapsDeviceType; }
  const plat::gpu::Caps& GetCaps() const { return m_kCaps; }
  bool GetWindowed() const { return m_bWindowed; }
  const std::vector<std::unique_ptr<NiDX9DisplayFormatInfo>>& GetFormats() const {
    return m_kFormats;
  }
  const NiDX9DisplayFormatInfo* GetFormatInfo(uint32_t displayFormat) const;

  // A frame-buffer format index, 0 when none suits.
  uint32_t FindFramebufferFormat(bool windowed, int32_t bitDepth) const;
  uint32_t FindDepthStencilFormat(uint32_t displayFormat, uint32_t renderTargetFormat,
                                  uint32_t bitDepth, uint32_t stencilRequest) const;

 private:
  plat::gpu::DeviceKind m_eKind;
  uint32_t m_uiCapsDeviceType = 0;
  plat::gpu::Caps m_kCaps;
  bool m_bWindowed = false;
  std::vector<std::unique_ptr<NiDX9DisplayFormatInfo>> m_kFormats;
};

class NiDX9AdapterInfo {
 public:
  NiDX9AdapterInfo(const plat::gpu::System& system, uint32_t adapter,
                   const std::vector<uint32_t>& displayFormats);

  uint32_t GetAdapter() const { return m_uiAdapter; }
  const plat::gpu::AdapterInfo& GetIdentifier() const { return m_kIdentifier; }
  const std::vector<std::unique_ptr<NiDX9DisplayModeInfo>>& GetModes() const { return m_kModes; }
  const NiDX9DeviceTypeInfo* GetHAL() const { return m_spHAL.get(); }
  const NiDX9DeviceTypeInfo* GetREF() const { return m_spREF.get(); }
  uint32_t GetDesktopFormat() const { return m_uiDesktopFormat; }
  // The last matching mode; the refresh rate becomes its closest one.
  const NiDX9DisplayModeInfo* FindMode(uint32_t format, uint32_t width, uint32_t height,
                                       uint32_t& refreshRate) const;

 private:
  uint32_t m_uiAdapter;
  plat::gpu::AdapterInfo m_kIdentifier;
  uint32_t m_uiDesktopFormat = 0;
  std::vector<std::unique_ptr<NiDX9DisplayModeInfo>> m_kModes;
  std::unique_ptr<NiDX9DeviceTypeInfo> m_spHAL, m_spREF;
};

class NiDX9DisplaySystemInfo {
 public:
  NiDX9DisplaySystemInfo(const plat::gpu::System& system,
                         const std::vector<uint32_t>& displayFormats);
  uint32_t GetAdapterCount() const { return uint32_t(m_kAdapters.size()); }
  // Null at or past the count.
  const NiDX9AdapterInfo* GetAdapter(uint32_t adapter) const {
    return adapter < m_kAdapters.size() ? m_kAdapters[adapter].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<NiDX9AdapterInfo>> m_kAdapters;
};
