// The run-time loader and the format sizes every back end shares.
#include "platform/gpu_runtime.h"

#include <atomic>

namespace plat::gpu::rt {
namespace {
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
  return 0x80004005u;
}

std::shared_ptr<Library> LoadLibrary(const std::string& name, std::string* why) {
  return g_loader.load()(name, why);
}

void SetLibraryLoader(LibraryLoader loader) {
  g_loader.store(loader ? loader : &LoadRecordingLibrary);
}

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

uint32_t FormatBlockBytes(Format f) {
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 8;
  if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84)) return 16;
  return 0;
}

}  // namespace plat::gpu::rt
