#include "weapons/weapon_provider.h"

#include "acttree/nodes/butes_sets.h"
#include "camera/camera_world.h"
#include "weapons/crosshair_system.h"

namespace {
uint8_t Channel(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v) & 0xFF); }
}  // namespace

void WeaponProvider::LoadCrosshairTextures() { CrosshairSystem::Initialise(); }

void WeaponProvider::ReleaseCrosshairTextures() { CrosshairSystem::Shutdown(); }

void WeaponProvider::DrawReticleQuads() { CrosshairSystem::Draw(); }

void WeaponProvider::DrawReticle() { CrosshairSystem::DrawReticle(); }

void WeaponProvider::SetReticle(bool enabled, int32_t type, const char* socket) {
  CrosshairSystem::SetReticle(enabled, type,
                              socket ? ComputeNameHash(socket) : static_cast<HashID>(-1));
}

void WeaponProvider::HideCrosshair() { CrosshairSystem::Hide(); }

void WeaponProvider::ShowCrosshair(const CameraCrosshair& c) {
  CrosshairSystem::SetStyle(c.image);
  if (c.atPoint) {
    // The lock-on crosshair takes the record's on-target colour.
    uint8_t rgba[4] = {255, 255, 255, 255};
    if (c.record)
      for (uint32_t i = 0; i < 4; ++i)
        rgba[i] =
            static_cast<uint8_t>(c.record->I32(crosshair_butes::kOnTargetColour + 4 * i) & 0xFF);
    CrosshairSystem::ShowAt(c.point.x, c.point.y, c.point.z, c.size, rgba[0], rgba[1], rgba[2],
                            rgba[3]);
    return;
  }
  CrosshairSystem::Show(c.values[0], Channel(c.values[1]), Channel(c.values[2]),
                        Channel(c.values[3]), Channel(c.values[4]));
}
