/*
 * Turns a caller's file name into a relative one with its folder in place, then writes the image
 * in the chosen format. NiPrepareScreenShot comes first, since it alone checks the format and the
 * name.
 */
#include "engine/dx9/ni_d3d_screen_shot.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/gpu_gl/screenshot.h"
#include "platform/jpeg_codec.h"
#include "platform/paths.h"

bool NiPrepareScreenShot(const char* path, uint32_t format, bool canRead, std::string* name,
                         std::string* why) {
  why->clear();
  if (format != 1 && format != 2) {
    *why = "Unsupported image format " + std::to_string(int(format));
    return false;
  }
  // Fails with `why` left empty, so this case reports nothing.
  if (!path || !*path || !canRead) return false;
  std::string standard(path);
  std::replace(standard.begin(), standard.end(), '\\', '/');
  // No absolute path and no step out of the working folder.
  const bool absolute = standard[0] == '/' || (standard.size() > 1 && standard[1] == ':');
  // Whole components between slashes are compared: "a/../b" splits into "a", ".." and "b" and is
  // refused, while "a..b" is one component and passes.
  bool climbs = false;
  for (size_t at = 0; at <= standard.size();) {
    const size_t next = std::min(standard.find('/', at), standard.size());
    if (standard.compare(at, next - at, "..") == 0) climbs = true;
    at = next + 1;
  }
  if (absolute || climbs) {
    *why = std::string("Refused the name \"") + path + "\"";
    return false;
  }
  const size_t slash = standard.rfind('/');
  if (slash != std::string::npos && slash > 0 && !plat::EnsureFolder(standard.substr(0, slash))) {
    *why = "Could not create directory (\"" + standard.substr(0, slash) + "\")";
    return false;
  }
  *name = std::move(standard);
  return true;
}

// Any format other than 2 is written as PNG.
bool NiWriteScreenShot(const plat::gpu::Image& image, const std::string& name, uint32_t format) {
  return format == 2 ? plat::jpeg::Write(image, name) : plat::gpu::WritePng(image, name);
}
