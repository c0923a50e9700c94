// The recording back end: keeps every resource and state, checks calls the
// way a strict driver would, and writes each call as one text line with no
// pointer or address in it, so a frame's record repeats byte for byte.
// Clears fill their target; draws are recorded, not rasterised.
#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/faults.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_keeper.h"

namespace plat::gpu {
namespace {

// Answers the adapter questions of a system with one pretend adapter and builds the devices whose
// calls can be read back afterwards. The Profile given at creation decides the caps, and CapsFor
// derives them anew for each question, so GetDeviceCaps, CheckFormat and CreateDevice agree.
// CreateDevice hands those caps to a keep::Keeper, which holds the frames, counts and hash. The
// functions in record reach that state through AsRecording and answer empty or zero for other
// devices. g_textKept is shared by the systems made here, and its value goes to each keeper as it
// is built.
std::atomic<bool> g_textKept{true};

// Starts from the shader model 3 caps and takes abilities away by profile. The kind is set before
// the switch because ShaderModel2Limits receives the whole struct and its result replaces it.
Caps CapsFor(Profile profile, DeviceKind kind) {
  Caps c = keep::ShaderModel3Caps();
  c.kind = kind;
  switch (profile) {
    case Profile::kShaderModel3:
      break;
    case Profile::kShaderModel2:
      c = keep::ShaderModel2Limits(c);
      break;
    case Profile::kNoHardwareVertexProcessing:
      // With hardwareVertexProcessing off, CreateDevice accepts software processing only. Pixel
      // shader version 0x200 also makes CheckFormat refuse the floating-point render targets,
      // which need 0x300.
      c.vertexShaderVersion = 0;
      c.pixelShaderVersion = 0x200;
      c.maxPixelShaderConstants = 32;
      c.maxPixelShader30InstructionSlots = 0;
      c.hardwareVertexProcessing = false;
      c.pureDevice = false;
      c.maxActiveLights = 0;
      c.maxVertexBlendMatrices = 0;
      c.dynamicTextures = false;  // the older adapter locks none of the default pool
      break;
    case Profile::kNoCompressedTextures:
      c.compressedTextures = false;
      break;
  }
  // Stays after the switch so that the reference kind loses the pure device whatever the profile
  // set.
  if (kind == DeviceKind::kReference) c.pureDevice = false;
  return c;
}

class RecordingSystem final : public System {
 public:
  explicit RecordingSystem(Profile profile) : profile_(profile) {}
  const char* Name() const override { return "recording"; }
  uint32_t AdapterCount() const override { return 1; }
  Result GetAdapterInfo(uint32_t adapter, AdapterInfo* out) const override {
    if (adapter != 0 || !out) return Result::kInvalidCall;
    out->description = std::string("Recording adapter (") + ProfileName(profile_) + ")";
    out->vendorId = 0;
    // The profile's number doubles as the device id, so callers can tell profiles apart without
    // parsing the description.
    out->deviceId = uint32_t(profile_);
    return Result::kOk;
  }
  Result QueryVideoMemory(uint32_t adapter, uint64_t* total) const override {
    if (adapter != 0 || !total) return Result::kInvalidCall;
    *total = keep::kKeptVideoMemory;
    return Result::kOk;
  }
  uint32_t ModeCount(uint32_t adapter, Format format) const override {
    return adapter == 0 && IsDisplayFormat(format) ? keep::kOffscreenModeCount : 0;
  }
  Result GetMode(uint32_t adapter, Format format, uint32_t index, DisplayMode* out) const override {
    // OffscreenMode gets no adapter number; a wrong adapter or a format that cannot be displayed
    // reaches it as a count of 0.
    return keep::OffscreenMode(ModeCount(adapter, format), format, index, out);
  }
  Result CurrentMode(uint32_t adapter, DisplayMode* out) const override {
    return keep::OffscreenDesktop(adapter, out);
  }
  Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, Caps* out) const override {
    if (adapter != 0 || !out) return Result::kInvalidCall;
    *out = CapsFor(profile_, kind);
    return Result::kOk;
  }
  Result CheckFormat(uint32_t adapter, DeviceKind kind, Format display, ResourceKind what,
                     Format format) const override {
    if (adapter != 0 || !IsDisplayFormat(display)) return Result::kInvalidCall;
    const Caps caps = CapsFor(profile_, kind);
    switch (what) {
      case ResourceKind::kTexture:
      case ResourceKind::kCubeTexture:
        // The cap alone settles compressed formats. Other formats need a pixel size and must not
        // be depth formats to serve as textures.
        if (IsCompressedFormat(format))
          return caps.compressedTextures ? Result::kOk : Result::kNotAvailable;
        return BytesPerPixel(format) && !IsDepthFormat(format) ? Result::kOk
                                                               : Result::kNotAvailable;
      case ResourceKind::kRenderTarget:
        return format == fmt::kA8R8G8B8 || format == fmt::kX8R8G8B8 ||
                       (caps.pixelShaderVersion >= 0x300 &&
                        (format == fmt::kA16B16G16R16F || format == fmt::kR32F))
                   ? Result::kOk
                   : Result::kNotAvailable;
      case ResourceKind::kDepthStencil:
        return IsDepthFormat(format) ? Result::kOk : Result::kNotAvailable;
      case ResourceKind::kVertexData:
        return Result::kOk;
    }
    return Result::kNotAvailable;
  }
  Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind, Format display, Format target,
                                Format depth) const override {
    if (adapter != 0 || !IsDisplayFormat(display)) return Result::kInvalidCall;
    if (!IsDepthFormat(depth)) return Result::kNotAvailable;
    // 16-bit targets pair with 16-bit depth only.
    const bool narrow = BytesPerPixel(target) == 2;
    // The comparison refuses mismatches both ways: a two-byte target with kD16 passes, while a
    // four-byte target with kD16, or a two-byte one with another depth format, does not.
    return narrow == (depth == fmt::kD16) ? Result::kOk : Result::kNotAvailable;
  }
  // Two and four samples with one quality level, the non-maskable kind
  // with four, on the colour targets.
  Result CheckMultiSample(uint32_t adapter, DeviceKind kind, Format format, bool, uint32_t samples,
                          uint32_t* qualityLevels) const override {
    if (adapter != 0) return Result::kInvalidCall;
    // The caller names no display format, so a valid one is filled in to get past CheckFormat's
    // own test. Depth formats fail the render-target question and are therefore let through
    // separately.
    if (CheckFormat(0, kind, fmt::kX8R8G8B8, ResourceKind::kRenderTarget, format) != Result::kOk &&
        !IsDepthFormat(format))
      return Result::kNotAvailable;
    // A samples value of 1 means the non-maskable kind and gives 4 levels; 0, 2 and 4 give 1. A
    // value such as 3 gives 0 and is refused with qualityLevels left unwritten.
    const uint32_t levels = samples == 0 || samples == 2 || samples == 4 ? 1 : samples == 1 ? 4 : 0;
    if (!levels) return Result::kNotAvailable;
    if (qualityLevels) *qualityLevels = levels;
    return Result::kOk;
  }
  Result CreateDevice(uint32_t adapter, DeviceKind kind, VertexProcessing processing,
                      const PresentParams& params, std::unique_ptr<Device>* out) override {
    if (adapter != 0 || !out) return Result::kInvalidCall;
    const Caps caps = CapsFor(profile_, kind);
    // Anything but software processing needs the hardware cap, and the pure kind needs pureDevice
    // as well, so a pure reference device is refused on every profile.
    if (processing != VertexProcessing::kSoftware && !caps.hardwareVertexProcessing)
      return Result::kNotAvailable;
    if (processing == VertexProcessing::kPureHardware && !caps.pureDevice)
      return Result::kNotAvailable;
    // Asked only after the request has passed its checks, so a call refused for its arguments or
    // caps never reaches the fault. On failure *out keeps what it held.
    if (TakeFault(Fault::kGpuOutOfMemory)) return Result::kOutOfMemory;
    *out = std::make_unique<keep::Keeper>(caps, processing, params, true,
                                          g_textKept.load(std::memory_order_relaxed));
    return Result::kOk;
  }

