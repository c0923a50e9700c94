/*
 * Holds the device-independent helpers of the graphics layer: lookups that turn enums and format
 * codes into names, sizes and counts, a shader profile parser, and a routine that creates a device
 * by trying settings in turn. The lookups keep no changing state and answer unknown input with
 * zero, false or "unknown" rather than an error. Only device creation calls out, through the
 * System it is given.
 */
#include "platform/gpu.h"

namespace plat::gpu {

const char* ResultName(Result r) {
  switch (r) {
    case Result::kOk:
      return "ok";
    case Result::kInvalidCall:
      return "invalid call";
    case Result::kOutOfMemory:
      return "out of memory";
    case Result::kDeviceLost:
      return "device lost";
    case Result::kDeviceNotReset:
      return "device not reset";
    case Result::kNotAvailable:
      return "not available";
    case Result::kCompileFailed:
      return "compile failed";
  }
  return "unknown";
}

uint32_t BytesPerPixel(Format f) {
  switch (f) {
    case fmt::kA8R8G8B8:
    case fmt::kX8R8G8B8:
    case fmt::kD32:
    case fmt::kD24S8:
    case fmt::kD24X8:
    case fmt::kR32F:
    case fmt::kG16R16F:
    case fmt::kIndex32:
      return 4;
    case fmt::kR8G8B8:
      return 3;
    case fmt::kR5G6B5:
    case fmt::kX1R5G5B5:
    case fmt::kA1R5G5B5:
    case fmt::kA4R4G4B4:
    case fmt::kA8L8:
    case fmt::kD16:
    case fmt::kR16F:
    case fmt::kIndex16:
      return 2;
    case fmt::kA8:
    case fmt::kL8:
      return 1;
    case fmt::kA16B16G16R16F:
    case fmt::kG32R32F:
      return 8;
    case fmt::kA32B32G32R32F:
      return 16;
    // Compressed formats land here too, since they store blocks of pixels rather than single ones.
    // A caller must rule out 0 before dividing by the result or sizing a buffer with it.
    default:
      return 0;
  }
}

bool IsDepthFormat(Format f) {
  return f == fmt::kD32 || f == fmt::kD24S8 || f == fmt::kD24X8 || f == fmt::kD16;
}

bool IsCompressedFormat(Format f) { return f == fmt::kDxt1 || f == fmt::kDxt3 || f == fmt::kDxt5; }

uint32_t ElementSize(uint8_t type) {
  // Indexed by the element's type code. The bound in the next line must match the table's 17
  // entries; a code past the end gives size 0.
  static const uint8_t kSizes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < 17 ? kSizes[type] : 0;
}

uint32_t PrimitiveVertexCount(Primitive kind, uint32_t primitives) {
  // Without this, an empty strip would count 1 or 2 vertices. Otherwise 4 triangles take 12
  // vertices as a list but 6 as a strip or fan.
  if (primitives == 0) return 0;
  switch (kind) {
    case Primitive::kPointList:
      return primitives;
    case Primitive::kLineList:
      return primitives * 2;
    case Primitive::kLineStrip:
      return primitives + 1;
    case Primitive::kTriangleList:
      return primitives * 3;
    case Primitive::kTriangleStrip:
    case Primitive::kTriangleFan:
      return primitives + 2;
  }
  return 0;
}

uint32_t ConstFileRegisters(ConstFile file) {
  switch (file) {
    case ConstFile::kVertexFloat:
      return 256;
    case ConstFile::kPixelFloat:
      return 224;
    case ConstFile::kVertexInt:
    case ConstFile::kPixelInt:
    case ConstFile::kVertexBool:
    case ConstFile::kPixelBool:
      return 16;
  }
  return 0;
}

// Both outputs are written only on success. The length test comes first so that the fixed
// positions can be indexed. "vs_3_0" gives version 0x300, while "ps_2_a" and "ps_2_b" both give
// 0x201.
bool ParseProfile(const std::string& profile, Stage* stage, uint32_t* version) {
  // "vs_2_0", "ps_3_0", "vs_2_a", "ps_2_b": letter, underscore, major, underscore, minor.
  if (profile.size() != 6 || profile[1] != 's' || profile[2] != '_' || profile[4] != '_')
    return false;
  if (profile[0] != 'v' && profile[0] != 'p') return false;
  const char major = profile[3], minor = profile[5];
  if (major != '2' && major != '3') return false;
  if (minor != '0' && !(major == '2' && (minor == 'a' || minor == 'b'))) return false;
  *stage = profile[0] == 'v' ? Stage::kVertex : Stage::kPixel;
  *version = uint32_t(major - '0') << 8 | (minor == '0' ? 0u : 1u);
  return true;
}

const char* ProfileName(Profile p) {
  switch (p) {
    case Profile::kShaderModel3:
      return "shader model 3";
    case Profile::kShaderModel2:
      return "shader model 2";
    case Profile::kNoHardwareVertexProcessing:
      return "no hardware vertex processing";
    case Profile::kNoCompressedTextures:
      return "no compressed textures";
  }
  return "unknown";
}

Result CreateDeviceWithFallbacks(System& system, uint32_t adapter, const PresentParams& params,
                                 std::unique_ptr<Device>* out, VertexProcessing* chosen) {
  // Returned as it stands when neither device kind's capabilities can be read; otherwise the
  // caller gets the result of the latest creation attempt.
  Result last = Result::kNotAvailable;
  for (DeviceKind kind : {DeviceKind::kHardware, DeviceKind::kReference}) {
    Caps caps;
    if (system.GetDeviceCaps(adapter, kind, &caps) != Result::kOk) continue;
    // Tried from first to last: a pure-capable adapter gets pure, hardware, mixed, then software,
    // and one without hardware vertex processing gets software alone. The reference kind is
    // reached only after this whole list fails.
    std::vector<VertexProcessing> order;
    if (caps.hardwareVertexProcessing) {
      if (caps.pureDevice) order.push_back(VertexProcessing::kPureHardware);
      order.push_back(VertexProcessing::kHardware);
      order.push_back(VertexProcessing::kMixed);
    }
    order.push_back(VertexProcessing::kSoftware);
    for (VertexProcessing vp : order) {
      last = system.CreateDevice(adapter, kind, vp, params, out);
      if (last == Result::kOk) {
        if (chosen) *chosen = vp;
        return last;
      }
      // No room or a lost device will not be cured by weaker processing.
      if (last == Result::kOutOfMemory || last == Result::kDeviceLost) return last;
    }
  }
  return last;
}

}  // namespace plat::gpu
