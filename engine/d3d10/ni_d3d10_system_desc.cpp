/*
 * Builds a tree of what DXGI offers: adapters, and under each its device types and its outputs
 * with their display modes. The constructor does it all in a fixed order, loading the library,
 * creating the factory and then walking the adapters, since each step uses what the one before
 * left in a member. Entries that cannot be fully described are dropped with a warning, so the
 * lists hold complete ones. GetSystemDesc hands out one shared object under a lock, and the
 * destructor takes things down in reverse order.
 */
#include "engine/d3d10/ni_d3d10_system_desc.h"

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"

namespace rt = plat::gpu::rt;

// Does not count as a reference. The object lives through the pointers given out by GetSystemDesc,
// and its destructor clears this one.
NiD3D10SystemDesc* NiD3D10SystemDesc::ms_pkSystemDesc = nullptr;

// --- Devices ----------------------------------------------------------------------------------

bool NiD3D10DeviceDesc::GetQualityLevels(uint32_t sampleCount, uint32_t& levels) const {
  // Sample counts start at 1 but the array at 0, so 4 samples are read from index 3. The range
  // test comes first because a count of 0 would wrap around to a huge index; outside the range
  // levels is 0 and the result false.
  levels =
      sampleCount >= 1 && sampleCount <= MAX_SAMPLE_COUNT ? m_auiQualityLevels[sampleCount - 1] : 0;
  return levels != 0;
}

void NiD3D10DeviceDesc::Enumerate(const rt::Device& device) {
  for (uint32_t count = 1; count <= MAX_SAMPLE_COUNT; ++count) {
    uint32_t levels = 0;
    // A failed query stores 0 and the loop goes on, because supported counts need not be adjacent:
    // 3 may fail where 4 works.
    if (rt::Failed(device.CheckMultisampleQualityLevels(28, count, &levels))) {
      m_auiQualityLevels[count - 1] = 0;
      continue;
    }
    m_auiQualityLevels[count - 1] = levels;
    m_uiMaxSampleCount = count;
  }
}

// --- Outputs ----------------------------------------------------------------------------------

bool NiD3D10OutputDesc::QueryDesc() {
  const rt::Status s = m_spOutput->GetDesc(&m_kDesc);
  if (!rt::Failed(s)) return true;
  NiD3D10Warning(
      "IDXGIOutput::GetDesc failed with error HRESULT = 0x%08X; deleting output descriptor.",
      rt::StatusCode(s));
  return false;
}

bool NiD3D10OutputDesc::EnumerateDisplayModes() {
  static const rt::Format kFormats[] = {28, 10, 24, 29};
  uint32_t counts[4] = {};
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    // A null buffer asks for the number of modes only, so that one array of the right size can be
    // made for all four formats.
    const rt::Status s = m_spOutput->GetDisplayModeList(kFormats[i], 0, &counts[i], nullptr);
    if (rt::Failed(s)) {
      if (s != rt::Status::kNotFound)
        NiD3D10Warning("IDXGIOutput::GetDisplayModeList failed with error HRESULT = 0x%08X.",
                       rt::StatusCode(s));
      counts[i] = 0;
    }
    sum += counts[i];
  }
  // Cleared before the early return, so a failed run leaves no modes from an earlier one.
  m_kModes.clear();
  if (sum == 0) return false;
  std::vector<rt::ModeDesc> modes(sum);
  uint32_t next = 0;
  for (int i = 0; i < 4; ++i) {
    // Skipping empty formats also keeps the index valid. With counts 10, 0, 0, 5 the array has 15
    // entries and the last format writes from index 10; with 10, 0, 0, 0 next would already be 10,
    // one past the end.
    if (!counts[i]) continue;
    uint32_t count = counts[i];
    const rt::Status s = m_spOutput->GetDisplayModeList(kFormats[i], 0, &count, &modes[next]);
    if (rt::Failed(s)) {
      NiD3D10Warning("IDXGIOutput::GetDisplayModeList failed with error HRESULT = 0x%08X.",
                     rt::StatusCode(s));
      return false;
    }
    // The list can change between the two calls, for example when a monitor is switched. A
    // differing count would no longer fit the planned layout, so the whole result is given up.
    if (count != counts[i]) {
      NiD3D10Warning(
          "IDXGIOutput::GetDisplayModeList returned different mode counts on subsequent calls "
          "for format %s",
          NiD3D10GetFormatName(kFormats[i], false));
      return false;
    }
    next += count;
  }
  // Handed over only after every format has succeeded, so m_kModes is either complete or empty.
  m_kModes = std::move(modes);
  return true;
}

