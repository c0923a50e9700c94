// The mesh link-point reader over arbitrary text: at most 24 points are
// kept, each a finite or infinite float triple read from one line; every
// kept point must then be a link point of itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ai/navigation/walkable_mesh_service.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  CWalkableMeshQueryService::Reset();
  const int32_t n =
      CWalkableMeshQueryService::LoadMeshLinksFromText(reinterpret_cast<const char*>(data), size);
  if (n < 0 || n > kMaxMeshLinkPoints || n != CWalkableMeshQueryService::LinkPointCount())
    std::abort();
  for (int32_t i = 0; i < n; ++i) {
    const CVector& p = CWalkableMeshQueryService::LinkPoint(i);
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (finite && !CWalkableMeshQueryService::IsMeshLinkPoint(p)) std::abort();
  }
  CWalkableMeshQueryService::Reset();
  return 0;
}