 private:
  static bool IsDisplayFormat(Format f) {
    return f == fmt::kX8R8G8B8 || f == fmt::kA8R8G8B8 || f == fmt::kR5G6B5 || f == fmt::kX1R5G5B5 ||
           f == fmt::kA1R5G5B5;
  }
  Profile profile_;
};

// Gives null both for a device of another class and for a keeper whose recording_ is false, so
// callers must test the result before reading from it.
const keep::Keeper* AsRecording(const Device& d) {
  const auto* k = dynamic_cast<const keep::Keeper*>(&d);
  return k && k->recording_ ? k : nullptr;
}

}  // namespace

std::unique_ptr<System> CreateRecordingSystem(Profile profile) {
  return std::make_unique<RecordingSystem>(profile);
}

// CreateDevice passes on the value it loads, so a change counts for devices created later. Relaxed
// order is enough because no other data is published through the flag.
void SetCallTextKept(bool on) { g_textKept.store(on, std::memory_order_relaxed); }

namespace record {
std::string CurrentFrame(const Device& device) {
  const keep::Keeper* d = AsRecording(device);
  return d ? d->frame_ : std::string();
}
std::string LastFrame(const Device& device) {
  const keep::Keeper* d = AsRecording(device);
  return d ? d->lastFrame_ : std::string();
}
uint64_t CallCount(const Device& device, const std::string& call) {
  const keep::Keeper* d = AsRecording(device);
  if (!d) return 0;
  // Looks the name up without adding it. A result of 0 can mean a call not counted or a device
  // that is not recording.
  auto it = d->counts_.find(call);
  return it == d->counts_.end() ? 0 : it->second;
}
uint64_t TotalCalls(const Device& device) {
  const keep::Keeper* d = AsRecording(device);
  return d ? d->total_ : 0;
}
uint64_t CallsHash(const Device& device) {
  const keep::Keeper* d = AsRecording(device);
  return d ? d->callsHash_ : 0;
}

uint64_t RefusedCalls(const Device& device) {
  const keep::Keeper* d = AsRecording(device);
  return d ? d->refused_ : 0;
}
}  // namespace record

}  // namespace plat::gpu
