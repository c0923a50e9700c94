#include "engine/dx9/ni_d3d_screen_shot.h"

#include <algorithm>

#include "platform/gpu_gl/screenshot.h"
#include "platform/jpeg_codec.h"
#include "platform/paths.h"

NiScreenShotRefusal NiPrepareScreenShot(const char* path, uint32_t format, std::string* name,
                                        std::string* folder) {
  if (format != 1 && format != 2) return NiScreenShotRefusal::kFormat;
  if (!path || !*path) return NiScreenShotRefusal::kName;
  std::string standard(path);
  std::replace(standard.begin(), standard.end(), '\\', '/');
  // No absolute path and no step out of the working folder.
  const bool absolute = standard[0] == '/' || (standard.size() > 1 && standard[1] == ':');
  bool climbs = false;
  for (size_t at = 0; at <= standard.size();) {
    const size_t next = std::min(standard.find('/', at), standard.size());
    if (standard.compare(at, next - at, "..") == 0) climbs = true;
    at = next + 1;
  }
  if (absolute || climbs) return NiScreenShotRefusal::kName;
  const size_t slash = standard.rfind('/');
  if (slash != std::string::npos && slash > 0 && !plat::EnsureFolder(standard.substr(0, slash))) {
    if (folder) *folder = standard.substr(0, slash);
    return NiScreenShotRefusal::kFolder;
  }
  if (name) *name = std::move(standard);
  return NiScreenShotRefusal::kNone;
}

bool NiWriteScreenShot(const plat::gpu::Image& image, const std::string& name, uint32_t format) {
  return format == 2 ? plat::jpeg::Write(image, name) : plat::gpu::WritePng(image, name);
}
