/*
 * Plugs an adapter into the placement loader hooks that hands each occluder to COcclusion,
 * rereading its four volume words bit for bit as floats.
 */
#include "world/region/model_world_hooks.h"

#include <cstring>

#include "world/region/ipl_loaders.h"
#include "world/models/occlusion.h"

namespace {

void AddOccluder(const CVector& position, const uint32_t (&volume)[4], int32_t area) {
  float v[4];
  std::memcpy(v, volume, sizeof v);
  COcclusion::AddOccluder(position.x, position.y, position.z, v[0], v[1], v[2], v[3], area);
}

}  // namespace

void InstallModelWorldHooks() { GetIplLoaderHooks().addOccluder = AddOccluder; }
