// The run-time loader and the format sizes every back end shares.
#include "platform/gpu_runtime.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace plat::gpu::rt {
namespace {
// Chooses which back end loads the run-time library, and holds the number tables and signature
// bytes that go with it. LoadLibrary forwards to whatever loader is stored here, and
// SetLibraryLoader swaps it but never stores null, so the call needs no check. The format
// functions are plain lookups on the format number, without shared state. WriteInputSignature and
// ReadInputSignature are a pair and must change together, since they share one byte layout.
std::atomic<LibraryLoader> g_loader{&LoadRecordingLibrary};
}

uint32_t StatusCode(Status s) {
  switch (s) {
    case Status::kOk:
      return 0;
    case Status::kOccluded:
      return 0x087A0001u;
    case Status::kInvalidArg:
      return 0x80070057u;
    case Status::kOutOfMemory:
      return 0x8007000Eu;
    case Status::kFail:
      return 0x80004005u;
    case Status::kNotImplemented:
      return 0x80004001u;
    case Status::kNotFound:
      return 0x887A0002u;
    case Status::kMoreData:
      return 0x887A0003u;
    case Status::kUnsupported:
      return 0x887A0004u;
    case Status::kDeviceRemoved:
      return 0x887A0005u;
    case Status::kDeviceHung:
      return 0x887A0006u;
    case Status::kDeviceReset:
      return 0x887A0007u;
  }
  // Reached only by a value outside the enum; it gets the kFail code, whose top bit makes Failed
  // report a failure.
  return 0x80004005u;
}

std::shared_ptr<Library> LoadLibrary(const std::string& name, std::string* why) {
  return g_loader.load()(name, why);
}

void SetLibraryLoader(LibraryLoader loader) {
  g_loader.store(loader ? loader : &LoadRecordingLibrary);
}

// Format 57 gives 2 and format 42 gives 4, the sizes of the two index formats. A result of 0 does
// not mean an unknown format: test FormatBlockBytes before using it as a size.
uint32_t FormatBytesPerPixel(Format f) {
  if (f >= 1 && f <= 4) return 16;
  if (f >= 5 && f <= 8) return 12;
  if (f >= 9 && f <= 22) return 8;
  if (f >= 23 && f <= 47) return 4;
  if (f >= 48 && f <= 59) return 2;
  if (f >= 60 && f <= 65) return 1;
  if (f == 67) return 4;
  if (f == 68 || f == 69 || f == 85 || f == 86) return 2;
  if (f == 87 || f == 88) return 4;
  return 0;  // 66 holds one bit a pixel; 70 to 84 come in blocks
}

// Sizes must be counted in blocks rounded up: a 10 x 10 image in format 71 takes 3 x 3 blocks of 8
// bytes, 72 in all.
uint32_t FormatBlockBytes(Format f) {
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 8;
  if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84)) return 16;
  return 0;
}

namespace {
constexpr uint8_t kSignatureMagic[4] = {'N', 'S', 'G', '1'};
constexpr uint32_t kMaxParameters = 32;
constexpr size_t kMaxName = 63;
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // Shifting puts the low byte first whatever the host's byte order, so 0x01020304 goes out as 04
  // 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

// Callers should pass at most 32 parameters, each with a name, because the reader refuses more
// parameters or an empty name.
std::vector<uint8_t> WriteInputSignature(std::span<const SignatureParameter> parameters) {
  std::vector<uint8_t> out(kSignatureMagic, kSignatureMagic + 4);
  Put32(out, uint32_t(parameters.size()));
  for (const SignatureParameter& p : parameters) {
    Put32(out, p.semanticIndex);
    Put32(out, p.reg);
    Put32(out, p.systemValue);
    // The enum's numeric value is stored, so renumbering ComponentType would change the meaning of
    // existing bytes.
    Put32(out, uint32_t(p.componentType));
    out.push_back(p.mask);
    // Keeps the length within the reader's limit; a name of 70 characters reads back as its first
    // 63.
    const size_t length = std::min(p.semanticName.size(), kMaxName);
    out.push_back(uint8_t(length));
    out.insert(out.end(), p.semanticName.begin(), p.semanticName.begin() + length);
  }
  return out;
}

bool ReadInputSignature(const void* bytes, size_t length, std::vector<SignatureParameter>* out) {
  // The length test must come first, as the comparison and the count read the first 8 bytes.
  if (!bytes || !out || length < 8 || std::memcmp(bytes, kSignatureMagic, 4) != 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  const uint32_t count = Get32(p + 4);
  if (count > kMaxParameters) return false;
  // Filled locally and moved out at the end, so a refused signature leaves *out unchanged.
  std::vector<SignatureParameter> parameters;
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // The fixed part is four words, the mask and the name length: 16 + 1 + 1 = 18 bytes. The
    // subtraction cannot wrap, because at moves forward only over bytes already checked against
    // length.
    if (length - at < 18) return false;
    SignatureParameter s;
    s.semanticIndex = Get32(p + at);
    s.reg = Get32(p + at + 4);
    s.systemValue = Get32(p + at + 8);
    const uint32_t type = Get32(p + at + 12);
    // Checked before the cast, which relies on kFloat being the highest enumerator.
    if (type > uint32_t(ComponentType::kFloat)) return false;
    s.componentType = ComponentType(type);
    s.mask = p[at + 16];
    const size_t name = p[at + 17];
    at += 18;
    if (name == 0 || name > kMaxName || length - at < name) return false;
    s.semanticName.assign(reinterpret_cast<const char*>(p + at), name);
    at += name;
    parameters.push_back(std::move(s));
  }
  // One parameter named POSITION must end exactly at 8 + 18 + 8 = 34 bytes.
  if (at != length) return false;
  *out = std::move(parameters);
  return true;
}

// Size does not settle the type: formats 28, 30 and 32 all take 4 bytes but read as float,
// unsigned and signed.
ComponentType FormatComponentType(Format f) {
  switch (f) {
    case 3:
    case 7:
    case 12:
    case 17:
    case 25:
    case 30:
    case 36:
    case 42:
    case 50:
    case 57:
    case 62:
      return ComponentType::kUint;
    case 4:
    case 8:
    case 14:
    case 18:
    case 32:
    case 38:
    case 43:
    case 52:
    case 59:
    case 64:
      return ComponentType::kSint;
    case 2:
    case 6:
    case 10:
    case 11:
    case 13:
    case 16:
    case 24:
    case 26:
    case 28:
    case 29:
    case 31:
    case 34:
    case 35:
    case 37:
    case 41:
    case 49:
    case 51:
    case 54:
    case 56:
    case 58:
    case 61:
    case 63:
    case 65:
      return ComponentType::kFloat;
    default:
      return ComponentType::kUnknown;
  }
}

}  // namespace plat::gpu::rt
