#pragma once
// What the machine offers the second renderer, gathered once per process:
// adapters, the outputs (monitors) of each with their display modes, and
// whether a hardware or reference device can be made on each adapter with
// its multisample quality levels. The description also binds the display
// library ("DXGI.dll") and keeps its factory.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "platform/gpu_runtime.h"

class NiD3D10AdapterDesc;

class NiD3D10DeviceDesc : public NiMemObject {
 public:
  static constexpr uint32_t MAX_SAMPLE_COUNT = 32;
  NiD3D10DeviceDesc(const NiD3D10AdapterDesc* adapter, plat::gpu::rt::DriverType type)
      : m_pkAdapter(adapter), m_eDriverType(type) {}

  const NiD3D10AdapterDesc* GetAdapterDesc() const { return m_pkAdapter; }
  plat::gpu::rt::DriverType GetDriverType() const { return m_eDriverType; }
  uint32_t GetMaxSampleCount() const { return m_uiMaxSampleCount; }
  // True for a count of 1 to 32 with quality levels; `levels` is written
  // in any case (0 outside 1 to 32).
  bool GetQualityLevels(uint32_t sampleCount, uint32_t& levels) const;
  // Asks a probe device of this type for every sample count's levels.
  void Enumerate(const plat::gpu::rt::Device& device);

 private:
  const NiD3D10AdapterDesc* m_pkAdapter;
  plat::gpu::rt::DriverType m_eDriverType;
  uint32_t m_auiQualityLevels[MAX_SAMPLE_COUNT] = {};
  uint32_t m_uiMaxSampleCount = 0;
};

class NiD3D10OutputDesc : public NiMemObject {
 public:
  NiD3D10OutputDesc(uint32_t index, const NiD3D10AdapterDesc* adapter,
                    std::shared_ptr<plat::gpu::rt::Output> output)
      : m_uiIndex(index), m_pkAdapter(adapter), m_spOutput(std::move(output)) {}

  uint32_t GetIndex() const { return m_uiIndex; }
  const NiD3D10AdapterDesc* GetAdapterDesc() const { return m_pkAdapter; }
  plat::gpu::rt::Output* GetOutput() const { return m_spOutput.get(); }
  const plat::gpu::rt::OutputDesc& GetDesc() const { return m_kDesc; }
  const plat::gpu::rt::ModeDesc* GetDisplayModes() const { return m_kModes.data(); }
  uint32_t GetDisplayModeCount() const { return uint32_t(m_kModes.size()); }

  bool QueryDesc();
  // The modes of the four display formats, one format after another.
  bool EnumerateDisplayModes();

 private:
  uint32_t m_uiIndex;
  const NiD3D10AdapterDesc* m_pkAdapter;
  std::shared_ptr<plat::gpu::rt::Output> m_spOutput;
  plat::gpu::rt::OutputDesc m_kDesc;
  std::vector<plat::gpu::rt::ModeDesc> m_kModes;
};

class NiD3D10AdapterDesc : public NiMemObject {
 public:
  NiD3D10AdapterDesc(int32_t index, std::shared_ptr<plat::gpu::rt::Adapter> adapter)
      : m_iIndex(index), m_spAdapter(std::move(adapter)) {}

  int32_t GetIndex() const { return m_iIndex; }
  plat::gpu::rt::Adapter* GetAdapter() const { return m_spAdapter.get(); }
  const plat::gpu::rt::AdapterDesc& GetDesc() const { return m_kDesc; }
  uint32_t GetOutputCount() const { return uint32_t(m_kOutputs.size()); }
  const NiD3D10OutputDesc* GetOutput(uint32_t index) const {
    return index < m_kOutputs.size() ? m_kOutputs[index].get() : nullptr;
  }
  const NiD3D10DeviceDesc* GetHardwareDeviceDesc() const { return m_pkHardware.get(); }
  const NiD3D10DeviceDesc* GetReferenceDeviceDesc() const { return m_pkReference.get(); }

  plat::gpu::rt::Status QueryDesc();
  bool EnumerateDevices(const plat::gpu::rt::Factory* factory);
  bool EnumerateOutputs(const plat::gpu::rt::Factory* factory);

 private:
  int32_t m_iIndex;
  std::shared_ptr<plat::gpu::rt::Adapter> m_spAdapter;
  plat::gpu::rt::AdapterDesc m_kDesc;
  std::vector<std::unique_ptr<NiD3D10OutputDesc>> m_kOutputs;
  std::unique_ptr<NiD3D10DeviceDesc> m_pkHardware;
  std::unique_ptr<NiD3D10DeviceDesc> m_pkReference;
};

class NiD3D10SystemDesc : public NiRefObject {
 public:
  ~NiD3D10SystemDesc() override;

  // The process-wide description, made on first request, into `slot`.
  static void GetSystemDesc(NiPointer<NiD3D10SystemDesc>& slot);

  bool IsEnumerated() const { return m_bEnumerated; }
  uint32_t GetAdapterCount() const { return uint32_t(m_kAdapters.size()); }
  const NiD3D10AdapterDesc* GetAdapter(uint32_t index) const {
    return index < m_kAdapters.size() ? m_kAdapters[index].get() : nullptr;
  }
  // Drops every adapter and asks again.
  bool Enumerate();
  plat::gpu::rt::Factory* GetFactory() const { return m_spFactory.get(); }

  bool LoadDXGI();
  bool ReleaseDXGI();
  bool CreateFactory();

 private:
  NiD3D10SystemDesc();
  void ReleaseAdapters();

  std::vector<std::unique_ptr<NiD3D10AdapterDesc>> m_kAdapters;
  std::shared_ptr<plat::gpu::rt::Library> m_spDXGI;  // with its factory entry found
  std::shared_ptr<plat::gpu::rt::Factory> m_spFactory;
  bool m_bEnumerated = false;

  static NiD3D10SystemDesc* ms_pkSystemDesc;
};
using NiD3D10SystemDescPtr = NiPointer<NiD3D10SystemDesc>;