// --- Adapters ---------------------------------------------------------------------------------

rt::Status NiD3D10AdapterDesc::QueryDesc() { return m_spAdapter->GetDesc(&m_kDesc); }

bool NiD3D10AdapterDesc::EnumerateDevices(const rt::Factory* factory) {
  if (!factory) {
    NiD3D10Warning("Can't call EnumerateDevices without a valid factory.");
    return false;
  }
  for (rt::DriverType type : {rt::DriverType::kHardware, rt::DriverType::kReference}) {
    const std::shared_ptr<rt::Device> probe = NiD3D10CreateProbeDevice(m_spAdapter.get(), type, 0);
    // A driver type that yields no device is simply left out; one of the two is enough for the
    // adapter to be kept.
    if (!probe) continue;
    auto desc = std::make_unique<NiD3D10DeviceDesc>(this, type);
    desc->Enumerate(*probe);
    (type == rt::DriverType::kHardware ? m_pkHardware : m_pkReference) = std::move(desc);
  }
  return m_pkHardware || m_pkReference;
}

bool NiD3D10AdapterDesc::EnumerateOutputs(const rt::Factory* factory) {
  if (!factory) {
    NiD3D10Warning("Can't call EnumerateOutputs without a valid factory.");
    return false;
  }
  rt::Status s = rt::Status::kOk;
  for (uint32_t i = 0;; ++i) {
    std::shared_ptr<rt::Output> output;
    s = m_spAdapter->EnumOutputs(i, &output);
    // Any failure ends the walk, since there is no count to go by. Running past the last output
    // gives kNotFound, the normal end, and only other codes are warned about below.
    if (rt::Failed(s)) break;
    auto desc = std::make_unique<NiD3D10OutputDesc>(i, this, std::move(output));
    // No warning here, because QueryDesc has already given one.
    if (!desc->QueryDesc()) continue;
    if (desc->EnumerateDisplayModes())
      m_kOutputs.push_back(std::move(desc));
    else
      NiD3D10Warning(
          "NiD3D10OutputDesc::EnumerateDisplayModes failed; deleting output descriptor.");
  }
  if (s != rt::Status::kNotFound)
    NiD3D10Warning("IDXGIAdapter::EnumOutputs failed with error HRESULT = 0x%08X.",
                   rt::StatusCode(s));
  return !m_kOutputs.empty();
}

// --- The system -------------------------------------------------------------------------------

NiD3D10SystemDesc::NiD3D10SystemDesc() {
  if (LoadDXGI()) {
    if (CreateFactory()) Enumerate();
  } else {
    ReleaseDXGI();
  }
}

NiD3D10SystemDesc::~NiD3D10SystemDesc() {
  // Lets the next GetSystemDesc build a new object instead of handing out a dead one. The test
  // spares the pointer if it belongs to another instance.
  if (ms_pkSystemDesc == this) ms_pkSystemDesc = nullptr;
  // Adapters go before the factory that listed them, and the factory before the library whose code
  // it runs on.
  ReleaseAdapters();
  m_spFactory.reset();
  ReleaseDXGI();
}

