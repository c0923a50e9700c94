#pragma once
// The light lamps cast on the ground beneath them: up to 32 asked for each frame (only within
// 60 units of the camera), drawn once as soft additive glows laid on the ground below each lamp
// and then forgotten. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

struct CGroundLight {
  CVector position;
  CVector up, right, forward;
  // The lamp's light type plus 4 for white light or plus 8 for red.
  uint8_t kind = 0;
};

class CGroundLights {
 public:
  static constexpr int32_t kCapacity = 32;
  static constexpr float kReach = 60.0f;

  // Stores the light for this frame; false (dropped) when 32 are stored or the camera is
  // farther than 60 units.
  static bool Add(const CVector& position, const CVector& up, const CVector& right,
                  const CVector& forward, uint8_t kind);
  // Draws the frame's lights whose ground is found, then forgets them; returns the glows drawn.
  static int32_t Render();
  // A glow's half size and colour (half intensities) by its kind.
  static float GlowSize(uint8_t kind);
  static void GlowColour(uint8_t kind, uint8_t rgb[3]);
  static void Clear() { ms_iCount = 0; }
  static int32_t Count() { return ms_iCount; }
  static const CGroundLight& At(int32_t i) { return ms_aLights[i]; }
  // Glows drawn by every Render so far.
  static uint64_t Drawn() { return ms_uDrawn; }

 private:
  static CGroundLight ms_aLights[kCapacity];
  static int32_t ms_iCount;
  static uint64_t ms_uDrawn;
};