void NiD3D10SystemDesc::GetSystemDesc(NiPointer<NiD3D10SystemDesc>& slot) {
  // The lock must be recursive: constructing the object below calls LoadDXGI, which takes it again
  // on the same thread.
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetDXGILock());
  if (!ms_pkSystemDesc) ms_pkSystemDesc = new NiD3D10SystemDesc;
  slot = ms_pkSystemDesc;
}

bool NiD3D10SystemDesc::LoadDXGI() {
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetDXGILock());
  if (m_spDXGI) return true;
  std::shared_ptr<rt::Library> library = rt::LoadLibrary("DXGI.dll");
  if (!library) {
    NiD3D10ReportError(NID3D10ERROR_DXGI_LIB_MISSING, nullptr);
    return false;
  }
  // Stored before the entry point is checked, so that ReleaseDXGI can undo it on failure;
  // otherwise the early return above would report success next time.
  m_spDXGI = library;
  if (!library->HasEntry("CreateDXGIFactory")) {
    NiD3D10ReportError(NID3D10ERROR_DXGI_LIB_MISSING,
                       "Library loaded but CreateDXGIFactory procedure not found; releasing "
                       "library.");
    ReleaseDXGI();
    return false;
  }
  return true;
}

bool NiD3D10SystemDesc::ReleaseDXGI() {
  const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetDXGILock());
  m_spDXGI.reset();
  return true;
}

bool NiD3D10SystemDesc::CreateFactory() {
  std::shared_ptr<rt::Factory> factory;
  // Without a library the status is set to a failure, so this case takes the same error path as a
  // refused creation.
  const rt::Status s = m_spDXGI ? m_spDXGI->CreateFactory(&factory) : rt::Status::kInvalidArg;
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_FACTORY_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    m_spFactory.reset();
    return false;
  }
  if (!factory) {
    NiD3D10ReportError(NID3D10ERROR_FACTORY_CREATION_FAILED,
                       "No error message from DXGI, but factory is NULL.");
    m_spFactory.reset();
    return false;
  }
  m_spFactory = std::move(factory);
  return true;
}

void NiD3D10SystemDesc::ReleaseAdapters() {
  m_kAdapters.clear();
  m_bEnumerated = false;
}

bool NiD3D10SystemDesc::Enumerate() {
  // Starting from an empty list keeps a repeated call from adding the same adapters twice.
  ReleaseAdapters();
  if (!m_spFactory) return false;
  rt::Status s = rt::Status::kOk;
  for (uint32_t i = 0;; ++i) {
    std::shared_ptr<rt::Adapter> adapter;
    s = m_spFactory->EnumAdapters(i, &adapter);
    if (rt::Failed(s)) break;
    // The descriptor keeps DXGI's own index, which can differ from its place in m_kAdapters: if
    // adapter 0 is dropped, adapter 1 sits at position 0.
    auto desc = std::make_unique<NiD3D10AdapterDesc>(int32_t(i), std::move(adapter));
    const rt::Status got = desc->QueryDesc();
    if (rt::Failed(got)) {
      NiD3D10Warning(
          "IDXGIAdapter::GetDesc failed with error HRESULT = 0x%08X; deleting adapter descriptor.",
          rt::StatusCode(got));
    } else if (!desc->EnumerateDevices(m_spFactory.get())) {
      NiD3D10Warning("NiD3D10AdapterDesc::EnumerateDevices failed; deleting adapter descriptor.");
    } else if (!desc->EnumerateOutputs(m_spFactory.get())) {
      NiD3D10Warning("NiD3D10AdapterDesc::EnumerateOutputs failed; deleting adapter descriptor.");
    } else {
      // Reached only with a description, at least one device type and at least one output with
      // modes, so an adapter with no usable output is left out.
      m_kAdapters.push_back(std::move(desc));
    }
  }
  if (s != rt::Status::kNotFound)
    NiD3D10Warning("IDXGIFactory::EnumAdapters failed with error HRESULT = 0x%08X.",
                   rt::StatusCode(s));
  m_bEnumerated = !m_kAdapters.empty();
  return m_bEnumerated;
}
